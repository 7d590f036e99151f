/*
 * Gives each test a database file of its own on a Firebird server, named from a counter, plus
 * connections, transactions and one-statement helpers on it. Connections made through connect()
 * are kept in `connections`, and TearDown closes them and removes the file. OfficeTest adds the
 * data module and report data module, opened with a DatabaseChoice for the same file, and a helper
 * that acts as a second desk inserting a case. FaultyOfficeTest puts a server of its own into
 * serverInUse() before the base SetUp runs, so every helper that resolves server() reaches it. It
 * also installs the program's reconnect route and server wait, and arms a Watchdog that ends the
 * process when a test overruns.
 */
#include "serverfixture.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"

#include "store/Datamodule.h"
#include "reports/Datamodulereports.h"

#include <QFile>
#include <QProcess>

#include "platform/ui/errors.h"
#include "platform/ui/serverwait.h"
#include "widgets/Reconnect.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testsupport {

// Holds the same fields as OfficeTest::choice(), but for any server, file and login, so a test can
// open the database as a desk with other credentials. The host is always the loopback address.
store::DatabaseChoice DeskChoice(const FirebirdServer &server, const QString &file, const QString &user,
                                 const QString &password)
{
    store::DatabaseChoice c;
    c.onServer = true;
    c.host = QStringLiteral("127.0.0.1");
    c.port = server.port();
    c.file = server.databasePath(file);
    c.user = user;
    c.password = password;
    return c;
}

void ServerDbTest::SetUp()
{
    Test::SetUp();
    // The counter lives for the whole test program, so each test gets a new name (server-1.gdb,
    // server-2.gdb, ...), even when an earlier file was left behind.
    static int serial = 0;
    file = QStringLiteral("server-%1.gdb").arg(++serial);
    name = createServerDatabase(server(), file);
}

void ServerDbTest::TearDown()
{
    // Connections are closed before the file is removed, so no attachment made by this test still
    // refers to it.
    for (auto &c : connections)
        c->close();
    connections.clear();
    QFile::remove(server().databasePath(file));
    Test::TearDown();
}

// A function-local static returned by reference. Assigning to serverInUse() changes the server for
// every later server() call, across fixtures, until it is set back to nullptr.
FirebirdServer *&ServerDbTest::serverInUse()
{
    static FirebirdServer *server = nullptr;
    return server;
}

FirebirdServer &ServerDbTest::server()
{
    return serverInUse() ? *serverInUse() : FirebirdServer::shared();
}

sql::Connection &ServerDbTest::connect(const QStringList &params)
{
    // The vector owns each connection. The returned reference stays valid until TearDown, because
    // the unique_ptr keeps the object in place when the vector grows.
    connections.push_back(std::make_unique<sql::Connection>());
    sql::Connection &c = *connections.back();
    c.setDatabaseName(name);
    // An empty list means SYSDBA with the server's parameters; any non-empty list replaces them
    // entirely.
    c.setParams(params.isEmpty() ? server().sysdbaParams() : params);
    c.open();
    return c;
}

std::unique_ptr<sql::Transaction> ServerDbTest::transaction(sql::Connection &c)
{
    auto t = std::make_unique<sql::Transaction>(&c);
    t->setParams(TDM::TransactionParams());
    return t;
}

void ServerDbTest::exec(sql::Connection &c, sql::Transaction &t, const QString &statement)
{
    sql::Query q(&c, &t);
    q.setSql({statement});
    q.execute();
}

QString ServerDbTest::value(sql::Connection &c, sql::Transaction &t, const QString &select)
{
    sql::Query q(&c, &t);
    q.setSql({select});
    q.open();
    // eof right after open means the select gave no row; otherwise the result is the text of row
    // 0, column 0.
    return q.eof() ? QStringLiteral("<none>") : q.text(0, 0);
}

void ServerDbTest::commit(sql::Connection &c, const QStringList &statements)
{
    // With no statements, no transaction is started at all.
    if (statements.isEmpty())
        return;
    auto t = transaction(c);
    for (const QString &s : statements)
        exec(c, *t, s);
    // Reached only when every statement ran without throwing; if one throws, the commit is
    // skipped.
    t->commit();
}

void OfficeTest::SetUp()
{
    ServerDbTest::SetUp();
    // DM is built from choice(), so it opens the same file through the same server that connect()
    // uses, logging in as SYSDBA.
    DM = new TDM(nullptr, choice());
    // On failure ASSERT_TRUE returns from SetUp before DMRep is created; the message carries the
    // open check's reason and details.
    ASSERT_TRUE(DM->Connection().connected())
        << DM->OpenCheck().reason.toStdString() << DM->OpenCheck().details.toStdString();
    DMRep = new TDMRep(DM);
}

void OfficeTest::TearDown()
{
    // The report module goes before DM, on which it was built, and both pointers are cleared.
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    ServerDbTest::TearDown();
}

