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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::FirebirdServer;

// A port of 127.0.0.1 that nothing listens on.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

class OfficeStartup : public testsupport::ServerDbTest {
protected:
    void TearDown() override
    {
        TDM::SetIniLocations({});
        ServerDbTest::TearDown();
    }
    // Writes Wokandor.ini into a folder of the test and has the program look there.
    void writeIni(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("Wokandor.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // A password is read only from a file its owner alone may read.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TDM::SetIniLocations({path});
    }
    QByteArray ini(int port, const QString &path, const QString &password) const
    {
        return QStringLiteral("[Baza]\nSerwer=127.0.0.1/%1\nPlik=%2\nUzytkownik=SYSDBA\nHaslo=%3\n")
            .arg(port)
            .arg(path, password)
            .toUtf8();
    }
    QTemporaryDir dir;
};

TEST_F(OfficeStartup, WhatEachSettingOpensOrTells)
{
    const int port = server().port();
    const QString good = server().databasePath(file);
    const QString foreign = server().databasePath(QStringLiteral("obca-%1.gdb").arg(file));
    sql::Connection::createDatabase(server().server() + QLatin1Char(':') + foreign,
                                    QStringLiteral("CREATE TABLE Klienci (Nazwa VARCHAR(20));"), false,
                                    FirebirdServer::sysdbaUser(), server().sysdbaPassword());
    const int closed = closedPort();
    struct Case {
        const char *name;
        QByteArray ini;
        QString reason;   // the start of the informative text; empty: the register opens
        bool details;     // the database's own text behind the details button
    } const cases[] = {
        {"the server's database", ini(port, good, server().sysdbaPassword()), QString(), false},
        {"a port nobody listens on", ini(closed, good, server().sysdbaPassword()),
         QStringLiteral("Serwer baz danych nie odpowiada:\n%1 na serwerze 127.0.0.1, port %2").arg(good).arg(closed), true},
        {"a wrong password", ini(port, good, QStringLiteral("nie-to-haslo")),
         QStringLiteral("Serwer baz danych nie przyjął użytkownika lub hasła (Uzytkownik, Haslo w pliku Wokandor.ini):\n"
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
         QStringLiteral("Na serwerze nie ma takiej bazy danych (Plik w pliku Wokandor.ini) albo nie jest to baza danych"),
         true},
        {"a malformed file", QByteArray("[Baza]\nSerwer 127.0.0.1\n"),
         QStringLiteral("Plik ustawień %1 jest niepoprawny: wiersz 2:").arg(dir.filePath(QStringLiteral("Wokandor.ini"))),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        testsupport::Messages::reset();
        if (!c.reason.isEmpty())
            testsupport::Messages::expect(ui::Ok);
        bool onServer = false;
        QString about;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            // A start still under way (the first start on a database makes
            // its upkeep: indexes, the record of changes) is waited for.
            if (!app::terminationRequested() && Main && !Main->isVisible()) {
                guard.start(500);
                return;
            }
            onServer = DM && DM->Baza->connected() && DM->OnServer() && Main && Main->isVisible();
            if (DM)
                about = TInformacje().findChild<QLabel *>(QStringLiteral("lbBaza"))->text();
            if (Main)
                Main->close();
        });
        guard.start(1500);
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(onServer);
            EXPECT_FALSE(app::terminationRequested());
            EXPECT_TRUE(testsupport::Messages::seen().empty());
            EXPECT_EQ(about, QStringLiteral("Baza: %1 na serwerze 127.0.0.1, port %2").arg(good).arg(port));
            continue;
        }
        EXPECT_TRUE(guard.isActive()) << "the event loop ran";
        EXPECT_TRUE(app::terminationRequested());
        ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
        const ui::Message &m = testsupport::Messages::last();
        EXPECT_EQ(m.text, QStringLiteral("Błąd otwarcia bazy danych"));
        EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(m.icon, ui::Icon::Error);
        EXPECT_TRUE(m.informativeText.startsWith(c.reason)) << m.informativeText.toStdString();
        EXPECT_EQ(m.detailedText.isEmpty(), !c.details) << m.detailedText.toStdString();
        EXPECT_EQ(DM, nullptr);
        EXPECT_EQ(Main, nullptr);
    }
    QFile::remove(foreign);
}

