// Databases on a Firebird server: names, connections with the program's
// character set and transaction kind, and the copy of a server's database
// through its backup service. Against the tests' own server.

#include "store/Datamodule.h"
#include "platform/sql/filecopy.h"
#include "platform/sql/server.h"
#include "platform/sql/sql.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

using testsupport::FirebirdServer;

namespace {

TEST(DatabaseName, ServerPartAndPath)
{
    struct Case {
        const char *name;
        const char *server;
        const char *path;
    } const cases[] = {
        {"/home/biuro/Baza/WokandorDB.gdb", "", "/home/biuro/Baza/WokandorDB.gdb"},
        {"Baza/WokandorDB.gdb", "", "Baza/WokandorDB.gdb"},
        {"", "", ""},
        {"serwer:/srv/firebird/wokandor.fdb", "serwer", "/srv/firebird/wokandor.fdb"},
        {"serwer/3051:/srv/firebird/wokandor.fdb", "serwer/3051", "/srv/firebird/wokandor.fdb"},
        {"192.168.1.10/3050:wokandor", "192.168.1.10/3050", "wokandor"},
        {"serwer:C:\\Bazy\\wokandor.fdb", "serwer", "C:\\Bazy\\wokandor.fdb"},
        {"[::1]/3050:/srv/w.fdb", "[::1]/3050", "/srv/w.fdb"},
        {"[fe80::1]:alias", "[fe80::1]", "alias"},
        {"C:\\Bazy\\wokandor.fdb", "", "C:\\Bazy\\wokandor.fdb"},
        {":/x.fdb", "", ":/x.fdb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const sql::DatabaseAddress a = sql::splitDatabaseName(QString::fromUtf8(c.name));
        EXPECT_EQ(a.server.toStdString(), c.server);
        EXPECT_EQ(a.path.toStdString(), c.path);
        EXPECT_EQ(a.remote(), *c.server != 0);
        EXPECT_EQ(sql::joinDatabaseName(a.server, a.path).toStdString(), c.name);
    }
}

TEST(DatabaseName, ParamValue)
{
    const QStringList lines = {QStringLiteral("user_name=biuro"), QStringLiteral("Password=a=b"),
                               QStringLiteral("lc_ctype=WIN1250")};
    EXPECT_EQ(sql::paramValue(lines, QStringLiteral("USER_NAME")), QStringLiteral("biuro"));
    EXPECT_EQ(sql::paramValue(lines, QStringLiteral("password")), QStringLiteral("a=b"));
    EXPECT_EQ(sql::paramValue(lines, QStringLiteral("role")), QString());
}

class ServerDatabase : public testsupport::ServerDbTest {
protected:
    void insertCases(sql::Connection &c, int n)
    {
        auto t = transaction(c);
        sql::Query q(&c, t.get());
        q.setSql(
            {QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"),
             QStringLiteral("PowodFirma, PozwanyFirma) VALUES (:Lp, :ZO, :ZOLp, :Powod, 'Nowak Anna', 'ul. Długa 1',"),
             QStringLiteral("'Gdańsk', 'Eksmisja', 'N', 'N')")});
        for (int i = 1; i <= n; ++i) {
            q.setParam(QStringLiteral("Lp"), QString::number(i));
            q.setParam(QStringLiteral("ZO"), QStringLiteral("%1/06").arg(i));
            q.setParam(QStringLiteral("ZOLp"), QString::number(2060000 + i));
            q.setParam(QStringLiteral("Powod"), QStringLiteral("Żółtowski Łukasz %1").arg(i));
            q.execute();
        }
        exec(c, *t, QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Notatki) VALUES (1, 'zażółć gęślą jaźń')"));
        t->commit();
    }
};

TEST_F(ServerDatabase, PolishLettersTravelInWindows1250)
{
    sql::Connection &c = connect();
    const QString text = QStringLiteral("Zażółć gęślą jaźń ŻÓŁĆ ĘŚĄŹŃ");
    auto t = transaction(c);
    {
        sql::Query q(&c, t.get());
        q.setSql({QStringLiteral(
            "INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (1, 1, :N, 'Łęcki', 'Ćwiek')")});
        q.setParam(QStringLiteral("N"), text);
        q.execute();
    }
    t->commit();
    sql::Connection &other = connect();
    auto r = transaction(other);
    EXPECT_EQ(value(other, *r, QStringLiteral("SELECT Nazwa FROM Powods")), text);
    // Stored as Windows-1250 bytes: one byte a letter.
    EXPECT_EQ(value(other, *r, QStringLiteral("SELECT OCTET_LENGTH(Nazwa) FROM Powods")), QString::number(text.size()));
    // And sorted in Polish order by the column's collation.
    exec(other, *r, QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (2, 1, 'Lis')"));
    exec(other, *r, QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (3, 1, 'Mazur')"));
    EXPECT_EQ(value(other, *r,
                    QStringLiteral("SELECT LIST(Nazwisko, ',') FROM (SELECT Nazwisko FROM Powods ORDER BY Nazwisko)")),
              QStringLiteral("Lis,Łęcki,Mazur"));
}

// read_committed, rec_version, nowait between two connections on the server.
TEST_F(ServerDatabase, TheProgramsTransactionKindBetweenTwoConnections)
{
    sql::Connection &a = connect();
    sql::Connection &b = connect();
    insertCases(a, 1);
    auto ta = transaction(a);
    auto tb = transaction(b);
    exec(a, *ta, QStringLiteral("UPDATE Sprawy SET Adres = 'ul. Nowa 2' WHERE Lp = 1"));

    // rec_version: a reader sees the last committed version of a row that
    // another holds changed, without waiting and without an error.
    EXPECT_EQ(value(b, *tb, QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = 1")), QStringLiteral("ul. Długa 1"));

    // nowait: a second writer of the row fails at once with the server's text.
    try {
        exec(b, *tb, QStringLiteral("UPDATE Sprawy SET Adres = 'ul. Inna 3' WHERE Lp = 1"));
        ADD_FAILURE() << "the second writer did not fail";
    } catch (const sql::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent update")))
            << e.message().toStdString();
    }

    // read_committed: once committed, the other's open transaction sees it.
    ta->commit();
    EXPECT_EQ(value(b, *tb, QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = 1")), QStringLiteral("ul. Nowa 2"));
    tb->commit();
}

TEST_F(ServerDatabase, KeysFromGeneratorsNeverRepeatAcrossConnections)
{
    sql::Connection &a = connect();
    sql::Connection &b = connect();
    auto ta = transaction(a);
    auto tb = transaction(b);
    QStringList keys;
    for (int i = 0; i < 20; ++i) {
        keys << value(a, *ta, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 1) FROM RDB$DATABASE"));
        keys << value(b, *tb, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 1) FROM RDB$DATABASE"));
    }
    // Even a key drawn in a transaction that is rolled back is not given again.
    ta->rollback();
    keys << value(b, *tb, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 1) FROM RDB$DATABASE"));
    tb->commit();
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 41);
}

// The file an export writes: a whole register that opens with the embedded
// engine, validates and holds the same rows.
TEST_F(ServerDatabase, ExportWritesAWholeRegisterFileThatOpensEmbedded)
{
    sql::Connection &c = connect();
    insertCases(c, 50);
    // A change another user has not committed is not part of the copy.
    auto pending = transaction(c);
    exec(c, *pending, QStringLiteral("UPDATE Sprawy SET Adres = 'niezatwierdzony' WHERE Lp = 2"));

    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/Kopia biura.gdb");
    sql::exportDatabase(c, target);
    pending->rollback();

    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("Kopia biura.gdb")});
    QString output;
    EXPECT_TRUE(testsupport::validatesFully(target, &output)) << output.toStdString();
    const QString rowsSelect = QStringLiteral("SELECT Lp, ZO, ZOLp, Powod, Adres FROM Sprawy ORDER BY Lp");
    EXPECT_EQ(testsupport::fileRows(target, rowsSelect), testsupport::rows(c, rowsSelect));
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT Notatki FROM Szczegoly")),
              (QList<QStringList>{{QStringLiteral("zażółć gęślą jaźń")}}));
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = 2")),
              (QList<QStringList>{{QStringLiteral("ul. Długa 1")}}));
    // Generators keep their values: new keys go on from where they were.
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 0) FROM RDB$DATABASE")),
              testsupport::rows(c, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 0) FROM RDB$DATABASE")));
    // A register file writes every page through to the disk.
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")),
              (QList<QStringList>{{QStringLiteral("1")}}));
}

TEST_F(ServerDatabase, ExportReplacesAnExistingFileOnlyWhenItSucceeds)
{
    sql::Connection &c = connect();
    insertCases(c, 3);
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/kopia.gdb");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stara kopia");
    }

    // A database the server does not have: the server's text, the old file
    // untouched, nothing left beside it.
    sql::Connection &missing = connect();
    missing.close();
    missing.setDatabaseName(server().databaseName(QStringLiteral("nie-ma-takiej.gdb")));
    try {
        sql::exportDatabase(missing, target);
        ADD_FAILURE() << "the export of a missing database succeeded";
    } catch (const sql::Error &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("stara kopia"));
    f.close();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kopia.gdb")});

    // A wrong password: refused, nothing changes.
    missing.setDatabaseName(name);
    missing.setParams(FirebirdServer::params(FirebirdServer::sysdbaUser(), QStringLiteral("zle-haslo")));
    EXPECT_THROW(sql::exportDatabase(missing, target), sql::Error);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kopia.gdb")});

    // Then a good export replaces it.
    sql::exportDatabase(c, target);
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT COUNT(*) FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("3")}}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kopia.gdb")});
}

