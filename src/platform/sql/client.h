#pragma once

// Inside the data layer only: what its files share about the client
// library (status vectors and the errors they tell of, descriptor areas,
// text in the connection's code page) and the mark every call that may
// wait for a server carries.

#include "platform/sql/handles.h"
#include "platform/sql/sql.h"

#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

static_assert(sizeof(FB_API_HANDLE) == sizeof(unsigned int), "handles are stored as unsigned int");

namespace sql {

// Raises what a failed client call on `connection` reports: the status's
// own sql::Error, or ConnectionLost when it tells of a lost server (the
// connection is then marked lost).
void fail(Connection *connection, const std::intptr_t *status);

namespace detail {

constexpr short kCharsetWin1250 = 51;
constexpr unsigned short kBlobSegment = 32768;

// The observer of the statements sent (setStatementObserver).
StatementObserver &observer();

// A message of the client library as text (UTF-8, or the code page's).
QString decodeMessage(const char *s);
// The text of every message a status vector holds.
QString statusText(const ISC_STATUS *status);
[[noreturn]] void throwStatus(const ISC_STATUS *status);
// Whether a failed call on an open connection tells that the server is
// gone: the network failed or was cut, or the server or the database was
// shut down under the connection. Any code of the status counts (the
// client reports "connection lost" followed by the read or write error).
bool tellsOfLostServer(const ISC_STATUS *status);

inline void check(const ISC_STATUS *status)
{
    if (failed(status))
        throwStatus(status);
}

// A failed call on `connection`: a lost server is told apart from every
// other error there.
inline void check(const ISC_STATUS *status, Connection *connection)
{
    if (failed(status))
        fail(connection, status);
}

// A text in the connection's code page; a character it lacks is refused
// with an sql::Error that names it.
QByteArray encodeOrThrow(const QString &value);

inline XSQLDA *da(const std::unique_ptr<char[]> &p)
{
    return reinterpret_cast<XSQLDA *>(p.get());
}

// A descriptor area for `n` columns (at least one).
std::unique_ptr<char[]> allocDa(int n);

// The watch's clock, in milliseconds; never 0 or negative.
qint64 clockMs();
// The bound on a call's wait, in milliseconds (answerBound()).
std::atomic<qint64> &boundMs();

} // namespace detail

// Looks at the calls in progress of every connection of the process a few
// times a second, and cuts those that have waited longer than the bound.
class Watch {
public:
    static Watch &instance();
    void add(Connection *c);
    void remove(Connection *c);
    void wake();

private:
    Watch();
    void loop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Connection *> connections_;
};

// Marks a call on a connection from its start to its end.
class CallMark {
public:
    explicit CallMark(Connection *c) : c_(c)
    {
        if (c_)
            c_->beginCall();
    }
    ~CallMark()
    {
        if (c_)
            c_->endCall();
    }
    CallMark(const CallMark &) = delete;
    CallMark &operator=(const CallMark &) = delete;

private:
    Connection *c_;
};

} // namespace sql
