// The import protocol without any window: the turns at which the register's
// window lets the register go and loads it again, and how a refused file is
// reported.

#include "cases/Import.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"

#include <QDir>
#include <QFile>

namespace {

class Import : public testsupport::DbTest {
protected:
    // A register with cases "N1", "N2", ... beside the test's database.
    QString otherRegister(int cases)
    {
        const QString other = testsupport::createDatabase(dir->path(), QStringLiteral("inna.gdb"));
        sql::Connection c;
        c.setDatabaseName(other);
        c.setParams(TDM::ConnectionParams());
        c.open();
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        for (int i = 1; i <= cases; ++i) {
            q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, PowodFirma, PozwanyFirma)"
                                     " VALUES (%1, 'N%1', %1, 'Kowalski Jan', 'Nowak Anna', 'N', 'N')")
                          .arg(i)});
            q.execute();
        }
        t.commit();
        c.close();
        return other;
    }
    // The hooks record what they were called for, in order.
    cases::ImportHooks recording()
    {
        cases::ImportHooks hooks;
        hooks.releaseRegister = [this] {
            turns << QStringLiteral("release");
            EXPECT_TRUE(DM->Connection().connected());
        };
        hooks.reloadRegister = [this] {
            turns << QStringLiteral("reload");
            EXPECT_TRUE(DM->Connection().connected());
        };
        hooks.step = [this](const char *step) { turns << QString::fromLatin1(step); };
        return hooks;
    }
    QStringList turns;
};

TEST_F(Import, TheWindowLetsTheRegisterGoAfterTheCheckAndLoadsItOnceReopened)
{
    insertCase({});
    const QString other = otherRegister(2);
    const cases::ImportOutcome outcome = cases::ImportDatabase(*DM, other, recording());
    EXPECT_EQ(outcome.result, cases::ImportResult::Imported);
    EXPECT_TRUE(outcome.check.ok());
    EXPECT_EQ(turns,
              (QStringList{QStringLiteral("checked"), QStringLiteral("release"), QStringLiteral("disconnected"),
                           QStringLiteral("safety-copy"), QStringLiteral("replaced"), QStringLiteral("reload"),
                           QStringLiteral("reopened")}));
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(column(QStringLiteral("SELECT ZO FROM Sprawy ORDER BY Lp")),
              (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
}

TEST_F(Import, ARefusedFileLeavesTheRegisterOpenAndSaysWhy)
{
    insertCase({});
    // A register of an older version of the engine (its header's structure).
    const QString older = otherRegister(2);
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(18);
        const quint16 ods11 = 0x800B;
        f.write(reinterpret_cast<const char *>(&ods11), 2);
    }
    const unsigned handle = *DM->Connection().handle();
    const cases::ImportOutcome outcome = cases::ImportDatabase(*DM, older, recording());
    EXPECT_EQ(outcome.result, cases::ImportResult::Failed);
    EXPECT_EQ(outcome.check.fault, store::DatabaseFault::NotADatabase);
    EXPECT_EQ(outcome.check.error, sql::ErrorKind::OlderStructure);
    // The check ran on a copy; the reason names the file the user chose.
    EXPECT_TRUE(outcome.check.reason.endsWith(QDir::toNativeSeparators(older))) << outcome.check.reason.toStdString();
    EXPECT_TRUE(turns.isEmpty()) << turns.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(*DM->Connection().handle(), handle);
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 1);
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("inna.gdb"), QStringLiteral("test.gdb")}));
}

} // namespace
