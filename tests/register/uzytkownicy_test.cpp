// "Użytkownicy": an administrator of an office's register manages its
// people on the tests' own server, whose users, roles and grants are real;
// what each role may do, in the program and on the server.

#include "register/Frmuzytkownicy.h"

#include "app/Startup.h"
#include "cases/Changehistory.h"
#include "cases/Casedetails.h"
#include "cases/Deadlines.h"
#include "cases/Upkeep.h"
#include "details/Frmdaty.h"
#include "details/Frmszczegoly.h"
#include "details/Listwindow.h"
#include "newcase/Frmnowa.h"
#include "register/Frmmain.h"
#include "register/Frmterminyprocesowe.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "store/Officerights.h"
#include "widgets/Changehistorywindow.h"

#include "support/controls.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

using testsupport::FirebirdServer;
using testsupport::Messages;

const QString kPassword = u"Haslo osoby 1"_s;

class Users : public testsupport::ServerDbTest {
protected:
    void SetUp() override
    {
        ServerDbTest::SetUp();
        sql::Connection &owner = connect();
        cases::PrepareDeadlines(owner);
        cases::PrepareChangeHistory(owner, TDM::TransactionParams());
        store::GrantOfficeRights(owner);
        store::PrepareInactiveLoginCheck(owner);
        // Fresh names for each test: the server's users outlive its database.
        static int serial = 0;
        const QString n = QString::number(++serial);
        admin = u"szef"_s + n;
        worker = u"prac"_s + n;
        reader = u"czyt"_s + n;
        for (const QString &u : {admin, worker, reader})
            server().createUser(u, kPassword);
        // An administrator of the office, as the preparation makes one.
        server().runAsSysdba({u"ALTER USER "_s + admin + u" GRANT ADMIN ROLE"_s});
        store::PreparePeopleDatabase(name, server().sysdbaParams(), admin);
        commit(owner,
               {u"GRANT WOKANDOR_ADMIN, WOKANDOR_PRACA, WOKANDOR_ODCZYT TO USER "_s + admin + u" WITH ADMIN OPTION"_s,
                u"GRANT WOKANDOR_PRACA TO USER "_s + worker, u"GRANT WOKANDOR_ODCZYT TO USER "_s + reader});
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        ServerDbTest::TearDown();
    }
    store::DatabaseChoice as(const QString &user, const QString &password = kPassword) const
    {
        store::DatabaseChoice c;
        c.onServer = true;
        c.host = u"127.0.0.1"_s;
        c.port = server().port();
        c.file = server().databasePath(file);
        c.user = user;
        c.password = password;
        return c;
    }
    // The administrator's window, as "Użytkownicy..." opens it after the password.
    std::unique_ptr<TUzytkownicy> window()
    {
        auto c = std::make_unique<store::Administration>();
        store::OpenAdministration(*c, name, admin, kPassword);
        return std::make_unique<TUzytkownicy>(std::move(c));
    }
    // What a login of this person finds: "<none>" when refused, else the status bar's text.
    QString loginAs(const QString &user, const QString &password)
    {
        TDM dm(nullptr, as(user, password));
        if (!dm.Connection().connected())
            return dm.OpenCheck().fault == store::DatabaseFault::LoginRefused ? u"<refused>"_s : dm.OpenCheck().reason;
        return dm.Access().text();
    }
    const store::Person *person(TUzytkownicy &w, const QString &login)
    {
        for (const store::Person &p : w.People())
            if (p.login == login.toUpper())
                return &p;
        return nullptr;
    }
    QString admin, worker, reader;
};

