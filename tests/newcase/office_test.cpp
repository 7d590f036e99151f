// New cases from several desks of an office at once: program processes of
// their own (this test program run again as a child) saving on the tests'
// server. The same case number saved by two desks at the same moment, again
// and again; a desk killed in the middle of a save.

#include "cases/Conflict.h"
#include "newcase/Frmnowa.h"
#include "store/Datamodule.h"

#include "store/Newcasesession.h"
#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

using testsupport::FirebirdServer;
using testsupport::Messages;

void fill(TNowa &n, const QString &zo)
{
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PowodEntries = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
                                  {QString(), QStringLiteral("Kowalska"), QStringLiteral("Anna")}};
    });
    n.findChild<QLineEdit *>(QStringLiteral("ePowod"))->setText(QStringLiteral("Kowalski Jan, Kowalska Anna"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PozwanyEntries = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Anna")}};
    });
    n.findChild<QLineEdit *>(QStringLiteral("ePozwany"))->setText(QStringLiteral("Nowak Anna"));
    n.findChild<QLineEdit *>(QStringLiteral("eZO"))->setText(zo);
    n.findChild<QComboBox *>(QStringLiteral("cbRodzaj"))->setEditText(QStringLiteral("Eksmisja"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.TerminyEntries = {{QStringLiteral("2007-03-02"), QStringLiteral("sala 12")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.KosztyEntries = {{QStringLiteral("2007-01-15"), QStringLiteral("625.00"), QStringLiteral("wpis")}};
    });
}

// Run only as a child of the tests below: one desk saving a new case on the
// server named by the environment, at the moment it names; it prints what
// came of it, or kills itself when the save sends the statement it names.
TEST(DISABLED_OfficeDesk, SaveNewCase)
{
    store::DatabaseChoice c;
    c.onServer = true;
    c.host = QStringLiteral("127.0.0.1");
    c.port = qEnvironmentVariableIntValue("WOKANDOR_OFFICE_PORT");
    c.file = qEnvironmentVariable("WOKANDOR_OFFICE_FILE");
    c.password = qEnvironmentVariable("WOKANDOR_OFFICE_PASSWORD");
    DM = new TDM(nullptr, c);
    ASSERT_TRUE(DM->Connection().connected());
    static QString killAt;
    killAt = qEnvironmentVariable("WOKANDOR_OFFICE_KILL_AT");
    if (!killAt.isEmpty())
        sql::setStatementObserver([](const QString &text) {
            if (text.startsWith(killAt)) {
                std::printf("KILLED\n");
                std::fflush(stdout);
                ::kill(::getpid(), SIGKILL);
            }
        });
    ui::setMessageHandler([](const ui::Message &m) {
        std::printf("MESSAGE %s\n", qPrintable(QString(m.text).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        std::fflush(stdout);
        return ui::Ok;
    });
    {
        TNowa n;
        fill(n, qEnvironmentVariable("WOKANDOR_OFFICE_ZO"));
        const qint64 at = qEnvironmentVariable("WOKANDOR_OFFICE_AT").toLongLong();
        while (QDateTime::currentMSecsSinceEpoch() < at)
            QThread::usleep(200);
        n.okButtonClick();
        std::printf("RESULT %s\n", n.result() == QDialog::Accepted ? "stored" : "refused");
        std::fflush(stdout);
    }
    delete DM;
    DM = nullptr;
}

class OfficeDesks : public testsupport::OfficeTest {
protected:
    // Starts a desk saving a case with the number at the moment given.
    void startDesk(QProcess &p, const QString &zo, qint64 at, const QString &killAt = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WOKANDOR_OFFICE_PORT"), QString::number(server().port()));
        env.insert(QStringLiteral("WOKANDOR_OFFICE_FILE"), server().databasePath(file));
        env.insert(QStringLiteral("WOKANDOR_OFFICE_PASSWORD"), server().sysdbaPassword());
        env.insert(QStringLiteral("WOKANDOR_OFFICE_ZO"), zo);
        env.insert(QStringLiteral("WOKANDOR_OFFICE_AT"), QString::number(at));
        env.insert(QStringLiteral("WOKANDOR_OFFICE_KILL_AT"), killAt);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DISABLED_OfficeDesk.*")});
    }
    static QString outcome(QProcess &p)
    {
        QString out;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("RESULT ")) || line.startsWith(QStringLiteral("MESSAGE ")) ||
                line.startsWith(QStringLiteral("KILLED")))
                out += line + QLatin1Char('\n');
        return out;
    }
    QString stored(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    // Every case whole: its plaintiffs, defendant, hearing, cost and details
    // row; no row without its case.
    void expectWholeCases()
    {
        const QString cases = stored(QStringLiteral("SELECT COUNT(*) FROM Sprawy"));
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Powods")), QString::number(2 * cases.toInt()));
        for (const char *table : {"Pozwani", "Terminy", "Koszty", "Szczegoly"})
            EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), cases) << table;
        for (const char *table : {"Powods", "Pozwani", "Terminy", "Koszty", "Szczegoly"})
            EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Lp_Sprawy NOT IN (SELECT Lp FROM Sprawy)")
                                 .arg(QLatin1String(table))),
                      QStringLiteral("0"))
                << table;
    }
};

