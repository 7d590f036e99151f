#pragma once

// The register file on this machine is worked in by the system login: the
// engine then names that login as the person of every change the record of
// changes keeps.

#include "platform/sql/sql.h"

#include <QString>
#include <QStringList>

namespace store {

// The name of the system user the program runs as.
QString SystemLogin();

// The parameter lines of the program's connection to its register file on
// this machine: user_name the system login, sql_role_name RDB$ADMIN (the
// file's administrator, see LocalAdministrator), lc_ctype=WIN1250. The
// connections of its own that only check or copy a file keep the program's
// fixed user (TDM::ConnectionParams), the engine's administrator on a file.
QStringList LocalLoginParams();

// A register file made in another name (older versions made every file as
// SYSDBA; a file copied from another machine) does not give the system
// login the role RDB$ADMIN yet: the engine's own administrator gives it,
// once, on a connection of its own, and `connection` is opened again.
// Nothing else of the file changes. The file's owner, a login that has the
// role, a connection to a server and one that does not ask for the role are
// left as they are. Throws sql::Error.
void LocalAdministrator(sql::Connection &connection);

} // namespace store
