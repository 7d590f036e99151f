#pragma once

#include <QString>

// Where a database lies: the parts of its name.
namespace sql {

// Where a database name points. "host:path", "host/port:path" and
// "[v6 address]/port:path" name a database on a server (the path may also
// be an alias the server knows); a name without a server part is a file
// opened by the embedded engine.
struct DatabaseAddress {
    QString server; // "host" or "host/port"; empty for a local file
    QString path;   // the path or alias as the server (or this machine) sees it
    bool remote() const { return !server.isEmpty(); }
};

DatabaseAddress splitDatabaseName(const QString &name);

// The database name of `path` on `server` ("host" or "host/port"); the
// path alone when there is no server.
QString joinDatabaseName(const QString &server, const QString &path);

} // namespace sql
