#pragma once

#include "platform/sql/sql.h"

#include <QStringList>

namespace store {

// The indexes that make the register's filter by a person's surname fast:
// one on the surnames of the plaintiffs and one on those of the defendants
// (db/schema.sql has them; a file made before them gets them here).
//
// Creates, on an open connection, each of them that the file lacks, each in
// a transaction of its own (with the given parameter lines); an index already there is left as it is, so the
// call may be made at every opening. Returns how many it created. An index
// the file cannot take now (no right to change its structure, or another
// connection changing the table) is not made, the other one still is, and
// the first error is thrown at the end; the register then works as before,
// only the filter is slower until a later opening makes it.
int CreateSearchIndexes(sql::Connection &connection, const QStringList &transactionParams);

} // namespace store
