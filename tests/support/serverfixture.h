#pragma once

// A fresh register database on the tests' own Firebird server for every
// test, and connections to it with the program's parameters, as several
// desks of an office would hold them.

#include "support/seams.h"

#include "platform/sql/sql.h"
#include "store/Databasechoice.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace testsupport {

class FirebirdServer;

// A desk's choice of the database `file` on `server`, logging in as `user`.
store::DatabaseChoice DeskChoice(const FirebirdServer &server, const QString &file, const QString &user,
                                 const QString &password);

class ServerDbTest : public Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static FirebirdServer &server();

    // A connection of its own to the test's database (SYSDBA unless other
    // parameter lines are given); closed at the end of the test.
    sql::Connection &connect(const QStringList &params = QStringList());
    // A transaction with the program's parameters (read_committed,
    // rec_version, nowait).
    static std::unique_ptr<sql::Transaction> transaction(sql::Connection &c);
    static void exec(sql::Connection &c, sql::Transaction &t, const QString &statement);
    // The first column of the first row, "<none>" without a row.
    static QString value(sql::Connection &c, sql::Transaction &t, const QString &select);
    // Runs statements in a transaction of their own on `c` and commits them.
    static void commit(sql::Connection &c, const QStringList &statements);

    // The server the tests of a fixture use in place of the shared one
    // (null: the shared one).
    static FirebirdServer *&serverInUse();

    QString file; // the database's file name in the server's folder
    QString name; // its database name ("127.0.0.1/port:path")
    std::vector<std::unique_ptr<sql::Connection>> connections;
};

// The data module `DM` and the report data module `DMRep` open on the
// test's database on the server, as a desk of an office opens it.
class OfficeTest : public ServerDbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The test's database as Wokandor.ini would name it, with SYSDBA.
    store::DatabaseChoice choice() const;
    // Inserts and commits a case on a connection of its own (another desk)
    // and returns its key.
    QString otherDeskAddsCase(const QString &zo, const QString &powod = QStringLiteral("Kowalski Jan"));
};

// Office tests whose server fails under the desk: a server of their own,
// not the shared one, which a test kills at once (kill -9), starts again on
// the same port and folder, or stops and continues; each test begins with
// it running.
class Watchdog;
class FaultyOfficeTest : public OfficeTest {
public:
    FaultyOfficeTest();
    ~FaultyOfficeTest() override;

protected:
    void SetUp() override;
    void TearDown() override;
    static FirebirdServer &ownServer();
    // Kills the server at once (as a power loss) and starts it again.
    static void restartServer();
    // `gfix -v -full` of the test's database through the server, with the
    // data module's connection closed first (validation needs the database
    // to itself); its output in `output`, empty for a sound database.
    bool validatesOnServer(QString *output);

private:
    // Ends the test program, saying so, when a test runs longer than its
    // bound (a wait for a server that never answers must not hang the
    // suite).
    std::unique_ptr<Watchdog> watchdog_;
};

} // namespace testsupport