// The office's own user, owner of the database it created (as the README
// tells an administrator to set it up), may export it too.
TEST_F(ServerDatabase, TheDatabaseOwnerMayExportIt)
{
    server().createUser(QStringLiteral("biuro"), QStringLiteral("Haslo biura 1"));
    sql::Connection &admin = connect();
    {
        auto t = transaction(admin);
        exec(admin, *t, QStringLiteral("GRANT CREATE DATABASE TO USER biuro"));
        t->commit();
    }
    const QString owned = testsupport::createServerDatabase(server(), QStringLiteral("biuro.gdb"),
                                                            QStringLiteral("biuro"), QStringLiteral("Haslo biura 1"));
    sql::Connection c;
    c.setDatabaseName(owned);
    c.setParams(FirebirdServer::params(QStringLiteral("biuro"), QStringLiteral("Haslo biura 1")));
    c.open();
    {
        auto t = transaction(c);
        exec(c, *t, QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Śliwa')"));
        t->commit();
    }
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/biuro.gdb");
    sql::exportDatabase(c, target);
    c.close();
    QFile::remove(server().databasePath(QStringLiteral("biuro.gdb")));
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT Nazwisko FROM Powods")),
              (QList<QStringList>{{QStringLiteral("Śliwa")}}));
}

// The tests' server checks who logs in and what they may do, as an
// office's server does: a user is themselves, a user without a grant is
// refused a write, and a role granted to them lets them write once they
// connect in it.
TEST_F(ServerDatabase, UsersAreThemselvesAndTheirRightsAreChecked)
{
    server().createUser(QStringLiteral("bez_roli"), QStringLiteral("Haslo bez roli"));
    const QStringList params = FirebirdServer::params(QStringLiteral("bez_roli"), QStringLiteral("Haslo bez roli"));
    sql::Connection &plain = connect(params);
    {
        auto t = transaction(plain);
        EXPECT_EQ(value(plain, *t, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")),
                  QStringLiteral("BEZ_ROLI"));
        // Logged in by the password check (Srp or Srp256), not waved through.
        EXPECT_TRUE(
            value(plain, *t,
                  QStringLiteral(
                      "SELECT TRIM(MON$AUTH_METHOD) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                .startsWith(QStringLiteral("Srp")));
        for (const char *statement :
             {"INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Lis')", "SELECT COUNT(*) FROM Sprawy"}) {
            SCOPED_TRACE(statement);
            try {
                if (QByteArray(statement).startsWith("SELECT"))
                    value(plain, *t, QString::fromUtf8(statement));
                else
                    exec(plain, *t, QString::fromUtf8(statement));
                ADD_FAILURE() << "a user without rights was let through";
            } catch (const sql::Error &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("no permission"))) << e.message().toStdString();
            }
        }
        t->rollback();
    }
    // A wrong password is refused.
    sql::Connection wrong;
    wrong.setDatabaseName(name);
    wrong.setParams(FirebirdServer::params(QStringLiteral("bez_roli"), QStringLiteral("zle haslo")));
    EXPECT_THROW(wrong.open(), sql::Error);

    commit(connect(), {QStringLiteral("CREATE ROLE PISZACY")});
    commit(connect(),
           {QStringLiteral("GRANT SELECT, INSERT ON Powods TO ROLE PISZACY"),
            QStringLiteral("GRANT PISZACY TO USER bez_roli")});
    // Granted the role but connected without it: still refused.
    sql::Connection &again = connect(params);
    auto t = transaction(again);
    EXPECT_THROW(exec(again, *t, QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Lis')")),
                 sql::Error);
    t->rollback();
    sql::Connection &inRole = connect(params + QStringList{QStringLiteral("sql_role_name=PISZACY")});
    commit(inRole, {QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Lis')")});
    auto r = transaction(inRole);
    EXPECT_EQ(value(inRole, *r, QStringLiteral("SELECT Nazwisko FROM Powods")), QStringLiteral("Lis"));
    EXPECT_EQ(value(inRole, *r, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")), QStringLiteral("PISZACY"));
}

// The fixture's own promise: a server of its own, stopped with nothing left.
TEST(TestServer, RunsInItsFolderAndLeavesNothingBehind)
{
    pid_t pid = 0;
    QString folder;
    {
        FirebirdServer s;
        pid = s.pid();
        folder = QFileInfo(s.databaseFolder()).absolutePath();
        EXPECT_TRUE(s.server().startsWith(QStringLiteral("127.0.0.1/")));
        sql::Connection::createDatabase(s.databaseName(QStringLiteral("a.gdb")), testsupport::schema(), false,
                                        FirebirdServer::sysdbaUser(), s.sysdbaPassword());
        EXPECT_TRUE(QFileInfo::exists(s.databasePath(QStringLiteral("a.gdb"))));
    }
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
