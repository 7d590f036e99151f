#include "firebirdserver.h"

#include "platform/sql/server.h"
#include "platform/sql/sql.h"

#include <QDateTime>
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

// What Debian's packages install: the engine's configuration folder and
// log folder (fixed in the engine), the server, the security database's
// script, the tool; and what puts the server in a namespace of its own.
const QString kConfigFolder = QStringLiteral("/etc/firebird/3.0");
const QString kLogFolder = QStringLiteral("/var/log/firebird");
const QString kServerProgram = QStringLiteral("/usr/sbin/firebird");
const QString kSecurityScript = QStringLiteral("/usr/share/firebird/3.0/security.sql");
const QString kIsql = QStringLiteral("/usr/bin/isql-fb");
const QString kUnshare = QStringLiteral("/usr/bin/unshare");
const QString kShell = QStringLiteral("/bin/sh");

// Binds the folder's own configuration and log folders over the engine's
// fixed ones, then runs the command given. $1 is the temporary folder.
const QString kNamespaceScript = QStringLiteral("set -e\n"
                                                "folder=\"$1\"; shift\n"
                                                "mount --bind \"$folder/etc\" /etc/firebird/3.0\n"
                                                "mount --bind \"$folder/log\" /var/log/firebird\n"
                                                "exec \"$@\"\n");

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
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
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

FirebirdServer::FirebirdServer(const QString &sysdbaPassword, const Settings &settings) : settings_(settings)
{
    for (const QString &needed : {kServerProgram, kIsql, kSecurityScript, kUnshare, kConfigFolder, kLogFolder})
        if (!QFileInfo::exists(needed))
            fail(needed + QStringLiteral(" is missing (scripts/setup installs firebird3.0-server)"));
    if (::geteuid() != 0)
        fail(QStringLiteral("a server with a security database of its own needs root (a mount namespace of its own)"));
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wokandor-server-XXXXXX"));
    if (!dir_->isValid())
        fail(QStringLiteral("no temporary folder"));
    password_ = sysdbaPassword.isEmpty() ? randomText(20) : sysdbaPassword;
    prepareFolder();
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

QString FirebirdServer::securityDatabase() const
{
    return dir_->path() + QStringLiteral("/security3.fdb");
}

QStringList FirebirdServer::environment() const
{
    // The engine's own variables point into the temporary folder: its lock
    // files and its sort files. Nothing else of the caller's FIREBIRD or
    // ISC_ variables (a boot-build mode, a default user) reaches it.
    QStringList env;
    for (char **e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (entry.startsWith(QLatin1String("FIREBIRD")) || entry.startsWith(QLatin1String("ISC_")))
            continue;
        env << entry;
    }
    env << QStringLiteral("FIREBIRD_LOCK=") + dir_->path() + QStringLiteral("/lock")
        << QStringLiteral("FIREBIRD_TMP=") + dir_->path() + QStringLiteral("/tmp");
    return env;
}

QStringList FirebirdServer::inNamespace(const QString &program, const QStringList &args) const
{
    return QStringList{QStringLiteral("-m"),
                       QStringLiteral("--propagation"),
                       QStringLiteral("private"),
                       kShell,
                       dir_->path() + QStringLiteral("/namespace.sh"),
                       dir_->path(),
                       program} +
        args;
}

void FirebirdServer::prepareFolder()
{
    for (const char *sub : {"/etc", "/log", "/lock", "/tmp"})
        makeFolder(dir_->path() + QLatin1String(sub));
    makeFolder(databaseFolder());
    writeFile(dir_->path() + QStringLiteral("/namespace.sh"), kNamespaceScript);

    // The engine's other configuration files as the package installed them
    // (the character sets' declarations among them); firebird.conf is the
    // folder's own, written at each launch.
    for (const char *name : {"databases.conf", "fbintl.conf", "plugins.conf", "fbtrace.conf"}) {
        const QString source = kConfigFolder + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(source) &&
            !QFile::copy(source, dir_->path() + QStringLiteral("/etc/") + QLatin1String(name)))
            fail(QStringLiteral("cannot copy ") + source);
    }

    // The security database: made from the package's script with the
    // embedded engine inside the namespace (where firebird.conf names this
    // file as the security database, so SYSDBA's password lands here and
    // nowhere else).
    writeConfig();
    runIsql(QStringLiteral("create database '%1';\n"
                           "input '%2';\n"
                           "create or alter user SYSDBA password '%3' using plugin Srp;\n"
                           "commit;\n")
                .arg(securityDatabase(), kSecurityScript, password_));
}

