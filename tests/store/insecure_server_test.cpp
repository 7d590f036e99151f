// A server that will not encrypt the connection, or that offers only the
// legacy login, is refused: the desk says so and names the server, and the
// refusal comes at once. Each against a server of its own whose settings
// lie in its temporary folder; every attempt is bounded, so that a client
// left waiting fails the test instead of hanging it.

#include "platform/sql/server.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"

#include <chrono>
#include <future>

namespace {

using testsupport::FirebirdServer;

struct Refusing {
    const char *what;
    testsupport::ServerSettings settings;
};

class InsecureServer : public testsupport::Test, public ::testing::WithParamInterface<Refusing> { };

// Runs `attempt` on a thread of its own and waits for it at most `seconds`;
// false when it did not end (the caller then kills the server, which ends it).
template <typename F>
bool within(int seconds, std::future<F> &result)
{
    return result.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
}

TEST_P(InsecureServer, IsRefusedAtOnceWithItsName)
{
    const Refusing &r = GetParam();
    auto server = std::make_unique<FirebirdServer>(QString(), r.settings);
    const QString file = server->databasePath(QStringLiteral("biuro.fdb"));
    const QString name = server->server() + QLatin1Char(':') + file;

    // The client's own answer: an error the layer reads as an insecure server.
    auto attempt = std::async(std::launch::async, [&] {
        sql::Connection c;
        c.setDatabaseName(name);
        c.setParams(server->sysdbaParams());
        try {
            c.open();
        } catch (const sql::Error &e) {
            return e;
        }
        return sql::Error(QStringLiteral("connected"));
    });
    const auto start = std::chrono::steady_clock::now();
    if (!within(20, attempt)) {
        server.reset(); // the killed server ends the client's wait
        attempt.wait();
        FAIL() << "the client waited for the server for over 20 s";
    }
    const sql::Error error = attempt.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(sql::isInsecureServer(error)) << error.code() << " " << error.message().toStdString();

    // The desk: nothing opened, and a message naming the server.
    store::DatabaseChoice choice;
    choice.onServer = true;
    choice.host = QStringLiteral("127.0.0.1");
    choice.port = server->port();
    choice.file = file;
    choice.user = FirebirdServer::sysdbaUser();
    choice.password = server->sysdbaPassword();
    auto desk = std::async(std::launch::async, [&] {
        TDM dm(nullptr, choice);
        return std::make_pair(dm.Connection().connected(), dm.OpenCheck());
    });
    if (!within(20, desk)) {
        server.reset();
        desk.wait();
        FAIL() << "the desk waited for the server for over 20 s";
    }
    const auto [connected, check] = desk.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(check.fault, store::DatabaseFault::Insecure);
    EXPECT_TRUE(check.reason.startsWith(QStringLiteral("Serwer baz danych nie szyfruje połączenia")))
        << check.reason.toStdString();
    EXPECT_TRUE(check.reason.contains(QStringLiteral("na serwerze 127.0.0.1, port %1").arg(server->port())))
        << check.reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InsecureServer,
    ::testing::Values(Refusing{"WireCryptDisabled", {QStringLiteral("Disabled"), QStringLiteral("Srp256, Srp")}},
                      Refusing{"LegacyAuthOnly", {QStringLiteral("Enabled"), QStringLiteral("Legacy_Auth")}}),
    [](const ::testing::TestParamInfo<Refusing> &param) { return std::string(param.param.what); });

} // namespace
