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
    explicit QueryList(sql::Query *query) : query_(query) {}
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

} // namespace report
