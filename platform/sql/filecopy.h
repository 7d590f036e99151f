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
// Either way the copy is written under a temporary name beside `target`
// (the file's copy: "<target>.wokandor-eksport-<8 letters>.tmp",
// fs::TemporaryFile), flushed to the disk and renamed into place: on any
// failure `target` stays as it was and no temporary file is left.
// Temporary files of copies that ended with their program (a crash) in that
// folder are removed first; nothing else there is touched. Throws
// sql::Error or fs::Error.
//
// Returns the size of the copy in bytes (for a file's copy, the size the
// frozen file had). With `placing` KeepExisting a file at `target` is never
// replaced: when one is there by the time the copy is done (another
// process's), the copy is dropped and -1 returned.
enum class Placing { Replace, KeepExisting };
qint64 exportDatabase(Connection &connection, const QString &target, Placing placing = Placing::Replace);

// Ends a freeze that a program left when it ended during a copy: the file
// still in backup mode, every change since written to the side file
// "<file>.delta" instead of the file. The engine merges the side file back
// and removes it. Returns whether there was such a freeze. Only for a file
// that this process holds alone: on a shared database the freeze may be
// another's copy under way. Throws sql::Error.
bool endLeftoverFreeze(Connection &connection);

// Clears the backup mark that a file copied while its database was frozen
// carries in its header (what "nbackup -F" does), so that the copy opens as
// a database of its own; a file without the mark keeps its bytes. Either
// way the file is flushed to the disk.
void clearBackupMark(const QString &path);

} // namespace sql
