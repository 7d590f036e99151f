// The checks of the people's management that hold before anything is sent
// to a server: logins, passwords, and the statements built from them.

#include "store/Officepeople.h"

#include "support/seams.h"

#include <QString>

namespace {

using store::OfficePeople;
using store::PeopleRefusal;

// Hostile or unusable logins are refused by every change before any
// statement runs: the connection here was never opened, so a statement
// that ran would fail with the database layer's error instead.
TEST(OfficePeople, HostileLoginsAreRefusedBeforeAnyStatement)
{
    struct Case {
        const char *login;
        const char *refusal; // the start of the text
    } const cases[] = {
        {"", "Należy podać login."},
        {"x' OR '1'='1", "Login może zawierać tylko"},
        {"a\"; DROP TABLE Sprawy; --", "Login może zawierać tylko"},
        {"anna nowak", "Login może zawierać tylko"},
        {"anna\tnowak", "Login może zawierać tylko"},
        {"anna;", "Login może zawierać tylko"},
        {"zażółć", "Login może zawierać tylko"},
        {"a-nowak", "Login może zawierać tylko"},
        {"\"ANOWAK\"", "Login może zawierać tylko"},
        {"anowak\n", "Login może zawierać tylko"},
        {"abcdefghijabcdefghijabcdefghij12", "Login może mieć najwyżej 31 znaki."},
        {"sysdba", "Login SYSDBA należy do administratora serwera."},
    };
    store::Administration never;
    OfficePeople people(never);
    for (const Case &c : cases) {
        const QString login = QString::fromUtf8(c.login);
        SCOPED_TRACE(c.login);
        EXPECT_TRUE(store::LoginRefusal(login).startsWith(QString::fromUtf8(c.refusal)))
            << store::LoginRefusal(login).toStdString();
        const std::function<void()> changes[] = {
            [&] {
                people.Add({login, QStringLiteral("Anna"), QStringLiteral("Nowak"), QStringLiteral("haslo1234"),
                            QStringLiteral("haslo1234"), store::Rights::Work});
            },
            [&] { people.SetRights(login, store::Rights::Read); },
            [&] { people.SetPassword(login, QStringLiteral("haslo1234"), QStringLiteral("haslo1234")); },
            [&] { people.SetActive(login, false); },
            [&] { people.SetActive(login, true); },
        };
        for (const auto &change : changes) {
            try {
                change();
                ADD_FAILURE() << "accepted";
            } catch (const PeopleRefusal &r) {
                EXPECT_TRUE(r.text().startsWith(QString::fromUtf8(c.refusal))) << r.text().toStdString();
            } catch (const sql::Error &e) {
                ADD_FAILURE() << "a statement ran: " << e.message().toStdString();
            }
        }
    }
    for (const char *fine : {"anowak", "a.nowak", "A_Nowak.2", "1biuro", "abcdefghijabcdefghijabcdefghij1"})
        EXPECT_EQ(store::LoginRefusal(QString::fromUtf8(fine)), QString()) << fine;
}

// What a new person's window refuses, before the server is asked.
TEST(OfficePeople, ANewPersonsInputIsChecked)
{
    struct Case {
        const char *name;
        store::NewPerson person;
        QString refusal;
    };
    const QString longName(33, QLatin1Char('x'));
    const Case cases[] = {
        {"too short",
         {QStringLiteral("anowak"), {}, {}, QStringLiteral("krotkie"), QStringLiteral("krotkie"), store::Rights::Work},
         QStringLiteral("Hasło musi mieć co najmniej 8 znaków.")},
        {"repeated differently",
         {QStringLiteral("anowak"),
          {},
          {},
          QStringLiteral("haslo1234"),
          QStringLiteral("haslo1235"),
          store::Rights::Work},
         QStringLiteral("Powtórzone hasło różni się od nowego.")},
        {"no role",
         {QStringLiteral("anowak"),
          {},
          {},
          QStringLiteral("haslo1234"),
          QStringLiteral("haslo1234"),
          store::Rights::None},
         QStringLiteral("Należy wybrać rolę.")},
        {"a long first name",
         {QStringLiteral("anowak"),
          longName,
          {},
          QStringLiteral("haslo1234"),
          QStringLiteral("haslo1234"),
          store::Rights::Work},
         QStringLiteral("Imię może mieć najwyżej 32 znaki.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            OfficePeople::AddStatements(c.person);
            ADD_FAILURE() << "accepted";
        } catch (const PeopleRefusal &r) {
            EXPECT_EQ(r.text(), c.refusal);
        }
    }
}

// A password or a name goes into the statement only as a literal with each
// quote doubled; the login as one quoted name in upper case. The user and
// the engine's administrator role go to the people's database; the
// register's roles, with the admin option for an administrator, to the
// register: nothing gives RDB$ADMIN in the register.
TEST(OfficePeople, PasswordsAndNamesAreQuotedLiterals)
{
    const auto [people, office] = OfficePeople::AddStatements(
        {QStringLiteral("a.nowak"), QStringLiteral("Anna'; DROP TABLE Sprawy; --"), QStringLiteral("O'Brien"),
         QStringLiteral("x' ADMIN'--1"), QStringLiteral("x' ADMIN'--1"), store::Rights::Admin});
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0],
              QStringLiteral("CREATE USER \"A.NOWAK\" PASSWORD 'x'' ADMIN''--1' FIRSTNAME 'Anna''; DROP "
                             "TABLE Sprawy; --' LASTNAME 'O''Brien' GRANT ADMIN ROLE"));
    EXPECT_EQ(people[1], QStringLiteral("GRANT RDB$ADMIN TO USER \"A.NOWAK\""));
    ASSERT_EQ(office.size(), 1);
    EXPECT_EQ(office[0],
              QStringLiteral("GRANT WOKANDOR_ADMIN, WOKANDOR_PRACA, WOKANDOR_ODCZYT TO USER \"A.NOWAK\" "
                             "WITH ADMIN OPTION"));

