#pragma once

// Copies of a database file taken while the program keeps it open.

#include "sql.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace sql {

// Thrown by exportDatabase when the freeze of the file could not be ended:
// the file stays in the engine's backup mode, every change is written to
// the side file "<file>.delta" (on a full disk a change then fails), and the
// file alone is no whole database until endLeftoverFreeze succeeds.
// message() holds why the copy failed (when it did) and why the freeze
// could not be ended.
class StillFrozen : public Error {
public:
    explicit StillFrozen(const QString &message) : Error(message) { }
};

// Writes a copy of the open database to the file `target`, consistent as
// of the moment the copy starts, without closing the connection.
//
// A file opened by the embedded engine: the engine freezes the main file
// (ALTER DATABASE BEGIN BACKUP, changes meanwhile go to a side file), the
// file is copied, the engine merges the changes back (END BACKUP), and the
// copy's header is marked as a normal database again. However the copy ends
// (no space, a folder that cannot be written, a copy cut short, any
// exception), the freeze is ended before the function returns or throws:
// after a failure the space the unfinished copy took is given back first,
// since on a full disk the engine needs room to end the freeze. When the
// engine still cannot end it, StillFrozen is thrown.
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
// `check`, when given, is called with the path of the finished copy under
// its temporary name and the size of the frozen file, before the copy is
// placed (whatever it reads of the copy then never touches the placed
// file); it throws to drop the copy.
//
// Returns the size of the copy in bytes (for a file's copy, the size the
// frozen file had). With `placing` KeepExisting a file at `target` is never
// replaced: when one is there by the time the copy is done (another
// process's), the copy is dropped and -1 returned.
//
// `serverLogin`, when given, are the parameter lines (user, password) the
// server's backup service is asked with in place of the connection's own:
// a connection made after a login keeps no password.
enum class Placing { Replace, KeepExisting };
using CopyCheck = std::function<void(const QString &copy, qint64 size)>;
qint64 exportDatabase(Connection &connection, const QString &target, Placing placing = Placing::Replace,
                      const CopyCheck &check = {}, const QStringList &serverLogin = {});

// Ends a freeze that a program left when it ended during a copy: the file
// still in backup mode, every change since written to the side file
// "<file>.delta" instead of the file. The engine merges the side file back
// and removes it. Returns whether there was such a freeze. A side file
// beside a file that is not frozen (left by a freeze that failed to begin or
// a program that ended as the freeze ended) is no part of the database: the
// engine never reads it, and it is removed. Whether the file is frozen is
// read from its header on the disk; the engine's mark of a freeze in the
// database's catalog, which a program killed during ALTER DATABASE BEGIN or
// END BACKUP can leave apart from the header, is brought in line with it
// first (else the engine refuses the end as "not in the physical backup
// mode", or the next freeze as "already" in it). Only for a file that this
// process holds alone: on a shared database the freeze may be another's copy
// under way. Throws sql::Error.
bool endLeftoverFreeze(Connection &connection);

// A file whose header says it is frozen while no side file is beside it
// (the side file lost, or the file carried elsewhere alone): the engine
// refuses to open it, although its bytes are the whole database as it was
// when the freeze began. Clears the mark (what "nbackup -F" does) so that it
// opens as that database; changes made after the freeze, which were in the
// side file, are not in it. Returns whether it did. A file in another state,
// one being merged, one that cannot be read, or one another process has
// open is left as it is.
bool clearFreezeWithoutSideFile(const QString &path);

// Clears the backup mark that a file copied while its database was frozen
// carries in its header (what "nbackup -F" does), so that the copy opens as
// a database of its own; a file without the mark keeps its bytes. Either
// way the file is flushed to the disk.
void clearBackupMark(const QString &path);

} // namespace sql
