#pragma once

// Data access over the Firebird client library: one connection, any number of
// transactions on it, and queries whose rows are fetched into a buffer that
// grids and reports read directly.

#include "platform/sql/parameters.h"
#include "platform/sql/rows.h"
#include "platform/sql/statement.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace sql {

// The kinds of failure the program tells apart, read from the engine's
// error codes here, so that no code above this layer reads the engine's
// codes or its message texts.
enum class ErrorKind {
    Other,           // every other failure, and the layer's own refusals
    NoPrivilege,     // the engine refused access to the file
    NotADatabase,    // no database the engine reads: no file, not a database, a damaged one
    OlderStructure,  // a database file an older version of the engine wrote
    NewerStructure,  // a database file a newer version of the engine wrote
    Unreachable,     // no database server answered at the address given
    LoginRefused,    // the server did not accept the user name and password
    Conflict,        // a row another transaction holds changed (the transactions do not wait)
    ConnectionEnded, // the server ended the connection (an administrator, a shut-down database)
};

// Every failed database call, and every value the layer refuses to send,
// is reported as this one exception type.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, long code = 0, int sqlCode = 0, ErrorKind kind = ErrorKind::Other);

    // The database's own error text (several lines joined by "\n").
    const QString &message() const { return message_; }
    // The Firebird error code (isc_...), 0 when the error is the layer's own.
    long code() const { return code_; }
    // The SQLCODE the server reported, 0 when none.
    int sqlCode() const { return sqlCode_; }
    ErrorKind kind() const { return kind_; }

private:
    QString message_;
    long code_;
    int sqlCode_;
    ErrorKind kind_;
};

// The connection to a database server was lost while it was open: the
// server stopped, was restarted or shut the database down, or the network
// between them failed. Whatever the connection had not committed is gone
// with it. Raised by every call on the connection, its transactions and its
// queries from then on, until the connection is closed (or forgotten) and
// opened again. Not an sql::Error: a command that handles a database error
// of its own lets this one pass to the program's reconnect route.
class ConnectionLost : public std::runtime_error {
public:
    // `databaseName` as the connection names it ("host/port:path"); `detail`
    // is the engine's own text; `why` tells a server that did not answer or
    // no longer takes the login from one that ended the connection.
    enum class Why { Ended, Unanswered, LoginWithdrawn };
    ConnectionLost(const QString &databaseName, const QString &detail, Why why = Why::Ended);
    // The server's host and port (3050 when the name gives none).
    const QString &host() const { return host_; }
    int port() const { return port_; }
    const QString &detail() const { return detail_; }
    // The server stopped answering: a call waited longer than answerBound()
    // and the connection was cut (false: the server ended it, or the network
    // reported it broken).
    bool unanswered() const { return why_ == Why::Unanswered; }
    // The server is there but no longer takes this login: the database
    // refused the connection's next transaction with kLoginWithdrawn (its
    // user was made inactive while connected).
    bool loginWithdrawn() const { return why_ == Why::LoginWithdrawn; }

private:
    QString host_;
    int port_ = 3050;
    QString detail_;
    Why why_ = Why::Ended;
};

// The exception by which a database refuses every transaction of a user made
// inactive while connected (the engine itself only refuses their next
// login).
inline const QString kLoginWithdrawn = QStringLiteral("E_KONTO_NIEAKTYWNE");

// How long a call on a connection to a server may wait for the server's
// answer. A call still waiting after that (a server whose process stopped,
// a network that drops the packets without a word) is cut: the connection
// is ended and the call raises ConnectionLost with unanswered(). Opening a
// connection gives up after the same time with an sql::Error of the kind
// Unreachable. A server that answers, however slowly it works, is never cut
// while the rows keep coming; one statement that keeps the server busy for
// longer than the bound is. 55 s unless set otherwise: the person hears
// that the server does not answer within a minute of asking.
constexpr std::chrono::milliseconds defaultAnswerBound{55000};
void setAnswerBound(std::chrono::milliseconds bound);
std::chrono::milliseconds answerBound();

// The thread that installs the hook (the windows' thread) must never stop
// for a server: the calls it makes that may wait for one (opening, a
// statement's preparation and run, the fetch of a whole result, a commit,
// a rollback, closing) run on a helper thread of the layer, and when such a
// call has not ended after a short while, the hook is called on the
// installing thread; it keeps that thread's own work going (the windows
// repainted) and returns once `ended` is true. The end of the call wakes
// the thread's event loop. Calls of other threads, and
// all calls while no hook is installed, run where they are made. An empty
// hook removes it.
using WaitHook = std::function<void(const std::function<bool()> &ended)>;
void setWaitHook(WaitHook hook);

