#pragma once

// Copies of a database file taken while the program keeps it open.

#include <QString>

namespace sql {

class Connection;

// Writes a copy of the open database's file to `target`, consistent as of
// the moment the copy starts, without closing the connection: the engine
// freezes the main file (ALTER DATABASE BEGIN BACKUP, changes meanwhile go
// to a side file), the file is copied, the engine merges the changes back
// (END BACKUP), and the copy's header is marked as a normal database again.
// The copy is written under a temporary name beside `target`, flushed to
// the disk and renamed into place: on any failure `target` stays as it was
// and no temporary file is left. Throws sql::Error or fs::Error.
void exportDatabase(Connection &connection, const QString &target);

// Clears the backup mark that a file copied while its database was frozen
// carries in its header (what "nbackup -F" does), so that the copy opens as
// a database of its own; a file without the mark keeps its bytes. Either
// way the file is flushed to the disk.
void clearBackupMark(const QString &path);

} // namespace sql
