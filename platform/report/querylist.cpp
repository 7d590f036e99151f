/*
 * Passes each List operation to the sql::Query; a closed query counts as empty, and reads without
 * a valid current row or column give empty text or bytes.
 */
#include "querylist.h"

#include "platform/sql/sql.h"

namespace report {

int QueryList::count() const
{
    return query_->isOpen() ? query_->recordCount() : 0;
}

int QueryList::current() const
{
    const int row = query_->currentRow();
    // A row outside 0 to count - 1 reads as -1; with a closed query count is 0, so any row gives
    // -1.
    return row >= 0 && row < count() ? row : -1;
}

void QueryList::moveTo(int row)
{
    query_->moveTo(row);
}

int QueryList::column(const QString &field) const
{
    return query_->fieldIndex(field);
}

QString QueryList::text(int column) const
{
    const int row = current();
    // A negative column, as from an unknown field name, gives empty text.
    return row < 0 || column < 0 ? QString() : query_->text(row, column);
}

QByteArray QueryList::bytes(int column) const
{
    const int row = current();
    return row < 0 || column < 0 ? QByteArray() : query_->bytes(row, column);
}

} // namespace report