// The installed program cannot keep Wokandor.ini beside itself (/usr/bin):
// the one in the user's configuration folder is read, and opens the server's
// database.
TEST_F(OfficeStartup, SettingsInTheUsersConfigurationFolderOpenTheServersDatabase)
{
    const QString good = server().databasePath(file);
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    TDM::SetIniLocations({});
    EXPECT_EQ(TDM::IniLocations(),
              (QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/Wokandor.ini"),
                           dir.filePath(QStringLiteral("Wokandor/Wokandor.ini"))}));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Wokandor")));
    QFile f(dir.filePath(QStringLiteral("Wokandor/Wokandor.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini(server().port(), good, server().sysdbaPassword()));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.close();

    TDM dm;
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_TRUE(dm.Baza->connected()) << dm.OpenCheck.reason.toStdString();
    EXPECT_TRUE(dm.OnServer());
    EXPECT_EQ(dm.DatabaseText(), QStringLiteral("Baza: %1 na serwerze 127.0.0.1, port %2").arg(good).arg(server().port()));
}

// The README's steps for an office's server, as an administrator types them
// (the server and its folder those of the tests): a user for the program,
// the register's database created by that user from db/schema.sql. The
// program's data module then works on it as that user: it opens it, stores a
// case with keys from the generators and rows of other tables, changes the
// case, and exports the register.
TEST_F(OfficeStartup, TheReadmesStepsForTheServerMakeARegisterTheProgramWorksOn)
{
    const QString server = this->server().server();
    const QString database = this->server().databasePath(QStringLiteral("readme-%1.fdb").arg(file));
    auto run = [](const QString &program, const QStringList &arguments, const QByteArray &input) {
        QProcess p;
        p.setWorkingDirectory(QStringLiteral(WOKANDOR_SOURCE_DIR));
        p.start(program, arguments);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // 2. A user for the program.
    auto [userRc, userOut] = run(QStringLiteral("fbsvcmgr"),
                                 {server + QStringLiteral(":service_mgr"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                  QStringLiteral("-password"), this->server().sysdbaPassword(),
                                  QStringLiteral("action_add_user"), QStringLiteral("sec_username"), QStringLiteral("biuro"),
                                  QStringLiteral("sec_password"), QStringLiteral("office password")},
                                 {});
    ASSERT_EQ(userRc, 0) << userOut.toStdString();
    auto [grantRc, grantOut] = run(QStringLiteral("isql-fb"),
                                   {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                    this->server().sysdbaPassword(), QStringLiteral("-q")},
                                   QStringLiteral("CREATE DATABASE '%1:%2';\n"
                                                  "GRANT CREATE DATABASE TO USER biuro;\n"
                                                  "DROP DATABASE;\n")
                                       .arg(server, this->server().databasePath(QStringLiteral("uprawnienia.fdb")))
                                       .toUtf8());
    ASSERT_EQ(grantRc, 0) << grantOut.toStdString();
    EXPECT_TRUE(grantOut.trimmed().isEmpty()) << grantOut.toStdString();
    // 3. The register's database, created by that user from the schema.
    auto [dbRc, dbOut] = run(QStringLiteral("isql-fb"),
                             {QStringLiteral("-user"), QStringLiteral("biuro"), QStringLiteral("-password"),
                              QStringLiteral("office password"), QStringLiteral("-q")},
                             QStringLiteral("CREATE DATABASE '%1:%2'\n"
                                            "  PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;\n"
                                            "INPUT 'db/schema.sql';\n"
                                            "COMMIT;\n")
                                 .arg(server, database)
                                 .toUtf8());
    ASSERT_EQ(dbRc, 0) << dbOut.toStdString();
    EXPECT_TRUE(dbOut.trimmed().isEmpty()) << dbOut.toStdString();

    // On the desk: Wokandor.ini with that user.
    writeIni(QStringLiteral("[Baza]\nSerwer=%1\nPlik=%2\nUzytkownik=biuro\nHaslo=office password\n")
                 .arg(server, database)
                 .toUtf8());
    {
        TDM dm(nullptr, QString());
        DM = &dm;
        ASSERT_TRUE(dm.Baza->connected()) << dm.OpenCheck.reason.toStdString() << dm.OpenCheck.details.toStdString();
        EXPECT_TRUE(dm.OnServer());
        // A case with its keys from the generators, its rows and its details.
        sql::Transaction &t = *dm.tDodajSprawe;
        sql::Query q(dm.Baza, &t);
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (GEN_ID(G_SPRAWY, 1), '1/07', 2070001)")});
        q.execute();
        q.setSql({QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (GEN_ID(G_Powods, 1), 1, 'Łęcki')")});
        q.execute();
        q.setSql({QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Notatki) VALUES (1, 'zażółć')")});
        q.execute();
        q.setSql({QStringLiteral("UPDATE Sprawy SET Adres = 'ul. Długa 1' WHERE Lp = 1")});
        q.execute();
        t.commit();
        QTemporaryDir out;
        sql::exportDatabase(*dm.Baza, out.filePath(QStringLiteral("kopia.gdb")));
        EXPECT_EQ(testsupport::fileRows(out.filePath(QStringLiteral("kopia.gdb")),
                                        QStringLiteral("SELECT ZO, Adres FROM Sprawy")),
                  (QList<QStringList>{{QStringLiteral("1/07"), QStringLiteral("ul. Długa 1")}}));
        DM = nullptr;
    }

    // 5. The owner's first start makes the roles; a person gets one.
    {
        // Closed once its window is there (the first start makes the index
        // of the parties' names on connections of its own first).
        QTimer closer;
        closer.setInterval(500);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (Main && Main->isVisible())
                Main->close();
        });
        closer.start();
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
    }
    auto [personRc, personOut] = run(QStringLiteral("fbsvcmgr"),
                                     {server + QStringLiteral(":service_mgr"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                      QStringLiteral("-password"), this->server().sysdbaPassword(),
                                      QStringLiteral("action_add_user"), QStringLiteral("sec_username"), QStringLiteral("anowak"),
                                      QStringLiteral("sec_password"), QStringLiteral("hasło Anny")},
                                     {});
    ASSERT_EQ(personRc, 0) << personOut.toStdString();
    auto [roleRc, roleOut] = run(QStringLiteral("isql-fb"),
                                 {QStringLiteral("-user"), QStringLiteral("biuro"), QStringLiteral("-password"),
                                  QStringLiteral("office password"), QStringLiteral("-q"), server + QLatin1Char(':') + database},
                                 QByteArrayLiteral("GRANT WOKANDOR_PRACA TO USER anowak;\nCOMMIT;\n"));
    ASSERT_EQ(roleRc, 0) << roleOut.toStdString();
    EXPECT_TRUE(roleOut.trimmed().isEmpty()) << roleOut.toStdString();
    writeIni(QStringLiteral("[Baza]\nSerwer=%1\nPlik=%2\nUzytkownik=anowak\nHaslo=hasło Anny\n")
                 .arg(server, database)
                 .toUtf8());
    {
        TDM dm(nullptr, QString());
        ASSERT_TRUE(dm.Baza->connected()) << dm.OpenCheck.reason.toStdString() << dm.OpenCheck.details.toStdString();
        EXPECT_EQ(dm.Access.text(), QStringLiteral("anowak \u00B7 praca"));
        EXPECT_TRUE(dm.MayWrite());
    }
    QFile::remove(database);
}

// Without Wokandor.ini the program opens the file beside it, as ever.
TEST_F(OfficeStartup, WithoutASettingsFileTheRegisterIsTheFileBesideTheProgram)
{
    TDM::SetIniLocations({dir.filePath(QStringLiteral("Wokandor.ini"))});
    TDM dm(nullptr, QString());
    EXPECT_FALSE(dm.OnServer());
    EXPECT_EQ(dm.DatabasePath, TDM::DefaultDatabasePath());
    // In the name of the system login, who works in the file on this machine.
    EXPECT_EQ(dm.Baza->params(), store::LocalLoginParams());
    EXPECT_EQ(dm.DatabaseText(), QStringLiteral("Baza: ") + TDM::DefaultDatabasePath());
}

} // namespace