// A cursor read row by row on that thread (a report or an export walking
// its rows, a grid scrolled past the rows read so far) asks the helper
// thread for the rows ahead in batches: per hand-off at most this many
// rows, and no further row once the batch holds this many bytes (blobs
// included). The rows
// are served one by one from the query's own buffer; an error met in a
// batch is raised at the row where it was met.
constexpr int kReadAheadRows = 256;
constexpr std::size_t kReadAheadBytes = std::size_t(1) << 20;

class Transaction;
class Query;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabaseName(const QString &name) { databaseName_ = name; }
    const QString &databaseName() const { return databaseName_; }
    // Parameter lines such as "user_name=SYSDBA", "password=...", "lc_ctype=WIN1250".
    void setParams(const QStringList &lines) { params_ = lines; }
    const QStringList &params() const { return params_; }
    // The page cache (in pages) asked for when this connection is the first
    // of the process to open the file; 0 leaves it to the file's header and
    // the engine's default. Nothing is written to the file.
    void setCachePages(int pages) { cachePages_ = pages; }

    void open();
    // Opens this connection on the file of `other`, with its parameters: a
    // connection of its own for work beside it on another thread.
    void openBeside(const Connection &other)
    {
        setDatabaseName(other.databaseName());
        setParams(other.params());
        open();
    }
    // Closes the connection. Queries on it are closed and transactions still
    // active are rolled back first: the server refuses to detach otherwise.
    // A lost connection closes without a word to the server (forget()).
    void close();
    bool connected() const { return handle_ != 0 && !lost_; }
    // The server was lost while the connection was open (ConnectionLost was
    // raised); connected() is false until the connection is opened again.
    bool lost() const { return lost_; }
    // Lets go of a lost connection: the handles of its transactions and
    // statements are dropped without asking the server, which no longer
    // holds them. The rows queries hold stay readable (a list stays on
    // screen as last shown); their statements are prepared anew on their
    // next use. open() then connects again.
    void forget();

    // The pages of the cache this process keeps for the file, and the cache
    // size stored in the file's header (0: none).
    int cachePages();
    int storedCachePages();
    // One round trip to the server: throws ConnectionLost when it is gone.
    void ping();
    // From another thread: ends the call this connection waits in (a server
    // that no longer answers) by cutting the connection; the waiting call
    // then raises ConnectionLost.
    void abortWait();

    // Creates a new database file and runs the statements of a script in it
    // (separated by ";", comments allowed). Refuses to touch an existing file.
    // With forcedWrites every page the server writes goes to the disk at
    // once (what a real register needs); scratch databases may do without.
    static void createDatabase(const QString &path, const QString &script, bool forcedWrites = true,
                               const QString &user = QStringLiteral("SYSDBA"),
                               const QString &password = QStringLiteral("masterkey"));

    // Creates the database this connection names on its server (a name
    // with a server part), with the connection's parameter lines (the
    // server's user who creates it becomes its owner) and the same demands
    // on the connection as open(): encrypted, SRP only. Pages of 8 KiB,
    // WIN1250. Then runs the statements of `script` and leaves the
    // connection open. A script that fails drops the database again; a
    // database that exists is refused by the server.
    void createOnServer(const QString &script);

    unsigned int *handle() { return &handle_; }

    // How many commits on this connection carried changed rows (a statement
    // that inserted, updated or deleted at least one), since the object was
    // made; closing and opening again keeps the count. A change of the file
    // made past the connection (its file replaced) is counted with
    // countChange().
    int changesCommitted() const { return changes_; }
    void countChange() { ++changes_; }

private:
    friend class Transaction;
    friend class Query;
    friend class Statement;
    void dropFile();
    // The parameter block of open() and createOnServer().
    std::string parameterBlock(bool creating) const;
    int databaseInfo(char item);
    // Throws ConnectionLost for a lost connection, sql::Error when closed.
    void requireOpen() const;
    // The calls on the connection that may wait for the server: each is
    // marked from its start to its end, so that the layer's watch cuts one
    // that waits longer than answerBound().
    friend class CallMark;
    friend class Watch;
    void beginCall();
    void endCall();
    // From the watch: cuts the call in progress when it began before
    // `startedBefore` (a time of the watch's clock).
    void cutIfStarted(qint64 startedBefore);
    // Whether the calls of this thread run on the helper thread
    // (setWaitHook).
    bool handsOff() const;
    // Runs `work` where the calls of this thread are to run.
    void run(const std::function<void()> &work);
    // Raises what a failed client call on this connection reports: the
    // status's own sql::Error, or ConnectionLost when it tells of a lost
    // server (the connection is then marked lost).
    friend void fail(Connection *connection, const std::intptr_t *status);
    bool lost_ = false;
    // When the call in progress began (0: none; -1: being cut).
    std::atomic<qint64> callStart_{0};
    std::mutex cutting_;
    // The watch cut the connection: the server did not answer.
    std::atomic<bool> cut_{false};
    // A call runs on the layer's helper thread.
    std::atomic<bool> away_{false};
    // Open on a server: its calls are watched and, on the windows' thread,
    // run on the helper thread (an embedded engine never stops answering,
    // and long work of its own, an index built, is never cut).
    bool remote_ = false;
    QString databaseName_;
    QStringList params_;
    int cachePages_ = 0;
    int changes_ = 0;
    unsigned int handle_ = 0;
    std::vector<Transaction *> transactions_;
    std::vector<Query *> queries_;
};