// The whole flow of the window, each step read back from the server: a new
// person with a quote and Polish letters in the password and a dot in the
// login logs in with their role; the role changed, a new password set, made
// inactive (cannot log in) and active again.
TEST_F(Users, AddChangeRolePasswordAndInactiveReadBackFromTheServer)
{
    auto w = window();
    const QString login = u"a.nowak"_s;
    const QString password = u"Ża'ba \"1\" --"_s;
    {
        TNowyUzytkownik add(w->Management(), w.get());
        control<QLineEdit>(add, u"loginEdit")->setText(login);
        control<QLineEdit>(add, u"firstNameEdit")->setText(u"Anna"_s);
        control<QLineEdit>(add, u"lastNameEdit")->setText(u"Łęcka-O'Neil"_s);
        control<QLineEdit>(add, u"passwordEdit")->setText(password);
        control<QLineEdit>(add, u"repeatEdit")->setText(password);
        auto *role = control<QComboBox>(add, u"roleBox");
        role->setCurrentIndex(role->findData(int(store::Rights::Work)));
        add.okButtonClick();
        ASSERT_EQ(add.result(), QDialog::Accepted);
        w->Reload(add.AddedLogin());
    }
    EXPECT_EQ(w->CurrentLogin(), u"A.NOWAK"_s);
    const store::Person *p = person(*w, login);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->firstName, u"Anna"_s);
    EXPECT_EQ(p->lastName, u"Łęcka-O'Neil"_s);
    EXPECT_EQ(p->rights, store::Rights::Work);
    EXPECT_TRUE(p->active);
    EXPECT_EQ(loginAs(login, password), u"a.nowak · praca"_s);
    EXPECT_EQ(loginAs(u"A.NOWAK"_s, password), u"a.nowak · praca"_s);

    // The role.
    auto *roleBox = control<QComboBox>(*w, u"roleBox");
    roleBox->setCurrentIndex(roleBox->findData(int(store::Rights::Read)));
    Messages::expect();
    control<QPushButton>(*w, u"roleButton")->click();
    EXPECT_EQ(Messages::last().text, u"Rola osoby a.nowak: WOKANDOR_ODCZYT."_s);
    EXPECT_EQ(person(*w, login)->rights, store::Rights::Read);
    EXPECT_EQ(loginAs(login, password), u"a.nowak · odczyt"_s);
    // Made an administrator, the person may manage people in their turn.
    roleBox->setCurrentIndex(roleBox->findData(int(store::Rights::Admin)));
    Messages::expect();
    w->UstawRoleClick();
    EXPECT_EQ(loginAs(login, password), u"a.nowak · admin"_s);
    {
        store::Administration c;
        EXPECT_NO_THROW(store::OpenAdministration(c, name, login, password));
    }
    // Taken back, the engine's administrator role in the people's database
    // goes too, also where another (here SYSDBA) granted it as well.
    const auto peoplesRole = [&] {
        sql::Connection c;
        c.setDatabaseName(store::PeopleDatabaseName(name));
        c.setParams(FirebirdServer::params(store::ServerUserName(login), password) +
                    QStringList{u"sql_role_name=RDB$ADMIN"_s});
        c.open();
        sql::Transaction t(&c);
        const QString role = value(c, t, u"SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE"_s);
        t.commit();
        c.close();
        return role;
    };
    {
        sql::Connection &c = connect();
        c.close();
        c.setDatabaseName(store::PeopleDatabaseName(name));
        c.open();
        commit(c, {u"GRANT RDB$ADMIN TO USER \"A.NOWAK\""_s});
    }
    EXPECT_EQ(peoplesRole(), u"RDB$ADMIN"_s);
    roleBox->setCurrentIndex(roleBox->findData(int(store::Rights::Work)));
    Messages::expect();
    w->UstawRoleClick();
    EXPECT_EQ(loginAs(login, password), u"a.nowak · praca"_s);
    {
        store::Administration c;
        EXPECT_THROW(store::OpenAdministration(c, name, login, password), store::PeopleRefusal);
    }
    EXPECT_EQ(peoplesRole(), u"NONE"_s);

    // The password: the window's refusals, then a new one with quotes.
    struct Step {
        QString password, repeat, message;
    } const steps[] = {
        {u"krótkie"_s, u"krótkie"_s, u"Nowe hasło musi mieć co najmniej 8 znaków."_s},
        {u"dlugie haslo 1"_s, u"dlugie haslo 2"_s, u"Powtórzone hasło różni się od nowego."_s},
        {u"it's 'new' ąę"_s, u"it's 'new' ąę"_s, u"Hasło osoby a.nowak zostało zmienione."_s},
    };
    for (const Step &s : steps) {
        control<QLineEdit>(*w, u"passwordEdit")->setText(s.password);
        control<QLineEdit>(*w, u"repeatEdit")->setText(s.repeat);
        Messages::expect();
        control<QPushButton>(*w, u"passwordButton")->click();
        EXPECT_EQ(Messages::last().text, s.message);
    }
    EXPECT_TRUE(control<QLineEdit>(*w, u"passwordEdit")->text().isEmpty());
    EXPECT_EQ(loginAs(login, password), u"<refused>"_s);
    EXPECT_EQ(loginAs(login, u"it's 'new' ąę"_s), u"a.nowak · praca"_s);

    // Inactive, asked first; then active again.
    auto *active = control<QPushButton>(*w, u"activeButton");
    EXPECT_EQ(active->text(), u"&Wyłącz"_s);
    Messages::expect(ui::No);
    active->click();
    EXPECT_TRUE(person(*w, login)->active);
    Messages::expect(ui::Yes);
    active->click();
    EXPECT_FALSE(person(*w, login)->active);
    EXPECT_EQ(active->text(), u"&Włącz"_s);
    EXPECT_EQ(loginAs(login, u"it's 'new' ąę"_s), u"<refused>"_s);
    active->click();
    EXPECT_TRUE(person(*w, login)->active);
    EXPECT_EQ(loginAs(login, u"it's 'new' ąę"_s), u"a.nowak · praca"_s);
}

