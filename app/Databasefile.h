#pragma once

#include <QString>

namespace sql {
class Connection;
class Error;
}

// What makes a file the program's database, and why a file is not one.
namespace app {

enum class DatabaseFault { None, Missing, NotADatabase, NotThisProgram, InUse, NoAccess, ReadOnly, Other };

struct DatabaseCheck {
    DatabaseFault fault = DatabaseFault::None;
    QString reason;   // for the user, in plain Polish, with the file's path
    QString details;  // the database's own text, or what of the schema is missing
    bool ok() const { return fault == DatabaseFault::None; }
};

// Checks an open connection (the program's own or one to another file)
// against the program's schema: the eight tables with their columns and the
// kind of value each column holds (text, number, date, blob), and the seven
// generators. Returns an empty text when everything is there, otherwise what
// is missing first, e.g. "Brak tabeli SPRAWY.". Reads in a read-only
// transaction of its own; writes nothing.
QString SchemaDifference(sql::Connection &connection);

// Why opening the file `path` failed with `error`.
DatabaseCheck DescribeOpenFailure(const QString &path, const sql::Error &error);
// A file that opened but lacks what SchemaDifference reported.
DatabaseCheck DescribeSchemaDifference(const QString &path, const QString &difference);

// Opens `path` on a connection of its own with the program's connection
// parameters, checks its schema and closes it again; the file's data is not
// changed. For a file that is to replace the register.
DatabaseCheck CheckDatabaseFile(const QString &path);

} // namespace app
