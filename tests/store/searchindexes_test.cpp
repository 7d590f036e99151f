// The surname indexes: a register made before them gets them when the
// program opens it, once; one that cannot take them at that moment still
// opens.

#include "store/Datamodule.h"
#include "store/Searchindexes.h"

#include "support/dbfixture.h"

#include <QTemporaryDir>

namespace {

QStringList surnameIndexes(sql::Connection &connection)
{
    QStringList names;
    for (const QStringList &row :
         testsupport::rows(connection,
                           QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                          "('IX_POWODS_NAZWISKO', 'IX_POZWANI_NAZWISKO') ORDER BY 1")))
        names << row.value(0);
    return names;
}

const QStringList kBoth = {QStringLiteral("IX_POWODS_NAZWISKO"), QStringLiteral("IX_POZWANI_NAZWISKO")};

class SearchIndexes : public testsupport::Test { };

TEST_F(SearchIndexes, OpeningAnOlderRegisterCreatesWhatItLacksOnce)
{
    struct Case {
        const char *name;
        QStringList dropped; // the indexes the file is made without
        int created;         // by the first opening
    };
    const Case cases[] = {
        {"a new register has both", {}, 0},
        {"a register made before them", kBoth, 2},
        {"a register with one of them", {QStringLiteral("IX_POZWANI_NAZWISKO")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = testsupport::createDatabase(dir.path());
        {
            sql::Connection older;
            older.setDatabaseName(path);
            older.setParams(TDM::ConnectionParams());
            older.open();
            for (const QString &index : c.dropped) {
                sql::Transaction t(&older);
                sql::Query q(&older, &t);
                q.setSql({QStringLiteral("DROP INDEX ") + index});
                q.execute();
                q.unprepare();
                t.commit();
            }
            EXPECT_EQ(surnameIndexes(older).size(), 2 - c.dropped.size());
            EXPECT_EQ(store::CreateSearchIndexes(older, TDM::TransactionParams()), c.created);
            EXPECT_EQ(surnameIndexes(older), kBoth);
            // Once there, nothing more is made.
            EXPECT_EQ(store::CreateSearchIndexes(older, TDM::TransactionParams()), 0);
            older.close();
        }
    }
}

// The program's own opening makes them; a register whose tables another
// connection is changing at that moment opens without them, and gets them
// at a later opening.
TEST_F(SearchIndexes, TheProgramsOpeningMakesThemOrGoesOnWithout)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    sql::Connection other;
    other.setDatabaseName(path);
    other.setParams(TDM::ConnectionParams());
    other.open();
    for (const QString &index : kBoth) {
        sql::Transaction t(&other);
        sql::Query q(&other, &t);
        q.setSql({QStringLiteral("DROP INDEX ") + index});
        q.execute();
        q.unprepare();
        t.commit();
    }
    {
        // A plaintiff being added, not yet committed.
        sql::Transaction busy(&other);
        busy.setParams(TDM::TransactionParams());
        sql::Query insert(&other, &busy);
        insert.setSql({QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Kowalski')")});
        insert.execute();
        insert.unprepare();
        {
            TDM dm(nullptr, path);
            EXPECT_TRUE(dm.Connection().connected());
            EXPECT_TRUE(dm.OpenCheck().ok());
            EXPECT_EQ(surnameIndexes(dm.Connection()), QStringList{QStringLiteral("IX_POZWANI_NAZWISKO")});
        }
        busy.rollback();
    }
    {
        TDM dm(nullptr, path);
        EXPECT_TRUE(dm.Connection().connected());
        EXPECT_EQ(surnameIndexes(dm.Connection()), kBoth);
    }
    other.close();
}

} // namespace
