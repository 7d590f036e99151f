// The preparation of an office's register on a server from the command line
// (--przygotuj-baze-biura): a new register with its roles, record of changes
// and first administrator; an older register brought up to date; logins,
// passwords and servers it refuses, and what it then says. Against the
// tests' own server, whose users and rights are real.

#include "app/Officeregister.h"
#include "store/Datamodule.h"
#include "store/Officeaccess.h"
#include "store/Officepeople.h"
#include "platform/sql/address.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {

using testsupport::FirebirdServer;

// Answers the questions in order; records each question and whether its
// answer was to be hidden, and what was said and complained.
class ScriptedTerminal : public app::Terminal {
public:
    explicit ScriptedTerminal(QStringList answers) : answers_(std::move(answers)) { }
    std::optional<QString> ask(const QString &prompt, bool secret) override
    {
        questions << prompt;
        secrets << secret;
        if (answers_.isEmpty())
            return std::nullopt;
        return answers_.takeFirst();
    }
    void say(const QString &line) override { said << line; }
    void complain(const QString &line) override { complaints << line; }
    QStringList questions, said, complaints;
    QList<bool> secrets;

private:
    QStringList answers_;
};

const QString kFirstPassword = QStringLiteral("Hasło kierownika 1");

class OfficePreparation : public testsupport::Test {
protected:
    void SetUp() override
    {
        Test::SetUp();
        static int serial = 0;
        ++serial;
        file = QStringLiteral("biuro-%1.fdb").arg(serial);
        // Every other test with a dot in the login (the desk sends it in capitals, as the
        // server keeps it).
        first = serial % 2 ? QStringLiteral("kier.%1").arg(serial) : QStringLiteral("kier_%1").arg(serial);
    }
    void TearDown() override
    {
        QFile::remove(server().databasePath(file));
        Test::TearDown();
    }
    static FirebirdServer &server() { return FirebirdServer::shared(); }
    QString name() const { return server().databaseName(file); }
    int prepare(ScriptedTerminal &terminal) const { return app::PrepareOfficeRegister(name(), terminal); }
    // The answers of an administrator who prepares a new register.
    QStringList answers(const QString &firstLogin) const
    {
        return {QString(), server().sysdbaPassword(), firstLogin, kFirstPassword, kFirstPassword};
    }
    // The first administrator's desk.
    store::DatabaseChoice as(const QString &user, const QString &password) const
    {
        return testsupport::DeskChoice(server(), file, user, password);
    }
    QString file, first;
};

QString scalar(sql::Connection &c, const QString &select)
{
    return testsupport::rows(c, select).value(0).value(0);
}

TEST_F(OfficePreparation, MakesANewRegisterWithItsRolesRecordAndFirstAdministrator)
{
    ScriptedTerminal terminal(answers(first));
    ASSERT_EQ(prepare(terminal), app::kPrepared) << terminal.complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(terminal.questions,
              (QStringList{QStringLiteral("Administrator serwera [SYSDBA]: "),
                           QStringLiteral("Hasło administratora serwera SYSDBA: "),
                           QStringLiteral("Login pierwszego administratora rejestru: "),
                           QStringLiteral("Hasło pierwszego administratora %1: ").arg(first),
                           QStringLiteral("Powtórz hasło: ")}));
    EXPECT_EQ(terminal.secrets, (QList<bool>{false, true, false, true, true}));
    EXPECT_TRUE(terminal.complaints.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(server().databasePath(file)));

    // The first administrator logs in as a desk does and is the register's administrator.
    TDM dm(nullptr, as(first, kFirstPassword));
    ASSERT_TRUE(dm.Connection().connected())
        << dm.OpenCheck().reason.toStdString() << dm.OpenCheck().details.toStdString();
    EXPECT_EQ(dm.Access().rights, store::Rights::Admin);
    EXPECT_FALSE(dm.Access().owner);
    // The server's administrator owns it; the objects of the program's start are there.
    sql::Connection &c = dm.Connection();
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")), QStringLiteral("SYSDBA"));
    for (const char *relation : {"SPRAWY", "HISTORIA_ZMIAN", "TERMINY_PROCESOWE"})
        EXPECT_EQ(scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                             .arg(QLatin1String(relation))),
                  QStringLiteral("1"))
            << relation;
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME STARTING WITH 'WOKANDOR_'")),
              QStringLiteral("3"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).trimmed(),
              QStringLiteral("WIN1250"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")), QStringLiteral("8192"));
    // A case the first administrator adds is recorded in their name.
    {
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (GEN_ID(G_SPRAWY, 1), '1/09', 2090001)")});
        q.execute();
        t.commit();
    }
    EXPECT_EQ(
        scalar(
            c,
            QStringLiteral("SELECT COUNT(*) FROM Historia_zmian WHERE Kto = '%1'").arg(store::ServerUserName(first))),
        scalar(c, QStringLiteral("SELECT COUNT(*) FROM Historia_zmian")));
    EXPECT_NE(scalar(c, QStringLiteral("SELECT COUNT(*) FROM Historia_zmian")), QStringLiteral("0"));
}