// What the server or the window refuses: a login taken, an administrator
// taking their own access away; the window keeps what was typed.
TEST_F(Users, RefusalsKeepTheInput)
{
    auto w = window();
    TNowyUzytkownik add(w->Management(), w.get());
    control<QLineEdit>(add, u"loginEdit")->setText(worker);
    control<QLineEdit>(add, u"passwordEdit")->setText(u"haslo1234"_s);
    control<QLineEdit>(add, u"repeatEdit")->setText(u"haslo1234"_s);
    Messages::expect();
    add.okButtonClick();
    EXPECT_EQ(Messages::last().text, u"Użytkownik %1 już istnieje."_s.arg(worker));
    EXPECT_NE(add.result(), QDialog::Accepted);
    EXPECT_EQ(control<QLineEdit>(add, u"loginEdit")->text(), worker);
    EXPECT_TRUE(control<QLineEdit>(add, u"loginEdit")->hasFocus() || !add.isVisible());

    ASSERT_TRUE(w->SelectLogin(admin));
    Messages::expect(ui::Yes);
    Messages::expect();
    w->AktywnyClick();
    EXPECT_EQ(Messages::last().text, u"Nie można wyłączyć własnego konta."_s);
    auto *roleBox = control<QComboBox>(*w, u"roleBox");
    roleBox->setCurrentIndex(roleBox->findData(int(store::Rights::Work)));
    Messages::expect();
    w->UstawRoleClick();
    EXPECT_EQ(Messages::last().text, u"Nie można odebrać sobie roli administratora."_s);
    EXPECT_EQ(loginAs(admin, kPassword), admin + u" · admin"_s);
    // The engine lets an administrator take back only a role they granted:
    // one the owner granted is refused before anything changes.
    ASSERT_TRUE(w->SelectLogin(worker));
    roleBox->setCurrentIndex(roleBox->findData(int(store::Rights::Read)));
    Messages::expect();
    w->UstawRoleClick();
    EXPECT_EQ(Messages::last().text,
              u"Rolę WOKANDOR_PRACA nadał osobie %1 użytkownik sysdba; odebrać ją może tylko "
              u"on albo właściciel bazy."_s.arg(worker));
    EXPECT_EQ(loginAs(worker, kPassword), worker + u" · praca"_s);
}

