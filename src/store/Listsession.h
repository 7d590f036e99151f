#pragma once

// A list a window of the register shows on its own (the calendar, the value
// lists of the filter): a query of the window's, read in the register's
// transaction, and its data source. The window owns the session; the query
// and the source go with it.

#include <memory>

namespace sql {
class DataSource;
class Query;
class Transaction;
}

namespace store {

class ListSession {
public:
    ListSession();
    ~ListSession();
    ListSession(const ListSession &) = delete;
    ListSession &operator=(const ListSession &) = delete;

    // Both null while there is no data module.
    sql::Query *query() const { return query_.get(); }
    sql::DataSource *source() const { return source_.get(); }
    // The register's transaction, the one the query reads in.
    sql::Transaction *transaction() const;

private:
    std::unique_ptr<sql::Query> query_;
    std::unique_ptr<sql::DataSource> source_;
};

} // namespace store
