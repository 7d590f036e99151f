#pragma once

#include "store/Databasefile.h"

#include <QString>

#include <functional>

class TDM;

// The import of a database file in place of the register: the chosen file is
// copied beside the database and checked there before anything of the
// register is touched; then the register is closed, copied to the safety copy
// "temp.gdb" beside it, and the checked copy renamed over the database path
// in one step, so that the path always holds a whole register.
namespace cases {

// What the window that shows the register does at the import's turns.
struct ImportHooks {
    // Before the register closes: the windows that show its rows let them go.
    std::function<void()> releaseRegister;
    // After the register opened again on the database path: its list loaded
    // anew. Throws what failed; the register from before then comes back.
    std::function<void()> reloadRegister;
    // Called between the steps on the files ("checked", "disconnected",
    // "safety-copy", "replaced", "reopened"); may be empty.
    std::function<void(const char *step)> step;
};

enum class ImportResult {
    Imported,    // the chosen file is the register now
    Failed,      // the register from before is open again, as it was
    NotReopened, // the register from before is back on the path but did not open
};

struct ImportOutcome {
    ImportResult result = ImportResult::Imported;
    // Failed: why the chosen file was refused (ok() when the failure came
    // later); NotReopened: why the register did not open.
    store::DatabaseCheck check{};
};

// Replaces the register of the data module by the file `chosen` (not the
// register's own file). A file another program has open (its engine's lock
// on it) is refused as in use: it may be changing while it is copied. Leftovers of an import that ended with the program
// are removed first. Whatever stops the import, the register from before
// comes back and nothing of the import is left beside it.
ImportOutcome ImportDatabase(TDM &dm, const QString &chosen, const ImportHooks &hooks);
// The same into the program's data module.
ImportOutcome ImportDatabase(const QString &chosen, const ImportHooks &hooks);

} // namespace cases
