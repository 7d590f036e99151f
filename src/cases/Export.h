#pragma once

#include <QString>

// The export of the register to a database file of the person's choice: a
// whole copy made by the engine while the register stays open (on a server
// through the server's backup service), which replaces the chosen file.
namespace cases {

enum class ExportResult {
    Exported,
    RefusedTarget, // the register's own file, or the program itself
    LoginRefused,  // the server refused the password typed for this copy
    StillFrozen,   // copied, but the register's freeze could not be ended
    Failed,
};

struct ExportOutcome {
    ExportResult result = ExportResult::Exported;
    QString details; // the engine's text of a failure
};

// Whether `target` may not be replaced by the copy: the register's file (on
// a server on this very machine the server's file) or the program itself.
bool ExportTargetRefused(const QString &target);

// Whether the copy needs the person's password typed once more: on a server
// the backup service logs in anew, and a person who logged in at the start
// has no password kept.
bool ExportNeedsPassword();

// Copies the open register over `target` (an existing target reached through a
// symbolic link is replaced where the link points; the link stays).
// `password` is the one typed for this copy where ExportNeedsPassword; it
// is used for this copy alone and wiped afterwards. A lost server is
// thrown (sql::ConnectionLost); every other failure is the outcome.
ExportOutcome ExportDatabase(const QString &target, QString &password);

} // namespace cases
