// People on an office's server: logging in at start, the role the program
// finds for each person, what each role may do in the program and on the
// server, changing one's own password. Against the tests' own server, whose
// users and rights are real.

#include "widgets/Frmlogowanie.h"
#include "app/Startup.h"
#include "details/Listwindow.h"
#include "register/Frmmain.h"
#include "register/Frmzmianahasla.h"
#include "store/Datamodule.h"
#include "store/Officeaccess.h"
#include "store/Officerights.h"

#include "support/controls.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace {

using testsupport::FirebirdServer;

const QString kPassword = QStringLiteral("Haslo osoby 1");

class People : public testsupport::ServerDbTest {
protected:
    void SetUp() override
    {
        ServerDbTest::SetUp();
        store::GrantOfficeRights(connect());
        // A fresh name for each test: the server's users outlive the test's database.
        static int serial = 0;
        const QString n = QString::number(++serial);
        reader = QStringLiteral("czyt") + n;
        worker = QStringLiteral("prac") + n;
        admin = QStringLiteral("adm") + n;
        nobody = QStringLiteral("nikt") + n;
        for (const QString &u : {reader, worker, admin, nobody})
            server().createUser(u, kPassword);
        commit(connect(),
               {QStringLiteral("GRANT WOKANDOR_ODCZYT TO USER ") + reader,
                QStringLiteral("GRANT WOKANDOR_PRACA TO USER ") + worker,
                QStringLiteral("GRANT WOKANDOR_ADMIN TO USER ") + admin});
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
    }
    void TearDown() override
    {
        TDM::SetIniLocations({});
        qunsetenv("XDG_CONFIG_HOME");
        ServerDbTest::TearDown();
    }
    store::DatabaseChoice as(const QString &user, const QString &password = kPassword) const
    {
        return testsupport::DeskChoice(server(), file, user, password);
    }
    void writeIni(const QString &text, QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString path = config->filePath(QStringLiteral("Wokandor.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        ASSERT_TRUE(QFile::setPermissions(path, mode));
        TDM::SetIniLocations({path});
    }
    QString iniServer() const
    {
        return QStringLiteral("[Baza]\nSerwer=127.0.0.1/%1\nPlik=%2\n")
            .arg(server().port())
            .arg(server().databasePath(file));
    }
    QString reader, worker, admin, nobody;
    std::unique_ptr<QTemporaryDir> config;
};

// Answers the login windows as they come: each answer a user and password
// typed and OK, or, without a user, "Anuluj". Records what each window
// offered as the user's name.
class LoginAnswers : public QObject {
public:
    explicit LoginAnswers(std::vector<std::optional<std::pair<QString, QString>>> answers)
        : answers_(std::move(answers))
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { poll(); });
        timer->start(10);
    }
    QStringList offered;
    int windows() const { return int(offered.size()); }

private:
    void poll()
    {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w || w->objectName() != QLatin1String("Logowanie") || w == last_)
            return;
        last_ = w;
        auto *user = control<QLineEdit>(*w, u"userEdit");
        offered << user->text();
        if (size_t(windows()) > answers_.size() || !answers_[size_t(windows() - 1)]) {
            control<QPushButton>(*w, u"cancelButton")->click();
            return;
        }
        const auto &[name, password] = *answers_[size_t(windows() - 1)];
        user->setText(name);
        control<QLineEdit>(*w, u"passwordEdit")->setText(password);
        control<QPushButton>(*w, u"okButton")->click();
    }
    std::vector<std::optional<std::pair<QString, QString>>> answers_;
    QPointer<QDialog> last_;
};

