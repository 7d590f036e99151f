// Where the program keeps its files: the register beside the executable or in
// the user's data folder, the settings file, and the one way a register is
// made.

#include "store/Places.h"

#include "support/dbfixture.h"
#include "support/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

class Places : public testsupport::Test { };

const QString kSchema = QStringLiteral(WOKANDOR_SCHEMA);

int mode(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

qulonglong inode(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

void insertCase(const QString &db, int lp)
{
    sql::Connection c;
    c.setDatabaseName(db);
    c.setParams(
        {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumbcoat"), QStringLiteral("lc_ctype=WIN1250")});
    c.open();
    sql::Transaction t(&c);
    sql::Query q(&c, &t);
    q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rodzaj_sprawy) VALUES (%1, '%1/06', 601, 'Eksmisja')")
                  .arg(lp)});
    q.execute();
    t.commit();
    c.close();
}

QStringList caseNumbers(const QString &db)
{
    QStringList out;
    for (const QStringList &row : testsupport::fileRows(db, QStringLiteral("SELECT ZO FROM Sprawy")))
        out << row.value(0);
    return out;
}

// The data-folder rule, through the real program: copied into a folder of its
// own (as a build or a copy), or laid out as the package installs it (in
// <prefix>/bin, with the schema in <prefix>/share/wokandor), and started
// under each setting of the user's data folder. The program opens the
// register the rule names, creates it when installed and missing, and never
// replaces one that is there.
TEST_F(Places, TheProgramKeepsItsRegisterBesideItselfOrInTheUsersDataFolder)
{
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString xdg = scratch.filePath(QStringLiteral("xdg"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(xdg));
    // A user who cannot write beside the installed executable, with a home of
    // his own (the scratch folder open to him for reading only).
    const QString otherHome = scratch.filePath(QStringLiteral("home-nobody"));
    ASSERT_TRUE(QDir().mkpath(otherHome));
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(otherHome).constData(), 65534, 65534), 0);

    // A copy of the build: the executable with its register beside it.
    const QString copyFolder = scratch.filePath(QStringLiteral("kopia"));
    QDir().mkpath(copyFolder + QStringLiteral("/Baza"));
    const QString copy = testsupport::copyProgram(copyFolder);
    const QString beside =
        testsupport::createDatabase(copyFolder + QStringLiteral("/Baza"), QStringLiteral("WokandorDB.gdb"));
    // A folder named bin is no installation without the schema beside it.
    const QString binFolder = scratch.filePath(QStringLiteral("opt/bin"));
    QDir().mkpath(binFolder + QStringLiteral("/Baza"));
    const QString inBin = testsupport::copyProgram(binFolder);
    const QString besideInBin =
        testsupport::createDatabase(binFolder + QStringLiteral("/Baza"), QStringLiteral("WokandorDB.gdb"));
    // An installation, in a folder the test (and so the program) may write to.
    const QString prefix = scratch.filePath(QStringLiteral("usr"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/wokandor"));
    ASSERT_TRUE(QFile::copy(kSchema, prefix + QStringLiteral("/share/wokandor/schema.sql")));
    const QString installed = testsupport::copyProgram(prefix + QStringLiteral("/bin"), QStringLiteral("wokandor"));
    ASSERT_FALSE(copy.isEmpty() || inBin.isEmpty() || installed.isEmpty());

    const QString inHome = home + QStringLiteral("/.local/share/Wokandor/Baza/WokandorDB.gdb");
    const QString inOtherHome = otherHome + QStringLiteral("/.local/share/Wokandor/Baza/WokandorDB.gdb");
    const QString inXdg = xdg + QStringLiteral("/Wokandor/Baza/WokandorDB.gdb");
    const QString missing = scratch.filePath(QStringLiteral("brak/dane"));
    const QString inMissing = missing + QStringLiteral("/Wokandor/Baza/WokandorDB.gdb");
    enum Existing { Created, Kept };
    struct Case {
        const char *name;
        QString program;
        const char *dataHome;
        QString xdgValue;
        QString expected;
        Existing existing;
        bool otherUser = false; // run as "nobody", who cannot write the executable's folder
    };
    const std::vector<Case> cases = {
        {"a copy of the build: beside the executable", copy, "set", xdg, beside, Kept},
        {"a copy in a folder named bin: beside the executable", inBin, nullptr, {}, besideInBin, Kept},
        {"installed, XDG_DATA_HOME unset: ~/.local/share", installed, nullptr, {}, inHome, Created},
        {"installed again: the same register", installed, nullptr, {}, inHome, Kept},
        {"installed, XDG_DATA_HOME set", installed, "set", xdg, inXdg, Created},
        {"installed, XDG_DATA_HOME a missing folder: made", installed, "set", missing, inMissing, Created},
        {"installed, XDG_DATA_HOME empty: ~/.local/share", installed, "set", QString(), inHome, Kept},
        {"installed, XDG_DATA_HOME relative: ~/.local/share", installed, "set", QStringLiteral("dane"), inHome, Kept},
        {"installed, a user who cannot write beside it: his ~/.local/share",
         installed,
         nullptr,
         {},
         inOtherHome,
         Created,
         true},
        {"installed, that user again", installed, nullptr, {}, inOtherHome, Kept, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = QFileInfo::exists(c.expected);
        ASSERT_EQ(existed, c.existing == Kept);
        qulonglong before = 0;
        if (existed) {
            insertCase(c.expected, int(&c - cases.data()) + 1);
            before = inode(c.expected);
        }
        const QStringList rowsBefore = existed ? caseNumbers(c.expected) : QStringList();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        if (c.dataHome)
            env.insert(QStringLiteral("XDG_DATA_HOME"), c.xdgValue);
        env.insert(QStringLiteral("HOME"), c.otherUser ? otherHome : home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The engine's lock folder follows the user's own folders.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(scratch.path());
        if (c.otherUser)
            p.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"), c.program});
        else
            p.start(c.program, {});
        ASSERT_TRUE(p.waitForStarted(5000));
        EXPECT_TRUE(testsupport::waitUntilLocked(p, c.expected)) << p.readAllStandardError().toStdString();
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);

        if (existed) {
            EXPECT_EQ(inode(c.expected), before) << "the register was replaced";
            EXPECT_EQ(caseNumbers(c.expected), rowsBefore);
        } else {
            // An empty register of the program, in folders for the user alone.
            EXPECT_EQ(caseNumbers(c.expected), QStringList());
            EXPECT_EQ(mode(QFileInfo(c.expected).path()), 0700);
            EXPECT_EQ(mode(QFileInfo(c.expected).path() + QStringLiteral("/..")), 0700);
        }
        // A copy never reaches for the data folder.
        if (c.program != installed) {
            EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.local")));
            EXPECT_FALSE(QFileInfo::exists(xdg + QStringLiteral("/Wokandor")));
        }
        // Nothing beside the installed executable, writable as its folder is.
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/Baza")));
    }
    // A relative XDG_DATA_HOME was not taken from the working folder.
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("dane"))));
}

