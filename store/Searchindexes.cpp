/*
 * Creates each missing search index in kSearchIndexes, one transaction per index. A count from
 * RDB$INDICES by the stored name decides whether the index exists. On an error the first one is
 * kept, the transaction is rolled back if still active, and the loop goes on.
 */
#include "Searchindexes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace store {

namespace {

struct SearchIndex {
    const char *name;    // as the system tables hold it (upper case)
    const char *create;  // the statement that makes it, as in db/schema.sql
};

const SearchIndex kSearchIndexes[] = {
    {"IX_POWODS_NAZWISKO", "CREATE INDEX IX_Powods_Nazwisko ON Powods (Nazwisko)"},
    {"IX_POZWANI_NAZWISKO", "CREATE INDEX IX_Pozwani_Nazwisko ON Pozwani (Nazwisko)"},
};

} // namespace

int CreateSearchIndexes(sql::Connection &connection, const QStringList &transactionParams)
{
    int created = 0;
    std::optional<sql::Error> failure;
    for (const SearchIndex &index : kSearchIndexes) {
        sql::Transaction t(&connection);
        t.setParams(transactionParams);
        try {
            sql::Query q(&connection, &t);
            // The name comes from the fixed table above, never from input, so it is placed into
            // the literal directly.
            q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'")
                          .arg(QLatin1String(index.name))});
            q.open();
            const bool present = q.text(0, 0) != QLatin1String("0");
            q.close();
            // The query is unprepared before it is handed the next statement in the same
            // transaction.
            q.unprepare();
            if (!present) {
                q.setSql({QString::fromLatin1(index.create)});
                q.execute();
                q.unprepare();
            }
            t.commit();
            // An index counts as created only once its transaction has committed.
            created += present ? 0 : 1;
        } catch (const sql::Error &e) {
            if (!failure)
                failure = e;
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

} // namespace store