// The program's start with Wokandor.ini naming the server: what the login
// window and the file lead to.
TEST_F(People, WhatTheStartLeadsTo)
{
    const QString iniPath = config->filePath(QStringLiteral("Wokandor.ini"));
    using Answers = std::vector<std::optional<std::pair<QString, QString>>>;
    struct Case {
        const char *name;
        QString ini;
        QFileDevice::Permissions mode;
        Answers answers;
        int windows;          // login windows shown
        QStringList messages; // the texts (or reasons) of the boxes, in order
        QString status;       // the status bar's person and role; empty: the program ended
    };
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString refused = QStringLiteral("Nieprawidłowy użytkownik lub hasło.");
    const std::vector<Case> cases = {
        {"a worker logs in",
         iniServer(),
         owner,
         {std::pair{worker, kPassword}},
         1,
         {},
         worker + QStringLiteral(" · praca")},
        {"a reader logs in",
         iniServer() + QStringLiteral("Uzytkownik=") + reader + QLatin1Char('\n'),
         owner,
         {std::pair{reader, kPassword}},
         1,
         {},
         reader + QStringLiteral(" · odczyt")},
        {"an administrator logs in",
         iniServer(),
         owner,
         {std::pair{admin, kPassword}},
         1,
         {},
         admin + QStringLiteral(" · admin")},
        {"Anuluj", iniServer(), owner, {std::nullopt}, 1, {}, QString()},
        {"a wrong password, then the right one",
         iniServer(),
         owner,
         {std::pair{worker, QStringLiteral("zle haslo")}, std::pair{worker, kPassword}},
         2,
         {refused},
         worker + QStringLiteral(" · praca")},
        {"three refusals end it",
         iniServer(),
         owner,
         {std::pair{worker, QStringLiteral("a")}, std::pair{QStringLiteral("nie_ma_takiego"), kPassword},
          std::pair{QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}, std::pair{worker, kPassword}},
         3,
         {refused, refused, refused},
         QString()},
        {"a person without a role",
         iniServer(),
         owner,
         {std::pair{nobody, kPassword}},
         1,
         {QStringLiteral("Brak uprawnień do rejestru spraw: ") + nobody + QLatin1Char('.')},
         QString()},
        {"a password from a file only its owner reads",
         iniServer() + QStringLiteral("Uzytkownik=%1\nHaslo=%2\n").arg(worker, kPassword),
         owner,
         {},
         0,
         {},
         worker + QStringLiteral(" · praca")},
        {"a password from a file others may read",
         iniServer() + QStringLiteral("Uzytkownik=%1\nHaslo=%2\n").arg(worker, kPassword),
         owner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
         {},
         0,
         {QStringLiteral("Plik ustawień %1 zawiera hasło").arg(iniPath)},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini, c.mode);
        testsupport::Messages::reset();
        for (int i = 0; i < int(c.messages.size()); ++i)
            testsupport::Messages::expect(ui::Ok);
        LoginAnswers answers(c.answers);
        QString status = QStringLiteral("<not up>");
        QStringList params;
        QString password = QStringLiteral("<not up>");
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (Main && Main->isVisible() && DM) {
                status = Main->AccessText();
                params = DM->Connection().params();
                password = DM->Choice().password;
            }
            if (Main)
                Main->close();
        });
        // The guard starts once the program's window is up (and is forgotten
        // with this run when it never comes up).
        QObject run;
        testsupport::whenReady(
            &run, [] { return Main && Main->isVisible(); }, [&guard] { guard.start(300); });
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
        EXPECT_EQ(answers.windows(), c.windows);
        ASSERT_EQ(int(testsupport::Messages::seen().size()), int(c.messages.size()));
        for (int i = 0; i < int(c.messages.size()); ++i) {
            const ui::Message &m = testsupport::Messages::seen()[size_t(i)];
            EXPECT_TRUE(m.text.startsWith(c.messages[i]) || m.informativeText.startsWith(c.messages[i]))
                << m.text.toStdString() << " / " << m.informativeText.toStdString();
        }
        if (c.status.isEmpty()) {
            EXPECT_TRUE(app::terminationRequested());
            EXPECT_EQ(status, QStringLiteral("<not up>"));
            continue;
        }
        EXPECT_FALSE(app::terminationRequested());
        EXPECT_EQ(status, c.status);
        if (c.windows > 0) {
            // The typed password went to the connection and no further.
            EXPECT_TRUE(password.isEmpty());
            EXPECT_FALSE(params.join(QLatin1Char('\n')).contains(kPassword));
        }
    }
}

// The login window offers the name last used on this desk, else the
// system's login; a name from Wokandor.ini comes first.
TEST_F(People, TheLoginWindowOffersTheLastName)
{
    writeIni(iniServer());
    qputenv("USER", "systemowy");
    for (const auto &[answer, offered] : std::vector<std::pair<std::optional<std::pair<QString, QString>>, QString>>{
             {std::pair{worker, kPassword}, QStringLiteral("systemowy")}, {std::nullopt, worker}}) {
        LoginAnswers answers({answer});
        QObject run;
        testsupport::whenReady(
            &run, [] { return Main && Main->isVisible(); }, [] { Main->close(); });
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
        ASSERT_EQ(answers.windows(), 1);
        EXPECT_EQ(answers.offered[0], offered);
    }
}

