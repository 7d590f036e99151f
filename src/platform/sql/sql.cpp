/*
 * Wraps the Firebird client library for the application: connections, transactions and queries
 * whose rows are copied into a local arena, with named parameters turned into markers and checked
 * against the kinds of their columns. On a connection to a server, a client call from the thread
 * that installed the wait hook is handed to one helper thread while that thread waits, and a watch
 * thread cuts any marked call that outlasts the answer bound, after which the connection counts as
 * lost. Connection keeps lists of its transactions and queries, so that closing, forgetting or
 * destroying it clears their handles. A query needs a transaction, which it starts on demand.
 * Failures become sql::Error or ConnectionLost.
 */
#include "sql.h"

#include "platform/sql/handles.h"
#include "platform/sql/address.h"
#include "platform/text/cp1250.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QThread>
#include <QRegularExpression>

#include <ibase.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

// Client handles are kept as unsigned int elsewhere in the layer, so the build stops if the
// library's handle type has another size.
static_assert(sizeof(FB_API_HANDLE) == sizeof(unsigned int), "handles are stored as unsigned int");

namespace sql {

// Declared ahead so that the checks in the anonymous namespace below can route a failure through
// it. It reads the connection's handle and its lost and cut flags.
void fail(Connection *connection, const std::intptr_t *status);

namespace {

constexpr short kCharsetWin1250 = 51;
// The largest piece a blob is written or read in. bindParams splits values into pieces of this
// size, and packRow reads into a stack buffer of this size. It fits the unsigned short length that
// the segment calls take.
constexpr unsigned short kBlobSegment = 32768;

// One observer for the process, created on first use. setStatementObserver replaces it, and
// prepare calls it with each statement text before the text is sent.
StatementObserver &observer()
{
    static StatementObserver o;
    return o;
}

// Messages from the client library may not be UTF-8. A text that does not decode cleanly (a
// replacement character appears) is decoded with the code page's decoder instead.
QString decodeMessage(const char *s)
{
    const QByteArray b(s);
    QString u = QString::fromUtf8(b);
    if (u.contains(QChar::ReplacementCharacter))
        return text::decode(b);
    return u;
}

// The kind of the failure a status vector reports.
ErrorKind kindOf(const ISC_STATUS *status)
{
    // A missing privilege is decided from the first code alone, before any other check.
    if (status[1] == isc_no_priv)
        return ErrorKind::NoPrivilege;
    // An on-disk structure the engine does not read comes with the
    // structure found and the one supported: major and minor version each.
    // Every argument is a tag and a value; a counted string has two values.
    auto next = [](const ISC_STATUS *p) { return p + (*p == isc_arg_cstring ? 3 : 2); };
    // Walks every argument, looking for isc_wrong_ods. The numbers after it, up to the next error
    // code, are its versions: for found 1.0 and supported 2.0, versions holds 1, 0, 2, 0, and 1 <
    // 2 gives OlderStructure. With fewer than three numbers the switch below decides by the first
    // code.
    for (const ISC_STATUS *p = status; *p != isc_arg_end; p = next(p)) {
        if (p[0] != isc_arg_gds || p[1] != isc_wrong_ods)
            continue;
        std::vector<ISC_STATUS> versions;
        for (const ISC_STATUS *a = next(p); *a != isc_arg_end && *a != isc_arg_gds; a = next(a))
            if (*a == isc_arg_number)
                versions.push_back(a[1]);
        if (versions.size() >= 3)
            return versions[0] < versions[2] ? ErrorKind::OlderStructure : ErrorKind::NewerStructure;
    }
    // Otherwise the first error code picks the kind, and a code not listed is Other.
    switch (status[1]) {
    case isc_io_error:
    case isc_bad_db_format:
    case isc_wrong_ods:
    case isc_badodsver:
    case isc_bad_checksum:
    case isc_db_corrupt: return ErrorKind::NotADatabase;
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err: return ErrorKind::Unreachable;
    case isc_login: return ErrorKind::LoginRefused;
    case isc_att_shutdown:
    case isc_shutdown: return ErrorKind::ConnectionEnded;
    case isc_deadlock:
    case isc_lock_conflict:
    case isc_update_conflict: return ErrorKind::Conflict;
    default: return ErrorKind::Other;
    }
}

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    const ISC_STATUS *p = status;
    char buf[1024];
    // fb_interpret moves p past each message it formats and returns 0 when none is left, so every
    // message becomes one line of the text.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << decodeMessage(buf);
    QString msg = lines.join(QLatin1Char('\n'));
    // A status with no readable message still gives a text that names its first code.
    if (msg.isEmpty())
        msg = QStringLiteral("Błąd bazy danych (kod %1)").arg(status[1]);
    return msg;
}

[[noreturn]] void throwStatus(const ISC_STATUS *status)
{
    // The error carries the text, the first code, the SQLCODE that the library derives and the
    // kind, so callers can branch on the kind instead of parsing the text.
    throw Error(statusText(status), long(status[1]), int(isc_sqlcode(status)), kindOf(status));
}

// Whether a failed call on an open connection tells that the server is
// gone: the network failed or was cut, or the server or the database was
// shut down under the connection. Any code of the status counts (the
// client reports "connection lost" followed by the read or write error).
bool tellsOfLostServer(const ISC_STATUS *status)
{
    // Uses the same skip rule as kindOf, but every isc_arg_gds code in the vector counts here, not
    // only the first one.
    auto next = [](const ISC_STATUS *p) { return p + (*p == isc_arg_cstring ? 3 : 2); };
    for (const ISC_STATUS *p = status; *p != isc_arg_end; p = next(p)) {
        if (p[0] != isc_arg_gds)
            continue;
        switch (p[1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
        case isc_net_server_shutdown: return true;
        default: break;
        }
    }
    return false;
}

// The check for calls with no connection at stake: any failure becomes a plain Error, never
// ConnectionLost.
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

// Encodes a text for the database. The first character the code page cannot hold is named in the
// error together with its code point. A surrogate pair is read as one character, and the number is
// padded to four hex digits, so code point 0x3A9 is written U+03A9.
QByteArray encodeOrThrow(const QString &value)
{
    qsizetype bad = -1;
    QByteArray b = text::encode(value, &bad);
    if (bad >= 0) {
        const uint cp = value[bad].isHighSurrogate() && bad + 1 < value.size()
            ? QChar::surrogateToUcs4(value[bad], value[bad + 1])
            : value[bad].unicode();
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        throw Error(QStringLiteral("Znak \u201E%1\u201D (U+%2) nie może zostać zapisany w bazie danych: "
                                   "baza przechowuje teksty w kodowaniu Windows-1250.")
                        .arg(ch, QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    return b;
}

// Views an XSQLDA that lives in a raw byte buffer. The buffer owns the memory, and the returned
// pointer never does.
XSQLDA *da(const std::unique_ptr<char[]> &p)
{
    return reinterpret_cast<XSQLDA *>(p.get());
}

// Allocates zeroed room for n column descriptions, at least one, so that an empty list still has a
// valid header. sqln tells the library how many fit. A later describe reports the real count in
// sqld when more are needed.
std::unique_ptr<char[]> allocDa(int n)
{
    const int count = std::max(n, 1);
    auto p = std::make_unique<char[]>(XSQLDA_LENGTH(count));
    std::memset(p.get(), 0, XSQLDA_LENGTH(count));
    XSQLDA *d = reinterpret_cast<XSQLDA *>(p.get());
    d->version = SQLDA_VERSION1;
    d->sqln = short(count);
    return p;
}

QString integerText(qint64 v, int scale)
{
    // scale <= 0: the value is v * 10^scale; shortest decimal form.
    char buf[40];
    // The negation is done on the unsigned magnitude. This gives the absolute value even for the
    // most negative int64, whose positive form does not fit a signed value.
    const auto magnitude = static_cast<unsigned long long>(v);
    auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? 0ULL - magnitude : magnitude);
    std::string digits(buf, res.ptr);
    const int frac = -scale;
    // A zero or positive scale appends zeros: 12 with scale 2 gives 1200.
    if (frac <= 0) {
        std::string s = v < 0 ? "-" + digits : digits;
        for (int i = 0; i < scale; ++i)
            s += '0';
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    }
    // Pads on the left so that at least one integer digit remains: 5 with scale -3 becomes 0005,
    // splits into 0 and 005, and gives 0.005.
    if (int(digits.size()) <= frac)
        digits.insert(0, std::string(frac - digits.size() + 1, '0'));
    std::string intPart = digits.substr(0, digits.size() - frac);
    std::string fracPart = digits.substr(digits.size() - frac);
    // Trailing zeros of the fraction are dropped: -1230 with scale -2 splits into 12 and 30 and
    // gives -12.3. A fraction of all zeros leaves no point, so 500 with scale -2 gives 5.
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string s = (v < 0 ? "-" : "") + intPart;
    if (!fracPart.empty())
        s += "." + fracPart;
    if (s == "-0")
        s = "0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString dateText(const ISC_DATE &d)
{
    // isc_decode_sql_date fills a struct tm, whose year counts from 1900 and month from 0. The
    // result is always in the form yyyy-mm-dd.
    struct tm t { };
    isc_decode_sql_date(&d, &t);
    return QString::asprintf("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

QString timeText(const ISC_TIME &tm)
{
    // An ISC_TIME counts fractions of a second since midnight. Dividing by the library's precision
    // gives whole seconds and drops the fraction: 45296 seconds gives 12:34:56.
    const unsigned secs = unsigned(tm / ISC_TIME_SECONDS_PRECISION);
    return QString::asprintf("%02u:%02u:%02u", secs / 3600, (secs / 60) % 60, secs % 60);
}

// Splits a schema script into statements to be run one by one. For example, a; 'x;y'; -- c;
// followed by a new line and b gives a, 'x;y' and b.
QStringList splitScript(const QString &script)
{
    // Statements end at ";" outside quotes and comments.
    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted run is copied whole up to the next identical quote, and an unclosed one
            // runs to the end. A doubled quote inside closes one run and opens the next, which
            // copies the same characters.
            const qsizetype j = script.indexOf(c, i + 1);
            const qsizetype end = j < 0 ? n - 1 : j;
            cur += script.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            // A line comment is dropped up to its newline. The loop then steps over that newline,
            // and the one appended in its place keeps the statement's lines apart.
            const qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
            cur += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            // A block comment becomes one space, so the words on each side stay apart; i lands on
            // the closing slash.
            const qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 1;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char(';')) {
            // Only non-blank statements are kept, trimmed, so a run of semicolons yields nothing.
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last statement needs no closing semicolon.
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

} // namespace

// Turns a failure on an attached connection into ConnectionLost when the watch cut the call, the
// server withdrew the login, or the status tells of a lost server. It also marks the connection
// lost, so the next use reports it. Any other failure, or one on a connection with no handle,
// throws a plain Error.
void fail(Connection *connection, const std::intptr_t *status)
{
    // A call the watch cut fails with whatever the client makes of the cut.
    if (connection && connection->handle_) {
        const QString text = statusText(status);
        // A withdrawn login arrives as a user exception (isc_except) whose text contains
        // kLoginWithdrawn.
        const bool withdrawn = status[1] == isc_except && text.contains(kLoginWithdrawn);
        if (connection->cut_ || withdrawn || tellsOfLostServer(status)) {
            connection->lost_ = true;
            throw ConnectionLost(connection->databaseName_, text,
                                 connection->cut_ ? ConnectionLost::Why::Unanswered
                                     : withdrawn  ? ConnectionLost::Why::LoginWithdrawn
                                                  : ConnectionLost::Why::Ended);
        }
    }
    throwStatus(status);
}

// ---------------------------------------------------------------- waits

namespace {

// The message for a call that is refused because this connection's previous call is still out on
// the helper thread.
const QString &busyText()
{
    static const QString text = QStringLiteral("Połączenie z serwerem baz danych czeka jeszcze na odpowiedź.");
    return text;
}

// The watch's clock, in milliseconds; never 0 or negative.
qint64 clockMs()
{
    using namespace std::chrono;
    // Kept at 1 or more because callStart_ uses 0 for no call in progress and -1 for a cut under
    // way.
    return std::max<qint64>(1, duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The answer bound in milliseconds, shared by the watch thread, open() and setAnswerBound. It is
// atomic so that the watch reads it without any lock.
std::atomic<qint64> &boundMs()
{
    static std::atomic<qint64> bound{defaultAnswerBound.count()};
    return bound;
}

// The wait hook and the thread that installed it. Only that thread's calls on remote connections
// go to the helper, and events holds its QThread so that the helper can wake its event dispatcher.
struct Hook {
    std::mutex mutex;
    WaitHook hook;
    std::atomic<std::thread::id> thread{};
    std::atomic<QThread *> events{nullptr};
};

Hook &hook()
{
    static Hook h;
    return h;
}

// Wakes the hook's thread when it waits for its events: a call it waits
// for has ended.
void wakeWaiter()
{
    // With no hook installed, events is null and nothing is woken.
    if (QThread *thread = hook().events.load())
        if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(thread))
            events->wakeUp();
}

// Whether this thread is the layer's helper thread.
thread_local bool onHelper = false;

// A call that runs on the helper thread for the thread that waits for it.
struct Job {
    // Points at the caller's function. The pointer stays valid because run() does not return until
    // done is set.
    const std::function<void()> *work = nullptr;
    // An exception thrown by the work is kept here and rethrown on the waiting thread.
    std::exception_ptr error;
    // Set under the mutex, but also read without it by the predicate handed to the wait hook,
    // hence atomic.
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable ended;
};

// The one helper thread: runs the jobs one after another. Never destroyed,
// so that it outlives whatever static object a job could reach.
class Helper {
public:
    // Allocated once and never deleted, so its detached thread never runs on a destroyed object.
    static Helper &instance()
    {
        static Helper *helper = new Helper;
        return *helper;
    }
    // Queues a job and wakes the loop; jobs run in the order they were posted.
    void post(Job *job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(job);
        }
        wake_.notify_one();
    }

private:
    Helper()
    {
        // The thread is detached and runs for the life of the process.
        std::thread([this] { loop(); }).detach();
    }
    void loop()
    {
        // Marks this thread, so that run() and beginCall let a job's own calls through instead of
        // posting them again or refusing them.
        onHelper = true;
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Blocks until a job is queued. The lock is released before the job runs, so
                // post() never waits for a running job.
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = jobs_.front();
                jobs_.pop_front();
            }
            try {
                (*job->work)();
            } catch (...) {
                job->error = std::current_exception();
            }
            {
                // done is set under the job's mutex, so a waiter between its predicate check and
                // its wait cannot miss the notification.
                std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
                job->ended.notify_all();
            }
            // Also wakes the hook thread's event dispatcher, in case that thread is waiting in its
            // event loop rather than on the condition variable.
            wakeWaiter();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job *> jobs_;
};

} // namespace

// Looks at the calls in progress of every connection of the process a few
// times a second, and cuts those that have waited longer than the bound.
class Watch {
public:
    // Never deleted, like the helper. The first Connection constructed starts its thread.
    static Watch &instance()
    {
        static Watch *watch = new Watch;
        return *watch;
    }
    // Every Connection adds itself on construction and removes itself in its destructor, so the
    // list holds only live connections.
    void add(Connection *c)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(c);
    }
    void remove(Connection *c)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
    }
    // Lets the loop pick up a changed bound at once, instead of after its current interval.
    void wake() { wake_.notify_all(); }

private:
    Watch()
    {
        std::thread([this] { loop(); }).detach();
    }
    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // A twentieth of the bound, so that a cut comes at most 5 % late.
            const qint64 look = std::clamp<qint64>(boundMs().load() / 20, 10, 500);
            // Wakes on a timeout or on wake(). The mutex is held while looking, so add and remove
            // wait for a pass to finish, and a connection cannot leave the list in the middle of a
            // pass.
            wake_.wait_for(lock, std::chrono::milliseconds(look));
            // Calls started at or before this moment have waited longer than the bound. With a
            // bound of 30000 ms at clock 100000, any call started at or before 70000 is cut.
            const qint64 before = clockMs() - boundMs().load();
            for (Connection *c : connections_)
                c->cutIfStarted(before);
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Connection *> connections_;
};

// Marks a call on a connection from its start to its end.
class CallMark {
public:
    // Only calls wrapped in a mark can be cut by the watch; attaching and creating a database are
    // never wrapped.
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

// A bound below 1 ms is raised to 1. The next attach uses it for its connect timeout, and the
// watch is woken to recompute its interval.
void setAnswerBound(std::chrono::milliseconds bound)
{
    boundMs() = std::max<qint64>(1, bound.count());
    Watch::instance().wake();
}

std::chrono::milliseconds answerBound()
{
    return std::chrono::milliseconds(boundMs().load());
}

// Installing a hook binds it to the calling thread. An empty hook clears the thread, after which
// run() executes every call directly. run() copies the hook under the mutex, so replacing it while
// a call waits does not disturb that call.
void setWaitHook(WaitHook h)
{
    Hook &k = hook();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.thread = h ? std::this_thread::get_id() : std::thread::id();
    k.events = h ? QThread::currentThread() : nullptr;
    k.hook = std::move(h);
}

void Connection::beginCall()
{
    // Local connections are never timed: callStart_ stays 0 and the watch passes them over.
    if (!remote_)
        return;
    // A call of the thread that waits for this connection's call on the
    // helper thread (from something that thread does meanwhile) would use
    // the connection at the same time: refused.
    if (away_.load(std::memory_order_relaxed) && !onHelper)
        throw Error(busyText());
    // A relaxed store is enough here, because the watch acts only through a compare-exchange under
    // cutting_.
    callStart_.store(clockMs(), std::memory_order_relaxed);
}

void Connection::endCall()
{
    // A cut in progress ends before the connection is used again; the
    // connection is lost from then on, whatever the call made of the cut
    // (closing a cursor, for one, reports nothing).
    if (callStart_.exchange(0) == -1) {
        // Waiting for cutting_ makes sure that abortWait has returned before the connection is
        // used again.
        std::lock_guard<std::mutex> lock(cutting_);
        lost_ = true;
    }
}

void Connection::cutIfStarted(qint64 startedBefore)
{
    // Runs on the watch thread. The first check keeps idle connections from taking the lock. The
    // compare-exchange under the lock cuts only if the call that began at start is still marked,
    // so a call that has just ended is left alone.
    qint64 start = callStart_.load();
    if (start <= 0 || start > startedBefore)
        return;
    std::lock_guard<std::mutex> lock(cutting_);
    if (!callStart_.compare_exchange_strong(start, -1))
        return;
    // cut_ tells fail() and requireOpen that the loss came from an unanswered call.
    cut_ = true;
    abortWait();
}

// Runs a client call on the helper thread when this is the hook's thread and the connection is
// remote, so that this thread can go on serving events while it waits. Otherwise, including for
// work already on the helper, the call runs in place.
void Connection::run(const std::function<void()> &work)
{
    Hook &k = hook();
    if (!remote_ || onHelper || k.thread.load() != std::this_thread::get_id()) {
        work();
        return;
    }
    // Only one call per connection may be out at a time. A second run started from inside the
    // hook, while the first call still waits, is refused.
    if (away_)
        throw Error(busyText());
    away_ = true;
    Job job;
    job.work = &work;
    Helper::instance().post(&job);
    // A call that ends at once costs the thread nothing more than the wait.
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        // Waits up to 20 ms, and only a call still running after that goes to the hook.
        job.ended.wait_for(lock, std::chrono::milliseconds(20), [&job] { return job.done.load(); });
    }
    if (!job.done) {
        WaitHook h;
        {
            std::lock_guard<std::mutex> lock(k.mutex);
            h = k.hook;
        }
        // The hook receives a predicate telling whether the job has ended. Whatever the hook does,
        // the blocking wait below still holds until done, so the job and the work stay valid.
        if (h)
            h([&job] { return job.done.load(); });
    }
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.ended.wait(lock, [&job] { return job.done.load(); });
    }
    // away_ is cleared before rethrowing, so the connection takes calls again after a failure.
    away_ = false;
    if (job.error)
        std::rethrow_exception(job.error);
}

ConnectionLost::ConnectionLost(const QString &databaseName, const QString &detail, Why why)
    : std::runtime_error("connection to the database server lost"), detail_(detail), why_(why)
{
    // "host/port" or "host"; a bracketed IPv6 address keeps its brackets off.
    QString server = splitDatabaseName(databaseName).server;
    // Splits the server part of the name at its last slash: host/3050 gives host and port 3050. A
    // part after the slash that is not a number leaves no port, but the name is still cut there.
    // Brackets around the remaining name are removed.
    const qsizetype slash = server.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !server.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const int port = server.mid(slash + 1).toInt(&ok);
        if (ok)
            port_ = port;
        server.truncate(slash);
    }
    if (server.startsWith(QLatin1Char('[')) && server.endsWith(QLatin1Char(']')))
        server = server.mid(1, server.size() - 2);
    host_ = server;
}

void checkStatus(const ISC_STATUS *status)
{
    // The public form of check, for other files of the layer such as the service calls. It never
    // reports ConnectionLost.
    check(status);
}

// ---------------------------------------------------------------- Error

Error::Error(const QString &message, long code, int sqlCode, ErrorKind kind)
    : std::runtime_error(message.toStdString()), message_(message), code_(code), sqlCode_(sqlCode), kind_(kind)
{
}

void setStatementObserver(StatementObserver o)
{
    // An empty observer turns the reporting off, since prepare tests it before calling it.
    observer() = std::move(o);
}

void shutdownEngine()
{
    // Shuts down the client library's engine and its attachments, giving the application's
    // stopping as the reason.
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

// ---------------------------------------------------------------- Connection

Connection::Connection()
{
    // Registers with the watch, which starts the watch thread on first use.
    Watch::instance().add(this);
}

Connection::~Connection()
{
    // Errors from closing are swallowed here, because a destructor must not throw.
    try {
        close();
    } catch (...) {
    }
    Watch::instance().remove(this);
    // Transactions and queries may outlive the connection. With the back pointer cleared, they
    // fail with a no-connection Error instead of touching freed memory.
    for (Transaction *t : transactions_)
        t->connection_ = nullptr;
    for (Query *q : queries_)
        q->connection_ = nullptr;
}

// Builds the attachment parameters from params_ lines of the form key=value. Each value is added
// as a tag, a length byte and the bytes, so a value over 255 bytes is refused. Keys ignore case.
// An unknown key throws, a blank line is skipped, and a line with no '=' has an empty value.
std::string Connection::parameterBlock(bool creating) const
{
    std::string dpb;
    dpb += char(isc_dpb_version1);
    auto add = [&dpb](char tag, const QByteArray &value) {
        if (value.size() > 255)
            throw Error(QStringLiteral("Parametr połączenia jest za długi"));
        dpb += tag;
        dpb += char(value.size());
        dpb.append(value.constData(), size_t(value.size()));
    };
    for (const QString &line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = (eq < 0 ? QString() : line.mid(eq + 1)).toUtf8();
        if (key == QLatin1String("user_name"))
            add(char(isc_dpb_user_name), value);
        else if (key == QLatin1String("password"))
            add(char(isc_dpb_password), value);
        else if (key == QLatin1String("lc_ctype"))
            add(char(isc_dpb_lc_ctype), value);
        else if (key == QLatin1String("sql_role_name"))
            add(char(isc_dpb_sql_role_name), value);
        else if (key == QLatin1String("force_write")) {
            // Whether every page is written through to the disk at once; kept
            // in the file's header. Only bulk loads switch it off for a while.
            dpb += char(isc_dpb_force_write);
            // A one-byte numeric item: any value other than 0, after trimming, turns forced writes
            // on.
            dpb += char(1);
            dpb += char(value.trimmed() == "0" ? 0 : 1);
        } else if (!key.isEmpty())
            throw Error(QStringLiteral("Nieznany parametr połączenia: %1").arg(key));
    }
    // Dialect 3 always, whatever the parameters say.
    dpb += char(isc_dpb_sql_dialect);
    dpb += char(1);
    dpb += char(3);
    // The client's settings of this connection. To a server: the traffic
    // encrypted or no connection, and only the SRP login, which sends no
    // password and no hash of one (the legacy login's hash of the first
    // eight characters could be collected by anyone posing as the server).
    QByteArray config;
    // A cachePages_ above 0 sets this attachment's page cache through the client configuration
    // text; for example, 2048 gives the line DefaultDbCachePages = 2048.
    if (cachePages_ > 0)
        config += QByteArray("DefaultDbCachePages = ") + QByteArray::number(cachePages_) + '\n';
    if (splitDatabaseName(databaseName_).remote())
        config += QByteArray("WireCrypt = Required\nAuthClient = Srp256, Srp\n");
    if (!config.isEmpty())
        add(char(isc_dpb_config), config);
    if (creating) {
        // A register's database: pages of 8 KiB, its texts in WIN1250.
        const quint32 pageSize = 8192;
        // The tag and a length of 4 are followed by the page size's four bytes, in the host's byte
        // order.
        dpb += char(isc_dpb_page_size);
        dpb += char(4);
        dpb.append(reinterpret_cast<const char *>(&pageSize), 4);
        add(char(isc_dpb_set_db_charset), QByteArrayLiteral("WIN1250"));
    }
    return dpb;
}

void Connection::open()
{
    // Reattaches a lost connection: forget() first releases the old handles, and a connection that
    // is still connected returns at once.
    const bool wasLost = lost_;
    if (lost_)
        forget();
    if (connected())
        return;
    std::string dpb = parameterBlock(false);
    // A relative local path is made absolute against the working directory. A name with a colon
    // (server:path, or a drive) is sent as written.
    const QByteArray name = QFileInfo(databaseName_).isRelative() && !databaseName_.contains(QLatin1Char(':'))
        ? QFileInfo(databaseName_).absoluteFilePath().toUtf8()
        : databaseName_.toUtf8();
    // A server that takes the connection but does not answer: the client
    // gives up after the bound, as on a server that cannot be reached.
    const bool remote = splitDatabaseName(databaseName_).remote();
    remote_ = remote;
    // The bound, rounded up to whole seconds, is used as the connect timeout: 2500 ms gives 3 s,
    // and 1 ms gives 1 s.
    const qint32 seconds = qint32((boundMs().load() + 999) / 1000);
    if (remote) {
        dpb += char(isc_dpb_connect_timeout);
        dpb += char(4);
        dpb.append(reinterpret_cast<const char *>(&seconds), 4);
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    qint64 took = 0;
    // The attach runs without a CallMark, so the watch never cuts it. Its time is measured to tell
    // a timeout from a refusal.
    run([&] {
        const qint64 start = clockMs();
        isc_attach_database(status, short(name.size()), name.constData(), &h, short(dpb.size()), dpb.data());
        took = clockMs() - start;
    });
    // A lost connection that cannot be made again is still lost.
    lost_ = wasLost && failed(status);
    // A rejection that arrives no more than 100 ms before the timeout is taken as the timeout.
    // With 3 s, a took of 2900 ms or more gives an Unreachable error that names the seconds.
    if (remote && failed(status) && status[1] == isc_connect_reject && took >= seconds * 1000 - 100)
        throw Error(QStringLiteral("Serwer baz danych nie odpowiedział w ciągu %1 s.\n").arg(seconds) +
                        statusText(status),
                    long(status[1]), int(isc_sqlcode(status)), ErrorKind::Unreachable);
    check(status);
    // A successful attach starts with no cut recorded.
    cut_ = false;
    handle_ = h;
}

void Connection::close()
{
    // A lost connection is only forgotten. Otherwise queries are detached and active transactions
    // rolled back before the detach.
    if (lost_) {
        forget();
        return;
    }
    if (!connected())
        return;
    // Loops over a copy of the list, so that changes to queries_ during a detach cannot disturb
    // the loop.
    for (Query *q : std::vector<Query *>(queries_))
        q->detach();
    for (Transaction *t : transactions_)
        if (t->active()) {
            // Rollback failures are swallowed here. A failure that shows the server gone has
            // already marked the connection lost, which is checked just below.
            try {
                t->rollback();
            } catch (const Error &) {
            } catch (const ConnectionLost &) {
            }
        }
    // A rollback may have found the server gone, and then there is nothing left to detach.
    if (lost_) {
        forget();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    run([&] {
        CallMark mark(this);
        isc_detach_database(status, &h);
    });
    // A connection the server would not let go stays open: the file is
    // still in use and nothing may treat it as closed; one whose server is
    // gone is let go.
    if (failed(status) && (cut_ || tellsOfLostServer(status))) {
        lost_ = true;
        forget();
        return;
    }
    // Any other detach failure throws with handle_ kept, so connected() still reports the file as
    // in use.
    check(status);
    handle_ = 0;
}

// Drops every handle of the connection and of its transactions and queries. The only server call
// is one detach, whose result is ignored. Then lost_ and cut_ are cleared, so the connection can
// be opened afresh.
void Connection::forget()
{
    // Queries keep their fetched rows; only their statement and cursor handles go.
    for (Query *q : queries_)
        q->forgetHandles();
    for (Transaction *t : transactions_) {
        t->handle_ = 0;
        t->changedRows_ = 0;
    }
    if (handle_) {
        // The client still holds its side of the attachment: it is let go
        // whatever it says (the server has nothing left of it).
        ISC_STATUS_ARRAY status;
        isc_db_handle h = handle_;
        run([&] {
            CallMark mark(this);
            isc_detach_database(status, &h);
        });
    }
    handle_ = 0;
    lost_ = false;
    cut_ = false;
}

void Connection::requireOpen() const
{
    // A lost connection reports ConnectionLost, telling an unanswered call from an ended server by
    // cut_. A connection never opened, or already closed, throws a plain Error.
    if (lost_)
        throw ConnectionLost(databaseName_, QString(),
                             cut_ ? ConnectionLost::Why::Unanswered : ConnectionLost::Why::Ended);
    if (!connected())
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
}

// Asks the server for one numeric database item. The answer is the item, a two-byte little-endian
// length, then the value in that many little-endian bytes: item, 2, 0, 0x00, 0x08 gives 2048. An
// answer for another item, or a length outside 1 to 4, gives 0.
int Connection::databaseInfo(char item)
{
    requireOpen();
    const char items[] = {item, char(isc_info_end)};
    char result[32] = {};
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    run([&] {
        CallMark mark(this);
        isc_database_info(status, &h, short(sizeof items), items, short(sizeof result), result);
    });
    // The failure goes through fail(), so a server that is gone becomes ConnectionLost.
    check(status, this);
    if (result[0] != item)
        return 0;
    const short length = short(isc_vax_integer(result + 1, 2));
    if (length <= 0 || length > 4)
        return 0;
    return int(isc_vax_integer(result + 3, length));
}

int Connection::cachePages()
{
    // The page cache that this attachment has in use.
    return databaseInfo(char(isc_info_num_buffers));
}

void Connection::ping()
{
    // A round trip whose answer is thrown away. It throws ConnectionLost when the server is gone
    // or the call is cut.
    databaseInfo(char(isc_info_ods_version));
}

// Runs on the watch thread while the call is blocked on another thread. The cancel's own status is
// ignored; the blocked call then fails and reports the cut through fail().
void Connection::abortWait()
{
    isc_db_handle h = handle_;
    if (!h)
        return;
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &h, fb_cancel_abort);
}

int Connection::storedCachePages()
{
    return databaseInfo(char(isc_info_set_page_buffers));
}

void Connection::createDatabase(const QString &path, const QString &script, bool forcedWrites, const QString &user,
                                const QString &password)
{
    // An existing file is refused, never overwritten.
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("Plik %1 już istnieje; nie zostanie nadpisany.").arg(path));
    const QString create =
        QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250")
            .arg(QString(path).replace(QLatin1Char('\''), QStringLiteral("''")), user, password);
    const QByteArray createBytes = create.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With both handles zero, CREATE DATABASE creates and attaches in one call, in dialect 3. That
    // attachment is detached at once, and the schema is written over a new connection.
    isc_dsql_execute_immediate(status, &db, &tr, 0, createBytes.constData(), 3, nullptr);
    check(status);
    isc_detach_database(status, &db);
    check(status);

    // The schema is written without waiting for the disk at every commit;
    // the finished file then gets the write mode asked for.
    const QStringList params = {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
                                QStringLiteral("lc_ctype=WIN1250")};
    {
        Connection c;
        c.setDatabaseName(path);
        c.setParams(params + QStringList{QStringLiteral("force_write=0")});
        // Only Error is caught: the half-written file is closed and removed, then the error is
        // rethrown.
        try {
            c.open();
            Transaction t(&c);
            Query q(&c, &t);
            for (const QString &stmt : splitScript(script)) {
                q.setSql({stmt});
                q.execute();
                // Data definition must be committed before later statements use it.
                t.commit();
            }
            c.close();
        } catch (const Error &) {
            c.close();
            c.dropFile();
            throw;
        }
    }
    // Attaching with force_write=1 stores synchronous writes in the file's header; nothing else is
    // done on that connection.
    if (forcedWrites) {
        Connection c;
        c.setDatabaseName(path);
        c.setParams(params + QStringList{QStringLiteral("force_write=1")});
        c.open();
        c.close();
    }
}

// Creates the database named by databaseName_ on a server, with the creation parameters (8 KiB
// pages, WIN1250), and runs the script in it. On success the connection stays attached. A script
// Error drops the new database and is rethrown.
void Connection::createOnServer(const QString &script)
{
    if (connected())
        throw Error(QStringLiteral("Połączenie jest już otwarte"));
    if (!splitDatabaseName(databaseName_).remote())
        throw Error(QStringLiteral("%1 nie jest nazwą bazy danych na serwerze").arg(databaseName_));
    std::string dpb = parameterBlock(true);
    const QByteArray name = databaseName_.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    // Not wrapped in run(): the create blocks the calling thread and is not marked for the watch.
    isc_create_database(status, short(name.size()), name.constData(), &h, short(dpb.size()), dpb.data(), 0);
    check(status);
    handle_ = h;
    remote_ = true;
    try {
        Transaction t(this);
        Query q(this, &t);
        for (const QString &stmt : splitScript(script)) {
            q.setSql({stmt});
            q.execute();
            // Data definition must be committed before later statements use it.
            t.commit();
        }
    } catch (const Error &) {
        ISC_STATUS_ARRAY dropStatus;
        isc_db_handle dh = handle_;
        isc_drop_database(dropStatus, &dh);
        handle_ = 0;
        throw;
    }
}

void Connection::dropFile()
{
    // Removes the database file this connection names (used only for a file
    // it has just created and could not finish).
    if (connected())
        close();
    // Reattaching with the connection's parameters gives the handle that isc_drop_database needs;
    // the drop removes the file along with the attachment.
    open();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_drop_database(status, &h);
    // Cleared before the check, so that even a failed drop leaves no stale handle behind.
    handle_ = 0;
    check(status);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection *connection) : connection_(connection)
{
    // Registration lets the connection roll back this transaction, and clear its handle, when the
    // connection closes or is forgotten.
    if (connection_)
        connection_->transactions_.push_back(this);
}

Transaction::~Transaction()
{
    // An active transaction is rolled back, with errors swallowed. Queries using it lose their
    // transaction and need another one before they run again.
    if (active()) {
        try {
            rollback();
        } catch (...) {
        }
    }
    if (connection_) {
        auto &v = connection_->transactions_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        for (Query *q : connection_->queries_)
            if (q->transaction_ == this)
                q->transaction_ = nullptr;
    }
}

void Transaction::start()
{
    if (!connection_)
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
    connection_->requireOpen();
    if (active())
        throw Error(QStringLiteral("Transakcja jest już aktywna"));
    // Builds the transaction parameters from params_, one option per line, ignoring case. An
    // unknown option throws, and a blank line is skipped.
    std::string tpb;
    tpb += char(isc_tpb_version3);
    bool access = false;
    for (const QString &raw : params_) {
        const QString p = raw.trimmed().toLower();
        // "protected_read TABLE": others read the table but write none of it
        // until this transaction ends; refused while another has written it.
        if (p.startsWith(QLatin1String("protected_read "))) {
            // The name after the 15-character prefix, upper-cased: protected_read Accounts locks
            // ACCOUNTS. An empty name, or one over 63 bytes, is refused.
            const QByteArray table = p.mid(15).trimmed().toUpper().toLatin1();
            if (table.isEmpty() || table.size() > 63)
                throw Error(QStringLiteral("Nieznany parametr transakcji: %1").arg(p));
            tpb += char(isc_tpb_lock_read);
            tpb += char(table.size());
            tpb += table.toStdString();
            tpb += char(isc_tpb_protected);
            continue;
        }
        struct Map {
            const char *name;
            int tag;
        };
        static const Map map[] = {
            {"read_committed", isc_tpb_read_committed},
            {"rec_version", isc_tpb_rec_version},
            {"no_rec_version", isc_tpb_no_rec_version},
            {"nowait", isc_tpb_nowait},
            {"wait", isc_tpb_wait},
            {"concurrency", isc_tpb_concurrency},
            {"consistency", isc_tpb_consistency},
            {"read", isc_tpb_read},
            {"write", isc_tpb_write},
        };
        bool known = false;
        for (const Map &m : map)
            if (p == QLatin1String(m.name)) {
                tpb += char(m.tag);
                known = true;
                // An explicit read or write keeps the default write access below from being added.
                if (m.tag == isc_tpb_read || m.tag == isc_tpb_write)
                    access = true;
            }
        if (!known && !p.isEmpty())
            throw Error(QStringLiteral("Nieznany parametr transakcji: %1").arg(p));
    }
    if (!access)
        tpb += char(isc_tpb_write);
    // The handle pointer is taken before run(), so the job uses this connection's attachment.
    isc_db_handle *db = connection_->handle();
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    connection_->run([&] {
        // Marked, so a start that the server does not answer is cut by the watch.
        CallMark mark(connection_);
        isc_start_transaction(status, &h, 1, db, static_cast<unsigned short>(tpb.size()), tpb.data());
    });
    check(status, connection_);
    handle_ = h;
}

void Transaction::ensureActive()
{
    if (!active())
        start();
}

void Transaction::end(bool commit)
{
    // Commits or rolls back. Cursors opened in this transaction are closed first. On success the
    // handle is cleared, and a commit that changed rows outside upkeep raises the connection's
    // change counter.
    if (!active())
        throw Error(QStringLiteral("Transakcja nie jest aktywna"));
    // With the server gone the transaction is gone too: nothing of it was
    // committed, so a rollback is done, and a commit is not.
    if (connection_ && connection_->lost_) {
        handle_ = 0;
        changedRows_ = 0;
        // On a lost connection a commit still throws ConnectionLost, so the caller never takes the
        // changes as stored; a rollback returns quietly.
        if (commit)
            connection_->requireOpen();
        return;
    }
    // Queries whose cursor belongs to this transaction are closed first.
    if (connection_)
        for (Query *q : std::vector<Query *>(connection_->queries_))
            if (q->open_ && q->openedIn_ == this &&
                std::find(connection_->queries_.begin(), connection_->queries_.end(), q) != connection_->queries_.end())
                q->close();
    // The server stopped answering while a cursor was closed.
    if (connection_ && connection_->lost_) {
        handle_ = 0;
        changedRows_ = 0;
        if (commit)
            connection_->requireOpen();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    auto call = [&] {
        CallMark mark(connection_);
        if (commit)
            isc_commit_transaction(status, &h);
        else
            isc_rollback_transaction(status, &h);
    };
    if (connection_)
        connection_->run(call);
    else
        call();
    // A failed commit keeps its handle, so the transaction stays active and can still be rolled
    // back; a failed rollback clears it.
    if (failed(status)) {
        if (!commit) {
            // A rollback that fails leaves nothing usable behind.
            handle_ = 0;
            changedRows_ = 0;
        }
        fail(connection_, status);
    }
    handle_ = 0;
    // changes_ counts committed transactions that changed rows, not rows: a commit after 50
    // inserted rows adds 1.
    if (commit && changedRows_ > 0 && connection_ && !upkeep_)
        ++connection_->changes_;
    changedRows_ = 0;
}

void Transaction::commit()
{
    end(true);
}

void Transaction::rollback()
{
    end(false);
}

// ---------------------------------------------------------------- Query

Query::Query(Connection *connection, Transaction *transaction, QObject *parent)
    : QObject(parent), connection_(connection), transaction_(transaction)
{
    // Registration lets the connection detach this query when it closes, and clear its handles
    // when it is forgotten.
    if (connection_)
        connection_->queries_.push_back(this);
}

Query::~Query()
{
    detach();
    if (connection_) {
        auto &v = connection_->queries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void Query::detach()
{
    // Releases the server resources; safe while the connection is still open.
    try {
        close();
        unprepare();
    } catch (...) {
        // If closing or freeing fails, the handles are dropped anyway, so the query never uses
        // them again.
        statement_ = 0;
        open_ = cursorOpen_ = false;
    }
}

void Query::requireConnection() const
{
    if (!connection_)
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
    connection_->requireOpen();
    if (!transaction_)
        throw Error(QStringLiteral("Zapytanie nie ma przypisanej transakcji"));
}

void Query::forgetHandles()
{
    // The rows fetched stay; the server's cursor and statement are gone.
    statement_ = 0;
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
}

void Query::setTransaction(Transaction *t)
{
    // Switching transactions closes an open result, whose cursor belongs to the old transaction;
    // the prepared statement is kept.
    if (t == transaction_)
        return;
    close();
    transaction_ = t;
}

void Query::setSql(const QStringList &lines)
{
    // A new text discards the prepared statement and every value; parameters are parsed again at
    // the next prepare.
    close();
    unprepare();
    sql_ = lines;
    params_.clear();
    paramsParsed_ = false;
}

void Query::clearSql()
{
    setSql({});
}

void Query::addSql(const QString &line)
{
    QStringList l = sql_;
    // A line may itself hold line breaks; each piece is a line of its own.
    l << line.split(QLatin1Char('\n'));
    // Values set earlier are kept across the reset that setSql does, which would otherwise wipe
    // them at each added line.
    const auto keep = params_;
    setSql(l);
    params_ = keep;
}

void Query::copyStatement(const Query &from)
{
    // Takes another query's text and values, but not its prepared state or its rows.
    const auto values = from.params_;
    setSql(from.sql_);
    params_ = values;
}

void Query::parseParams()
{
    // Named parameters ":Name" become "?" markers; colons inside quoted
    // literals, quoted identifiers and comments are left alone.
    const QString src = sqlText();
    QString out;
    out.reserve(src.size());
    paramOrder_.clear();
    // For example, select * from T where A = :a and B = ':x' -- :y becomes select * from T where A
    // = ? and B = ':x' -- :y, with paramOrder_ holding A. A name used twice gives two markers and
    // two entries, both bound from the one value.
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (src[j] == c) {
                    // A doubled quote inside a literal is an escaped quote, not its end, so
                    // 'it''s' is one literal.
                    if (j + 1 < n && src[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the text.
            const qsizetype end = std::min(j, n - 1);
            out += src.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && src[i + 1] == QLatin1Char('-')) {
            qsizetype j = src.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += src.mid(i, j - i);
            i = j - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && src[i + 1] == QLatin1Char('*')) {
            qsizetype j = src.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += src.mid(i, j - i);
            i = j - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (src[i + 1].isLetter() || src[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (src[j].isLetterOrNumber() || src[j] == QLatin1Char('_') || src[j] == QLatin1Char('$')))
                ++j;
            paramOrder_.push_back(src.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    // Sorted once: a statement run many times (a batch of hundreds of
    // parameters) checks its values against them at every run.
    sortedParamNames_ = paramOrder_;
    std::sort(sortedParamNames_.begin(), sortedParamNames_.end());
    preparedText_ = out;
    paramsParsed_ = true;
}

void Query::setParam(const QString &name, const QString &value)
{
    Param p;
    p.kind = Param::Text;
    // Encoded at once, so a character the code page lacks fails here, not at execution.
    p.bytes = encodeOrThrow(value);
    // Names are upper-cased to match paramOrder_, and a value set twice under one name replaces
    // the first.
    params_[name.toUpper()] = std::move(p);
}

void Query::setParamNull(const QString &name)
{
    params_[name.toUpper()] = Param{};
}

void Query::setParamBlob(const QString &name, const QByteArray &bytes)
{
    Param p;
    p.kind = Param::Blob;
    // The bytes are stored as given. bindParams writes them as a new blob when the column is a
    // blob, and sends them as text otherwise.
    p.bytes = bytes;
    params_[name.toUpper()] = std::move(p);
}

void Query::clearParams()
{
    params_.clear();
}

QStringList Query::paramNames() const
{
    // The distinct names, in the order they are first used.
    QStringList l;
    for (const QString &n : paramOrder_)
        if (!l.contains(n))
            l << n;
    return l;
}

void Query::prepare()
{
    // Prepares once: parses the parameters, starts the transaction if needed for its handle, then
    // on the helper thread describes the columns and parameters and lays out buffers for them.
    // Until the handle is stored at the end, a failure leaves the query unprepared.
    if (prepared())
        return;
    requireConnection();
    if (!paramsParsed_)
        parseParams();
    transaction_->ensureActive();

    const QByteArray text = encodeOrThrow(preparedText_);
    if (observer())
        observer()(preparedText_);

    connection_->run([&] {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_db_handle *db = connection_->handle();
        StatementHandle statement;
        // StatementHandle holds the new handle until release() hands it to statement_ at the end.
        isc_dsql_allocate_statement(status, db, statement.get());
        check(status, connection_);
        isc_stmt_handle *st = statement.get();

        // Room for 20 columns at first; a wider result is described again below.
        auto out = allocDa(20);
        isc_tr_handle *tr = transaction_->handle();
        isc_dsql_prepare(status, tr, st, 0, text.constData(), 3, da(out));
        check(status, connection_);

        // Statement type.
        char item = isc_info_sql_stmt_type;
        char info[16];
        isc_dsql_sql_info(status, st, 1, &item, sizeof info, info);
        check(status, connection_);
        int stmtType = 0;
        // The answer is the item, a two-byte length and the value. Only a select, or a select for
        // update, yields a cursor for open().
        if (info[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(info + 1, 2));
            stmtType = int(isc_vax_integer(info + 3, len));
        }
        isSelect_ = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;

        // Result columns.
        if (da(out)->sqld > da(out)->sqln) {
            out = allocDa(da(out)->sqld);
            isc_dsql_describe(status, st, 1, da(out));
            check(status, connection_);
        }
        const int nOut = da(out)->sqld;
        fields_.clear();
        size_t total = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            Field f;
            f.type = short(v.sqltype & ~1);
            f.scale = v.sqlscale;
            f.subType = v.sqlsubtype;
            f.length = v.sqllen;
            f.name = decodeMessage(std::string(v.aliasname, size_t(std::max<short>(v.aliasname_length, 0))).c_str())
                         .toUpper();
            fields_.push_back(f);
            // Each column gets its length plus 2 for a varying text's length prefix, rounded up to
            // 8: a column of 10 bytes takes 16.
            total += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        // The buffer is sized before any pointer is set, so it never moves once the descriptors
        // point into it.
        outBuffer_.assign(total + 8, 0);
        outNulls_.assign(size_t(std::max(nOut, 1)), 0);
        size_t off = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            v.sqldata = outBuffer_.data() + off;
            v.sqlind = &outNulls_[size_t(i)];
            // Every column is marked nullable, so the library always writes its indicator into
            // outNulls_.
            v.sqltype = short(v.sqltype | 1);
            off += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        outDa_ = std::move(out);

        // Parameters: each is sent as text in the connection's character set
        // (the server converts it to the column's kind), a blob id, or NULL.
        auto in = allocDa(int(paramOrder_.size()));
        if (!paramOrder_.empty()) {
            isc_dsql_describe_bind(status, st, 1, da(in));
            check(status, connection_);
            if (da(in)->sqld > da(in)->sqln) {
                in = allocDa(da(in)->sqld);
                isc_dsql_describe_bind(status, st, 1, da(in));
                check(status, connection_);
            }
            // The server's count must equal the number of markers parseParams made, or values
            // would go to the wrong places.
            if (da(in)->sqld != short(paramOrder_.size()))
                throw Error(QStringLiteral("Liczba parametrów zapytania nie zgadza się z jego treścią"));
        }
        // Has at least one element, so the indicators have storage even when there are no
        // parameters. The described types and scales are kept for bindParams' checks.
        inNulls_.assign(size_t(std::max<int>(da(in)->sqld, 1)), 0);
        inTypes_.clear();
        inScales_.clear();
        for (int i = 0; i < da(in)->sqld; ++i) {
            inTypes_.push_back(short(da(in)->sqlvar[i].sqltype & ~1));
            inScales_.push_back(da(in)->sqlvar[i].sqlscale);
        }
        inDa_ = std::move(in);
        statement_ = statement.release();
    });
}

void Query::unprepare()
{
    // Clears the local state before freeing on the server, so the query is unprepared even if the
    // free throws. No call is made on a closed connection.
    close();
    if (!statement_)
        return;
    isc_stmt_handle st = statement_;
    statement_ = 0;
    fields_.clear();
    outDa_.reset();
    inDa_.reset();
    if (connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_drop);
        });
        check(status, connection_);
    }
}

namespace {

// The text forms the layer sends for each kind of parameter; anything else
// would be converted by the server's own lenient rules ("24.12.2006",
// "today", "1e3", "12.345" rounded) and so store what nobody typed.
QString formError(short type, short scale, const QByteArray &value)
{
    // Returns what the value should have been, for the error message, or an empty text when its
    // form is accepted.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?$"));
    static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?$"));
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    // "12", "12.5", "-.50" (an amount completed from "-.5"), "+3".
    static const QRegularExpression decimal(QStringLiteral("^\\s*[-+]?(\\d+(\\.(\\d+))?|\\.(\\d+))\\s*$"));
    const QString v = QString::fromLatin1(value);
    switch (type) {
    case SQL_TYPE_DATE: return date.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd");
    case SQL_TIMESTAMP:
        return stamp.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd gg:mm:ss");
    case SQL_TYPE_TIME: return time.match(v).hasMatch() ? QString() : QStringLiteral("czasem w postaci gg:mm:ss");
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // With scale -2, 12.5 and -.50 pass, while 12.345 is refused for its three decimals. With
        // scale 0, 3.0 is refused.
        if (scale == 0)
            return integer.match(v).hasMatch() ? QString() : QStringLiteral("liczbą całkowitą");
        else {
            const QRegularExpressionMatch m = decimal.match(v);
            if (!m.hasMatch() || std::max(m.captured(3).size(), m.captured(4).size()) > -scale)
                return QStringLiteral("liczbą o co najwyżej %1 miejscach po kropce").arg(-scale);
            return {};
        }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    // Floats take the same plain decimal form, so an exponent such as 1e3 is refused.
    case SQL_D_FLOAT: return decimal.match(v).hasMatch() ? QString() : QStringLiteral("liczbą");
    default: return {};
    }
}

} // namespace

void Query::bindParams()
{
    // Fills the input descriptors from the values set by name; it runs on the helper thread inside
    // open() and execute(). A marker with no value goes as NULL.
    XSQLDA *in = da(inDa_);
    const int n = in->sqld;
    // A value bound under a name the statement does not have would be lost
    // without a word while the real parameter went as NULL.
    // (Both sorted: a statement of hundreds of parameters checks them at once.)
    for (const auto &[name, param] : params_)
        if (!std::binary_search(sortedParamNames_.begin(), sortedParamNames_.end(), name))
            throw Error(QStringLiteral("Parametr \u201E%1\u201D nie występuje w zapytaniu").arg(name));
    inBuffer_.clear();
    // First pass: sizes, so that the buffer does not move while pointers are set.
    std::vector<QByteArray> values(static_cast<size_t>(n));
    std::vector<int> kinds(static_cast<size_t>(n), int(Param::Null));
    for (int i = 0; i < n; ++i) {
        auto it = params_.find(paramOrder_[size_t(i)]);
        if (it == params_.end())
            continue;
        const short type = inTypes_[size_t(i)];
        kinds[size_t(i)] = it->second.kind;
        values[size_t(i)] = it->second.bytes;
        if (it->second.kind == Param::Text && values[size_t(i)].isEmpty()) {
            // An empty text is NULL for every kind but text.
            if (type != SQL_TEXT && type != SQL_VARYING && type != SQL_BLOB)
                kinds[size_t(i)] = Param::Null;
        } else if (it->second.kind == Param::Text) {
            // Any other non-empty text must have the layer's own form for the column's kind.
            const QString expected = formError(type, inScales_[size_t(i)], values[size_t(i)]);
            if (!expected.isEmpty())
                throw Error(QStringLiteral("Wartość \u201E%1\u201D parametru %2 nie jest %3")
                                .arg(text::decode(values[size_t(i)]), it->first, expected));
        }
    }
    size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
    inBuffer_.assign(total + 8, 0);

    ISC_STATUS_ARRAY status;
    size_t off = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = in->sqlvar[i];
        const short describedType = inTypes_[size_t(i)];
        char *slot = inBuffer_.data() + off;
        off += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
        v.sqlind = &inNulls_[size_t(i)];
        if (kinds[size_t(i)] == Param::Null) {
            inNulls_[size_t(i)] = -1;
            // NULL is sent as an empty varying text with the indicator set to -1.
            v.sqltype = short(SQL_VARYING | 1);
            v.sqllen = 0;
            v.sqldata = slot;
            continue;
        }
        inNulls_[size_t(i)] = 0;
        const QByteArray &bytes = values[size_t(i)];
        if (describedType == SQL_BLOB) {
            // Text or bytes for a blob column: written as a new blob.
            BlobHandle blob;
            ISC_QUAD id;
            isc_db_handle *db = connection_->handle();
            isc_tr_handle *tr = transaction_->handle();
            // The blob is created in this query's transaction and written in pieces of
            // kBlobSegment, so 70000 bytes go as 32768, 32768 and 4464.
            isc_create_blob2(status, db, tr, blob.get(), &id, 0, nullptr);
            check(status, connection_);
            for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
                const unsigned short len =
                    static_cast<unsigned short>(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
                isc_put_segment(status, blob.get(), len, bytes.constData() + pos);
                check(status, connection_);
            }
            blob.close(status);
            check(status, connection_);
            std::memcpy(slot, &id, sizeof id);
            v.sqltype = short(SQL_BLOB | 1);
            v.sqllen = sizeof(ISC_QUAD);
            v.sqldata = slot;
            continue;
        }
        // A text over 32765 bytes is refused; only blob columns take more.
        if (bytes.size() > 32765)
            throw Error(QStringLiteral("Wartość parametru jest za długa"));
        const short len = short(bytes.size());
        std::memcpy(slot, &len, 2);
        std::memcpy(slot + 2, bytes.constData(), size_t(bytes.size()));
        v.sqltype = short(SQL_VARYING | 1);
        // The bytes are marked as being in the code page, and the server converts them to the
        // column's kind.
        v.sqlsubtype = kCharsetWin1250;
        v.sqllen = len;
        v.sqlscale = 0;
        v.sqldata = slot;
    }
}

void Query::resetRows()
{
    // Drops every fetched row and the case-folded copies made from them, and places the position
    // before any row.
    folded_.clear();
    arena_.clear();
    rowOffsets_.clear();
    current_ = -1;
    eof_ = bof_ = true;
}

void Query::open()
{
    // Executes the prepared select on the helper thread and fetches the first row, which becomes
    // current. The signals go out afterwards, on the caller's thread.
    if (open_)
        return;
    requireConnection();
    prepare();
    if (!isSelect_)
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    transaction_->ensureActive();
    connection_->run([&] {
        {
            CallMark mark(connection_);
            bindParams();
            ISC_STATUS_ARRAY status;
            isc_tr_handle *tr = transaction_->handle();
            isc_stmt_handle st = statement_;
            isc_dsql_execute2(status, tr, &st, 1, inDa_ && da(inDa_)->sqld ? da(inDa_) : nullptr, nullptr);
            check(status, connection_);
        }
        // The cursor remembers its transaction: later fetches read blobs in it, and end() closes
        // cursors opened in it.
        cursorOpen_ = true;
        cursorTransaction_ = transaction_;
        openedIn_ = transaction_;
        open_ = true;
        resetRows();
        // The first row becomes current; a failure here leaves the query closed.
        try {
            if (fetchRow()) {
                current_ = 0;
                eof_ = false;
            }
        } catch (...) {
            closeCursor();
            open_ = false;
            openedIn_ = nullptr;
            resetRows();
            throw;
        }
    });
    // bof_ is set in any case; eof_ stays true only for an empty result.
    bof_ = true;
    emit opened();
    if (!rowOffsets_.empty())
        emit rowsFetched(0, recordCount() - 1);
    emit currentChanged(current_);
}

void Query::closeCursor()
{
    if (!cursorOpen_)
        return;
    // The state is cleared before the server call, so the cursor counts as closed even if that
    // call fails.
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
    if (statement_ && connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = statement_;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_close);
        });
        // A cursor already closed by the server is not an error worth raising.
    }
}

void Query::close()
{
    // Closes the result and drops its rows. The prepared statement is kept, so the query can be
    // opened again without preparing.
    if (!open_)
        return;
    closeCursor();
    open_ = false;
    cursorTransaction_ = nullptr;
    openedIn_ = nullptr;
    resetRows();
    emit closed();
    emit currentChanged(-1);
}

void Query::execute()
{
    requireConnection();
    prepare();
    transaction_->ensureActive();
    // A select goes through open(), which executes it and fetches its first row.
    if (isSelect_) {
        // A select run as a statement: its rows are read and dropped.
        close();
        open();
        return;
    }
    connection_->run([&] {
        CallMark mark(connection_);
        bindParams();
        ISC_STATUS_ARRAY status;
        isc_tr_handle *tr = transaction_->handle();
        isc_stmt_handle st = statement_;
        // An output descriptor is passed only when the statement returns columns, as EXECUTE
        // PROCEDURE with outputs or RETURNING does.
        XSQLDA *out = outDa_ && da(outDa_)->sqld ? da(outDa_) : nullptr;
        resetRows();
        isc_dsql_execute2(status, tr, &st, 1, inDa_ && da(inDa_)->sqld ? da(inDa_) : nullptr, out);
        check(status, connection_);
        if (out) {
            // The single row of EXECUTE PROCEDURE or RETURNING is readable as the
            // current row until the next execute.
            packRow(transaction_);
            current_ = 0;
        }
        rowsAffected_ = 0;
        char items[] = {isc_info_sql_records};
        char info[64];
        // The answer starts with the records item and its two-byte length, then sub-items, each a
        // tag, a two-byte length and a count. Insert, update and delete counts are summed, so one
        // updated and two deleted rows give 3; the select count is left out.
        isc_dsql_sql_info(status, &st, sizeof items, items, sizeof info, info);
        if (!failed(status) && info[0] == isc_info_sql_records) {
            const char *p = info + 3;
            while (*p != isc_info_end) {
                const char tag = *p++;
                const short len = short(isc_vax_integer(p, 2));
                p += 2;
                const int count = int(isc_vax_integer(p, len));
                p += len;
                if (tag == isc_info_req_insert_count || tag == isc_info_req_update_count ||
                    tag == isc_info_req_delete_count)
                    rowsAffected_ += count;
            }
            // The transaction's tally decides whether its commit counts as a change.
            transaction_->changedRows_ += rowsAffected_;
        } else {
            // Counts that cannot be read: the statement may have changed rows.
            transaction_->changedRows_ += 1;
        }
    });
}

bool Query::fetchRow()
{
    // Fetches one row into the output buffer and packs it into the arena. A return code of 100
    // means the cursor has no more rows, so it is closed and false is returned; any other failure
    // throws.
    if (!cursorOpen_)
        return false;
    {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = statement_;
        const ISC_STATUS rc = isc_dsql_fetch(status, &st, 1, da(outDa_));
        if (rc != 100) {
            check(status, connection_);
            packRow(cursorTransaction_);
            return true;
        }
    }
    closeCursor();
    return false;
}

void Query::packRow(Transaction *in)
{
    // The row just received goes into the arena.
    ISC_STATUS_ARRAY status;
    // Copies the current output row into the arena. Each column is stored as one null-flag byte, a
    // four-byte size and the value, so a VARCHAR ab followed by a NULL takes 1+4+2 and 1+4 bytes,
    // 12 in all. A fixed-size column stores its full sqllen.
    const XSQLDA *out = da(outDa_);
    const size_t start = arena_.size();
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        const bool null = *v.sqlind < 0;
        const short type = short(v.sqltype & ~1);
        QByteArray blob;
        const char *data = v.sqldata;
        quint32 size = 0;
        if (!null) {
            if (type == SQL_VARYING) {
                short len;
                std::memcpy(&len, v.sqldata, 2);
                data = v.sqldata + 2;
                size = quint32(len);
            } else if (type == SQL_BLOB) {
                // Blob contents are read at once, while the transaction is open.
                ISC_QUAD id;
                std::memcpy(&id, v.sqldata, sizeof id);
                BlobHandle handle;
                isc_db_handle *db = connection_->handle();
                isc_tr_handle *tr = in->handle();
                isc_open_blob2(status, db, tr, handle.get(), &id, 0, nullptr);
                check(status, connection_);
                char seg[kBlobSegment];
                for (;;) {
                    unsigned short got = 0;
                    const ISC_STATUS r = isc_get_segment(status, handle.get(), &got, sizeof seg, seg);
                    // A full segment returns 0, and a partial one reports isc_segment. Both are
                    // appended, and reading goes on until isc_segstr_eof.
                    if (r == 0 || status[1] == isc_segment) {
                        blob.append(seg, got);
                        continue;
                    }
                    if (status[1] == isc_segstr_eof)
                        break;
                    fail(connection_, status);
                }
                handle.close(status);
                data = blob.constData();
                size = quint32(blob.size());
            } else {
                size = quint32(v.sqllen);
            }
        }
        const size_t pos = arena_.size();
        arena_.resize(pos + 1 + 4 + size);
        arena_[pos] = null ? 1 : 0;
        std::memcpy(arena_.data() + pos + 1, &size, 4);
        if (size)
            std::memcpy(arena_.data() + pos + 5, data, size);
    }
    rowOffsets_.push_back(start);
}

void Query::fetchAll()
{
    // Fetches the rest of the rows on the helper thread, then announces only the rows that are
    // new.
    if (!open_)
        return;
    const int before = recordCount();
    connection_->run([this] {
        while (fetchRow()) {
        }
    });
    if (recordCount() > before)
        emit rowsFetched(before, recordCount() - 1);
}

bool Query::fetchInPlace()
{
    // Keeps one row at a time: each call drops the previous row, so the new one is always row 0.
    // The case-folded copies are dropped along with the rows they came from.
    if (!open_)
        return false;
    folded_.clear();
    arena_.clear();
    rowOffsets_.clear();
    if (!fetchRow()) {
        current_ = -1;
        eof_ = true;
        return false;
    }
    current_ = 0;
    bof_ = eof_ = false;
    return true;
}

int Query::countRows()
{
    // Counts the rows without fetching them by wrapping the text in a derived table, in the same
    // transaction and with the same values. Three columns give select count(*) from ( ... ) as
    // Counted (C1, C2, C3).
    requireConnection();
    prepare();
    if (!isSelect_)
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    // A derived table needs a name for each of its columns.
    QStringList columns;
    for (int i = 0; i < fieldCount(); ++i)
        columns << QStringLiteral("C%1").arg(i + 1);
    Query counter(connection_, transaction_);
    QStringList lines{QStringLiteral("select count(*) from (")};
    lines += sql_;
    lines << QStringLiteral(") as Counted (%1)").arg(columns.join(QStringLiteral(", ")));
    counter.setSql(lines);
    counter.params_ = params_;
    counter.open();
    return counter.text(0, 0).toInt();
}

void Query::setCurrent(int row)
{
    // currentChanged is emitted only when the row really changes.
    if (row == current_)
        return;
    current_ = row;
    emit currentChanged(current_);
}

void Query::first()
{
    // Needs no fetch, since open fetches row 0. An empty result leaves eof_ set and current at -1.
    if (!open_)
        return;
    bof_ = true;
    eof_ = rowOffsets_.empty();
    setCurrent(rowOffsets_.empty() ? -1 : 0);
}

void Query::next()
{
    if (!open_)
        return;
    // Moving past the last fetched row fetches one more. At the cursor's end eof_ is set and the
    // current row stays where it is.
    if (current_ + 1 >= recordCount()) {
        const int before = recordCount();
        if (!fetchRow()) {
            eof_ = true;
            return;
        }
        emit rowsFetched(before, recordCount() - 1);
    }
    bof_ = false;
    eof_ = false;
    setCurrent(current_ + 1);
}

void Query::prior()
{
    if (!open_)
        return;
    // At the first row, bof_ is set and nothing moves.
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    setCurrent(current_ - 1);
}

void Query::last()
{
    if (!open_)
        return;
    // Fetches every row so that the last one is known; an empty result gives current -1.
    fetchAll();
    eof_ = true;
    bof_ = rowOffsets_.empty();
    setCurrent(recordCount() - 1);
}

void Query::moveTo(int row)
{
    // Only fetched rows can be reached, and an index outside them is ignored.
    if (!open_ || row < 0 || row >= recordCount())
        return;
    bof_ = eof_ = false;
    setCurrent(row);
}

QString Query::fieldName(int column) const
{
    return column >= 0 && column < fieldCount() ? fields_[size_t(column)].name : QString();
}

FieldKind Query::fieldKind(int column) const
{
    if (column < 0 || column >= fieldCount())
        return FieldKind::Other;
    const Field &f = fields_[size_t(column)];
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    // A negative scale marks a fixed-point number stored as an integer, so 1234 with scale -2
    // means 12.34.
    case SQL_INT64: return f.scale < 0 ? FieldKind::Decimal : FieldKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldKind::Float;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::Timestamp;
    case SQL_BLOB: return FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    default: return FieldKind::Other;
    }
}

int Query::fieldIndex(const QString &name) const
{
    // A linear search that ignores case; the names were upper-cased at prepare.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Query::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Pole '%1' nie istnieje").arg(name));
    return i;
}

const char *Query::cell(int row, int column, bool &null, quint32 &size) const
{
    // Finds a value by walking from the row's start over each earlier column's five-byte header
    // and data. An index out of range gives NULL with no data.
    null = true;
    size = 0;
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return nullptr;
    const char *p = arena_.data() + rowOffsets_[size_t(row)];
    for (int c = 0; c < column; ++c) {
        quint32 s;
        std::memcpy(&s, p + 1, 4);
        p += 5 + s;
    }
    null = p[0] != 0;
    std::memcpy(&size, p + 1, 4);
    return p + 5;
}

QString Query::text(int row, int column) const
{
    bool null;
    quint32 size;
    const char *d = cell(row, column, null, size);
    if (null)
        return {};
    const Field &f = fields_[size_t(column)];
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    // Texts and blobs are decoded from the code page.
    case SQL_BLOB: return text::decode(QByteArrayView(d, qsizetype(size)));
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, d, 2);
        return integerText(v, f.scale);
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, d, 4);
        return integerText(v, f.scale);
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, d, 8);
        return integerText(v, f.scale);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, d, 4);
        char buf[64];
        // std::to_chars without a precision writes the shortest form that reads back as the same
        // value, so 0.1f gives 0.1.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, d, 8);
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, d, sizeof v);
        return dateText(v);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, d, sizeof v);
        return timeText(v);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, d, sizeof v);
        QString s = dateText(v.timestamp_date);
        // A timestamp at midnight shows as its date alone.
        if (v.timestamp_time != 0)
            s += QLatin1Char(' ') + timeText(v.timestamp_time);
        return s;
    }
    case SQL_BOOLEAN: return d[0] ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

