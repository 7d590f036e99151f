#pragma once

// A new case is stored in the session's own transaction (tDodajSprawe), made
// on the register's connection: its rows through qDodajSprawe, their keys
// drawn through qPobierzLp. The new-case window holds one session and hands
// it to the functions that read and write through it; what is left active
// in the transaction when the session goes is rolled back.

#include <memory>

namespace sql {
class Query;
class Transaction;
}

namespace store {

class NewCaseSession {
public:
    NewCaseSession();
    ~NewCaseSession();
    NewCaseSession(const NewCaseSession &) = delete;
    NewCaseSession &operator=(const NewCaseSession &) = delete;

    sql::Transaction *tDodajSprawe() const { return tDodajSprawe_.get(); }
    sql::Query *qDodajSprawe() const { return qDodajSprawe_.get(); }
    sql::Query *qPobierzLp() const { return qPobierzLp_.get(); }
    // Whether the register is on a server, where a commit whose answer was
    // lost may have been made.
    bool OnServer() const;

private:
    // Declared first: the queries go before their transaction.
    std::unique_ptr<sql::Transaction> tDodajSprawe_;
    std::unique_ptr<sql::Query> qDodajSprawe_;
    std::unique_ptr<sql::Query> qPobierzLp_;
};

} // namespace store
