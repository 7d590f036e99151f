// The data module's connection: the page cache it keeps for the register,
// without writing anything into the file for it.

#include "store/Datamodule.h"

#include "support/dbfixture.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// The cache size stored in a file's header, read on a connection of its own.
int storedCachePages(const QString &path)
{
    sql::Connection c;
    c.setDatabaseName(path);
    c.setParams(TDM::ConnectionParams());
    c.open();
    const int pages = c.storedCachePages();
    c.close();
    return pages;
}

// Stores a cache size in a file's header, as the database tools do.
void storeCachePages(const QString &path, int pages)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-buffers"),
                                        QString::number(pages), path});
    ASSERT_TRUE(gfix.waitForFinished(30000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
}

class DataModuleCache : public testsupport::Test {};

TEST_F(DataModuleCache, RegisterGetsItsCacheAndTheFileIsLeftAsItWas)
{
    struct Case {
        const char *name;
        int stored;     // in the file's header before; 0: none
        int expected;   // the cache the register then works with
    };
    const Case cases[] = {
        {"a register without a stored size", 0, TDM::CachePages},
        // A size chosen for the file by its owner is the file's own.
        {"a register with a size of its own", 20000, 20000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = testsupport::createDatabase(dir.path());
        if (c.stored)
            storeCachePages(path, c.stored);
        {
            TDM dm(nullptr, path);
            ASSERT_TRUE(dm.Baza->connected());
            EXPECT_EQ(dm.Baza->cachePages(), c.expected);
            // The connection parameters stay the program's three lines.
            EXPECT_EQ(dm.Baza->params(), TDM::ConnectionParams());

            // A reconnection (as after an import) gets the same cache.
            dm.Disconnect();
            ASSERT_TRUE(dm.Connect());
            EXPECT_EQ(dm.Baza->cachePages(), c.expected);
        }
        EXPECT_EQ(storedCachePages(path), c.stored);

        // Another connection that opens the file first gets what the file
        // and the engine give: the size belongs to the register's connection.
        sql::Connection other;
        other.setDatabaseName(path);
        other.setParams(TDM::ConnectionParams());
        other.open();
        if (c.stored)
            EXPECT_EQ(other.cachePages(), c.stored);
        else
            EXPECT_LT(other.cachePages(), TDM::CachePages);
        other.close();
    }
}

} // namespace
