#pragma once

// Databases on a Firebird server: how a database name names one, and the
// server's own backup service, which writes a consistent copy of a
// database that is in use by others.

#include <QString>
#include <QStringList>

namespace sql {

class Error;

// Where a database name points. "host:path", "host/port:path" and
// "[v6 address]/port:path" name a database on a server (the path may also
// be an alias the server knows); a name without a server part is a file
// opened by the embedded engine.
struct DatabaseAddress {
    QString server;   // "host" or "host/port"; empty for a local file
    QString path;     // the path or alias as the server (or this machine) sees it
    bool remote() const { return !server.isEmpty(); }
};

DatabaseAddress splitDatabaseName(const QString &name);

// Whether the failure is the refusal of a server that will not encrypt the
// connection (every connection to a server requires it).
bool isInsecureServer(const Error &error);
// The database name of `path` on `server` ("host" or "host/port"); the
// path alone when there is no server.
QString joinDatabaseName(const QString &server, const QString &path);

// The value of a parameter line ("user_name=SYSDBA" gives "SYSDBA" for
// "user_name"), the key matched without regard to case; empty when absent.
QString paramValue(const QStringList &lines, const QString &key);

// Streams a backup of the database `path` on `server`, made by the
// server's backup service in one snapshot of the database while others
// keep working, into the file `backupFile` on this machine (created or
// replaced; flushed to the disk). `params` carries the user and password
// ("user_name=...", "password=..."). Throws sql::Error with the server's
// text, or fs::Error when the file cannot be written.
void backupFromServer(const QString &server, const QString &path, const QStringList &params,
                      const QString &backupFile);

// Restores a backup file into a new database file `databaseFile` with the
// embedded engine's restore service; the file must not exist yet. The
// restored file writes every page through to the disk at once. Throws
// sql::Error.
void restoreLocally(const QString &backupFile, const QString &databaseFile);

} // namespace sql
