#pragma once

// The check against lost updates. Several people may have the same case
// open at once (the register on a server); a transaction of this program
// never waits for another. Before a window writes a row over what it showed,
// it locks the row in its own transaction and compares it with what it
// read: a row someone else changed or removed in the meantime is not
// written over, and a row someone else is changing right now (not yet
// committed) makes the lock fail at once with the database's text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace sql {
class Transaction;
}

namespace cases {

enum class RowState {
    AsRead,  // the row holds what was read; it is locked until the transaction ends
    Changed, // someone else changed it since
    Gone,    // someone else removed it since
};

// Locks the row of `table` whose `keyColumn` equals `key`, in `transaction`,
// and compares its `columns` with `asRead`, one value per column: a QString
// for a text, number or date column (as the data layer gives it, a NULL as
// an empty text), a QByteArray for a blob column (a NULL as no bytes).
// Throws sql::Error when the lock cannot be had (a change of another user
// not yet committed).
RowState LockRowAsRead(sql::Transaction *transaction, const QString &table, const QString &keyColumn,
                       const QString &key, const QStringList &columns, const QList<QVariant> &asRead);

// The second line of a refused write: "... zmieniona/usunięta przez innego
// użytkownika." for a case (`ofCase`) or for an entry of one of its lists.
QString RowStateText(RowState state, bool ofCase);

} // namespace cases
