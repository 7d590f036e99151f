#pragma once

#include "platform/sql/sql.h"

#include <QString>
#include <QStringList>

// What makes a file the program's database, and why a file is not one.
namespace store {

enum class DatabaseFault {
    None,
    Missing,
    NotADatabase,
    NotThisProgram,
    InUse,
    NoAccess,
    ReadOnly,
    NotCreated,
    Other,
    // A database on a server: no server answered, or it refused the login.
    Unreachable,
    LoginRefused,
    // A server that will not encrypt the connection or asks for the legacy
    // password hash; a person without any role in the office's register.
    Insecure,
    NoRights,
};

struct DatabaseCheck {
    DatabaseFault fault = DatabaseFault::None;
    QString reason;  // for the user, in plain Polish, with the file's path
    QString details; // the database's own text, or what of the schema is missing
    // The kind of the database's error when the file did not open or read.
    sql::ErrorKind error = sql::ErrorKind::Other;
    // The number of cases in the file, when CheckDatabaseFile counted them;
    // -1 otherwise.
    qint64 cases = -1;
    bool ok() const { return fault == DatabaseFault::None; }
};

// Checks an open connection (the program's own or one to another file)
// against the program's schema: the eight tables with their columns and the
// kind of value each column holds (text, number, date, blob), and the seven
// generators. Returns an empty text when everything is there, otherwise what
// is missing first, e.g. "Brak tabeli SPRAWY.". Reads in a read-only
// transaction of its own; writes nothing.
QString SchemaDifference(sql::Connection &connection);

// How people read where a database is: the file's path, or for a database
// on a server (a name such as "host/3051:/srv/w.fdb") its path or alias and
// the server with its port.
QString DatabasePlace(const QString &databaseName);

// Why opening the file `path` (or the database on a server it names) failed
// with `error`.
DatabaseCheck DescribeOpenFailure(const QString &path, const sql::Error &error);
// Why an empty register could not be made at `path`.
DatabaseCheck DescribeCreateFailure(const QString &path, const sql::Error &error);
// A file that opened but lacks what SchemaDifference reported.
DatabaseCheck DescribeSchemaDifference(const QString &path, const QString &difference);

// Opens the connection (its file and parameters set) and checks the file's
// schema. A file that does not open is described by `describedAs` (the
// connection's file when empty); one that opens but is not the program's
// database is closed again and left as it was.
DatabaseCheck OpenDatabase(sql::Connection &connection, const QString &describedAs = QString());

// How much of a file's rows the check reads.
enum class RowsRead {
    // Every row of every table: a file cut short keeps its schema, but its
    // rows do not read. For a file whose bytes came from elsewhere.
    Every,
    // The first row of every table: the engine finds each table's pages.
    // For a copy the program has just written whose length it has checked
    // against its source's: a copy cut short is caught by that length.
    First,
};

// Opens `path` on a connection of its own with the connection parameters
// (the engine checks the file's header and on-disk structure), checks its
// schema, reads the rows of every table (or the first of each) and closes
// it again; the file's data is not changed. Either way the cases are counted
// (DatabaseCheck::cases). For a file that is to replace
// the register, or a copy of it. When `path` is a copy of the file the user
// chose, `describedAs` names that file: a fault is described by it.
DatabaseCheck CheckDatabaseFile(const QString &path, const QStringList &connectionParams,
                                const QString &describedAs = QString(), RowsRead rows = RowsRead::Every);

} // namespace store