bool Query::isNull(int row, int column) const
{
    bool null;
    quint32 size;
    cell(row, column, null, size);
    return null;
}

QByteArray Query::bytes(int row, int column) const
{
    bool null;
    quint32 size;
    const char *d = cell(row, column, null, size);
    if (null || !d)
        return {};
    // Text and blob columns give their stored bytes; other kinds give their text form in UTF-8.
    const short type = fields_[size_t(column)].type;
    if (type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB)
        return QByteArray(d, qsizetype(size));
    return text(row, column).toUtf8();
}

QString Query::fieldText(const QString &name) const
{
    return text(current_, requireField(name));
}

bool Query::isNull(const QString &name) const
{
    return isNull(current_, requireField(name));
}

QByteArray Query::fieldBytes(const QString &name) const
{
    return bytes(current_, requireField(name));
}

bool Query::locate(const QString &field, const QString &value, Locate mode)
{
    // Finds the first row whose text equals the value exactly, or, for PrefixIgnoreCase, starts
    // with it ignoring case. All rows are fetched first. A found row becomes current; otherwise
    // the position stays where it was.
    if (!open_)
        return false;
    const int col = requireField(field);
    fetchAll();
    int found = -1;
    if (mode == Locate::PrefixIgnoreCase) {
        found = findPrefix({{Prefix{field, value}}});
    } else {
        for (int r = 0; r < recordCount() && found < 0; ++r)
            if (text(r, col) == value)
                found = r;
    }
    if (found < 0)
        return false;
    bof_ = eof_ = false;
    setCurrent(found);
    return true;
}