class Transaction {
public:
    explicit Transaction(Connection *connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Connection *connection() const { return connection_; }
    // Parameter lines: "read_committed", "rec_version", "nowait", "concurrency",
    // "consistency", "wait", "read", "write", "no_auto_undo" (the engine
    // keeps no list of the rows written to undo them one by one: a rollback
    // leaves them to its garbage collection; for long writing that is
    // deleted whole when it fails), ... Write access is the default.
    // "protected_read TABLE" reserves a table: other transactions read it
    // but change none of its rows until this one ends, and the start is
    // refused while another has changed it and not ended.
    void setParams(const QStringList &lines) { params_ = lines; }
    const QStringList &params() const { return params_; }

    void start();
    // Commit and rollback close every query that is open in this transaction.
    void commit();
    void rollback();
    bool active() const { return handle_ != 0; }

    // Starts the transaction when it is not active.
    void ensureActive();
    unsigned int *handle() { return &handle_; }

    // A transaction that only keeps the file's own structures (an index of
    // the program's) changes nothing the user keeps: its commits are not
    // counted among the connection's changes.
    void setUpkeep(bool upkeep) { upkeep_ = upkeep; }

private:
    friend class Query;
    friend class Connection;
    friend class Statement;
    void end(bool commit);
    Connection *connection_;
    QStringList params_;
    unsigned int handle_ = 0;
    bool upkeep_ = false;
    // Rows changed by statements run in the transaction since it started.
    qint64 changedRows_ = 0;
};

enum class Locate {
    Exact,            // the whole text, letter case significant
    PrefixIgnoreCase, // the field starts with the value, letter case ignored
};

// A statement with its parameters and the rows it returned, read as a
// cursor: the current row, moved by first/next/prior/last, with signals for
// the views that show it. The pieces are reachable for code that needs one
// of them alone.
class Query : public QObject {
    Q_OBJECT
public:
    Query(Connection *connection, Transaction *transaction, QObject *parent = nullptr);
    ~Query() override;

    // The pieces: the statement, its parameters, the rows it returned.
    Statement &statement() { return statement_; }
    const Statement &statement() const { return statement_; }
    const Parameters &parameters() const { return params_; }
    const Rows &rows() const { return rows_; }

    Connection *connection() const { return statement_.connection(); }
    Transaction *transaction() const { return statement_.transaction(); }
    // Rebinding closes the query first; the prepared statement stays prepared.
    void setTransaction(Transaction *transaction);

    // The statement, one text line per entry. Changing it unprepares the query.
    const QStringList &sql() const { return statement_.lines(); }
    void setSql(const QStringList &lines);
    void clearSql();
    void addSql(const QString &line);
    // Takes over another query's statement lines together with the values
    // bound to its parameters (this query is closed and unprepared first).
    void copyStatement(const Query &from);
    QString sqlText() const { return statement_.text(); }

    // Parameters by name (":Name" in the statement), letter case ignored.
    // A parameter without a value is NULL. Values stay bound until changed,
    // until clearParams, or until the statement text changes.
    void setParam(const QString &name, const QString &value) { params_.set(name, value); }
    void setParamNull(const QString &name) { params_.setNull(name); }
    void setParamBlob(const QString &name, const QByteArray &bytes) { params_.setBlob(name, bytes); }
    // A whole number by the place of its marker in the statement (0 for the
    // first ":Name"), sent as a 64-bit number (std::nullopt: NULL): for a
    // statement run many times with hundreds of values, where finding each
    // by its name and checking its text would cost more than the work. It
    // stands before a value bound by name to that marker, and stays bound as
    // one does. A place the statement has not is an error at execution.
    void setParamAt(int position, std::optional<qint64> value) { params_.setAt(position, value); }
    void clearParams() { params_.clearValues(); }
    QStringList paramNames() const { return params_.names(); }

