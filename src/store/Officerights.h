#pragma once

#include "platform/sql/sql.h"

#include <QString>
#include <QStringList>

// The rights of the three roles of an office's register, as GRANTs the
// server enforces.
namespace store {

// The statements that give the roles their rights on what the database
// holds now (every table, view, generator and procedure that is not the
// engine's own): WOKANDOR_ODCZYT reads every table; WOKANDOR_PRACA and
// WOKANDOR_ADMIN also add, change and delete rows and draw keys from the
// generators; WOKANDOR_ADMIN may also make tables and generators (the
// program's upkeep at start) but alters none it did not make, so that nobody
// but the owner touches the triggers of the record of changes; the engine's
// administrator role RDB$ADMIN, which would make its holder the owner's
// equal, is taken back from whoever holds it in the register. The record of changes, Historia_zmian, is
// only read by every role: its triggers write it. Roles that are missing are
// created first. Read in a transaction of its own.
QStringList OfficeRightsStatements(sql::Connection &connection);

// Runs those statements, each role's grants committed together. The
// database's owner or the server's administrator grants everything; an
// administrator of the office grants what they made and is refused the
// rest (each refusal leaves the other grants standing; the first is thrown
// at the end). Granting again what was granted before does no harm.
void GrantOfficeRights(sql::Connection &connection);

// Makes the register refuse every transaction of a user made inactive while
// connected (the engine refuses only their next login): a database trigger
// at the start of each transaction raises sql::kLoginWithdrawn for such a
// user, so that their next action finds it (the program ends, an isql-fb
// session is refused). A failure to read the server's users lets the
// transaction go. Made where missing, by the database's owner; throws
// sql::Error.
void PrepareInactiveLoginCheck(sql::Connection &connection);

// Whether the database has the three roles (an office's register prepared
// for people with roles).
bool HasOfficeRoles(sql::Connection &connection);

} // namespace store
