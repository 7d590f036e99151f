#pragma once

// A statement on a connection: its text, its handle on the server while it
// is prepared, its run (with or without a cursor), the cursor it reads rows
// from, and the mark that it is open in a transaction.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sql {

class Connection;
class Transaction;
class Parameters;
class PackedRows;
class Rows;

class Statement {
public:
    Statement(Connection *connection, Transaction *transaction) : connection_(connection), transaction_(transaction) { }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Connection *connection() const { return connection_; }
    Transaction *transaction() const { return transaction_; }
    // Binds the statement to another transaction as it stands (a caller
    // closes it first); null when the transaction ended its life.
    void setTransaction(Transaction *transaction) { transaction_ = transaction; }
    // The connection ended its life: the statement is on none.
    void dropConnection() { connection_ = nullptr; }
    // Throws unless the statement has an open connection and a transaction.
    void requireConnection() const;

    // The text, one line per entry (a caller unprepares the statement
    // before changing it).
    const QStringList &lines() const { return lines_; }
    void setLines(const QStringList &lines) { lines_ = lines; }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

    // Prepares the text on the server: `parameters` reads its names (once)
    // and the kinds the server expects for them, `rows` the columns of its
    // result.
    void prepare(Parameters &parameters, Rows &rows);
    // Lets the server drop the prepared statement.
    void unprepare();
    bool prepared() const { return handle_ != 0; }
    bool isSelect() const { return isSelect_; }
    unsigned int *handle() { return &handle_; }

    // Runs a prepared statement that returns no rows, or a single row
    // (EXECUTE PROCEDURE, RETURNING): that row is then the one row of
    // `rows`, and true is returned. The rows held are dropped once the
    // values are bound.
    bool execute(Parameters &parameters, Rows &rows);
    // Number of rows changed by the last execute (insert, update, delete).
    int rowsAffected() const { return rowsAffected_; }

    // Runs a prepared select and opens its cursor on the server. Runs where
    // it is called (a caller runs it through Connection::run).
    void openCursor(Parameters &parameters);
    bool cursorOpen() const { return cursorOpen_; }
    // Fetches the cursor's next row into `into`; false (the cursor closed)
    // at its end. Runs where it is called.
    bool fetch(PackedRows &into);
    // Closes the server's cursor; one the server closed already is no error.
    void closeCursor();

    // The mark that the statement's rows are open, and the transaction they
    // were opened in (ending that transaction closes them).
    bool isOpen() const { return openedIn_ != nullptr; }
    Transaction *openedIn() const { return openedIn_; }
    void markOpen() { openedIn_ = transaction_; }
    void markClosed() { openedIn_ = nullptr; }

    // The server's handles are gone with a lost connection
    // (Connection::forget): the statement is prepared anew on its next use.
    void forgetHandles();
    // Drops every handle and mark without a word to the server (a release
    // that failed).
    void abandon();

private:
    // Packs the row just fetched into `into`; a blob's contents are read at
    // once, in `in`.
    void packRow(Transaction *in, PackedRows &into);

    Connection *connection_;
    Transaction *transaction_;
    QStringList lines_;
    unsigned int handle_ = 0;
    bool isSelect_ = false;
    bool cursorOpen_ = false;
    Transaction *cursorTransaction_ = nullptr; // while the server cursor is open
    Transaction *openedIn_ = nullptr;          // from open until close
    int rowsAffected_ = 0;

    std::unique_ptr<char[]> outArea_; // XSQLDA of the result
    std::vector<char> outBuffer_;     // where a fetched row lands
    std::vector<short> outNulls_;
};

} // namespace sql
