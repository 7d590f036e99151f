// A connection whose server was killed and started again under it: every
// kind of call on it says the connection was lost (with the server's host
// and port), nothing of what it had not committed reached the database,
// and it can be opened again.

#include "platform/sql/sql.h"

#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>

namespace {

using testsupport::FirebirdServer;

class LostConnection : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        FaultyOfficeTest::SetUp();
        c = &connect();
        commit(*c, {QStringLiteral("CREATE TABLE Proba (N INTEGER, S VARCHAR(20))")});
        commit(*c, {QStringLiteral("INSERT INTO Proba (N, S) VALUES (1, 'pierwszy')")});
        t = transaction(*c);
    }
    void TearDown() override
    {
        t.reset();
        FaultyOfficeTest::TearDown();
    }
    sql::Connection *c = nullptr;
    std::unique_ptr<sql::Transaction> t;
};

struct Call {
    const char *name;
    std::function<void(sql::Connection &, sql::Transaction &)> run;
};

TEST_F(LostConnection, EveryKindOfCallSaysSoWithTheServersHostAndPort)
{
    const std::vector<Call> calls = {
        {"select",
         [](sql::Connection &cn, sql::Transaction &tr) {
             sql::Query q(&cn, &tr);
             q.setSql({QStringLiteral("SELECT S FROM Proba")});
             q.open();
         }},
        {"insert",
         [](sql::Connection &cn, sql::Transaction &tr) {
             sql::Query q(&cn, &tr);
             q.setSql({QStringLiteral("INSERT INTO Proba (N, S) VALUES (2, 'drugi')")});
             q.execute();
         }},
        {"start", [](sql::Connection &, sql::Transaction &tr) { tr.start(); }},
        {"commit", [](sql::Connection &, sql::Transaction &tr) { tr.commit(); }},
        {"ping", [](sql::Connection &cn, sql::Transaction &) { cn.ping(); }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        // An active transaction with a change not yet committed.
        if (t->active())
            t->rollback();
        exec(*c, *t, QStringLiteral("INSERT INTO Proba (N, S) VALUES (3, 'niezapisany')"));
        if (std::string(call.name) == "start")
            t->rollback();
        restartServer();
        try {
            call.run(*c, *t);
            FAIL() << "no error";
        } catch (const sql::ConnectionLost &e) {
            EXPECT_EQ(e.host(), QStringLiteral("127.0.0.1"));
            EXPECT_EQ(e.port(), server().port());
            EXPECT_FALSE(e.detail().isEmpty());
        }
        EXPECT_TRUE(c->lost());
        EXPECT_FALSE(c->connected());
        // From now on without a word to the server.
        EXPECT_THROW(c->ping(), sql::ConnectionLost);
        // A rollback of what the server no longer holds is done.
        if (t->active()) {
            EXPECT_NO_THROW(t->rollback());
        }
        EXPECT_FALSE(t->active());
        // Opened again, it works and holds nothing uncommitted.
        c->open();
        EXPECT_FALSE(c->lost());
        EXPECT_EQ(value(*c, *t, QStringLiteral("SELECT LIST(S) FROM Proba")), QStringLiteral("pierwszy"));
        t->commit();
    }
}

TEST_F(LostConnection, QueriesKeepTheirRowsAndArePreparedAgainAfterwards)
{
    sql::Query q(c, t.get());
    q.setSql({QStringLiteral("SELECT S FROM Proba WHERE N = :R")});
    q.setParam(QStringLiteral("R"), QStringLiteral("1"));
    q.open();
    q.fetchAll();
    restartServer();
    EXPECT_THROW(c->ping(), sql::ConnectionLost);
    c->close(); // a lost connection closes without an error
    // The rows on screen stay readable.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.text(0, 0), QStringLiteral("pierwszy"));
    c->open();
    q.close();
    q.open();
    EXPECT_EQ(q.fieldText(QStringLiteral("S")), QStringLiteral("pierwszy"));
}

TEST_F(LostConnection, AServerThatIsStillDownLeavesTheConnectionLost)
{
    ownServer().killNow();
    EXPECT_THROW(c->ping(), sql::ConnectionLost);
    try {
        c->open();
        FAIL() << "opened without a server";
    } catch (const sql::Error &e) {
        EXPECT_EQ(e.kind(), sql::ErrorKind::Unreachable);
    }
    EXPECT_TRUE(c->lost());
    EXPECT_THROW(t->start(), sql::ConnectionLost);
    ownServer().restart();
    c->open();
    EXPECT_TRUE(c->connected());
}

TEST_F(LostConnection, AttachingToNoServerIsNoLostConnection)
{
    ownServer().killNow();
    sql::Connection other;
    other.setDatabaseName(name);
    other.setParams(server().sysdbaParams());
    EXPECT_THROW(other.open(), sql::Error);
    EXPECT_FALSE(other.lost());
}

// A server that stops answering (its process stopped) while a call waits
// for it: the client library gives the call no time limit of its own; the
// connection cut from another thread ends the wait at once, as a lost
// connection. The test never waits more than 20 s for the call.
TEST_F(LostConnection, AWaitForAStoppedServerEndsWhenTheConnectionIsCut)
{
    ownServer().pause();
    std::promise<QString> outcome;
    std::future<QString> done = outcome.get_future();
    std::thread caller([&] {
        try {
            c->ping();
            outcome.set_value(QStringLiteral("answered"));
        } catch (const sql::ConnectionLost &) {
            outcome.set_value(QStringLiteral("lost"));
        } catch (const std::exception &e) {
            outcome.set_value(QString::fromUtf8(e.what()));
        }
    });
    // Still waiting after 3 s: the client does not give up by itself.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(3)), std::future_status::timeout);
    const auto cut = std::chrono::steady_clock::now();
    c->abortWait();
    const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cut);
    ownServer().resume();
    caller.join();
    ASSERT_TRUE(ended) << "the cut did not end the wait";
    EXPECT_EQ(done.get(), QStringLiteral("lost"));
    EXPECT_LT(took.count(), 2000);
    std::printf("[ measured ] wait after the cut: %lld ms\n", static_cast<long long>(took.count()));
}

} // namespace

