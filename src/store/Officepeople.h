#pragma once

#include "platform/sql/sql.h"
#include "store/Databasechoice.h"
#include "store/Officeaccess.h"

#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

// The people of an office's register, managed with the server's own user
// management (CREATE/ALTER USER in the server's security database) and the
// register's three roles (GRANT/REVOKE). Every statement is built here from
// checked input: a login is refused before any statement runs unless it is
// 1 to 31 letters, digits, '_' or '.'; a password or a name goes into a
// statement only as an SQL literal (CREATE USER takes no parameters).
namespace store {

// A refusal of input, in Polish, said before anything was sent to the server.
class PeopleRefusal : public std::runtime_error {
public:
    explicit PeopleRefusal(const QString &text) : std::runtime_error(text.toStdString()), text_(text) { }
    const QString &text() const { return text_; }

private:
    QString text_;
};

inline constexpr int kLoginMaxLength = 31;
inline constexpr int kNameMaxLength = 32; // first and last name, as the server keeps them
inline constexpr int kPasswordMinLength = 8;

// Why a login cannot be used, empty when it can: 1 to 31 of A-Z, a-z, 0-9,
// '_' and '.'.
QString LoginRefusal(const QString &login);
// Why a new password cannot be used, empty when it can: at least 8
// characters, and the repetition equal to it.
QString NewPasswordRefusal(const QString &password, const QString &repeat);

struct Person {
    QString login; // as the server keeps it (upper case)
    QString firstName;
    QString lastName;
    Rights rights = Rights::None;
    bool active = true;
    // The role's short Polish name as lists show it ("odczyt", "praca",
    // "admin", "brak").
    QString roleText() const;
};

struct NewPerson {
    QString login;
    QString firstName;
    QString lastName;
    QString password;
    QString repeat;
    Rights rights = Rights::Work;
};

// The role of a level of rights, empty for Rights::None.
QString RoleOfRights(Rights rights);

// The office's people are users of the server, kept in its security
// database, and the engine lets a person create and alter users from a
// session only in the engine's administrator role RDB$ADMIN of the database
// of that session. That role makes its holder the database's owner's equal,
// so no person of the office holds it in the register: the register has
// beside it, on the same server, an empty database of its people (its name
// with "-uzytkownicy.fdb" in place of its extension), where the office's
// administrators hold RDB$ADMIN and which holds nothing to protect. The
// register's roles are granted in the register by administrators who hold
// them with the admin option.
QString PeopleDatabaseName(const QString &registerName);

// The people's database of the register open on `registerConnection`: beside
// the file the server keeps the register in (MON$DATABASE_NAME), so that a
// register reached by an alias of the server's databases.conf
// ("serwer:wokandor") has its people beside its file, not under a name the
// server would take as a path of its own, and a register reached by its
// path or by an alias has the same people. Throws sql::Error.
QString PeopleDatabaseName(sql::Connection &registerConnection);

// Makes the people's database of the register `registerName` when it is
// not there, as the server's administrator (`params`: user_name, password),
// and gives `administrator` the role RDB$ADMIN in it. Returns the people's
// database name when it was made here, empty when it was there; throws
// sql::Error.
QString PreparePeopleDatabase(const QString &registerName, const QStringList &params, const QString &administrator);

// The two connections the management needs, both the administrator's own
// login: to the people's database in the role RDB$ADMIN (users), and to the
// register in the role WOKANDOR_ADMIN (the register's roles).
struct Administration {
    sql::Connection people;
    sql::Connection office;
    void close();
};

// Opens them; the password is used for the connections only. A wrong
// password throws sql::Error of the kind LoginRefused; a person who does not
// hold the two roles, or a register without its people's database,
// PeopleRefusal (and nothing stays open).
void OpenAdministration(Administration &administration, const QString &registerName, const QString &user,
                        const QString &password);

// The management over such a connection. Each change is one transaction,
// committed; a refusal of input throws PeopleRefusal before any statement
// runs, a refusal of the server sql::Error.
class OfficePeople {
public:
    explicit OfficePeople(Administration &administration)
        : people_(administration.people), office_(administration.office)
    {
    }

    // Everybody the server knows but its own administrator (SYSDBA), by login.
    std::vector<Person> List();

    // A new user on the server with a role in the register (an
    // administrator also made the engine's administrator in the security
    // database and in the people's database, and given the register's roles
    // with the admin option, so that they may manage people).
    void Add(const NewPerson &person);
    // Gives the person this role in place of any other of the three. A role
    // another administrator granted is taken back only by them or by the
    // register's owner (the engine's rule): then this is refused, saying who.
    void SetRights(const QString &login, Rights rights);
    void SetPassword(const QString &login, const QString &password, const QString &repeat);
    // Makes the person inactive (the register refuses each new transaction
    // of theirs, so the next action of a desk where they work is refused) or
    // active again.
    void SetActive(const QString &login, bool active);

    // The statements each change would run, for the tests of what is sent.
    // The statements of an addition: those of the people's database, then
    // those of the register.
    static std::pair<QStringList, QStringList> AddStatements(const NewPerson &person);

private:
    // The administrator's own name on the server.
    QString currentUser();
    // Who granted the person the engine's administrator role in the
    // people's database.
    QStringList engineAdminGrantors(const QString &serverName);
    // The roles the person holds now, with who granted each.
    std::vector<std::pair<QString, QString>> grants(const QString &serverName);
    static void run(sql::Connection &connection, const QStringList &statements);
    sql::Connection &people_;
    sql::Connection &office_;
};

} // namespace store
