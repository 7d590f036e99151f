// The database engine's lock folder of the real program: a folder of the
// user's own, so that several users of one machine can each open their
// register, while the register stays held by one program alone.

#include "app/Startup.h"

#include "support/dbfixture.h"
#include "support/program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <map>
#include <vector>

namespace {

class EngineLockFolder : public testsupport::Test { };

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails.
int mode(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// True when the folder holds at least one file matching fb_lock_*.
bool holdsEngineLocks(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("fb_lock_*")}, QDir::Files).isEmpty();
}

TEST_F(EngineLockFolder, ProgramUsesAFolderOfTheUsersOwnAndStillHoldsItsRegisterAlone)
{
    QTemporaryDir dir, scratch;
    const QString program = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(program.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString db =
        testsupport::createDatabase(dir.filePath(QStringLiteral("Baza")), QStringLiteral("WokandorDB.gdb"));
    // home, runtime and given exist beforehand. cache and missing do not, so the program has to
    // make cache itself.
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("run"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    const QString given = scratch.filePath(QStringLiteral("given"));
    const QString missing = scratch.filePath(QStringLiteral("missing"));
    for (const QString &folder : {home, runtime, given})
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString own = QStringLiteral("/wokandor-firebird");

    struct Case {
        const char *name;
        std::map<QString, QString> env;
        QString folder;
        bool made;
    };
    // The cases are in order of preference. A set FIREBIRD_LOCK is used as given and not made.
    // Otherwise wokandor-firebird under XDG_RUNTIME_DIR is used, or under XDG_CACHE_HOME when the
    // runtime folder is unset or missing, or under HOME/.cache when neither is set.
    const std::vector<Case> cases = {
        {"FIREBIRD_LOCK already set",
         {{QStringLiteral("FIREBIRD_LOCK"), given}, {QStringLiteral("XDG_RUNTIME_DIR"), runtime}},
         given,
         false},
        {"the user's runtime folder",
         {{QStringLiteral("XDG_RUNTIME_DIR"), runtime}, {QStringLiteral("XDG_CACHE_HOME"), cache}},
         runtime + own,
         true},
        {"no runtime folder: the cache folder", {{QStringLiteral("XDG_CACHE_HOME"), cache}}, cache + own, true},
        {"a runtime folder that is missing",
         {{QStringLiteral("XDG_RUNTIME_DIR"), missing}, {QStringLiteral("XDG_CACHE_HOME"), cache}},
         cache + own,
         true},
        {"neither: the cache folder in the home", {}, home + QStringLiteral("/.cache") + own, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the cache folder each time makes the 0700 check see a folder the program has
        // just made.
        QDir(cache).removeRecursively();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"FIREBIRD_LOCK", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto &[name, value] : c.env)
            env.insert(name, value);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, {});
        ASSERT_TRUE(p.waitForStarted(5000));
        EXPECT_TRUE(testsupport::waitUntilLocked(p, db)) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(holdsEngineLocks(c.folder)) << c.folder.toStdString();
        if (c.made) {
            // A folder the program made must be private to the user, mode 0700.
            EXPECT_EQ(mode(c.folder), 0700);
        }

        // This process keeps the engine's files in another folder; the
        // register is refused to it all the same.
        testsupport::Messages::reset();
        // This test process runs with its own environment, so its engine locks are in another
        // folder. It must still be refused the register held by the child, with exactly one
        // message.
        testsupport::Messages::expect(ui::Ok);
        QTimer guard;
        guard.setSingleShot(true);
        // If Run never returns, the guard ends it after five seconds with code 3, and the check on
        // 0 fails instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        guard.start(5000);
        // The refusal ends Run with 0, after the one message the user acknowledges with Ok.
        EXPECT_EQ(app::Run(*qApp, db), 0);
        ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
        EXPECT_TRUE(testsupport::Messages::last().informativeText.startsWith(
            QStringLiteral("Baza danych jest otwarta w innej kopii programu")))
            << testsupport::Messages::last().informativeText.toStdString();

        // The child is ended only after the check, so it held the register throughout.
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }
}

} // namespace