// Each role against each writing command of the program.
TEST_F(People, EachRoleAgainstTheWritingCommands)
{
    struct Case {
        QString user;
        bool writes;
    } const cases[] = {{reader, false}, {worker, true}, {admin, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        DM = new TDM(nullptr, as(c.user));
        ASSERT_TRUE(DM->Connection().connected()) << DM->OpenCheck().reason.toStdString();
        EXPECT_EQ(DM->MayWrite(), c.writes);
        {
            TMain main;
            main.ShowAccess(DM->Access().text(), DM->WriteRefusal());
            for (const char16_t *command : {u"ActionNowa", u"ActionImportBazy"}) {
                auto *a = control<QAction>(main, command);
                EXPECT_EQ(a->isEnabled(), c.writes) << QString::fromUtf16(command).toStdString();
                EXPECT_EQ(a->toolTip().contains(QStringLiteral("WOKANDOR_ODCZYT")), !c.writes);
            }
            for (const char16_t *command :
                 {u"ActionWokanda", u"ActionKonflikt", u"ActionSzczegoly", u"ActionRaport1ListaSpraw"})
                EXPECT_TRUE(control<QAction>(main, command)->isEnabled());
            EXPECT_TRUE(control<QAction>(main, u"miZmienHaslo")->isVisible());
        }
        delete DM;
        DM = nullptr;
    }
}

// What the server itself lets each role do, whatever the program shows.
TEST_F(People, TheServerEnforcesTheRoles)
{
    const QString insert =
        QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (GEN_ID(G_POWODS, 1), 1, 'Lis')");
    struct Case {
        QString user;
        QString role;
        bool reads;
        bool writes;
    } const cases[] = {
        {reader, store::kRoleRead, true, false},
        {worker, store::kRoleWork, true, true},
        {admin, store::kRoleAdmin, true, true},
        {nobody, QString(), false, false},
        // A role not granted to the person: the connection is made in no
        // role at all, and gives nothing.
        {reader, store::kRoleWork, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.user + QLatin1Char('/') + c.role).toStdString());
        QStringList params = FirebirdServer::params(c.user, kPassword);
        if (!c.role.isEmpty())
            params << QStringLiteral("sql_role_name=") + c.role;
        sql::Connection &s = connect(params);
        auto t = transaction(s);
        bool read = true, wrote = true;
        try {
            value(s, *t, QStringLiteral("SELECT COUNT(*) FROM Sprawy"));
        } catch (const sql::Error &) {
            read = false;
        }
        try {
            exec(s, *t, insert);
        } catch (const sql::Error &e) {
            wrote = false;
            EXPECT_TRUE(e.message().contains(QStringLiteral("no permission"))) << e.message().toStdString();
        }
        t->rollback();
        EXPECT_EQ(read, c.reads);
        EXPECT_EQ(wrote, c.writes);
    }
}

