/*
 * Adds missing objects to a database's structure, one at a time. For each object it counts the
 * name in its system table and runs the creating statement only when the count is zero. Each
 * object gets its own upkeep transaction, so one failure does not stop the rest.
 * CreateSearchIndexes applies this to the two surname indexes.
 */
#include "Searchindexes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace store {

namespace {

// Names in upper case to match RDB$INDEX_NAME.
const SchemaObject kSearchIndexes[] = {
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_POWODS_NAZWISKO", "CREATE INDEX IX_Powods_Nazwisko ON Powods (Nazwisko)"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_POZWANI_NAZWISKO", "CREATE INDEX IX_Pozwani_Nazwisko ON Pozwani (Nazwisko)"},
};

} // namespace

// The query lives inside the try, so a failure to prepare it counts like any other and the query
// is gone before the rollback. created grows only after a successful commit. For example, with
// three objects where the second is refused, the third is still made, 2 are created at most, and
// the second's error is thrown at the end.
int CreateMissingObjects(sql::Connection &connection, const QStringList &transactionParams,
                         std::span<const SchemaObject> objects)
{
    int created = 0;
    std::optional<sql::Error> failure;
    for (const SchemaObject &object : objects) {
        sql::Transaction t(&connection);
        t.setParams(transactionParams);
        t.setUpkeep(true);
        try {
            sql::Query q(&connection, &t);
            // The name is quoted into the text from the constant list, for example "SELECT
            // COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POWODS_NAZWISKO'".
            q.setSql({QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'")
                          .arg(QLatin1String(object.systemTable), QLatin1String(object.nameColumn),
                               QLatin1String(object.name))});
            q.open();
            const bool present = q.text(0, 0) != QLatin1String("0");
            q.close();
            q.unprepare();
            if (!present) {
                q.setSql({QString::fromUtf8(object.create)});
                q.execute();
                q.unprepare();
            }
            t.commit();
            created += present ? 0 : 1;
        } catch (const sql::Error &e) {
            // Only the first error is kept; later ones are dropped.
            if (!failure)
                failure = e;
            // The rollback is guarded so that its own error cannot replace the one being kept.
            try {
                if (t.active())
                    t.rollback();
            } catch (const sql::Error &) {
                // The first error is the one to report.
            }
        }
    }
    if (failure)
        throw *failure;
    return created;
}

int CreateSearchIndexes(sql::Connection &connection, const QStringList &transactionParams)
{
    return CreateMissingObjects(connection, transactionParams, kSearchIndexes);
}

} // namespace store
