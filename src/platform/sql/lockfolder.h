#pragma once

#include <QString>

namespace sql {

// The embedded engine keeps its lock and shared-memory files in one folder,
// by default /tmp/firebird for the whole machine: the first user to open a
// database creates it with access for that user's group alone, and every other
// user of the machine is then refused every database. This points the engine
// of this process at a folder of the user's own, `name` in $XDG_RUNTIME_DIR
// (or in the user's cache folder, ~/.cache, where there is no runtime folder),
// created with access for the user alone, unless FIREBIRD_LOCK already names a
// folder. A database file stays held by the one engine that opened it, so a
// second process is still refused the file whatever folder it uses.
//
// It sets an environment variable: call it before the engine is first used and
// before any thread starts. Returns the folder in use (empty when none could
// be made: the engine then keeps its default).
QString useOwnLockFolder(const QString &name);

} // namespace sql
