#pragma once

// The register as one file kept safe: a freeze that a copy left when the
// program ended during it is merged back at start-up.

#include <QString>

class TDM;

namespace cases {

// Whether the register is a file this program holds alone (opened by the
// embedded engine on this machine). Only such a register is merged back at
// start-up and copied into safety copies; a database on a server is its
// administrator's. The one place that decides it.
bool RegisterHeldAlone(const TDM &dm);

// What start-up found of the register's file, for the status bar.
struct StartupNote {
    QString text;      // empty: nothing to say
    QString details;   // the database's own text of a failure
    bool warning = false;
};

// At start-up, before the list loads: a register left in the engine's
// backup mode by a copy that ended with the program (every change since in
// "<file>.delta" instead of the file) is merged back at once, so that the
// file alone is the whole register again. A register not held alone is left
// as it is.
StartupNote MergeLeftoverFreeze(TDM &dm);

} // namespace cases
