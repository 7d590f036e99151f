#include "sql.h"
#include "platform/sql/client.h"
#include "platform/text/cp1250.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <QThread>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

namespace sql {

using namespace detail;

namespace detail {

// The watch's clock, in milliseconds; never 0 or negative.
qint64 clockMs()
{
    using namespace std::chrono;
    return std::max<qint64>(1, duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<qint64> &boundMs()
{
    static std::atomic<qint64> bound{defaultAnswerBound.count()};
    return bound;
}

} // namespace detail

namespace {

const QString &busyText()
{
    static const QString text = QStringLiteral("Połączenie z serwerem baz danych czeka jeszcze na odpowiedź.");
    return text;
}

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
    if (QThread *thread = hook().events.load())
        if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(thread))
            events->wakeUp();
}

// Whether this thread is the layer's helper thread.
thread_local bool onHelper = false;

// A call that runs on the helper thread for the thread that waits for it.
struct Job {
    const std::function<void()> *work = nullptr;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable ended;
};

// The one helper thread: runs the jobs one after another. Never destroyed,
// so that it outlives whatever static object a job could reach.
class Helper {
public:
    static Helper &instance()
    {
        static Helper *helper = new Helper;
        return *helper;
    }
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
        std::thread([this] { loop(); }).detach();
    }
    void loop()
    {
        onHelper = true;
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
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
                std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
                job->ended.notify_all();
            }
            wakeWaiter();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job *> jobs_;
};

} // namespace

Watch &Watch::instance()
{
    static Watch *watch = new Watch;
    return *watch;
}

void Watch::add(Connection *c)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(c);
}

void Watch::remove(Connection *c)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
}

void Watch::wake()
{
    wake_.notify_all();
}

Watch::Watch()
{
    std::thread([this] { loop(); }).detach();
}

void Watch::loop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A twentieth of the bound, so that a cut comes at most 5 % late.
        const qint64 look = std::clamp<qint64>(boundMs().load() / 20, 10, 500);
        wake_.wait_for(lock, std::chrono::milliseconds(look));
        const qint64 before = clockMs() - boundMs().load();
        for (Connection *c : connections_)
            c->cutIfStarted(before);
    }
}

void setAnswerBound(std::chrono::milliseconds bound)
{
    boundMs() = std::max<qint64>(1, bound.count());
    Watch::instance().wake();
}

std::chrono::milliseconds answerBound()
{
    return std::chrono::milliseconds(boundMs().load());
}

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
    if (!remote_)
        return;
    // A call of the thread that waits for this connection's call on the
    // helper thread (from something that thread does meanwhile) would use
    // the connection at the same time: refused.
    if (away_.load(std::memory_order_relaxed) && !onHelper)
        throw Error(busyText());
    callStart_.store(clockMs(), std::memory_order_relaxed);
}

void Connection::endCall()
{
    // A cut in progress ends before the connection is used again; the
    // connection is lost from then on, whatever the call made of the cut
    // (closing a cursor, for one, reports nothing).
    if (callStart_.exchange(0) == -1) {
        std::lock_guard<std::mutex> lock(cutting_);
        lost_ = true;
    }
}

void Connection::cutIfStarted(qint64 startedBefore)
{
    qint64 start = callStart_.load();
    if (start <= 0 || start > startedBefore)
        return;
    std::lock_guard<std::mutex> lock(cutting_);
    if (!callStart_.compare_exchange_strong(start, -1))
        return;
    cut_ = true;
    abortWait();
}

bool Connection::handsOff() const
{
    return remote_ && !onHelper && hook().thread.load() == std::this_thread::get_id();
}

void Connection::run(const std::function<void()> &work)
{
    if (!handsOff()) {
        work();
        return;
    }
    Hook &k = hook();
    if (away_)
        throw Error(busyText());
    away_ = true;
    Job job;
    job.work = &work;
    Helper::instance().post(&job);
    // A call that ends at once costs the thread nothing more than the wait.
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.ended.wait_for(lock, std::chrono::milliseconds(20), [&job] { return job.done.load(); });
    }
    if (!job.done) {
        WaitHook h;
        {
            std::lock_guard<std::mutex> lock(k.mutex);
            h = k.hook;
        }
        if (h)
            h([&job] { return job.done.load(); });
    }
    {
        std::unique_lock<std::mutex> lock(job.mutex);
        job.ended.wait(lock, [&job] { return job.done.load(); });
    }
    away_ = false;
    if (job.error)
        std::rethrow_exception(job.error);
}

} // namespace sql
