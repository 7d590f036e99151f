// Start-up in an office: Wokandor.ini names a database on the tests' own
// Firebird server. What each kind of mistake tells the user, and a good
// setting that opens the register on the server.

#include "app/Startup.h"
#include "about/Frminformacje.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "store/Datamodule.h"
#include "store/Locallogin.h"
#include "platform/sql/filecopy.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>

namespace {

using testsupport::FirebirdServer;

// Fixture for start-ups driven by a settings file: `dir` holds the test's Wokandor.ini, `writeIni`
// points the program at it, and `ini` builds a server setting for a given port, database path and
// password.
class OfficeStartup : public testsupport::ServerDbTest {
protected:
    // Clearing the locations restores the default search list (see the second test), so later
    // tests never read a file from this test's folder, which goes away with `dir`.
    void TearDown() override
    {
        TDM::SetIniLocations({});
        ServerDbTest::TearDown();
    }
    // Writes Wokandor.ini into a folder of the test and has the program look there.
    void writeIni(const QByteArray &text)
    {
        // Every call writes the same file in `dir`, so each case replaces the previous case's
        // settings.
        const QString path = dir.filePath(QStringLiteral("Wokandor.ini"));
        QFile f(path);
        // An ASSERT in a helper only leaves the helper; the calling test carries on after the
        // recorded failure.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // A password is read only from a file its owner alone may read.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Only this path is searched, so the program's own folder and the user's configuration
        // folder take no part.
        TDM::SetIniLocations({path});
    }
    QByteArray ini(int port, const QString &path, const QString &password) const
    {
        return QStringLiteral("[Baza]\nSerwer=127.0.0.1/%1\nPlik=%2\nUzytkownik=SYSDBA\nHaslo=%3\n")
            .arg(port)
            .arg(path, password)
            .toUtf8();
    }
    // Temporary folder owned by the fixture; it is removed with its files when the test ends.
    QTemporaryDir dir;
};

// Each case writes a setting, runs the whole start-up and checks one of two outcomes: the register
// open on the server with the about box's text, or exactly one error box.
TEST_F(OfficeStartup, WhatEachSettingOpensOrTells)
{
    // The database named `file` is the fixture's good register on the test server.
    const int port = server().port();
    const QString good = server().databasePath(file);
    const QString foreign = server().databasePath(QStringLiteral("obca-%1.gdb").arg(file));
    // A second database on the same server holds one unrelated table, so logging in succeeds but
    // the program's own tables are missing.
    sql::Connection::createDatabase(server().server() + QLatin1Char(':') + foreign,
                                    QStringLiteral("CREATE TABLE Klienci (Nazwa VARCHAR(20));"), false,
                                    FirebirdServer::sysdbaUser(), server().sysdbaPassword());
    // A port with no listener, used to provoke the "server does not answer" case.
    const int closed = testsupport::ClosedPort();
    struct Case {
        const char *name;
        QByteArray ini;
        QString reason; // the start of the informative text; empty: the register opens
        bool details;   // the database's own text behind the details button
    } const cases[] = {
        {"the server's database", ini(port, good, server().sysdbaPassword()), QString(), false},
        {"a port nobody listens on", ini(closed, good, server().sysdbaPassword()),
         QStringLiteral("Serwer baz danych nie odpowiada:\n%1 na serwerze 127.0.0.1, port %2").arg(good).arg(closed),
         true},
        {"a wrong password", ini(port, good, QStringLiteral("nie-to-haslo")),
         QStringLiteral(
             "Serwer baz danych nie przyjął użytkownika lub hasła (Uzytkownik, Haslo w pliku Wokandor.ini):\n"
             "%1 na serwerze 127.0.0.1, port %2")
             .arg(good)
             .arg(port),
         true},
        {"a database of another program", ini(port, foreign, server().sysdbaPassword()),
         QStringLiteral("Baza danych na serwerze nie jest bazą tego programu (brak jego tabel):\n"
                        "%1 na serwerze 127.0.0.1, port %2")
             .arg(foreign)
             .arg(port),
         true},
        {"no such database", ini(port, server().databasePath(QStringLiteral("brak.gdb")), server().sysdbaPassword()),
         QStringLiteral(
             "Na serwerze nie ma takiej bazy danych (Plik w pliku Wokandor.ini) albo nie jest to baza danych"),
         true},
        {"a malformed file", QByteArray("[Baza]\nSerwer 127.0.0.1\n"),
         QStringLiteral("Plik ustawień %1 jest niepoprawny: wiersz 2:")
             .arg(dir.filePath(QStringLiteral("Wokandor.ini"))),
         false},
    };
    // The cases run in order in one process, so each one has to leave DM and Main cleared for the
    // next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        // Recorded messages start empty for each case. Only a failing case prepares an Ok answer,
        // because the good case has to show no message at all.
        testsupport::Messages::reset();
        if (!c.reason.isEmpty())
            testsupport::Messages::expect(ui::Ok);
        bool onServer = false;
        QString about;
        // The guard is the only thing that closes the main window in the good case; a failing
        // start has to return before it fires.
        QTimer guard;
        guard.setSingleShot(true);
        // Every variable the lambda captures outlives the Run call, which is the only place the
        // timer can fire.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            // A start still under way (the first start on a database makes
            // its upkeep: indexes, the record of changes) is waited for.
            if (!app::terminationRequested() && Main && !Main->isVisible()) {
                // Rechecks every 500 ms while the window is still hidden, so a slow first start is
                // never cut short.
                guard.start(500);
                return;
            }
            // Passes only when every part holds: a connected data module, a server connection and
            // a visible window.
            onServer = DM && DM->Connection().connected() && DM->OnServer() && Main && Main->isVisible();
            // The about form is built while DM still exists, because its label reads the database
            // text at that moment.
            if (DM)
                about = TInformacje().findChild<QLabel *>(QStringLiteral("lbBaza"))->text();
            // Closing the main window ends Run's event loop, so Run returns.
            if (Main)
                Main->close();
        });
        // The first check comes 1.5 s after the start.
        guard.start(1500);
        // An empty path leaves the choice of register to the settings file.
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
        // The good case skips the error checks.
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(onServer);
            EXPECT_FALSE(app::terminationRequested());
            EXPECT_TRUE(testsupport::Messages::seen().empty());
            EXPECT_EQ(about, QStringLiteral("Baza: %1 na serwerze 127.0.0.1, port %2").arg(good).arg(port));
            continue;
        }
        // If the guard is still pending, it never fired, so Run returned on its own after the
        // error.
        EXPECT_TRUE(guard.isActive()) << "the event loop ran";
        EXPECT_TRUE(app::terminationRequested());
        // Exactly one box is allowed; a second message would mean the failure was reported twice.
        ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
        const ui::Message &m = testsupport::Messages::last();
        EXPECT_EQ(m.text, QStringLiteral("Błąd otwarcia bazy danych"));
        EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(m.icon, ui::Icon::Error);
        EXPECT_TRUE(m.informativeText.startsWith(c.reason)) << m.informativeText.toStdString();
        // Details are empty exactly when the case expects none; the malformed file never reaches
        // the database, so it has no database text.
        EXPECT_EQ(m.detailedText.isEmpty(), !c.details) << m.detailedText.toStdString();
        // A failed start leaves neither the data module nor the main window behind.
        EXPECT_EQ(DM, nullptr);
        EXPECT_EQ(Main, nullptr);
    }
    // The foreign database sits in the server's data folder, so it is deleted by its path after
    // every case.
    QFile::remove(foreign);
}