namespace {

// For every Windows-1250 byte, the lowest byte of the same letter in either
// case ("Ą" and "ą" both give the byte of "Ą"): two texts in that code page
// agree, letter case ignored, when their bytes agree after this mapping.
const std::array<unsigned char, 256> &caseFoldBytes()
{
    // Built once. Each byte's character is case-folded, and each byte maps to the lowest byte with
    // the same folded character, so 'a' maps to the byte of 'A' and a byte without case maps to
    // itself.
    static const std::array<unsigned char, 256> table = [] {
        std::array<char16_t, 256> folded{};
        for (int b = 0; b < 256; ++b)
            folded[size_t(b)] = text::fromByte(static_cast<unsigned char>(b)).toCaseFolded().unicode();
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            int lowest = b;
            for (int c = 0; c < b; ++c)
                if (folded[size_t(c)] == folded[size_t(b)]) {
                    lowest = c;
                    break;
                }
            t[size_t(b)] = static_cast<unsigned char>(lowest);
        }
        return t;
    }();
    return table;
}

} // namespace

void Query::foldColumns(const std::vector<int> &columns) const
{
    // Rows are only ever appended to the buffer (or all dropped, which
    // clears these copies): the rows fetched since a column's last search
    // are added, all columns in one walk over the rows.
    const auto &fold = caseFoldBytes();
    // For each searched column, keeps its case-folded bytes in one contiguous array. start holds
    // each row's offset, with one more entry than the rows covered, and first holds each row's
    // first byte, 0 for an empty or NULL value.
    const size_t rows = rowOffsets_.size();
    size_t from = rows;
    int last = -1;
    for (int column : columns) {
        FoldedColumn &f = folded_[column];
        if (f.start.empty())
            f.start.push_back(0);
        // Walking starts at the earliest row that any requested column still lacks, so with column
        // 2 folded for 10 rows and column 4 new, it begins at row 0.
        from = std::min(from, f.start.size() - 1);
        last = std::max(last, column);
    }
    for (size_t r = from; r < rows; ++r) {
        const char *p = arena_.data() + rowOffsets_[r];
        for (int col = 0; col <= last; ++col) {
            quint32 size;
            std::memcpy(&size, p + 1, 4);
            const auto it = folded_.find(col);
            // Only a column whose copy ends just before this row is extended. With 15 rows, column
            // 4 gets rows 0 to 14 and column 2 only rows 10 to 14; an earlier-folded column not
            // asked for is also advanced when it qualifies.
            if (it != folded_.end() && it->second.start.size() == r + 1) {
                FoldedColumn &f = it->second;
                const size_t at = f.bytes.size();
                // A NULL adds no bytes, so it reads as an empty text.
                if (p[0] == 0) {
                    const auto *b = reinterpret_cast<const unsigned char *>(p + 5);
                    f.bytes.resize(at + size);
                    for (quint32 i = 0; i < size; ++i)
                        f.bytes[at + i] = fold[b[i]];
                }
                f.first.push_back(f.bytes.size() > at ? f.bytes[at] : 0);
                f.start.push_back(quint32(f.bytes.size()));
            }
            p += 5 + size;
        }
    }
}