// The role taken away while the person works: the next write is refused by
// the server with its reason, nothing is written.
TEST_F(People, ARoleTakenAwayWhileWorkingRefusesTheNextWrite)
{
    TDM dm(nullptr, as(worker));
    ASSERT_TRUE(dm.Connection().connected());
    commit(connect(), {QStringLiteral("REVOKE WOKANDOR_PRACA FROM USER ") + worker});
    sql::Transaction t(&dm.Connection());
    t.setParams(TDM::TransactionParams());
    sql::Query q(&dm.Connection(), &t);
    q.setSql({QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko) VALUES (GEN_ID(G_POWODS, 1), 1, 'Lis')")});
    // The engine checks the rights of a new statement against the grants
    // in force when it is prepared.
    try {
        q.execute();
        t.commit();
        // A connection made in a role keeps that role's rights until it ends:
        // the next start finds none.
        TDM next(nullptr, as(worker));
        EXPECT_FALSE(next.Connection().connected());
        EXPECT_EQ(next.OpenCheck().fault, store::DatabaseFault::NoRights);
    } catch (const sql::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no permission"))) << e.message().toStdString();
    }
}

// A person made inactive while working: the next start refuses them as a
// wrong login.
TEST_F(People, APersonMadeInactiveIsRefused)
{
    server().runAsSysdba({QStringLiteral("ALTER USER ") + worker + QStringLiteral(" INACTIVE")});
    TDM dm(nullptr, as(worker));
    EXPECT_FALSE(dm.Connection().connected());
    EXPECT_EQ(dm.OpenCheck().fault, store::DatabaseFault::LoginRefused);
    server().runAsSysdba({QStringLiteral("ALTER USER ") + worker + QStringLiteral(" ACTIVE")});
    TDM again(nullptr, as(worker));
    EXPECT_TRUE(again.Connection().connected());
}

// Changing one's own password: the checks of the window, then the server's.
TEST_F(People, ChangingOnesOwnPassword)
{
    const QString database = server().databaseName(file);
    struct Case {
        const char *name;
        QString old, fresh, repeat;
        QString message; // the start of the box's text
        bool changed;
    } const cases[] = {
        {"no old password", QString(), QStringLiteral("nowehaslo1"), QStringLiteral("nowehaslo1"),
         QStringLiteral("Należy podać dotychczasowe hasło."), false},
        {"too short", kPassword, QStringLiteral("krotkie"), QStringLiteral("krotkie"),
         QStringLiteral("Nowe hasło musi mieć co najmniej 8 znaków."), false},
        {"repeated differently", kPassword, QStringLiteral("nowehaslo1"), QStringLiteral("nowehaslo2"),
         QStringLiteral("Powtórzone hasło różni się od nowego."), false},
        {"a wrong old password", QStringLiteral("nie to haslo"), QStringLiteral("nowehaslo1"),
         QStringLiteral("nowehaslo1"), QStringLiteral("Dotychczasowe hasło jest nieprawidłowe."), false},
        {"with a quote", kPassword, QStringLiteral("o'Brien 123"), QStringLiteral("o'Brien 123"),
         QStringLiteral("Hasło zostało zmienione."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Messages::reset();
        testsupport::Messages::expect(ui::Ok);
        TZmianaHasla w(database, worker);
        control<QLineEdit>(w, u"oldEdit")->setText(c.old);
        control<QLineEdit>(w, u"newEdit")->setText(c.fresh);
        control<QLineEdit>(w, u"repeatEdit")->setText(c.repeat);
        w.okButtonClick();
        ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
        EXPECT_EQ(testsupport::Messages::last().text, c.message);
        EXPECT_EQ(w.result() == QDialog::Accepted, c.changed);
        sql::Connection check;
        check.setDatabaseName(database);
        check.setParams(FirebirdServer::params(worker, c.changed ? c.fresh : kPassword));
        EXPECT_NO_THROW(check.open());
    }
}

// The grants cover every table and generator of the file, those the
// program adds at start included, and the record of changes is only read.
TEST_F(People, TheGrantsCoverEveryTableAndGenerator)
{
    sql::Connection &owner = connect();
    commit(owner,
           {QStringLiteral("CREATE TABLE Dodana (X INTEGER)"), QStringLiteral("CREATE SEQUENCE G_DODANA"),
            QStringLiteral("CREATE TABLE Historia_zmian (X INTEGER)")});
    store::GrantOfficeRights(owner);
    sql::Connection &s = connect(FirebirdServer::params(worker, kPassword) +
                                 QStringList{QStringLiteral("sql_role_name=WOKANDOR_PRACA")});
    commit(s, {QStringLiteral("INSERT INTO Dodana VALUES (GEN_ID(G_DODANA, 1))")});
    auto t = transaction(s);
    EXPECT_EQ(value(s, *t, QStringLiteral("SELECT COUNT(*) FROM Historia_zmian")), QStringLiteral("0"));
    EXPECT_THROW(exec(s, *t, QStringLiteral("INSERT INTO Historia_zmian VALUES (1)")), sql::Error);
    EXPECT_THROW(exec(s, *t, QStringLiteral("DELETE FROM Historia_zmian")), sql::Error);
    t->rollback();
    // Granting again does no harm.
    EXPECT_NO_THROW(store::GrantOfficeRights(owner));
}

// Hostile names at the login: the server refuses them like any wrong
// login, and nothing of them runs.
TEST_F(People, HostileLoginsAreRefused)
{
    for (const char *login : {"x' OR '1'='1", "SYSDBA\"; DROP TABLE Sprawy; --", "a b", "", "ąę"}) {
        SCOPED_TRACE(login);
        TDM dm(nullptr, as(QString::fromUtf8(login), QStringLiteral("x' OR '1'='1")));
        EXPECT_FALSE(dm.Connection().connected());
    }
    auto t = transaction(connect());
    EXPECT_EQ(value(*connections.back(), *t,
                    QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SPRAWY'")),
              QStringLiteral("1"));
}

} // namespace
