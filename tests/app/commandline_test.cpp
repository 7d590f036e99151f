// The command line of the real program: --help and --version answered with
// no display and no database, mistyped arguments refused with exit code 2,
// and the Qt library's own options left to it.

#include "support/dbfixture.h"
#include "support/program.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

namespace {

// Fixture for tests that run the built program as a child process.
class CommandLine : public testsupport::Test { };

// An environment in which a program that tried to open a window would fail at
// once (the X11 platform and no display), with a home of its own where a
// program that touched the database would leave the engine's lock folder.
QProcessEnvironment withoutDisplay(const QString &home)
{
    // FIREBIRD_LOCK and the XDG folders are removed, so the program has nothing but the temporary
    // HOME to write into.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME", "FIREBIRD_LOCK"})
        env.remove(QString::fromLatin1(name));
    // With xcb forced and DISPLAY removed, any attempt to show a window fails at once instead of
    // hanging.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

TEST_F(CommandLine, AnswersWithoutDisplayOrDatabase)
{
    QTemporaryDir dir, home;
    // The copy is named wokandor, and at the end the folder must hold that single entry.
    const QString program = testsupport::copyProgram(dir.path(), QStringLiteral("wokandor"));
    ASSERT_FALSE(program.isEmpty());
    const QString help = QStringLiteral("Użycie: wokandor [OPCJA]\n"
                                        "Wokandor, rejestr spraw sądowych kancelarii.\n"
                                        "\n"
                                        "Bez opcji otwiera rejestr i pokazuje jego okno.\n"
                                        "\n"
                                        "  -h, --help     wypisuje tę pomoc i kończy działanie\n"
                                        "      --version  wypisuje wersję programu i kończy działanie\n"
                                        "      --przygotuj-baze-biura SERWER/PORT:ŚCIEŻKA\n"
                                        "                 przygotowuje rejestr biura na serwerze Firebird: tworzy\n"
                                        "                 bazę (albo uzupełnia istniejącą), role WOKANDOR_ODCZYT,\n"
                                        "                 WOKANDOR_PRACA i WOKANDOR_ADMIN z uprawnieniami, historię\n"
                                        "                 zmian i pierwszego administratora rejestru; pyta o login\n"
                                        "                 i hasło administratora serwera (domyślnie SYSDBA) oraz\n"
                                        "                 o login i hasło pierwszego administratora. Kod wyjścia:\n"
                                        "                 0 gotowe, 1 serwer odmówił lub nie odpowiada, 2 błędne\n"
                                        "                 dane (nic nie wysłano do serwera albo nie utworzono\n"
                                        "                 użytkownika)\n"
                                        "\n"
                                        "Przyjmuje też standardowe opcje biblioteki Qt, na przykład\n"
                                        "-platform offscreen, -display :0, -style Fusion.\n");
    // Builds the two-line refusal on standard error: what was wrong and the argument in Polish
    // quotes, then the hint to run --help.
    auto refused = [](const QString &what, const QString &argument) {
        return QStringLiteral("wokandor: %1 „%2”\nPolecenie „wokandor --help” wypisuje dostępne opcje.\n")
            .arg(what, argument);
    };
    const QString unknown = QStringLiteral("nieznana opcja");
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
    };
    // Each case gives the arguments, the expected exit code, and the exact standard output and
    // error. The version line comes from WOKANDOR_VERSION at build time, so it always matches the
    // built program. In "help after Qt's options", -platform offscreen is a Qt option with a value
    // and -reverse one without, and --help must still answer with code 0. --version=2 is refused
    // as unknown, not answered.
    const std::vector<Case> cases = {
        {"version", {QStringLiteral("--version")}, 0, QStringLiteral("Wokandor " WOKANDOR_VERSION "\n"), {}},
        {"help", {QStringLiteral("--help")}, 0, help, {}},
        {"short help", {QStringLiteral("-h")}, 0, help, {}},
        {"help after Qt's options",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"),
          QStringLiteral("--help")},
         0,
         help,
         {}},
        {"an unknown long option", {QStringLiteral("--bogus")}, 2, {}, refused(unknown, QStringLiteral("--bogus"))},
        {"an unknown short option", {QStringLiteral("-x")}, 2, {}, refused(unknown, QStringLiteral("-x"))},
        {"an option with a value it does not take",
         {QStringLiteral("--version=2")},
         2,
         {},
         refused(unknown, QStringLiteral("--version=2"))},
        {"an unknown option after a Qt option and its value",
         {QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--wersja")},
         2,
         {},
         refused(unknown, QStringLiteral("--wersja"))},
        {"a file name",
         {QStringLiteral("sprawy.gdb")},
         2,
         {},
         refused(QStringLiteral("nieoczekiwany argument"), QStringLiteral("sprawy.gdb"))},
        {"the office's preparation without its database",
         {QStringLiteral("--przygotuj-baze-biura")},
         2,
         {},
         QStringLiteral("wokandor: opcja --przygotuj-baze-biura wymaga bazy danych na serwerze, na przykład\n"
                        "wokandor --przygotuj-baze-biura localhost/3050:/var/lib/firebird/3.0/data/wokandor.fdb\n")},
        {"the office's preparation with a file",
         {QStringLiteral("--przygotuj-baze-biura"), QStringLiteral("sprawy.gdb")},
         2,
         {},
         QStringLiteral("„sprawy.gdb” nie jest bazą danych na serwerze. Podaj ją jako SERWER/PORT:ŚCIEŻKA, na przykład "
                        "localhost/3050:/var/lib/firebird/3.0/data/wokandor.fdb.\n")},
    };
    // Each case starts a fresh process in the same displayless environment. NormalExit tells a
    // refusal with code 2 apart from a crash.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessEnvironment(withoutDisplay(home.path()));
        p.start(program, c.arguments);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.out);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), c.err);
    }
    // Nothing was opened or made: no register beside the program, no lock
    // folder of the engine, nothing in the home.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("wokandor")});
    // Hidden entries are checked too, so a lock folder under the home's .cache would show here.
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Qt's own options still reach the library: the platform given on the
// command line (no display, no platform in the environment) starts the
// program on its register.
TEST_F(CommandLine, QtOptionsReachTheLibrary)
{
    QTemporaryDir dir, home;
    // The database goes into Baza next to the program as WokandorDB.gdb, the file the program is
    // then awaited to lock.
    const QString program = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(program.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString db =
        testsupport::createDatabase(dir.filePath(QStringLiteral("Baza")), QStringLiteral("WokandorDB.gdb"));
    QProcess p;
    QProcessEnvironment env = withoutDisplay(home.path());
    // QT_QPA_PLATFORM is removed, so the offscreen platform can come only from the command line.
    // Without it the program has no display to start on.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(
        program,
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"), QStringLiteral("Fusion")});
    ASSERT_TRUE(p.waitForStarted(5000));
    // Reaching the locked register shows the program got past starting Qt with the given options.
    EXPECT_TRUE(testsupport::waitUntilLocked(p, db)) << p.readAllStandardError().toStdString();
    // terminate asks the program to end, and exit code 0 expects it to close in an orderly way.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