    void prepare();
    void unprepare();
    bool prepared() const { return statement_.prepared(); }
    bool isSelect() const { return statement_.isSelect(); }

    // Runs a select and fetches the first row.
    void open();
    void close();
    bool isOpen() const { return statement_.isOpen(); }
    // Runs a statement that returns no rows (or a single row, as EXECUTE PROCEDURE).
    void execute();
    // Number of rows changed by the last execute (insert, update, delete).
    int rowsAffected() const { return statement_.rowsAffected(); }

    // Fetches every row the cursor has left. On the windows' thread from a
    // server they are read ahead with no limit, and joined to the rows held
    // once every one is read (the rows held stay still meanwhile); an error
    // is raised after the rows read before it are joined.
    void fetchAll();
    bool allFetched() const { return !statement_.cursorOpen() && rows_.aheadDone(); }
    // Reads the next row of the open cursor in place of the rows held, so
    // that a walk over more rows than memory should hold keeps one: the
    // row becomes row 0 and current. False at the end of the rows (nothing
    // is held then). No signal is raised: such a walk is shown by no view.
    bool fetchInPlace();
    // The number of rows the statement returns, counted by the server (the
    // statement, with the values bound to it, run as a derived table in the
    // query's transaction); the query itself is left as it is.
    int countRows();

    // Rows fetched so far; exact after fetchAll.
    int recordCount() const { return rows_.count(); }
    // 1-based number of the current row, 0 when there is none.
    int recNo() const { return current_ + 1; }
    int currentRow() const { return current_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void next();
    void prior();
    void last();
    // Makes a fetched row current (0-based); out-of-range rows are ignored.
    void moveTo(int row);

    int fieldCount() const { return rows_.columnCount(); }
    // Upper-case alias of a result column.
    QString fieldName(int column) const { return rows_.columnName(column); }
    FieldKind fieldKind(int column) const { return rows_.columnKind(column); }
    // -1 when the result has no such column (letter case ignored).
    int fieldIndex(const QString &name) const { return rows_.columnIndex(name); }

    // Values of the current row. An unknown field name throws.
    QString fieldText(const QString &name) const;
    bool isNull(const QString &name) const;
    QByteArray fieldBytes(const QString &name) const;

    // Values of any fetched row, for grids and reports.
    QString text(int row, int column) const { return rows_.text(row, column); }
    bool isNull(int row, int column) const { return rows_.isNull(row, column); }
    QByteArray bytes(int row, int column) const { return rows_.bytes(row, column); }

    // Searches from the first row; on a match the row becomes current and
    // true is returned, otherwise the current row stays as it was.
    bool locate(const QString &field, const QString &value, Locate mode = Locate::Exact);

    // The first fetched row that meets every condition of the first set;
    // when no row does, the first row that meets every condition of the
    // second set; and so on. -1 when no set is met. The current row does not
    // move. A text column is
    // compared in a case-folded copy of its bytes, made at its first search
    // and kept until the rows are dropped, so that searching as the user
    // types reads only the columns searched. An unknown field name throws.
    int findPrefix(const std::vector<std::vector<Prefix>> &sets) const { return rows_.findPrefix(sets); }

    // The statement text last sent to the server (parameters as "?").
    const QString &preparedText() const { return params_.markedText(); }

signals:
    void opened();
    void closed();
    void rowsFetched(int first, int last);
    void currentChanged(int row);

private:
    friend class Transaction;
    friend class Connection;

    bool fetchRow();
    // Reads rows of the open cursor ahead of those held, on the helper
    // thread, until the cursor ends or either limit is reached.
    void readAhead(size_t maxRows, size_t maxBytes);
    void resetRows();
    void resetPosition();
    int requireField(const QString &name) const;
    void setCurrent(int row);
    void detach();

    Statement statement_;
    Parameters params_;
    Rows rows_;

    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
};

// Binds one query to the grids and navigators that show it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Query *query, QObject *parent = nullptr);
    Query *query() const { return query_; }

signals:
    // The query was opened or closed: views read their rows anew.
    void reset();
    // Rows were appended to the buffer.
    void rowsFetched(int first, int last);
    // The current record moved.
    void currentChanged(int row);

private:
    Query *query_;
};

// Observes every statement sent to the server (tests use it).
using StatementObserver = std::function<void(const QString &text)>;
void setStatementObserver(StatementObserver observer);

// Shuts the database engine inside the process down at once: every
// connection is detached, what it had not committed rolled back, and the
// files are left clean. For a process that ends right after.
void shutdownEngine();

} // namespace sql
