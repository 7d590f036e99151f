#pragma once

#include "platform/report/report.h"

namespace sql {
class Query;
}

namespace report {

// A query's buffered rows as a list a report walks. Moving through the list
// moves the query's current row.
class QueryList : public List {
public:
    explicit QueryList(sql::Query *query) : query_(query) { }
    sql::Query *query() const { return query_; }
    int count() const override;
    int current() const override;
    void moveTo(int row) override;
    int column(const QString &field) const override;
    QString text(int column) const override;
    QByteArray bytes(int column) const override;

private:
    sql::Query *query_;
};

// The rows of a query read from its cursor as a report walks them, so that
// a list of any length is not held in memory a second time: the query holds
// the current row only. The number of rows is counted by the server before
// the walk. The walk goes forward: moving to an earlier row does nothing,
// and restart() runs the statement again for another walk. Should the
// cursor end before the count (rows deleted meanwhile by another user), the
// rows left read as empty; rows added meanwhile beyond the count are not
// walked.
class CursorList : public List {
public:
    explicit CursorList(sql::Query *query) : query_(query) { }
    sql::Query *query() const { return query_; }
    // Counts the rows, then opens the query on its first row; throws
    // sql::Error when the statement cannot run.
    void restart();
    // Whether another walk needs restart(): the walk went past the first
    // row, or the query was closed.
    bool walked() const;
    int count() const override { return count_; }
    int current() const override;
    void moveTo(int row) override;
    int column(const QString &field) const override;
    QString text(int column) const override;
    QByteArray bytes(int column) const override;

private:
    sql::Query *query_;
    int count_ = 0;
    int position_ = -1; // the row the query holds; -1 before the walk, count_ past the rows read
    bool advanced_ = false;
};

} // namespace report
