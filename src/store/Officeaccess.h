#pragma once

#include "platform/sql/sql.h"
#include "store/Databasechoice.h"

#include <QString>
#include <QStringList>

// Who works on an office's register on a server, and with which rights: the
// server's own users, and three roles of the register's database whose
// GRANTs the server enforces.
namespace store {

// The rights a person has, from the least.
enum class Rights { None, Read, Work, Admin };

// The three roles, from the most rights to the least.
inline const QString kRoleAdmin = QStringLiteral("WOKANDOR_ADMIN");
inline const QString kRoleWork = QStringLiteral("WOKANDOR_PRACA");
inline const QString kRoleRead = QStringLiteral("WOKANDOR_ODCZYT");
const QStringList &OfficeRoles();
Rights RightsOfRole(const QString &role);

struct Access {
    QString user; // the server's name for them (CURRENT_USER)
    QString role; // the role to connect in; empty for the owner
    Rights rights = Rights::None;
    bool owner = false; // the database's owner or the server's administrator
    // As the status bar shows it: "anowak · praca", "biuro · właściciel".
    QString text() const;
    bool mayWrite() const { return rights >= Rights::Work; }
};

// Finds what the connection's user may do: the database's owner and the
// server's administrator everything; anyone else the role of the three with
// the most rights that was granted to them (none: Rights::None). Reads the
// engine's tables of owners and grants in a transaction of its own.
Access FindAccess(sql::Connection &connection);

// Changes the password of `user` on the server of `databaseName`: checks the
// old one by logging in with it (a refusal throws sql::Error of the kind
// LoginRefused), then has the engine set the new one (ALTER CURRENT USER).
void ChangeOwnPassword(const QString &databaseName, const QString &user, const QString &oldPassword,
                       const QString &newPassword);

// Whether `login` may name a person of the office on the server: 1 to 31
// letters A-Z, a-z, digits, "_" and "." (no quotes, spaces, other letters
// or SQL), checked before any statement that names it is made.
bool IsValidLogin(const QString &login);
// A name the server keeps (a user's, a role's) in double quotes, each quote
// doubled, for a statement: one name whatever it holds (a dot, a leading
// digit, the case of its letters).
QString QuotedName(const QString &serverName);
// The server's name of a valid login (store::ServerUserName) so quoted.
QString UserIdentifier(const QString &login);

// A text as an SQL string literal: in single quotes, each quote doubled.
QString SqlLiteral(const QString &text);

} // namespace store