// Two desks press "OK" on a new case with the same number at the same
// moment, round after round: one case is stored, the other desk is told the
// number is taken or that the case could not be added; nothing partial is
// left, and the keys the two drew never collide.
TEST_F(OfficeDesks, TheSameNumberFromTwoDesksAtOnceIsStoredOnce)
{
    const int rounds = 8;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        const QString zo = QStringLiteral("%1/07").arg(round);
        QProcess desks[2];
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 2500;
        for (QProcess &p : desks)
            startDesk(p, zo, at);
        QStringList outcomes;
        for (QProcess &p : desks) {
            ASSERT_TRUE(p.waitForFinished(60000));
            outcomes << outcome(p);
        }
        int stored = 0;
        for (const QString &o : outcomes) {
            if (o.contains(QStringLiteral("RESULT stored"))) {
                ++stored;
                continue;
            }
            EXPECT_TRUE(o.contains(QStringLiteral("MESSAGE Podany numer ZO jest nieprawidłowy")) ||
                        o.contains(QStringLiteral("MESSAGE Dodanie nowej sprawy do bazy nie powiodło się.|")))
                << o.toStdString();
        }
        EXPECT_EQ(stored, 1) << outcomes.join(QStringLiteral("--\n")).toStdString();
        EXPECT_EQ(this->stored(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '%1'").arg(zo)),
                  QStringLiteral("1"));
    }
    expectWholeCases();
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(DISTINCT Lp) FROM Powods")),
              stored(QStringLiteral("SELECT COUNT(*) FROM Powods")));
}

// A desk killed in the middle of saving a case (its case row and first rows
// sent, not committed): the server keeps nothing of it, and another desk
// goes on working, saving a case with that very number.
TEST_F(OfficeDesks, ADeskKilledInTheMiddleOfASaveLeavesNothing)
{
    QProcess desk;
    startDesk(desk, QStringLiteral("3/07"), 0, QStringLiteral("INSERT INTO Powods"));
    ASSERT_TRUE(desk.waitForStarted(10000));
    const qint64 pid = desk.processId();
    ASSERT_TRUE(desk.waitForFinished(60000));
    EXPECT_EQ(desk.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(outcome(desk).contains(QStringLiteral("KILLED")));

    // The server notices the dead desk and undoes its work.
    for (int i = 0; i < 100 &&
         stored(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid)) !=
             QStringLiteral("0");
         ++i)
        QThread::msleep(50);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Sprawy")), QStringLiteral("0"));
    expectWholeCases();

    TNowa n;
    fill(n, QStringLiteral("3/07"));
    n.okButtonClick();
    EXPECT_EQ(n.result(), QDialog::Accepted);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '3/07'")), QStringLiteral("1"));
    expectWholeCases();
}

} // namespace

