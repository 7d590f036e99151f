#pragma once

// Databases on a Firebird server: how a database name names one, and the
// server's own backup service, which writes a consistent copy of a
// database that is in use by others.

#include "platform/sql/address.h"

#include <QString>
#include <QStringList>

namespace sql {

class Error;

// Whether the failure is the refusal of a server that will not encrypt the
// connection, or that offers no SRP login (the legacy one only): every
// connection to a server requires both.
bool isInsecureServer(const Error &error);

// The value of a parameter line ("user_name=SYSDBA" gives "SYSDBA" for
// "user_name"), the key matched without regard to case; empty when absent.
QString paramValue(const QStringList &lines, const QString &key);

// Streams a backup of the database `path` on `server`, made by the
// server's backup service in one snapshot of the database while others
// keep working, into the file `backupFile` on this machine (created or
// replaced; flushed to the disk). `params` carries the user and password
// ("user_name=...", "password=..."). Throws sql::Error with the server's
// text, or fs::Error when the file cannot be written.
void backupFromServer(const QString &server, const QString &path, const QStringList &params, const QString &backupFile);

// Restores a backup file into a new database file `databaseFile` with the
// embedded engine's restore service; the file must not exist yet. The
// restored file writes every page through to the disk at once. Throws
// sql::Error.
void restoreLocally(const QString &backupFile, const QString &databaseFile);

} // namespace sql