// The password asked before the window opens: a wrong one is said, and a
// WOKANDOR_ADMIN without the engine's administrator role is told why.
TEST_F(Users, ThePasswordIsAskedAgain)
{
    {
        TPotwierdzenieHasla confirm(name, admin);
        control<QLineEdit>(confirm, u"passwordEdit")->setText(u"nie to"_s);
        Messages::expect();
        confirm.okButtonClick();
        EXPECT_EQ(Messages::last().text, u"Nieprawidłowe hasło."_s);
        EXPECT_EQ(confirm.TakeConnection(), nullptr);
        control<QLineEdit>(confirm, u"passwordEdit")->setText(kPassword);
        confirm.okButtonClick();
        EXPECT_EQ(confirm.result(), QDialog::Accepted);
        EXPECT_TRUE(control<QLineEdit>(confirm, u"passwordEdit")->text().isEmpty());
        auto c = confirm.TakeConnection();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->people.params().join(u'\n').contains(kPassword));
        EXPECT_FALSE(c->office.params().join(u'\n').contains(kPassword));
    }
    // Without either role the window does not open, and says which.
    struct Case {
        QString database, revoke, refusal;
    } const cases[] = {
        {store::PeopleDatabaseName(name), u"REVOKE RDB$ADMIN FROM USER "_s + admin,
         u"nie ma w bazie użytkowników rejestru roli RDB$ADMIN"_s},
        {name, u"REVOKE WOKANDOR_ADMIN FROM USER "_s + admin, u"nie ma w rejestrze roli WOKANDOR_ADMIN"_s},
    };
    for (const Case &c : cases) {
        sql::Connection &owner = connect();
        owner.close();
        owner.setDatabaseName(c.database);
        owner.open();
        commit(owner, {c.revoke});
        TPotwierdzenieHasla confirm(name, admin);
        control<QLineEdit>(confirm, u"passwordEdit")->setText(kPassword);
        Messages::expect();
        confirm.okButtonClick();
        EXPECT_TRUE(Messages::last().text.contains(c.refusal)) << Messages::last().text.toStdString();
        EXPECT_NE(confirm.result(), QDialog::Accepted);
    }
}

// The register's record of changes by person, opened from the window: the
// one window of the record, filtered by the current person.
TEST_F(Users, TheRecordOfThePersonOpensFromTheWindow)
{
    DM = new TDM(nullptr, as(worker));
    ASSERT_TRUE(DM->Connection().connected());
    commit(DM->Connection(), {u"INSERT INTO Sprawy (Lp, ZO, Powod) VALUES (1, '1/26', 'Kowalski Jan')"_s});
    commit(connect(), {u"UPDATE Sprawy SET Powod = 'Nowak' WHERE Lp = 1"_s});
    auto w = window();
    ASSERT_TRUE(w->SelectLogin(worker));
    int rows = -1;
    QString person;
    testsupport::withModal([&] { control<QPushButton>(*w, u"historyButton")->click(); },
                           [&](QWidget *h) {
                               auto *history = qobject_cast<ChangeHistoryWindow *>(h);
                               ASSERT_NE(history, nullptr);
                               rows = history->RowCount();
                               person = control<QComboBox>(*h, u"personBox")->currentText();
                               static_cast<QDialog *>(h)->reject();
                           });
    EXPECT_EQ(person, worker.toUpper());
    EXPECT_EQ(rows, 2); // the case's ZO and Powod added, not SYSDBA's change
}

