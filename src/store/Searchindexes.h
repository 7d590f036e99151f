#pragma once

#include "platform/sql/sql.h"

#include <QStringList>

#include <span>

namespace store {

// An object of the file's structure that the program adds to a file made
// without it: the system table and column that name it, its name as they
// hold it (upper case), and the statement that makes it (UTF-8).
struct SchemaObject {
    const char *systemTable;
    const char *nameColumn;
    const char *name;
    const char *create;
};

// Creates, on an open connection, each object of the list that the file
// lacks, in the list's order, each in a transaction of its own (with the
// given parameter lines; upkeep, not a change of the register); an object
// already there is left as it is, so the call may be made at every opening.
// Returns how many it created. An object the file cannot take now (no right
// to change its structure, another connection using the table) is not made,
// the others still are, and the first error is thrown at the end.
int CreateMissingObjects(sql::Connection &connection, const QStringList &transactionParams,
                         std::span<const SchemaObject> objects);

// The indexes that make the register's filter by a person's surname fast:
// one on the surnames of the plaintiffs and one on those of the defendants
// (db/schema.sql has them; a file made before them gets them here), made by
// CreateMissingObjects; the register then works as before without one it
// could not make, only the filter is slower until a later opening makes it.
int CreateSearchIndexes(sql::Connection &connection, const QStringList &transactionParams);

} // namespace store