namespace {

// A server that stops answering under a connection, with the bound on a
// call's wait shortened for the test: each kind of call that waits for the
// server is cut after the bound and says the server did not answer.
class StoppedServer : public LostConnection {
protected:
    static constexpr auto kBound = std::chrono::milliseconds(1500);
    void SetUp() override
    {
        LostConnection::SetUp();
        sql::setAnswerBound(kBound);
    }
    // Runs `call` while the server is stopped; what it raised, and in
    // `took` how long it waited. The server goes on afterwards.
    template <class F>
    QString whileStopped(F call, std::chrono::milliseconds *took)
    {
        ownServer().pause();
        const auto start = std::chrono::steady_clock::now();
        QString outcome = QStringLiteral("answered");
        try {
            call();
        } catch (const sql::ConnectionLost &e) {
            outcome = e.unanswered() ? QStringLiteral("unanswered") : QStringLiteral("lost");
        } catch (const sql::Error &e) {
            outcome = e.kind() == sql::ErrorKind::Unreachable ? QStringLiteral("unreachable") : e.message();
        }
        *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ownServer().resume();
        return outcome;
    }
};

TEST_F(StoppedServer, EachKindOfCallIsCutAfterTheBound)
{
    std::unique_ptr<sql::Query> rows;
    const std::vector<Call> calls = {
        {"select",
         [](sql::Connection &cn, sql::Transaction &tr) {
             sql::Query q(&cn, &tr);
             q.setSql({QStringLiteral("SELECT S FROM Proba WHERE N = :N")});
             q.setParam(QStringLiteral("N"), QStringLiteral("1"));
             q.open();
         }},
        {"fetch of every row", [&rows](sql::Connection &, sql::Transaction &) { rows->fetchAll(); }},
        {"insert",
         [](sql::Connection &cn, sql::Transaction &tr) {
             sql::Query q(&cn, &tr);
             q.setSql({QStringLiteral("INSERT INTO Proba (N, S) VALUES (2, 'drugi')")});
             q.execute();
         }},
        {"commit", [](sql::Connection &, sql::Transaction &tr) { tr.commit(); }},
        {"rollback", [](sql::Connection &, sql::Transaction &tr) { tr.rollback(); }},
        {"ping", [](sql::Connection &cn, sql::Transaction &) { cn.ping(); }},
    };
    for (const Call &call : calls) {
        SCOPED_TRACE(call.name);
        t->ensureActive();
        exec(*c, *t, QStringLiteral("INSERT INTO Proba (N, S) VALUES (3, 'niezapisany')"));
        // Rows opened while the server answered; the rest fetched after it stopped.
        rows = std::make_unique<sql::Query>(c, t.get());
        rows->setSql({QStringLiteral("SELECT a.RDB$TYPE FROM RDB$TYPES a, RDB$TYPES b")});
        rows->open();
        std::chrono::milliseconds took{};
        // A rollback is done whatever the server says: nothing of it is kept.
        const QString expected =
            std::string(call.name) == "rollback" ? QStringLiteral("answered") : QStringLiteral("unanswered");
        EXPECT_EQ(whileStopped([&] { call.run(*c, *t); }, &took), expected);
        EXPECT_GE(took.count(), kBound.count() - 100);
        EXPECT_LT(took.count(), kBound.count() + 3000);
        EXPECT_TRUE(c->lost());
        EXPECT_THROW(c->ping(), sql::ConnectionLost);
        rows.reset();
        if (t->active())
            t->rollback();
        // Opened again it works, and nothing uncommitted reached the database.
        // A commit cut while it waited may still be carried out when the
        // server goes on (its request was on the way): the client cannot
        // know, which is why a desk looks for a new case by its key after a
        // reconnection. Either way the next call starts from the first row.
        c->open();
        const QString kept = value(*c, *t, QStringLiteral("SELECT LIST(S) FROM Proba"));
        if (std::string(call.name) == "commit" && kept != QStringLiteral("pierwszy")) {
            EXPECT_EQ(kept, QStringLiteral("pierwszy,niezapisany"));
            exec(*c, *t, QStringLiteral("DELETE FROM Proba WHERE N = 3"));
        } else {
            EXPECT_EQ(kept, QStringLiteral("pierwszy"));
        }
        t->commit();
    }
}

// A fetch of many rows that takes longer than the bound in all is no
// wait: each call is answered at once.
TEST_F(StoppedServer, ALongFetchOfAnAnsweringServerIsNotCut)
{
    sql::setAnswerBound(std::chrono::milliseconds(300));
    sql::Query q(c, t.get());
    q.setSql({QStringLiteral("SELECT a.RDB$TYPE, b.RDB$TYPE_NAME FROM RDB$TYPES a, RDB$TYPES b, "
                             "(SELECT FIRST 8 1 AS N FROM RDB$TYPES) c")});
    const auto start = std::chrono::steady_clock::now();
    q.open();
    q.fetchAll();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(q.recordCount(), 100000);
    EXPECT_FALSE(c->lost());
    // Otherwise the test shows nothing.
    EXPECT_GT(took, std::chrono::milliseconds(300));
}

// Opening a connection to a server that takes the connection but never
// answers gives up after the bound, as on a server that cannot be reached.
TEST_F(StoppedServer, OpeningGivesUpAfterTheBound)
{
    sql::Connection other;
    other.setDatabaseName(name);
    other.setParams(server().sysdbaParams());
    std::chrono::milliseconds took{};
    // The bound in whole seconds: the client counts seconds.
    EXPECT_EQ(whileStopped([&] { other.open(); }, &took), QStringLiteral("unreachable"));
    EXPECT_GE(took.count(), 1900);
    EXPECT_LT(took.count(), 6000);
    EXPECT_FALSE(other.connected());
    other.open();
    EXPECT_TRUE(other.connected());
}

// On the thread that installed a wait hook, a call that waits runs on the
// layer's own thread while the hook keeps this one going; a call made from
// the hook on the same connection is refused instead of sharing it.
TEST_F(StoppedServer, TheWaitingThreadGoesOnAndCannotUseTheConnectionMeanwhile)
{
    int hooked = 0;
    QString fromHook;
    sql::setWaitHook([&](const std::function<bool()> &ended) {
        ++hooked;
        try {
            c->ping();
            fromHook = QStringLiteral("answered");
        } catch (const sql::Error &e) {
            fromHook = e.message();
        }
        while (!ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    std::chrono::milliseconds took{};
    const QString outcome = whileStopped([&] { c->ping(); }, &took);
    // A call that is answered at once does not reach the hook.
    c->open();
    c->ping();
    sql::setWaitHook({});
    EXPECT_EQ(outcome, QStringLiteral("unanswered"));
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(fromHook, QStringLiteral("Połączenie z serwerem baz danych czeka jeszcze na odpowiedź."));
}

} // namespace