// Each role against the commands: "Użytkownicy..." the administrator's
// only; the writing commands of the main window, the details, their lists
// and the deadlines disabled for a person who only reads, with the reason.
TEST_F(Users, EachRoleAgainstTheCommands)
{
    commit(connect(),
           {u"INSERT INTO Sprawy (Lp, ZO, Powod) VALUES (1, '1/26', 'Kowalski Jan')"_s,
            u"INSERT INTO Szczegoly (Lp_Sprawy) VALUES (1)"_s});
    const QString refusal = u"WOKANDOR_ODCZYT"_s;
    struct Case {
        QString user;
        bool writes;
        bool manages;
    } const cases[] = {{reader, false, false}, {worker, true, false}, {admin, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        DM = new TDM(nullptr, as(c.user));
        ASSERT_TRUE(DM->Connection().connected()) << DM->OpenCheck().reason.toStdString();
        {
            TMain main;
            main.ShowAccess(DM->Access().text(), DM->WriteRefusal());
            auto *people = control<QAction>(main, u"ActionUzytkownicy");
            EXPECT_EQ(people->isEnabled(), c.manages);
            EXPECT_TRUE(control<QAction>(main, u"miUzytkownicy")->isVisible());
            EXPECT_EQ(people->toolTip().contains(u"WOKANDOR_ADMIN"_s), !c.manages);
            // Disabled, it opens nothing even when called.
            if (!c.manages)
                main.ActionUzytkownicyExecute();
        }
        // The details window's OK and Zastosuj, and the add, change and
        // delete of its lists.
        {
            store::DetailsSession session;
            const auto row = cases::ReadCaseRow(session, u"1"_s);
            ASSERT_TRUE(row.has_value());
            TSzczegoly details(nullptr, session, u"1"_s, *row);
            for (const char16_t *n : {u"okButton", u"applyButton"}) {
                auto *b = control<QPushButton>(details, n);
                EXPECT_EQ(b->isEnabled(), c.writes) << QString::fromUtf16(n).toStdString();
                EXPECT_EQ(b->toolTip().contains(refusal), !c.writes);
            }
            TDaty list(&details, session, u"1"_s, ListKind::Historia);
            for (const char16_t *n : {u"ActionDatyDodaj", u"ActionDatyEdytuj", u"ActionDatyUsun"}) {
                auto *a = control<QAction>(list, n);
                EXPECT_EQ(a->isEnabled(), c.writes) << QString::fromUtf16(n).toStdString();
                EXPECT_EQ(a->toolTip().contains(refusal), !c.writes);
            }
        }
        // The deadlines window's "Wykonano", with a deadline listed.
        {
            commit(connect(),
                   {u"INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, "
                    u"Uplywa) VALUES (GEN_ID(G_TERMINY_PROCESOWE, 1), 1, 'Apelacja', CURRENT_DATE, 2, 'T', "
                    u"CURRENT_DATE + 14)"_s});
            TTerminyProcesowe deadlines;
            deadlines.LoadTerminy();
            EXPECT_EQ(control<QAction>(deadlines, u"ActionWykonano")->isEnabled(), c.writes);
            auto *b = control<QPushButton>(deadlines, u"btnWykonano");
            EXPECT_EQ(b->isEnabled(), c.writes);
            EXPECT_EQ(b->toolTip().contains(refusal), !c.writes);
        }
        delete DM;
        DM = nullptr;
    }
}

// The server itself keeps the record of changes from the roles: a PRACA
// person may read it and neither add to it, change nor delete it; nor may
// an office administrator in a session of their own (as in isql-fb), nor
// alter or drop the triggers that write it or that refuse an inactive
// person, nor drop or alter its table or a case table. A register whose
// administrators an older preparation made the engine's administrators
// (RDB$ADMIN, which would let them do all that) and let alter any table has
// both taken back at the owner's upkeep.
TEST_F(Users, NoRoleChangesOrDeletesTheRecord)
{
    sql::Connection &owner = connect();
    commit(owner, {u"GRANT RDB$ADMIN TO USER "_s + admin, u"GRANT ALTER ANY TABLE TO WOKANDOR_ADMIN"_s});
    const auto roleOf = [&](const QStringList &params) {
        sql::Connection &c = connect(params);
        auto t = transaction(c);
        const QString role = value(c, *t, u"SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE"_s);
        t->commit();
        c.close();
        return role;
    };
    const QStringList inEngineAdminRole =
        FirebirdServer::params(admin, kPassword) + QStringList{u"sql_role_name=RDB$ADMIN"_s};
    ASSERT_EQ(roleOf(inEngineAdminRole), u"RDB$ADMIN"_s);
    for (const cases::UpkeepFailure &f : cases::KeepUpRegister(owner, true))
        ADD_FAILURE() << f.part.toStdString() << ": " << f.message.toStdString();
    EXPECT_EQ(roleOf(inEngineAdminRole), u"NONE"_s);

    sql::Connection &w =
        connect(FirebirdServer::params(worker, kPassword) + QStringList{u"sql_role_name=WOKANDOR_PRACA"_s});
    commit(w, {u"INSERT INTO Sprawy (Lp, ZO, Powod) VALUES (1, '1/26', 'Kowalski Jan')"_s});
    sql::Connection &a =
        connect(FirebirdServer::params(admin, kPassword) + QStringList{u"sql_role_name=WOKANDOR_ADMIN"_s});
    sql::Connection &asEngineAdmin = connect(inEngineAdminRole);
    const QStringList rows{
        u"INSERT INTO Historia_zmian (Lp, Kiedy, Kto, Tabela, Rodzaj) VALUES (100, CURRENT_TIMESTAMP, 'ktos', 'SPRAWY', 'zmiana')"_s,
        u"DELETE FROM Historia_zmian"_s,
        u"UPDATE Historia_zmian SET Po = 'nic'"_s,
    };
    const QStringList structure{
        u"ALTER TRIGGER TR_SPRAWY_HISTORIA INACTIVE"_s,
        u"ALTER TRIGGER TR_SPRAWY_HISTORIA AS BEGIN END"_s,
        u"DROP TRIGGER TR_SPRAWY_HISTORIA"_s,
        u"DROP TRIGGER TR_HISTORIA_ZMIAN_STRAZ"_s,
        u"CREATE TRIGGER TR_OBCY FOR Sprawy AFTER INSERT AS BEGIN END"_s,
        u"DROP TRIGGER TR_KONTO_AKTYWNE"_s,
        u"ALTER TABLE Historia_zmian ADD Obca INTEGER"_s,
        u"DROP TABLE Historia_zmian"_s,
        u"DROP TABLE Sprawy"_s,
    };
    struct Session {
        const char *who;
        sql::Connection *connection;
        bool reads; // in a role that reads the record
    } const sessions[] = {
        {"praca", &w, true},
        {"admin", &a, true},
        {"admin asking for RDB$ADMIN (given no role)", &asEngineAdmin, false},
    };
    for (const Session &session : sessions) {
        sql::Connection &c = *session.connection;
        for (const QString &statement : rows + structure) {
            SCOPED_TRACE(std::string(session.who) + ": " + statement.toStdString());
            auto t = transaction(c);
            EXPECT_THROW(exec(c, *t, statement); t->commit(), sql::Error);
            if (t->active())
                t->rollback();
        }
        if (!session.reads)
            continue;
        auto t = transaction(c);
        EXPECT_EQ(value(c, *t, u"SELECT COUNT(*) FROM Historia_zmian"_s), u"2"_s) << session.who;
        t->commit();
    }
    // The triggers are as they were: a change is still recorded.
    commit(w, {u"UPDATE Sprawy SET Powod = 'Nowak Jan' WHERE Lp = 1"_s});
    auto t = transaction(owner);
    EXPECT_EQ(value(owner, *t, u"SELECT COUNT(*) FROM Historia_zmian"_s), u"3"_s);
    t->commit();
}

// A person whose login the server stops taking while they work: made
// inactive by an administrator (the register refuses their next
// transaction), or given a new password with their connection ended by the
// owner (the reconnection with the kept password is refused). Their next
// action says so plainly, without offering to connect again, names the
// window whose input was not saved, and the program ends with exit code 0.
TEST_F(Users, APersonWhoseLoginIsNoLongerTakenEndsCleanly)
{
    struct Case {
        const char *name;
        bool inactive;    // else a new password and the connection ended
        bool newCaseOpen; // the action is the new case window's OK, with what was typed
        int questions;    // "Połączyć ponownie?" asked
    } const cases[] = {
        {"made inactive, the list read anew", true, false, 0},
        {"made inactive, a new case typed", true, true, 0},
        {"a new password, the connection ended", false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Messages::reset();
        QTemporaryDir config;
        const QString ini = config.filePath(u"Wokandor.ini"_s);
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(u"[Baza]\nSerwer=127.0.0.1/%1\nPlik=%2\nUzytkownik=%3\nHaslo=%4\n"_s.arg(server().port())
                        .arg(server().databasePath(file), worker, kPassword)
                        .toUtf8());
            f.close();
            ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        TDM::SetIniLocations({ini});
        bool acted = false;
        QObject run;
        testsupport::whenReady(
            &run, [] { return Main && Main->isVisible() && DM && DM->Connection().connected(); },
            [&] {
                acted = true;
                // The new case typed first, while the login is still taken.
                std::unique_ptr<TNowa> typed;
                if (c.newCaseOpen) {
                    typed = std::make_unique<TNowa>(Main);
                    typed->setWindowModality(Qt::ApplicationModal);
                    typed->show();
                    typed->ChangeRows([&](TNowa::Collected &collected) {
                        collected.PowodEntries = {{QString(), u"Kowalski"_s, u"Jan"_s}};
                    });
                    typed->findChild<QLineEdit *>(u"ePowod"_s)->setText(u"Kowalski Jan"_s);
                    typed->ChangeRows([&](TNowa::Collected &collected) {
                        collected.PozwanyEntries = {{QString(), u"Nowak"_s, u"Anna"_s}};
                    });
                    typed->findChild<QLineEdit *>(u"ePozwany"_s)->setText(u"Nowak Anna"_s);
                    typed->findChild<QLineEdit *>(u"eZO"_s)->setText(u"7/26"_s);
                    typed->findChild<QComboBox *>(u"cbRodzaj"_s)->setEditText(u"Eksmisja"_s);
                }
                {
                    auto w = window();
                    ASSERT_TRUE(w->SelectLogin(worker));
                    // The administrator's own message first; then what the desk
                    // says, whichever of its next steps finds the login refused
                    // (the action below, or reading the register anew as the
                    // main window comes back to the front).
                    const auto thenTheDesk = [&] {
                        for (int i = 0; i < c.questions; ++i)
                            Messages::expect(ui::Yes);
                        Messages::expect();
                    };
                    if (c.inactive) {
                        Messages::expect(ui::Yes);
                        thenTheDesk();
                        w->AktywnyClick();
                    } else {
                        control<QLineEdit>(*w, u"passwordEdit")->setText(u"nowe haslo 1"_s);
                        control<QLineEdit>(*w, u"repeatEdit")->setText(u"nowe haslo 1"_s);
                        Messages::expect();
                        thenTheDesk();
                        w->UstawHasloClick();
                        commit(connect(),
                               {u"DELETE FROM MON$ATTACHMENTS WHERE MON$USER = '"_s + worker.toUpper() + u"'"_s});
                    }
                }
                // As the person clicks: through the program's display of errors.
                if (typed)
                    control<QPushButton>(*typed, u"okButton")->click();
                else
                    control<QAction>(*Main, u"ActionWyswietlanieADM")->trigger();
            });
        EXPECT_EQ(app::Run(*qApp, QString()), 0);
        TDM::SetIniLocations({});
        ASSERT_TRUE(acted);
        EXPECT_EQ(Messages::unexpected(), 0);
        const int first = 1 + c.questions; // the administrator's own message first
        ASSERT_EQ(int(Messages::seen().size()), first + 1);
        const QString text = Messages::last().text;
        EXPECT_TRUE(text.contains(u"Serwer nie przyjmuje już konta %1"_s.arg(worker))) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Program zakończy działanie."_s)) << text.toStdString();
        EXPECT_EQ(text.contains(u"Nie zapisano tego, co wpisano w otwartych oknach: „Nowa sprawa”"_s), c.newCaseOpen)
            << text.toStdString();
        EXPECT_EQ(Main, nullptr);
        // Nothing of the case reached the register.
        sql::Connection &o = connect();
        auto t = transaction(o);
        EXPECT_EQ(value(o, *t, u"SELECT COUNT(*) FROM Sprawy WHERE ZO = '7/26'"_s), u"0"_s);
        t->commit();
        // The person may work again, for the next case.
        server().runAsSysdba({u"ALTER USER "_s + worker + u" ACTIVE PASSWORD '"_s + kPassword + u"'"_s});
    }
}

} // namespace
