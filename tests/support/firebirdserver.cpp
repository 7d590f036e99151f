#include "firebirdserver.h"

#include "platform/sql/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace testsupport {

namespace {

// What Debian's packages install: the engine's folder (plugins, character
// sets, messages), the server, the security database's script, the tool.
const QString kSystemRoot = QStringLiteral(WOKANDOR_FIREBIRD_ROOT);
const QString kServerProgram = QStringLiteral("/usr/sbin/firebird");
const QString kSecurityScript = QStringLiteral("/usr/share/firebird/3.0/security.sql");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error((QStringLiteral("Firebird server of the tests: ") + what).toStdString());
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create ") + path);
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + path);
}

// A module the engine loads must be a file of the private root itself, not
// a symbolic link: the engine names a loaded module by its real path and
// then finds nothing under the name it configured. A hard link costs
// nothing; where the system refuses one, a copy does.
void placeModule(const QString &source, const QString &target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (!QFile::copy(source, target))
        fail(QStringLiteral("cannot copy ") + source + QStringLiteral(" to ") + target);
}

QString randomText(int length)
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return s;
}

// A port of 127.0.0.1 that no one listens on at this moment.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        fail(QStringLiteral("no socket"));
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(s);
        fail(QStringLiteral("no free port"));
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Starts a program with the given environment, its input from /dev/null
// and its output appended to `output`. With `dieWithParent` the kernel kills
// it when this process ends, however that happens.
pid_t spawn(const QString &program, const QStringList &args, const QStringList &env, const QString &output,
            bool dieWithParent)
{
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString &a : args)
        argBytes.push_back(a.toUtf8());
    std::vector<QByteArray> envBytes;
    for (const QString &e : env)
        envBytes.push_back(e.toUtf8());
    std::vector<char *> argv, envp;
    for (QByteArray &b : argBytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    for (QByteArray &b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);
    const QByteArray out = QFile::encodeName(output);
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0)
        fail(QStringLiteral("cannot start ") + program);
    if (pid == 0) {
        if (dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
            ::_exit(126);
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || o < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(o, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace

FirebirdServer::FirebirdServer(const QString &sysdbaPassword)
{
    for (const QString &needed : {kServerProgram, kIsql, kSecurityScript, kSystemRoot + QStringLiteral("/plugins/libEngine12.so")})
        if (!QFileInfo::exists(needed))
            fail(needed + QStringLiteral(" is missing (scripts/setup installs firebird3.0-server)"));
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wokandor-server-XXXXXX"));
    if (!dir_->isValid())
        fail(QStringLiteral("no temporary folder"));
    root_ = dir_->path() + QStringLiteral("/root");
    password_ = sysdbaPassword.isEmpty() ? randomText(20) : sysdbaPassword;
    prepareRoot();
    // A port taken between the choice and the server's start, or another
    // program answering on it, means another try on another port.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (launch())
            return;
    fail(QStringLiteral("the server did not start; its log:\n") + log());
}

FirebirdServer::~FirebirdServer()
{
    kill();
}

FirebirdServer &FirebirdServer::shared()
{
    static FirebirdServer server;
    return server;
}

QString FirebirdServer::server() const
{
    return QStringLiteral("127.0.0.1/%1").arg(port_);
}

QString FirebirdServer::databaseFolder() const
{
    return dir_->path() + QStringLiteral("/db");
}

QString FirebirdServer::databaseName(const QString &file) const
{
    return server() + QLatin1Char(':') + databasePath(file);
}

QString FirebirdServer::databasePath(const QString &file) const
{
    return databaseFolder() + QLatin1Char('/') + file;
}

QStringList FirebirdServer::params(const QString &user, const QString &password)
{
    return {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
            QStringLiteral("lc_ctype=WIN1250")};
}

QStringList FirebirdServer::environment() const
{
    // The engine's own variables point into the private root. With
    // FIREBIRD_BOOT_BUILD the engine takes every folder from that root
    // (plugins, character sets, log) instead of the fixed system folders of
    // Debian's layout, so nothing outside the temporary folder is written.
    QStringList env;
    for (char **e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (entry.startsWith(QLatin1String("FIREBIRD")) || entry.startsWith(QLatin1String("ISC_")))
            continue;
        env << entry;
    }
    env << QStringLiteral("FIREBIRD=") + root_ << QStringLiteral("FIREBIRD_LOCK=") + root_ + QStringLiteral("/lock")
        << QStringLiteral("FIREBIRD_TMP=") + root_ + QStringLiteral("/tmp") << QStringLiteral("FIREBIRD_BOOT_BUILD=1");
    return env;
}

void FirebirdServer::prepareRoot()
{
    for (const char *sub : {"", "/intl", "/plugins", "/lock", "/tmp"})
        makeFolder(root_ + QLatin1String(sub));
    makeFolder(databaseFolder());

    // The messages are only read: a link will do.
    if (!QFile::link(kSystemRoot + QStringLiteral("/firebird.msg"), root_ + QStringLiteral("/firebird.msg")))
        fail(QStringLiteral("cannot link firebird.msg"));
    // The international character sets (WIN1250 and its Polish collation):
    // the module and the file that declares what it holds.
    if (!QFile::copy(kSystemRoot + QStringLiteral("/intl/fbintl.conf"), root_ + QStringLiteral("/intl/fbintl.conf")))
        fail(QStringLiteral("cannot copy fbintl.conf"));
    placeModule(kSystemRoot + QStringLiteral("/intl/libfbintl.so"), root_ + QStringLiteral("/intl/libfbintl.so"));
    // The engine itself and the password check.
    for (const char *plugin : {"libEngine12.so", "libSrp.so"})
        placeModule(kSystemRoot + QStringLiteral("/plugins/") + QLatin1String(plugin),
                    root_ + QStringLiteral("/plugins/") + QLatin1String(plugin));

    // The security database: made from Debian's script with the embedded
    // engine of the private root, holding SYSDBA with a password of its own.
    writeFile(root_ + QStringLiteral("/firebird.conf"), QString());
    runIsql(QStringLiteral("create database '%1/security3.fdb';\n"
                           "input '%2';\n"
                           "create or alter user SYSDBA password '%3' using plugin Srp;\n"
                           "commit;\n")
                .arg(root_, kSecurityScript, password_));
}

void FirebirdServer::runIsql(const QString &script)
{
    const QString file = dir_->path() + QStringLiteral("/setup.sql");
    writeFile(file, script);
    const QString output = dir_->path() + QStringLiteral("/setup.out");
    // Bail out at the first failing statement: the exit status tells.
    const pid_t pid = spawn(kIsql, {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-user"), sysdbaUser(),
                                    QStringLiteral("-i"), file},
                            environment(), output, true);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile out(output);
        out.open(QIODevice::ReadOnly);
        fail(QStringLiteral("isql-fb failed:\n") + QString::fromUtf8(out.readAll()));
    }
}

bool FirebirdServer::launch()
{
    port_ = freePort();
    // Only the loopback interface; the security database of the root; one
    // process sharing one page cache, as Debian's server runs (the engine's
    // default in a root of its own would be a process per connection).
    writeFile(root_ + QStringLiteral("/firebird.conf"),
              QStringLiteral("RemoteServicePort = %1\n"
                             "RemoteBindAddress = 127.0.0.1\n"
                             "SecurityDatabase = %2/security3.fdb\n"
                             "AuthServer = Srp\n"
                             "UserManager = Srp\n"
                             "UdfAccess = None\n"
                             "ServerMode = Super\n")
                  .arg(port_)
                  .arg(root_));
    pid_ = spawn(kServerProgram, {}, environment(), dir_->path() + QStringLiteral("/server.out"), true);

    // Ready when it lets SYSDBA in with this password: a program of
    // someone else's on the port would not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        sql::Connection c;
        c.setDatabaseName(server() + QLatin1Char(':') + root_ + QStringLiteral("/security3.fdb"));
        c.setParams(sysdbaParams());
        try {
            c.open();
            c.close();
            return true;
        } catch (const sql::Error &e) {
            // Nothing listens yet; anything else is not this server.
            if (e.kind() != sql::ErrorKind::Unreachable) {
                kill();
                return false;
            }
        }
        QThread::msleep(20);
    }
    kill();
    return false;
}

void FirebirdServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void FirebirdServer::createUser(const QString &name, const QString &password)
{
    sql::Connection c;
    c.setDatabaseName(server() + QLatin1Char(':') + root_ + QStringLiteral("/security3.fdb"));
    c.setParams(sysdbaParams());
    c.open();
    {
        sql::Transaction t(&c);
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp")
                      .arg(name, QString(password).replace(QLatin1Char('\''), QStringLiteral("''")))});
        q.execute();
        t.commit();
    }
    c.close();
}

QString FirebirdServer::log() const
{
    QString text;
    for (const QString &file : {root_ + QStringLiteral("/firebird3.0.log"), dir_->path() + QStringLiteral("/server.out")}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

} // namespace testsupport
