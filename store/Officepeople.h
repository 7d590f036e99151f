#pragma once

#include "platform/sql/sql.h"
#include "store/Databasechoice.h"
#include "store/Officeaccess.h"

#include <QString>

#include <stdexcept>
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
    explicit PeopleRefusal(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

inline constexpr int kLoginMaxLength = 31;
inline constexpr int kNameMaxLength = 32;    // first and last name, as the server keeps them
inline constexpr int kPasswordMinLength = 8;

// Why a login cannot be used, empty when it can: 1 to 31 of A-Z, a-z, 0-9,
// '_' and '.'.
QString LoginRefusal(const QString &login);
// Why a new password cannot be used, empty when it can: at least 8
// characters, and the repetition equal to it.
QString NewPasswordRefusal(const QString &password, const QString &repeat);

struct Person {
    QString login;       // as the server keeps it (upper case)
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

// Opens the connection the management needs: the person's own login to the
// register's database in the engine's administrator role RDB$ADMIN (which
// an office administrator holds in the register and in the security
// database). The password is used for the connection only. A wrong password
// throws sql::Error of the kind LoginRefused; a user without that role in
// the register, PeopleRefusal (and the connection is closed).
void OpenAdministration(sql::Connection &connection, const QString &databaseName, const QString &user,
                        const QString &password);

// The management over such a connection. Each change is one transaction,
// committed; a refusal of input throws PeopleRefusal before any statement
// runs, a refusal of the server sql::Error.
class OfficePeople {
public:
    explicit OfficePeople(sql::Connection &administration) : connection_(administration) {}

    // Everybody the server knows but its own administrator (SYSDBA), by login.
    std::vector<Person> List();

    // A new user on the server with a role in the register (an
    // administrator also made the engine's administrator in the security
    // database and in the register, so that they may manage people).
    void Add(const NewPerson &person);
    // Gives the person this role in place of any other of the three.
    void SetRights(const QString &login, Rights rights);
    void SetPassword(const QString &login, const QString &password, const QString &repeat);
    // Makes the person inactive (their connections to the register are
    // ended as well, so their next action is refused) or active again.
    void SetActive(const QString &login, bool active);

    // The statements each change would run, for the tests of what is sent.
    static QStringList AddStatements(const NewPerson &person);

private:
    // Refuses to take the administrator's own access away.
    void checkNotSelf(const QString &serverName, const QString &refusal);
    // The roles the person holds now, with who granted each.
    std::vector<std::pair<QString, QString>> grants(const QString &serverName);
    void run(const QStringList &statements);
    sql::Connection &connection_;
};

} // namespace store
