#pragma once

#include "platform/sql/sql.h"

#include <QString>

#include <functional>
#include <vector>

namespace cases {

// What a step of the upkeep could not make, and the server's reason.
struct UpkeepFailure {
    QString part;    // "indeks nazw stron", "terminy procesowe", "historia zmian", "uprawnienia ról"
    QString message; // the database's own text
};

// The register's own objects that a database made before them lacks, made
// where missing: the parties' word index of the new-case check (brought up
// to date with the parties changed since; `partyWordsProgress` hears how far
// it is, in percent), the procedural deadlines' tables and the record of
// changes (on a server, only for the database's owner: whoever made the
// record's table would own it); then, for a register on a server, the three roles where missing
// with their grants on every table and generator, those just made included,
// and (by the owner) the refusal of the transactions of a user made inactive
// while connected (store::PrepareInactiveLoginCheck).
// Every start of the owner or an administrator runs it, and so does the
// preparation of an office's register from the command line: one mechanism.
// Each step that fails (a register that cannot take it: read-only, a user
// without the right to change its structure, a table in use) leaves the
// others to go on; the failures are returned, in order.
std::vector<UpkeepFailure> KeepUpRegister(sql::Connection &connection, bool onServer,
                                          const std::function<void(int percent)> &partyWordsProgress = {});

} // namespace cases