// The installed program cannot keep Wokandor.ini beside itself (/usr/bin):
// the one in the user's configuration folder is read, and opens the server's
// database.
TEST_F(OfficeStartup, SettingsInTheUsersConfigurationFolderOpenTheServersDatabase)
{
    const QString good = server().databasePath(file);
    // qgetenv returns a null array for an unset variable, which lets the restore below tell
    // "unset" apart from "set but empty".
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // Empty locations make the program compute its default list, which depends on XDG_CONFIG_HOME
    // at this moment.
    TDM::SetIniLocations({});
    // The order is the program's folder first, then <config>/Wokandor/Wokandor.ini.
    EXPECT_EQ(TDM::IniLocations(),
              (QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/Wokandor.ini"),
                           dir.filePath(QStringLiteral("Wokandor/Wokandor.ini"))}));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Wokandor")));
    QFile f(dir.filePath(QStringLiteral("Wokandor/Wokandor.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini(server().port(), good, server().sysdbaPassword()));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.close();

    // The settings are read while the data module is being built, so the environment can be
    // restored right after.
    TDM dm;
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    // On failure, the reason the program would show is printed.
    EXPECT_TRUE(dm.Connection().connected()) << dm.OpenCheck().reason.toStdString();
    EXPECT_TRUE(dm.OnServer());
    EXPECT_EQ(dm.DatabaseText(),
              QStringLiteral("Baza: %1 na serwerze 127.0.0.1, port %2").arg(good).arg(server().port()));
}

// The README's steps for the server, taken from its text and typed as they
// stand (the server, its folders and the passwords those of the tests' own
// server, the program the one built): the register prepared by the program's
// command with the answers the README shows, its short name, a desk of the
// first administrator, a person added in isql-fb by that administrator, and
// that person's desk.
TEST_F(OfficeStartup, TheReadmesStepsForTheServerMakeARegisterTheProgramWorksOn)
{
    // The README's own text drives this test, so a change to its steps is tested as written.
    QFile readme(QStringLiteral(WOKANDOR_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## Working in an office"));
    const qsizetype to = text.indexOf(QStringLiteral("### The record of changes"), from);
    // Greater than zero means the heading was found and is not at the very start; `to` is searched
    // from `from` onwards.
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    // The section's indented blocks, each without its indentation.
    std::vector<QStringList> blocks;
    {
        // Parser: a block starts on a line indented by 4 or 7 spaces that follows a blank line and
        // does not begin with '-'. It takes in lines indented at least as much, with that
        // indentation cut off, and ends at the next blank line. Example: "    a" then "      b"
        // gives {"a", "  b"}.
        QStringList current;
        bool blank = true;
        int indent = 0;
        for (const QString &line : text.mid(from, to - from).split(QLatin1Char('\n'))) {
            int spaces = 0;
            while (spaces < line.size() && line[spaces] == QLatin1Char(' '))
                ++spaces;
            if (!current.isEmpty() && (line.trimmed().isEmpty() || spaces >= indent)) {
                if (line.trimmed().isEmpty())
                    blocks.push_back(std::exchange(current, {}));
                else
                    current << line.mid(indent);
            } else if (blank && (spaces == 4 || spaces == 7) && !line.trimmed().startsWith(QLatin1Char('-'))) {
                indent = spaces;
                current << line.mid(indent);
            }
            blank = line.trimmed().isEmpty();
        }
        // A block that runs to the section's end has no closing blank line, so it is added here.
        if (!current.isEmpty())
            blocks.push_back(current);
    }
    // Returns the first block whose first line starts with `start`. If there is none it records a
    // failure and returns an empty list, which the size checks below then catch.
    auto block = [&](const QString &start) {
        for (const QStringList &b : blocks)
            if (b.first().startsWith(start))
                return b;
        ADD_FAILURE() << "no block of the README starts with " << start.toStdString();
        return QStringList();
    };
    const QString folder = this->server().databaseFolder();
    const QString server = this->server().server();
    // Rewrites the README's fixed paths and host to the test server's folder, the test's temporary
    // folder and the built binary, leaving the rest of each command as typed.
    auto typed = [&](QString command) {
        return command.replace(QStringLiteral("/tmp/wokandor.fbk"), dir.filePath(QStringLiteral("wokandor.fbk")))
            .replace(QStringLiteral("wokandor --"), QStringLiteral(WOKANDOR_BINARY_DIR "/Wokandor --"))
            .replace(QStringLiteral("localhost:"), server + QLatin1Char(':'))
            .replace(QStringLiteral("/var/lib/firebird/3.0/data/"), folder + QLatin1Char('/'))
            .replace(QStringLiteral("/etc/firebird/3.0/"), folder + QStringLiteral("/../etc/"));
    };
    // bash -e stops at the first failing command and so gives a nonzero code. The input is written
    // and then closed, so a prompt that reads further gets end of file. After 120 s the process is
    // killed.
    auto run = [](const QString &command, const QByteArray &input) {
        QProcess p;
        p.setWorkingDirectory(QStringLiteral(WOKANDOR_SOURCE_DIR));
        p.start(QStringLiteral("/bin/bash"), {QStringLiteral("-e"), QStringLiteral("-c"), command});
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000))
            p.kill();
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };

    // 2. The register, prepared with the answers the README shows.
    const QStringList prepare = block(QStringLiteral("wokandor --przygotuj-baze-biura "));
    const QStringList dialogue = block(QStringLiteral("Administrator serwera"));
    ASSERT_EQ(prepare.size(), 1);
    ASSERT_EQ(dialogue.size(), 5);
    // Everything after the first ':' of the command, that is the database path that follows
    // "host:".
    const QString database = prepare[0].section(QLatin1Char(':'), 1);
    // The administrator's name is the answer shown after ": " on the dialogue's third line.
    const QString first = dialogue[2].section(QStringLiteral(": "), 1).trimmed();
    const QString firstPassword = QStringLiteral("hasło Anny");
    // A register left by an earlier run would change the command's dialogue.
    QFile::remove(typed(database));
    // The answers follow the order of the questions: an empty first answer, the SYSDBA password,
    // the name, and the password twice.
    const QByteArray answers =
        (QStringLiteral("\n") + this->server().sysdbaPassword() + QStringLiteral("\n") + first + QStringLiteral("\n") +
         firstPassword + QStringLiteral("\n") + firstPassword + QStringLiteral("\n"))
            .toUtf8();
    const auto [prepareRc, prepareOut] = run(typed(prepare[0]), answers);
    ASSERT_EQ(prepareRc, 0) << prepareOut.toStdString();
    // A question answered in the README has to appear up to its colon; a line with no answer has
    // to appear whole.
    for (const QString &question : dialogue) {
        const qsizetype answer = question.indexOf(QStringLiteral(": "));
        EXPECT_TRUE(prepareOut.contains(answer < 0 ? question : question.left(answer + 1)))
            << question.toStdString() << "\n"
            << prepareOut.toStdString();
    }
    // The typed password must never be echoed into the output.
    EXPECT_FALSE(prepareOut.contains(firstPassword));
    std::pair<int, QString> alias;
    this->server().editAliases(
        [&] { alias = run(typed(block(QStringLiteral("echo 'wokandor = ")).join(QLatin1Char('\n'))), {}); });
    ASSERT_EQ(alias.first, 0) << alias.second.toStdString();

    // The first administrator's desk, by the short name.
    const QStringList ini = block(QStringLiteral("[Baza]"));
    // Builds the README's [Baza] block with its placeholder host replaced and the login appended,
    // then opens a data module on it. Every call overwrites the same ini file.
    auto deskOf = [&](const QString &user, const QString &password) {
        writeIni((ini.join(QLatin1Char('\n')).replace(QStringLiteral("serwer-biura"), server) +
                  QStringLiteral("\nUzytkownik=%1\nHaslo=%2\n").arg(user, password))
                     .toUtf8());
        return std::make_unique<TDM>(nullptr, QString());
    };
    {
        const auto dm = deskOf(first, firstPassword);
        ASSERT_TRUE(dm->Connection().connected())
            << dm->OpenCheck().reason.toStdString() << dm->OpenCheck().details.toStdString();
        EXPECT_EQ(dm->Access().text(), first + QStringLiteral(" \u00B7 admin"));
    }

    // 5. A person added by the first administrator in isql-fb.
    const QStringList people = block(QStringLiteral("isql-fb -user ") + first);
    const auto [peopleRc, peopleOut] = run(typed(people.join(QLatin1Char('\n'))), {});
    ASSERT_EQ(peopleRc, 0) << peopleOut.toStdString();
    // The isql-fb script succeeds silently; any output would be an error message.
    EXPECT_TRUE(peopleOut.trimmed().isEmpty()) << peopleOut.toStdString();
    {
        const auto dm = deskOf(QStringLiteral("jkowal"), QStringLiteral("hasło Jana"));
        ASSERT_TRUE(dm->Connection().connected())
            << dm->OpenCheck().reason.toStdString() << dm->OpenCheck().details.toStdString();
        EXPECT_EQ(dm->Access().text(), QStringLiteral("jkowal \u00B7 praca"));
        // A case with its keys from the generators, recorded in the person's name.
        sql::Transaction t(&dm->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&dm->Connection(), &t);
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (GEN_ID(G_SPRAWY, 1), '1/07', 2070001)")});
        q.execute();
        t.commit();
        EXPECT_EQ(testsupport::rows(dm->Connection(), QStringLiteral("SELECT DISTINCT TRIM(Kto) FROM Historia_zmian")),
                  (QList<QStringList>{{QStringLiteral("JKOWAL")}}));
    }
    // Removed so that the move step below prepares the restored register and not this one.
    QFile::remove(typed(database));

    // 3. A desk's register moved there in place of that one: its backup on
    // the desk, restored on the server by its administrator, the command
    // again; its case is there, and the first administrator works on it.
    QTemporaryDir desk;
    const QString deskFile = testsupport::createDatabase(desk.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(deskFile,
                             QStringLiteral("INSERT INTO Sprawy (Lp, ZO, Powod) VALUES (1, '5/05', 'Zając Ewa')"));
    {
        // The README's move block begins by sourcing this file, so its credentials are written
        // where the typed path points.
        QFile sysdba(typed(QStringLiteral("/etc/firebird/3.0/SYSDBA.password")));
        ASSERT_TRUE(sysdba.open(QIODevice::WriteOnly));
        sysdba.write(
            QStringLiteral("ISC_USER=sysdba\nISC_PASSWORD=%1\n").arg(this->server().sysdbaPassword()).toUtf8());
    }
    const QStringList backup = block(QStringLiteral("gbak -b "));
    // The backup command runs in the desk's folder, where its database file lies.
    const auto [backupRc, backupOut] =
        run(QStringLiteral("cd '%1' && ").arg(desk.path()) + typed(backup.join(QLatin1Char('\n'))), {});
    ASSERT_EQ(backupRc, 0) << backupOut.toStdString();
    const QStringList move = block(QStringLiteral(". /etc/firebird/3.0/SYSDBA.password"));
    ASSERT_EQ(move.size(), 3);
    // The move ends with the same preparing command as step 2, which then has to recognise the
    // register it finds as already prepared.
    EXPECT_EQ(move[2], prepare[0]);
    const auto [moveRc, moveOut] = run(typed(move.join(QLatin1Char('\n'))), answers);
    ASSERT_EQ(moveRc, 0) << moveOut.toStdString();
    EXPECT_TRUE(moveOut.contains(QStringLiteral("jest już rejestrem spraw"))) << moveOut.toStdString();
    {
        const auto dm = deskOf(first, firstPassword);
        ASSERT_TRUE(dm->Connection().connected())
            << dm->OpenCheck().reason.toStdString() << dm->OpenCheck().details.toStdString();
        EXPECT_EQ(dm->Access().text(), first + QStringLiteral(" \u00B7 admin"));
        EXPECT_EQ(testsupport::rows(dm->Connection(), QStringLiteral("SELECT ZO, Powod FROM Sprawy")),
                  (QList<QStringList>{{QStringLiteral("5/05"), QStringLiteral("Zając Ewa")}}));
        sql::Transaction t(&dm->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&dm->Connection(), &t);
        // A change by the first administrator must be recorded under that name in upper case.
        q.setSql({QStringLiteral("UPDATE Sprawy SET Powod = 'Zając Anna' WHERE Lp = 1")});
        q.execute();
        t.commit();
        EXPECT_EQ(testsupport::rows(dm->Connection(), QStringLiteral("SELECT DISTINCT TRIM(Kto) FROM Historia_zmian")),
                  (QList<QStringList>{{first.toUpper()}}));
    }
    QFile::remove(typed(database));
}

// Without Wokandor.ini the program opens the file beside it, as ever.
TEST_F(OfficeStartup, WithoutASettingsFileTheRegisterIsTheFileBesideTheProgram)
{
    // A location in `dir` where no file is ever written, so no settings file is found.
    TDM::SetIniLocations({dir.filePath(QStringLiteral("Wokandor.ini"))});
    TDM dm(nullptr, QString());
    EXPECT_FALSE(dm.OnServer());
    // With no settings, the register is the default file beside the program.
    EXPECT_EQ(dm.DatabasePath(), TDM::DefaultDatabasePath());
    // In the name of the system login, who works in the file on this machine.
    EXPECT_EQ(dm.Connection().params(), store::LocalLoginParams());
    EXPECT_EQ(dm.DatabaseText(), QStringLiteral("Baza: ") + TDM::DefaultDatabasePath());
}

} // namespace
