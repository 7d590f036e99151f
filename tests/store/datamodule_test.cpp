// The data module's connection: the page cache it keeps for the register,
// without writing anything into the file for it.

#include "store/Datamodule.h"
#include "store/Locallogin.h"

#include "support/dbfixture.h"

#include <QDir>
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
    gfix.start(
        QStringLiteral("gfix"),
        {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-buffers"), QString::number(pages), path});
    ASSERT_TRUE(gfix.waitForFinished(30000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
}

class DataModuleCache : public testsupport::Test { };

TEST_F(DataModuleCache, RegisterGetsItsCacheAndTheFileIsLeftAsItWas)
{
    struct Case {
        const char *name;
        int stored;   // in the file's header before; 0: none
        int expected; // the cache the register then works with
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
            ASSERT_TRUE(dm.Connection().connected());
            EXPECT_EQ(dm.Connection().cachePages(), c.expected);
            // The connection parameters stay the program's three lines
            // for a register on this machine (the system login's).
            EXPECT_EQ(dm.Connection().params(), store::LocalLoginParams());

            // A reconnection (as after an import) gets the same cache.
            dm.Disconnect();
            ASSERT_TRUE(dm.Connect());
            EXPECT_EQ(dm.Connection().cachePages(), c.expected);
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

// The data module shows nothing of its own: a file that does not open
// leaves the connection closed and the reason in OpenCheck (a box would fail
// the test); the next connection that succeeds clears it.
class DataModuleOpen : public testsupport::Test { };

TEST_F(DataModuleOpen, AFileThatDoesNotOpenIsReportedNotShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WokandorDB.gdb"));
    TDM dm(nullptr, path);
    EXPECT_FALSE(dm.Connection().connected());
    EXPECT_EQ(dm.OpenCheck().fault, store::DatabaseFault::Missing);
    EXPECT_EQ(dm.OpenCheck().reason,
              QStringLiteral("Nie znaleziono pliku bazy danych:\n") + QDir::toNativeSeparators(path));
    EXPECT_FALSE(dm.OpenCheck().details.isEmpty());

    testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
    EXPECT_TRUE(dm.Connect());
    EXPECT_TRUE(dm.OpenCheck().ok());
    EXPECT_TRUE(dm.Connection().connected());
}

} // namespace