int Query::findPrefix(const std::vector<std::vector<Prefix>> &sets) const
{
    // Each condition resolved once: its column, and for a text column the
    // value's bytes in the code page, case-folded, compared with the
    // case-folded copy of the column.
    struct Condition {
        int column;
        const FoldedColumn *folded; // null for a column that is not text
        QByteArray value;
        QString text;
    };
    // Tries the sets in order and returns the first row that meets every prefix of a set, or -1
    // when none does. A text column compares case-folded bytes; any other column compares its text
    // form with startsWith, ignoring case.
    const auto &fold = caseFoldBytes();
    std::vector<std::vector<Condition>> conditions(sets.size());
    std::vector<bool> possible(sets.size(), true);
    std::vector<int> textColumns;
    for (size_t k = 0; k < sets.size(); ++k) {
        for (const Prefix &p : sets[k]) {
            Condition c{requireField(p.field), nullptr, {}, p.value};
            const short type = fields_[size_t(c.column)].type;
            if (type == SQL_TEXT || type == SQL_VARYING) {
                qsizetype bad = -1;
                c.value = text::encode(p.value, &bad);
                // A character the code page lacks is in no stored text.
                if (bad >= 0)
                    possible[k] = false;
                for (char &ch : c.value)
                    ch = static_cast<char>(fold[static_cast<unsigned char>(ch)]);
                // Text columns are folded together in one walk below.
                textColumns.push_back(c.column);
            }
            conditions[k].push_back(std::move(c));
        }
    }
    foldColumns(textColumns);
    for (auto &set : conditions)
        for (Condition &c : set)
            if (std::find(textColumns.begin(), textColumns.end(), c.column) != textColumns.end())
                c.folded = &folded_.at(c.column);

    // Set by set, row by row: the copies are small and contiguous, so each
    // set reads little; the first set met decides. A text condition leads:
    // rows whose first byte differs are passed over at once.
    auto meets = [](const Condition &c, int r) {
        const quint32 from = c.folded->start[size_t(r)];
        const quint32 size = c.folded->start[size_t(r) + 1] - from;
        const unsigned char *d = c.folded->bytes.data() + from;
        // A value shorter than the prefix never matches.
        return size >= quint32(c.value.size()) && std::memcmp(d, c.value.constData(), size_t(c.value.size())) == 0;
    };
    for (size_t k = 0; k < sets.size(); ++k) {
        if (!possible[k])
            continue;
        const auto &set = conditions[k];
        // The lead is the first text condition with a non-empty prefix. Comparing its first bytes
        // rules out most rows with one comparison each.
        const auto lead =
            std::find_if(set.begin(), set.end(), [](const Condition &c) { return c.folded && !c.value.isEmpty(); });
        const unsigned char *firsts = lead != set.end() ? lead->folded->first.data() : nullptr;
        const unsigned char leadFirst = lead != set.end() ? static_cast<unsigned char>(lead->value[0]) : 0;
        // Rows are tried in order, so the lowest matching row of the first set that has one is
        // returned.
        for (int r = 0; r < recordCount(); ++r) {
            if (firsts && (firsts[r] != leadFirst || !meets(*lead, r)))
                continue;
            const bool all = std::all_of(set.begin(), set.end(), [&](const Condition &c) {
                if (!c.folded)
                    return text(r, c.column).startsWith(c.text, Qt::CaseInsensitive);
                return c.value.isEmpty() || meets(c, r);
            });
            if (all)
                return r;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(Query *query, QObject *parent) : QObject(parent), query_(query)
{
    // Relays the query's signals: opening and closing both reset the data source, and the others
    // pass straight through.
    connect(query, &Query::opened, this, &DataSource::reset);
    connect(query, &Query::closed, this, &DataSource::reset);
    connect(query, &Query::rowsFetched, this, &DataSource::rowsFetched);
    connect(query, &Query::currentChanged, this, &DataSource::currentChanged);
}

} // namespace sql