store::DatabaseChoice OfficeTest::choice() const
{
    store::DatabaseChoice c;
    c.onServer = true;
    c.host = QStringLiteral("127.0.0.1");
    c.port = server().port();
    c.file = server().databasePath(file);
    c.user = FirebirdServer::sysdbaUser();
    c.password = server().sysdbaPassword();
    return c;
}

QString OfficeTest::otherDeskAddsCase(const QString &zo, const QString &powod)
{
    sql::Connection &c = connect();
    auto t = transaction(c);
    // The key is taken from the generator inside the same transaction, then used both for the case
    // row and for its Szczegoly row.
    const QString lp = value(c, *t, QStringLiteral("SELECT GEN_ID(G_SPRAWY, 1) FROM RDB$DATABASE"));
    sql::Query q(&c, t.get());
    q.setSql(
        {QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"),
         QStringLiteral("PowodFirma, PozwanyFirma) VALUES (:Lp, :ZO, 2060001, :Powod, 'Nowak Anna', 'ul. Długa 1',"),
         QStringLiteral("'Gdańsk', 'Eksmisja', 'N', 'N')")});
    q.setParam(QStringLiteral("Lp"), lp);
    q.setParam(QStringLiteral("ZO"), zo);
    q.setParam(QStringLiteral("Powod"), powod);
    q.execute();
    // Inserted in the same transaction, so other connections see the case and its Szczegoly row
    // together after the commit.
    exec(c, *t, QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy) VALUES (") + lp + QLatin1Char(')'));
    t->commit();
    return lp;
}

// A thread started at construction waits on the condition for up to `seconds`. The destructor sets
// done_ under the mutex and notifies, so the wait returns true and the thread ends quietly. Only
// if the time runs out first does the thread print a message and end the whole process with code
// 3, through _Exit, which runs no destructors or test clean-up.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              // The predicate form also covers a notify that comes before the wait starts, and
              // spurious wake-ups.
              if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "the test ran longer than its bound of %d s: ended\n", seconds);
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared after the mutex, the condition and the flag, so those are constructed before the
    // thread, started in the member initializer, touches them.
    std::thread thread_;
};

// Defined here, not in the header, because the header only declares Watchdog and destroying the
// unique_ptr needs the complete type.
FaultyOfficeTest::FaultyOfficeTest() = default;
FaultyOfficeTest::~FaultyOfficeTest() = default;

FirebirdServer &FaultyOfficeTest::ownServer()
{
    // One server for every FaultyOfficeTest test, made on first use and reused afterwards.
    static FirebirdServer server;
    return server;
}

void FaultyOfficeTest::SetUp()
{
    // Armed first, so that even a SetUp stuck on the server counts against the 180-second bound.
    watchdog_ = std::make_unique<Watchdog>(180);
    // The program's route for a lost connection and its wait for a server,
    // as its start installs them.
    reconnect::Install();
    ui::installServerWait();
    FirebirdServer &own = ownServer();
    // A previous test may have left the server stopped or killed: resume it, then restart it if it
    // still isn't running.
    own.resume();
    if (!own.running())
        own.restart();
    // Set before OfficeTest::SetUp, so that the database is created, and the data module opened,
    // on this server.
    serverInUse() = &own;
    OfficeTest::SetUp();
}

void FaultyOfficeTest::TearDown()
{
    // The server is brought back before OfficeTest::TearDown, whose connection closes and file
    // removal go through it.
    ownServer().resume();
    if (!ownServer().running())
        ownServer().restart();
    OfficeTest::TearDown();
    // Cleared only after the base clean-up, which still needs server() to resolve to this
    // fixture's server.
    serverInUse() = nullptr;
    ui::setConnectionLostHandler({});
    ui::removeServerWait();
    sql::setAnswerBound(sql::defaultAnswerBound);
    // The watchdog goes last, so the whole clean-up counts against its bound.
    watchdog_.reset();
}

void FaultyOfficeTest::restartServer()
{
    ownServer().killNow();
    ownServer().restart();
}

bool FaultyOfficeTest::validatesOnServer(QString *output)
{
    // Every attachment is closed first: the data module's and each of the test's own connections.
    if (DM)
        DM->Connection().close();
    for (auto &c : connections)
        c->close();
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), FirebirdServer::sysdbaUser(),
                QStringLiteral("-password"), server().sysdbaPassword(), name});
    // A gfix run that doesn't end within 60 s is killed and reported as a failed validation.
    if (!gfix.waitForFinished(60000)) {
        gfix.kill();
        *output = QStringLiteral("gfix did not end within 60 s");
        return false;
    }
    *output = QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError());
    // The database counts as sound only if gfix exited normally with code 0 and wrote nothing on
    // either stream. A run that exits with 0 but prints a line still returns false.
    return gfix.exitStatus() == QProcess::NormalExit && gfix.exitCode() == 0 && output->trimmed().isEmpty();
}

} // namespace testsupport
