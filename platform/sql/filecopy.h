#pragma once

// Copies of a database file taken while the program keeps it open.

#include <QString>

namespace sql {

class Connection;

// Writes a copy of the open database to the file `target`, consistent as
// of the moment the copy starts, without closing the connection.
//
// A file opened by the embedded engine: the engine freezes the main file
// (ALTER DATABASE BEGIN BACKUP, changes meanwhile go to a side file), the
// file is copied, the engine merges the changes back (END BACKUP), and the
// copy's header is marked as a normal database again.
//
// A database on a server (whose file this machine may not see at all):
// the server's backup service streams a backup made in one snapshot to a
// file beside `target`, and the embedded engine restores it into a new
// database file there (sql/server.h); the backup file is removed.
//
// Either way the copy is written under a temporary name beside `target`,
// flushed to the disk and renamed into place: on any failure `target`
// stays as it was and no temporary file is left. Throws sql::Error or
// fs::Error.
void exportDatabase(Connection &connection, const QString &target);

// Clears the backup mark that a file copied while its database was frozen
// carries in its header (what "nbackup -F" does), so that the copy opens as
// a database of its own; a file without the mark keeps its bytes. Either
// way the file is flushed to the disk.
void clearBackupMark(const QString &path);

} // namespace sql
