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
// Used by the tests and by the benchmarks; depends on nothing of gtest.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

namespace testsupport {

class FirebirdServer {
public:
    // Starts the server and waits until it answers. SYSDBA gets the
    // password given, a random one when it is empty. Throws
    // std::runtime_error with the reason when it cannot be started.
    explicit FirebirdServer(const QString &sysdbaPassword = QString());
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

    // Adds a user to the server's security database.
    void createUser(const QString &name, const QString &password);

    // The server's log (what it reported about itself and its clients).
    QString log() const;

private:
    void prepareRoot();
    void runIsql(const QString &script);
    bool launch();
    void kill();
    QStringList environment() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString root_;
    QString password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace testsupport