void FirebirdServer::writeConfig()
{
    // Only the loopback interface; the folder's security database; one
    // process sharing one page cache, as Debian's server runs.
    writeFile(dir_->path() + QStringLiteral("/etc/firebird.conf"),
              QStringLiteral("RemoteServicePort = %1\n"
                             "RemoteBindAddress = 127.0.0.1\n"
                             "SecurityDatabase = %2\n"
                             "AuthServer = %3\n"
                             "UserManager = Srp\n"
                             "WireCrypt = %4\n"
                             "UdfAccess = None\n"
                             "ServerMode = Super\n")
                  .arg(port_ ? port_ : 3050)
                  .arg(securityDatabase(), settings_.authServer, settings_.wireCrypt));
}

void FirebirdServer::runIsql(const QString &script)
{
    const QString file = dir_->path() + QStringLiteral("/setup.sql");
    writeFile(file, script);
    const QString output = dir_->path() + QStringLiteral("/setup.out");
    // Bail out at the first failing statement: the exit status tells.
    const pid_t pid = spawn(kUnshare,
                            inNamespace(kIsql,
                                        {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-user"),
                                         sysdbaUser(), QStringLiteral("-i"), file}),
                            environment(), output, true);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    QFile::remove(file); // it held SYSDBA's password
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QFile out(output);
        out.open(QIODevice::ReadOnly);
        fail(QStringLiteral("isql-fb failed:\n") + QString::fromUtf8(out.readAll()));
    }
}

bool FirebirdServer::launch(bool samePort)
{
    if (!samePort || port_ == 0)
        port_ = freePort();
    writeConfig();
    pid_ = spawn(kUnshare, inNamespace(kServerProgram, {}), environment(), dir_->path() + QStringLiteral("/server.out"),
                 true);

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
        c.setDatabaseName(server() + QLatin1Char(':') + securityDatabase());
        c.setParams(sysdbaParams());
        try {
            c.open();
            c.close();
            return true;
        } catch (const sql::Error &e) {
            // Nothing listens yet; anything else is not this server, unless
            // the server is one the program must refuse (no encryption, the
            // legacy login only): then its refusal is its answer (which
            // refusal, the tests of such servers check).
            if (e.kind() != sql::ErrorKind::Unreachable) {
                const bool refusing = settings_.wireCrypt == QLatin1String("Disabled") ||
                    !settings_.authServer.contains(QLatin1String("Srp"));
                if (refusing)
                    return true;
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

void FirebirdServer::restart()
{
    kill();
    // The port may stay taken for a moment after the old process.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (launch(true))
            return;
        QThread::msleep(200);
    }
    fail(QStringLiteral("the server did not start again; its log:\n") + log());
}

void FirebirdServer::pause()
{
    if (pid_ > 0)
        ::kill(pid_, SIGSTOP);
}

void FirebirdServer::resume()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

void FirebirdServer::createUser(const QString &name, const QString &password)
{
    runAsSysdba({QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' USING PLUGIN Srp")
                     .arg(name, QString(password).replace(QLatin1Char('\''), QStringLiteral("''")))});
}

void FirebirdServer::addAlias(const QString &alias, const QString &file)
{
    editAliases([&] {
        QFile aliases(aliasesPath());
        if (!aliases.open(QIODevice::WriteOnly | QIODevice::Append) ||
            aliases.write(
                (QStringLiteral("\n") + alias + QStringLiteral(" = ") + databasePath(file) + QStringLiteral("\n"))
                    .toUtf8()) < 0 ||
            !aliases.flush())
            fail(QStringLiteral("cannot write the aliases"));
    });
}

QString FirebirdServer::aliasesPath() const
{
    return dir_->path() + QStringLiteral("/etc/databases.conf");
}

void FirebirdServer::editAliases(const std::function<void()> &edit)
{
    const QString path = aliasesPath();
    const qint64 before = QFileInfo(path).lastModified().toSecsSinceEpoch();
    edit();
    // The server reads the file anew when its time of change, in whole
    // seconds, differs from the one it read: a change within the same
    // second gets a time of its own.
    if (QFileInfo(path).lastModified().toSecsSinceEpoch() == before) {
        QFile touched(path);
        if (!touched.open(QIODevice::ReadWrite) ||
            !touched.setFileTime(QDateTime::fromSecsSinceEpoch(before + 1), QFileDevice::FileModificationTime))
            fail(QStringLiteral("cannot mark the aliases changed"));
    }
}

void FirebirdServer::runAsSysdba(const QStringList &statements)
{
    sql::Connection c;
    c.setDatabaseName(server() + QLatin1Char(':') + securityDatabase());
    c.setParams(sysdbaParams());
    c.open();
    {
        sql::Transaction t(&c);
        for (const QString &statement : statements) {
            sql::Query q(&c, &t);
            q.setSql({statement});
            q.execute();
        }
        t.commit();
    }
    c.close();
}

QString FirebirdServer::log() const
{
    QString text;
    for (const QString &file :
         {dir_->path() + QStringLiteral("/log/firebird3.0.log"), dir_->path() + QStringLiteral("/server.out")}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

int ClosedPort()
{
    return freePort();
}

} // namespace testsupport
