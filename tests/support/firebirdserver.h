#pragma once

// A Firebird server of the tests' own (the firebird3.0-server package's
// /usr/sbin/firebird), for office mode: it listens on a free port of
// 127.0.0.1 only, and everything it reads and writes besides the engine's
// own program files lies in one temporary folder: its configuration, its
// security database (users and passwords), its lock files, its log, its
// sort files and the databases the tests create on it. No system service
// is used or touched. Destroying the object kills the server and removes
// the folder; a test program that dies takes its server with it.
//
// Its users and rights are real, as on an office's server: each login is
// checked against the folder's own security database and works with its
// own rights (a user without a grant is refused). The engine reads its
// configuration only from /etc/firebird/3.0 and logs to /var/log/firebird,
// so the server runs in a mount namespace of its own (unshare, which needs
// root) where temporary folders are bound over those two; nothing outside
// the namespace sees them.
//
// Used by the tests and by the benchmarks; depends on nothing of gtest.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/types.h>

namespace testsupport {

// A port of 127.0.0.1 that no one listens on at this moment.
int ClosedPort();

// The server's settings that tests of the connection's safety vary.
struct ServerSettings {
    QString wireCrypt = QStringLiteral("Enabled");      // Required, Enabled, Disabled
    QString authServer = QStringLiteral("Srp256, Srp"); // e.g. "Legacy_Auth"
};

class FirebirdServer {
public:
    using Settings = ServerSettings;

    // Starts the server and waits until it answers. SYSDBA gets the
    // password given, a random one when it is empty. Throws
    // std::runtime_error with the reason when it cannot be started.
    explicit FirebirdServer(const QString &sysdbaPassword = QString(), const Settings &settings = Settings());
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // One server for the whole test program, started at its first use and
    // killed when the program ends.
    static FirebirdServer &shared();

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "127.0.0.1/port", as a database name or Wokandor.ini names the server.
    QString server() const;
    // The folder on the server's side where the tests' databases go.
    QString databaseFolder() const;
    // The database name of a file in databaseFolder().
    QString databaseName(const QString &file) const;
    // The path of that file, as this machine (the same one) sees it.
    QString databasePath(const QString &file) const;

    static QString sysdbaUser() { return QStringLiteral("SYSDBA"); }
    const QString &sysdbaPassword() const { return password_; }
    // Connection parameter lines for a user: user_name, password, lc_ctype=WIN1250.
    static QStringList params(const QString &user, const QString &password);
    QStringList sysdbaParams() const { return params(sysdbaUser(), password_); }

    // Adds a user to the server's security database (or gives an existing
    // one this password).
    void createUser(const QString &name, const QString &password);
    // Gives a file of databaseFolder() a short name in the server's
    // databases.conf ("wokandor" for "rejestr.fdb"), which the running server
    // takes at its next attach.
    void addAlias(const QString &alias, const QString &file);
    // The server's databases.conf, and a change of it made by `edit` (a
    // command typed as a person would): the change is seen at the next
    // attach even when it falls within the second the server last read the
    // file in.
    QString aliasesPath() const;
    void editAliases(const std::function<void()> &edit);
    // Runs statements as SYSDBA in one transaction on the server's security
    // database (users, CREATE DATABASE rights) and commits them.
    void runAsSysdba(const QStringList &statements);

    // The server's log (what it reported about itself and its clients).
    QString log() const;

    // Faults of a server in an office: killed at once (as by a power loss:
    // nothing it held in memory reaches the disk), started again on the
    // same port and folder (restart throws std::runtime_error when it does
    // not come back), and stopped and continued (a server that no longer
    // answers, its connections still open).
    void killNow() { kill(); }
    void restart();
    void pause();
    void resume();
    bool running() const { return pid_ > 0; }

private:
    void prepareFolder();
    void writeConfig();
    void runIsql(const QString &script);
    // Starts the server on a free port, or on the port it had.
    bool launch(bool samePort = false);
    void kill();
    QStringList environment() const;
    // unshare's arguments that run `program` in the server's namespace.
    QStringList inNamespace(const QString &program, const QStringList &args) const;
    QString securityDatabase() const;

    std::unique_ptr<QTemporaryDir> dir_;
    Settings settings_;
    QString password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace testsupport
