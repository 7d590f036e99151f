/*
 * Adapts an sql::Query to the report's List interface in two ways. QueryList treats the query's
 * buffered rows as the list and moves the query's current row. CursorList tracks its own position_
 * and advances by fetching rows in place, so text and bytes always read the query's row 0.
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
    // Returns -1 outside the counted rows, including when the query is closed and the count is 0.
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
    return row < 0 || column < 0 ? QString() : query_->text(row, column);
}

QByteArray QueryList::bytes(int column) const
{
    const int row = current();
    return row < 0 || column < 0 ? QByteArray() : query_->bytes(row, column);
}

void CursorList::restart()
{
    query_->close();
    position_ = -1;
    // count_ is zeroed first, so if countRows throws the list reads as empty.
    count_ = 0;
    count_ = query_->countRows();
    query_->open();
    // The walk starts at 0 only if opening the query left it on a row.
    position_ = query_->currentRow() == 0 ? 0 : -1;
    advanced_ = false;
}

bool CursorList::walked() const
{
    return advanced_ || !query_->isOpen();
}

int CursorList::current() const
{
    return position_ >= 0 && position_ < count_ && query_->currentRow() == 0 ? position_ : -1;
}

void CursorList::moveTo(int row)
{
    if (row >= count_)
        return;
    // Only forward moves happen, and none before a successful restart; going from row 2 to row 5
    // fetches three times.
    while (position_ >= 0 && position_ < row) {
        advanced_ = true;
        if (!query_->fetchInPlace()) {
            // The cursor ended early: the position goes past the rows, so the remaining rows read
            // as empty.
            position_ = count_;
            return;
        }
        ++position_;
    }
}

int CursorList::column(const QString &field) const
{
    return query_->fieldIndex(field);
}

QString CursorList::text(int column) const
{
    return current() < 0 || column < 0 ? QString() : query_->text(0, column);
}

QByteArray CursorList::bytes(int column) const
{
    return current() < 0 || column < 0 ? QByteArray() : query_->bytes(0, column);
}

} // namespace report