// A register that is there (made from the schema alone, as an older version
// or a restored backup leaves it) is kept and gets what it lacks; a first
// administrator who is already a user keeps their password.
TEST_F(OfficePreparation, AnOlderRegisterIsBroughtUpToDate)
{
    testsupport::createServerDatabase(server(), file);
    {
        sql::Connection c;
        c.setDatabaseName(name());
        c.setParams(server().sysdbaParams());
        c.open();
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (GEN_ID(G_SPRAWY, 1), '7/08', 2080007)")});
        q.execute();
        t.commit();
        EXPECT_EQ(
            scalar(c, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HISTORIA_ZMIAN'")),
            QStringLiteral("0"));
    }
    server().createUser(store::UserIdentifier(first), QStringLiteral("Jego własne hasło"));
    ScriptedTerminal terminal({QStringLiteral("SYSDBA"), server().sysdbaPassword(), first});
    ASSERT_EQ(prepare(terminal), app::kPrepared) << terminal.complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(terminal.questions.size(), 3); // no password asked for a user who is there
    EXPECT_TRUE(terminal.said.join(QLatin1Char('\n')).contains(QStringLiteral("jest już rejestrem spraw")));

    TDM dm(nullptr, as(first, QStringLiteral("Jego własne hasło")));
    ASSERT_TRUE(dm.Connection().connected())
        << dm.OpenCheck().reason.toStdString() << dm.OpenCheck().details.toStdString();
    EXPECT_EQ(dm.Access().rights, store::Rights::Admin);
    EXPECT_EQ(scalar(dm.Connection(), QStringLiteral("SELECT ZO FROM Sprawy")), QStringLiteral("7/08"));
    EXPECT_EQ(scalar(dm.Connection(),
                     QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HISTORIA_ZMIAN'")),
              QStringLiteral("1"));

    // Again: nothing changes, nothing fails.
    ScriptedTerminal again({QString(), server().sysdbaPassword(), first});
    EXPECT_EQ(prepare(again), app::kPrepared) << again.complaints.join(QLatin1Char('\n')).toStdString();
}

// Logins and answers refused before anything is sent to the server: nothing
// is created, and the reason is said.
TEST_F(OfficePreparation, RefusesBadAnswersBeforeAnythingReachesTheServer)
{
    const QString pw = server().sysdbaPassword();
    struct Case {
        const char *what;
        QString database; // empty: the test's
        QStringList answers;
        QString complaint; // a part of what is said
    };
    const std::vector<Case> cases = {
        {"a file, not a server",
         QStringLiteral("/tmp/biuro.fdb"),
         {},
         QStringLiteral("nie jest bazą danych na serwerze")},
        {"no path", QStringLiteral("127.0.0.1/3050:"), {}, QStringLiteral("nie jest bazą danych na serwerze")},
        {"quotes in the server's administrator",
         {},
         {QStringLiteral("SYSDBA' --"), pw},
         QStringLiteral("Nieprawidłowy login administratora serwera")},
        {"SQL in the first administrator",
         {},
         {QString(), pw, QStringLiteral("x' OR '1'='1")},
         QStringLiteral("Nieprawidłowy login pierwszego administratora")},
        {"a double quote",
         {},
         {QString(), pw, QStringLiteral("a\"; DROP TABLE Sprawy; --")},
         QStringLiteral("Nieprawidłowy login pierwszego administratora")},
        {"a space",
         {},
         {QString(), pw, QStringLiteral("anna nowak")},
         QStringLiteral("Nieprawidłowy login pierwszego")},
        {"Polish letters",
         {},
         {QString(), pw, QStringLiteral("łęcka")},
         QStringLiteral("Nieprawidłowy login pierwszego")},
        {"32 characters",
         {},
         {QString(), pw, QString(32, QLatin1Char('a'))},
         QStringLiteral("Nieprawidłowy login pierwszego")},
        {"empty", {}, {QString(), pw, QString()}, QStringLiteral("Nieprawidłowy login pierwszego")},
        {"the input ends", {}, {QString(), pw}, QStringLiteral("Nieprawidłowy login pierwszego")},
        {"no password", {}, {QString()}, QStringLiteral("nie podano hasła")},
        {"the server's administrator again",
         {},
         {QString(), pw, QStringLiteral("sysdba")},
         QStringLiteral("nie administrator serwera")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTerminal terminal(c.answers);
        const QString database = c.database.isEmpty() ? name() : c.database;
        EXPECT_EQ(app::PrepareOfficeRegister(database, terminal), app::kBadInput);
        ASSERT_EQ(terminal.complaints.size(), 1);
        EXPECT_TRUE(terminal.complaints[0].contains(c.complaint)) << terminal.complaints[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(server().databasePath(file)));
    }
}

TEST(ValidLogin, LettersDigitsUnderscoreAndDotUpTo31)
{
    struct Case {
        QString login;
        bool valid;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("anowak"), true},      {QStringLiteral("A.Nowak_2"), true},    {QStringLiteral("1x"), true},
        {QString(31, QLatin1Char('z')), true}, {QString(32, QLatin1Char('z')), false}, {QString(), false},
        {QStringLiteral("a b"), false},        {QStringLiteral("a'b"), false},         {QStringLiteral("a\"b"), false},
        {QStringLiteral("ą"), false},          {QStringLiteral("a-b"), false},         {QStringLiteral("a;b"), false},
        {QStringLiteral("a\nb"), false},       {QStringLiteral("Ａ"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store::IsValidLogin(c.login), c.valid) << c.login.toStdString();
    // The server's name of a login, in capitals however it is typed (the
    // desk sends it so: "a.nowak" and "A.Nowak" are one person).
    EXPECT_EQ(store::UserIdentifier(QStringLiteral("a_nowak2")), QStringLiteral("\"A_NOWAK2\""));
    EXPECT_EQ(store::UserIdentifier(QStringLiteral("a.Nowak")), QStringLiteral("\"A.NOWAK\""));
}

// What the server refuses, said with the server's name; and the first
// administrator's passwords that differ or are short leave no user behind.
TEST_F(OfficePreparation, SaysWhatTheServerRefused)
{
    const QString pw = server().sysdbaPassword();
    const QString at = server().server();
    {
        ScriptedTerminal terminal({QString(), QStringLiteral("nie to hasło"), first});
        EXPECT_EQ(prepare(terminal), app::kServerRefused);
        EXPECT_TRUE(terminal.complaints.value(0).startsWith(
            QStringLiteral("Serwer %1 nie przyjął użytkownika SYSDBA lub hasła.").arg(at)))
            << terminal.complaints.value(0).toStdString();
    }
    {
        const QString closed = QStringLiteral("127.0.0.1/%1").arg(testsupport::ClosedPort());
        ScriptedTerminal terminal({QString(), pw, first});
        EXPECT_EQ(app::PrepareOfficeRegister(closed + QStringLiteral(":/tmp/x.fdb"), terminal), app::kServerRefused);
        EXPECT_TRUE(terminal.complaints.value(0).startsWith(QStringLiteral("Serwer %1 nie odpowiada.").arg(closed)))
            << terminal.complaints.value(0).toStdString();
    }
    {
        // A database that is not the register is left as it is.
        sql::Connection::createDatabase(name(), QStringLiteral("CREATE TABLE Inna (X INTEGER);"), false,
                                        FirebirdServer::sysdbaUser(), pw);
        ScriptedTerminal terminal({QString(), pw, first});
        EXPECT_EQ(prepare(terminal), app::kServerRefused);
        EXPECT_TRUE(terminal.complaints.value(0).contains(QStringLiteral("nie jest rejestrem spraw")))
            << terminal.complaints.value(0).toStdString();
        QFile::remove(server().databasePath(file));
    }
    for (const QStringList &passwords : {QStringList{kFirstPassword, QStringLiteral("Inne hasło 123")},
                                         QStringList{QStringLiteral("krótkie"), QStringLiteral("krótkie")}}) {
        ScriptedTerminal terminal(QStringList{QString(), pw, first} + passwords);
        EXPECT_EQ(prepare(terminal), app::kBadInput);
        EXPECT_TRUE(terminal.complaints.value(0).contains(QStringLiteral("nie utworzono")))
            << terminal.complaints.value(0).toStdString();
        TDM dm(nullptr, as(first, passwords[0]));
        EXPECT_FALSE(dm.Connection().connected());
        EXPECT_EQ(dm.OpenCheck().fault, store::DatabaseFault::LoginRefused);
    }
}

// A register named by an alias of the server's databases.conf: its people's
// database lies beside the file the alias names, not under the alias (which
// the server would take as a file name of its own), and the register reached
// by its path has the same people. The first administrator adds a person
// through the alias, who then works at a desk that names the alias.
TEST_F(OfficePreparation, ARegisterNamedByAnAliasHasItsPeopleBesideItsFile)
{
    FirebirdServer office;
    office.addAlias(QStringLiteral("wokandor"), QStringLiteral("rejestr-biura.fdb"));
    const QString byAlias = office.server() + QStringLiteral(":wokandor");
    const QString byPath = office.databaseName(QStringLiteral("rejestr-biura.fdb"));
    const QString people = office.databasePath(QStringLiteral("rejestr-biura-uzytkownicy.fdb"));
    ScriptedTerminal terminal({QString(), office.sysdbaPassword(), first, kFirstPassword, kFirstPassword});
    ASSERT_EQ(app::PrepareOfficeRegister(byAlias, terminal), app::kPrepared)
        << terminal.complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(office.databasePath(QStringLiteral("rejestr-biura.fdb"))));
    EXPECT_TRUE(QFileInfo::exists(people));
    EXPECT_TRUE(terminal.said.contains(QStringLiteral("Utworzono bazę użytkowników rejestru %1.").arg(people)))
        << terminal.said.join(QLatin1Char('\n')).toStdString();

    // Prepared again by its path: the same people's database, not another.
    ScriptedTerminal again({QString(), office.sysdbaPassword(), first});
    ASSERT_EQ(app::PrepareOfficeRegister(byPath, again), app::kPrepared)
        << again.complaints.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(again.said.join(QLatin1Char('\n')).contains(QStringLiteral("Utworzono bazę użytkowników")));

    const QString person = QStringLiteral("osoba.alias"); // the server is this test's own
    for (const QString &registerName : {byAlias, byPath}) {
        SCOPED_TRACE(registerName.toStdString());
        store::Administration administration;
        ASSERT_NO_THROW(store::OpenAdministration(administration, registerName, first, kFirstPassword));
        EXPECT_EQ(sql::splitDatabaseName(administration.people.databaseName()).path, people);
        store::OfficePeople management(administration);
        if (registerName == byAlias)
            management.Add({person, QStringLiteral("Ewa"), QStringLiteral("Lis"), kFirstPassword, kFirstPassword,
                            store::Rights::Work});
        std::vector<QString> logins;
        for (const store::Person &p : management.List())
            logins.push_back(p.login);
        EXPECT_NE(std::find(logins.begin(), logins.end(), store::ServerUserName(person)), logins.end());
        administration.close();
    }

    store::DatabaseChoice desk = testsupport::DeskChoice(office, QString(), person, kFirstPassword);
    desk.file = QStringLiteral("wokandor");
    TDM dm(nullptr, desk);
    ASSERT_TRUE(dm.Connection().connected())
        << dm.OpenCheck().reason.toStdString() << dm.OpenCheck().details.toStdString();
    EXPECT_EQ(dm.Access().rights, store::Rights::Work);
}

// A server that will not encrypt, or offers only the legacy login, is
// refused by the preparation too, naming the server; the attempt is bounded.
TEST_F(OfficePreparation, RefusesAServerWithoutEncryptionOrSrp)
{
    for (const testsupport::ServerSettings &settings :
         {testsupport::ServerSettings{QStringLiteral("Disabled"), QStringLiteral("Srp256, Srp")},
          testsupport::ServerSettings{QStringLiteral("Enabled"), QStringLiteral("Legacy_Auth")}}) {
        SCOPED_TRACE((settings.wireCrypt + QLatin1Char(' ') + settings.authServer).toStdString());
        auto plain = std::make_unique<FirebirdServer>(QString(), settings);
        ScriptedTerminal terminal({QString(), plain->sysdbaPassword(), first, kFirstPassword, kFirstPassword});
        auto result = std::async(std::launch::async, [&] {
            return app::PrepareOfficeRegister(plain->databaseName(QStringLiteral("biuro.fdb")), terminal);
        });
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            plain.reset(); // the killed server ends the client's wait
            result.wait();
            FAIL() << "the preparation waited for the server for over 20 s";
        }
        EXPECT_EQ(result.get(), app::kServerRefused);
        EXPECT_TRUE(terminal.complaints.value(0).startsWith(
            QStringLiteral("Serwer %1 nie szyfruje połączenia").arg(plain->server())))
            << terminal.complaints.value(0).toStdString();
        EXPECT_FALSE(QFileInfo::exists(plain->databasePath(QStringLiteral("biuro.fdb"))));
    }
}

} // namespace
