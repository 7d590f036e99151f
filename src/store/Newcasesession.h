#pragma once

// A new case is stored in the data module's new-case transaction
// (tDodajSprawe): its rows through qDodajSprawe, their keys drawn through
// qPobierzLp. The session is the new-case window's hold on the three; it
// hands them to the functions that read and write through them.

namespace sql {
class Query;
class Transaction;
}

namespace store {

class NewCaseSession {
public:
    NewCaseSession() = default;
    NewCaseSession(const NewCaseSession &) = delete;
    NewCaseSession &operator=(const NewCaseSession &) = delete;

    sql::Transaction *tDodajSprawe() const;
    sql::Query *qDodajSprawe() const;
    sql::Query *qPobierzLp() const;
    // Whether the register is on a server, where a commit whose answer was
    // lost may have been made.
    bool OnServer() const;
};

} // namespace store