// The parties' word index of the new-case check on the office's server: the
// parties another desk writes (a desk of this program or any other client)
// are found at once, before any desk brings the index up to date; a desk
// that cannot take the notes (another desk holds one) reports it and the
// check still finds every party.
TEST_F(OfficeDesks, PartiesWrittenByAnotherDeskAreFoundAtOnce)
{
    const QString kept = otherDeskAddsCase(QStringLiteral("1/07"));
    sql::Connection &other = connect();
    commit(other,
           {QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (1, %1, 'Nowak', 'Jan')")
                .arg(kept)});
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 1);

    const store::NewCaseSession session;
    auto found = [&session](const char *surname) {
        QStringList out;
        for (const cases::SideConflict &c :
             cases::FindSideConflicts(session, {{QString(), QString::fromUtf8(surname), QStringLiteral("Jan")}}, {}))
            out << c.ZO + QLatin1Char('|') + c.Party;
        if (session.tDodajSprawe()->active())
            session.tDodajSprawe()->commit();
        return out;
    };
    EXPECT_EQ(found("Nowak"), QStringList{QStringLiteral("1/07|Nowak Jan")});

    // Another desk: a new defendant, a renamed one.
    const QString added = otherDeskAddsCase(QStringLiteral("2/07"));
    commit(
        other,
        {QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (2, %1, 'Żak', 'Jan')").arg(added),
         QStringLiteral("UPDATE Pozwani SET Nazwisko = 'Lis' WHERE Lp = 1")});
    EXPECT_EQ(found("Zak"), QStringList{QStringLiteral("2/07|Żak Jan")});
    EXPECT_EQ(found("Lis"), QStringList{QStringLiteral("1/07|Lis Jan")});
    EXPECT_EQ(found("Nowak"), QStringList());

    // A third desk taking a note, not yet committed: this desk's upkeep
    // fails at once (nowait), and nothing is missed.
    sql::Connection &third = connect();
    auto holding = transaction(third);
    exec(third, *holding, QStringLiteral("DELETE FROM Strony_zmienione WHERE Strona = 2 AND Lp_strony = 2"));
    EXPECT_THROW(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), sql::Error);
    EXPECT_EQ(found("Zak"), QStringList{QStringLiteral("2/07|Żak Jan")});
    holding->rollback();
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 2);
    EXPECT_EQ(found("Zak"), QStringList{QStringLiteral("2/07|Żak Jan")});
    EXPECT_EQ(found("Lis"), QStringList{QStringLiteral("1/07|Lis Jan")});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Strony_zmienione")), QStringLiteral("0"));
}

// The first desk of a new version makes the index while another desk is
// writing a party (not yet committed): the index is not made then, the
// check reads every party, and a later start makes it with that party.
TEST_F(OfficeDesks, TheIndexWaitsForADeskWritingAParty)
{
    const QString kept = otherDeskAddsCase(QStringLiteral("1/07"));
    sql::Connection &other = connect();
    auto writing = transaction(other);
    exec(
        other, *writing,
        QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (1, %1, 'Nowak', 'Jan')").arg(kept));
    EXPECT_THROW(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), sql::Error);
    {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        EXPECT_FALSE(cases::PartyWordsReady(DM->Connection(), t));
    }
    writing->commit();
    const QVector<PartyEntry> nowak = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Jan")}};
    const store::NewCaseSession session;
    EXPECT_EQ(cases::FindSideConflicts(session, nowak, {}).size(), 1U);
    EXPECT_EQ(cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams()), 1);
    EXPECT_EQ(cases::FindSideConflicts(session, nowak, {}).size(), 1U);
    if (session.tDodajSprawe()->active())
        session.tDodajSprawe()->commit();
}