// The rule itself for the settings file of office mode: beside the program,
// then the user's configuration folder.
TEST_F(Places, SettingsFileIsLookedForBesideTheProgramThenInTheUsersConfigFolder)
{
    QTemporaryDir scratch;
    const QString program = scratch.filePath(QStringLiteral("program"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString config = scratch.filePath(QStringLiteral("config"));
    struct Case {
        const char *name;
        const char *configHome;
        QString value;
        QString expectedSecond;
    };
    const std::vector<Case> cases = {
        {"XDG_CONFIG_HOME unset", nullptr, {}, home + QStringLiteral("/.config/Wokandor/Wokandor.ini")},
        {"XDG_CONFIG_HOME set", "set", config, config + QStringLiteral("/Wokandor/Wokandor.ini")},
        {"XDG_CONFIG_HOME empty", "set", QString(), home + QStringLiteral("/.config/Wokandor/Wokandor.ini")},
        {"XDG_CONFIG_HOME relative", "set", QStringLiteral("config"),
         home + QStringLiteral("/.config/Wokandor/Wokandor.ini")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        if (c.configHome)
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.value);
        EXPECT_EQ(store::SettingsFiles(program, env),
                  (QStringList{program + QStringLiteral("/Wokandor.ini"), c.expectedSecond}));
    }

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    const QString besideIni = program + QStringLiteral("/Wokandor.ini");
    const QString userIni = config + QStringLiteral("/Wokandor/Wokandor.ini");
    EXPECT_EQ(store::FindSettingsFile(program, env), QString());
    ASSERT_TRUE(touch(userIni));
    EXPECT_EQ(store::FindSettingsFile(program, env), userIni);
    ASSERT_TRUE(touch(besideIni));
    EXPECT_EQ(store::FindSettingsFile(program, env), besideIni);
    // A folder of that name is no settings file.
    QFile::remove(besideIni);
    QDir().mkpath(besideIni);
    EXPECT_EQ(store::FindSettingsFile(program, env), userIni);

    // The running program looks beside its own executable first.
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/Wokandor.ini")));
    EXPECT_EQ(store::ProgramSettingsFile(env), userIni);
    QFile::remove(userIni);
    EXPECT_EQ(store::ProgramSettingsFile(env), QString());
}

// The one way a register is made refuses what would lose or hide data, and
// leaves nothing behind when it fails.
TEST_F(Places, CreateEmptyRegisterNeverReplacesAFileAndLeavesNothingWhenItFails)
{
    QTemporaryDir scratch;
    // An existing register, with a case in it.
    const QString existing = testsupport::createDatabase(scratch.path(), QStringLiteral("istniejaca.gdb"));
    insertCase(existing, 7);
    const qulonglong before = inode(existing);
    EXPECT_THROW(store::CreateEmptyRegister(existing, kSchema), sql::Error);
    EXPECT_EQ(inode(existing), before);
    EXPECT_EQ(caseNumbers(existing), QStringList{QStringLiteral("7/06")});

    // No schema to read.
    const QString noSchema = scratch.filePath(QStringLiteral("a/b/WokandorDB.gdb"));
    EXPECT_THROW(store::CreateEmptyRegister(noSchema, scratch.filePath(QStringLiteral("brak.sql"))), sql::Error);
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("a"))));

    // A schema the engine refuses halfway: no half-made file stays.
    QFile bad(scratch.filePath(QStringLiteral("zly.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("CREATE TABLE A (X INTEGER);\nTO NIE JEST SQL;\n");
    bad.close();
    const QString half = scratch.filePath(QStringLiteral("polowa.gdb"));
    EXPECT_THROW(store::CreateEmptyRegister(half, bad.fileName()), sql::Error);
    EXPECT_FALSE(QFileInfo::exists(half));

    // A file where a folder should be.
    ASSERT_TRUE(touch(scratch.filePath(QStringLiteral("plik"))));
    EXPECT_THROW(store::CreateEmptyRegister(scratch.filePath(QStringLiteral("plik/Baza/WokandorDB.gdb")), kSchema),
                 sql::Error);
}

} // namespace

// The handbook lies beside a build's executable, or where the package puts
// documentation when the program is installed.
TEST_F(Places, TheHandbookIsBesideABuildOrInTheInstalledDocumentation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString build = dir.filePath(QStringLiteral("build"));
    const QString prefix = dir.filePath(QStringLiteral("usr"));
    ASSERT_TRUE(touch(prefix + QStringLiteral("/share/wokandor/schema.sql")));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(build));

    EXPECT_EQ(store::HandbookPage(build), build + QStringLiteral("/doc/handbook/index.html"));
    EXPECT_EQ(store::HandbookPage(prefix + QStringLiteral("/bin")),
              prefix + QStringLiteral("/share/doc/wokandor/handbook/index.html"));
    // A folder named bin without the installed schema is a copy, not an installation.
    const QString copy = dir.filePath(QStringLiteral("copy/bin"));
    ASSERT_TRUE(QDir().mkpath(copy));
    EXPECT_EQ(store::HandbookPage(copy), copy + QStringLiteral("/doc/handbook/index.html"));
}