    const auto [workerPeople, workerOffice] = OfficePeople::AddStatements({QStringLiteral("bkowal"),
                                                                           {},
                                                                           {},
                                                                           QStringLiteral("haslo1234"),
                                                                           QStringLiteral("haslo1234"),
                                                                           store::Rights::Work});
    EXPECT_EQ(workerPeople, QStringList{QStringLiteral("CREATE USER \"BKOWAL\" PASSWORD 'haslo1234'")});
    EXPECT_EQ(workerOffice, QStringList{QStringLiteral("GRANT WOKANDOR_PRACA TO USER \"BKOWAL\"")});
}

// The people's database lies beside the register on the same server, its
// name the register's with "-uzytkownicy.fdb" in place of the extension.
TEST(OfficePeople, ThePeoplesDatabaseLiesBesideTheRegister)
{
    struct Case {
        const char *registerName, *people;
    } const cases[] = {
        {"127.0.0.1/3050:/var/lib/firebird/3.0/data/wokandor.fdb",
         "127.0.0.1/3050:/var/lib/firebird/3.0/data/wokandor-uzytkownicy.fdb"},
        {"serwer:/dane/WokandorDB.gdb", "serwer:/dane/WokandorDB-uzytkownicy.fdb"},
        {"serwer/3051:/dane.v2/rejestr", "serwer/3051:/dane.v2/rejestr-uzytkownicy.fdb"},
        {"serwer:C:\\Dane\\wokandor.fdb", "serwer:C:\\Dane\\wokandor-uzytkownicy.fdb"},
        {"serwer:wokandor", "serwer:wokandor-uzytkownicy.fdb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(store::PeopleDatabaseName(QString::fromUtf8(c.registerName)), QString::fromUtf8(c.people))
            << c.registerName;
}

} // namespace
