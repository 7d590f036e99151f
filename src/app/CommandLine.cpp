/*
 * Decides, from argv alone, whether the program starts, prints help or its version, prepares an
 * office register, or refuses an argument. readCommandLine scans the arguments left to right and
 * returns at the first one it acts on or refuses, skipping the Qt options it knows and their
 * values. AnswerCommandLine decodes argv, turns that result into output and an exit code, and
 * returns nothing only for a normal start.
 */
#include "CommandLine.h"

#include "app/Officeregister.h"
#include "app/Terminal.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace app {

namespace {

// The options every Qt program takes: those that are followed by a value,
// and those that stand alone. Qt accepts them with one dash or two.
const char *const kQtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "display",
    "geometry",
    "title",
    "icon",
    "name",
    "style",
    "stylesheet",
};
const char *const kQtOptionsAlone[] = {"reverse", "widgetcount", "testability", "sync", "nograb", "dograb"};
// Options Qt takes only in the form -option=value.
const char *const kQtOptionsWithEquals[] = {"qmljsdebugger", "style", "stylesheet", "plugin", "dialogs", "fontengine"};

// The option's name without its one or two leading dashes.
QString optionName(const QString &argument)
{
    // A leading "--" drops two characters, otherwise one, so "--style" and "-style" both give
    // "style"; readCommandLine calls this only for arguments that start with '-'.
    return argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
}

// An exact, case-sensitive comparison against a fixed array; N is deduced from the array, so no
// count is passed.
template <std::size_t N>
bool among(const QString &name, const char *const (&names)[N])
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

void write(std::FILE *stream, const QString &text)
{
    // The text is written as UTF-8 bytes and flushed at once, so it appears even if the process
    // ends right after.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString helpText(const QString &program)
{
    return QStringLiteral("Użycie: %1 [OPCJA]\n"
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
                          "-platform offscreen, -display :0, -style Fusion.\n")
        .arg(program);
}

struct CommandLine {
    // MissingValue, UnknownOption and UnexpectedArgument are refusals; Start is the default, kept
    // when every argument was accepted or there were none.
    enum Action { Start, Help, Version, PrepareOffice, MissingValue, UnknownOption, UnexpectedArgument };
    Action action = Start;
    QString argument; // the refused one, or the database to prepare
};

CommandLine readCommandLine(const QStringList &arguments)
{
    // The first help, version or preparation option wins, and so does the first refused argument:
    // later arguments are never looked at.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return {CommandLine::Help, {}};
        if (a == QLatin1String("--version"))
            return {CommandLine::Version, {}};
        if (a == QLatin1String("--przygotuj-baze-biura")) {
            // A following argument that starts with '-' is taken as another option rather than a
            // database name, so "--przygotuj-baze-biura --help" reports a missing value.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-')))
                return {CommandLine::MissingValue, a};
            return {CommandLine::PrepareOffice, arguments[i + 1]};
        }
        if (a.startsWith(QLatin1String("--przygotuj-baze-biura=")))
            return {CommandLine::PrepareOffice, a.mid(a.indexOf(QLatin1Char('=')) + 1)};
        // A bare "-" and any word without a leading dash are refused here.
        if (!a.startsWith(QLatin1Char('-')) || a == QLatin1String("-"))
            return {CommandLine::UnexpectedArgument, a};
        const QString name = optionName(a);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // equals > 0 requires a name before the '=': "-style=Fusion" is skipped, while "-=x" falls
        // through and is refused as unknown.
        if (equals > 0 && among(name.left(equals), kQtOptionsWithEquals))
            continue;
        if (among(name, kQtOptionsWithValue)) {
            // The next argument is skipped even if it starts with a dash; when this option is the
            // last one, the loop simply ends.
            ++i; // its value, whatever it looks like
            continue;
        }
        if (!among(name, kQtOptionsAlone))
            return {CommandLine::UnknownOption, a};
    }
    // Default-constructed: Start, with an empty argument.
    return {};
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    // Only the file name of argv[0], without its directory, names the program in messages;
    // "wokandor" is used when argv[0] is missing or gives an empty name.
    QString program = argc > 0 && argv[0] ? QFileInfo(QFile::decodeName(argv[0])).fileName() : QString();
    if (program.isEmpty())
        program = QStringLiteral("wokandor");
    const CommandLine line = readCommandLine(arguments);
    switch (line.action) {
    // Returning nothing tells the caller to go on to the windows.
    case CommandLine::Start: return std::nullopt;
    case CommandLine::Help: write(stdout, helpText(program)); return 0;
    case CommandLine::Version: write(stdout, QStringLiteral("Wokandor " WOKANDOR_VERSION "\n")); return 0;
    // The braces scope the terminal to this case; the preparation's own exit code is returned as
    // is.
    case CommandLine::PrepareOffice: {
        StandardTerminal terminal;
        return PrepareOfficeRegister(line.argument, terminal);
    }
    case CommandLine::MissingValue:
        write(stderr,
              QStringLiteral("%1: opcja %2 wymaga bazy danych na serwerze, na przykład\n"
                             "%1 %2 localhost/3050:/var/lib/firebird/3.0/data/wokandor.fdb\n")
                  .arg(program, line.argument));
        return 2;
    case CommandLine::UnknownOption:
    case CommandLine::UnexpectedArgument: break;
    }
    // Reached only for UnknownOption and UnexpectedArgument, which share one message and differ
    // only in the phrase naming the refusal.
    write(stderr,
          QStringLiteral("%1: %2 „%3”\nPolecenie „%1 --help” wypisuje dostępne opcje.\n")
              .arg(program,
                   line.action == CommandLine::UnknownOption ? QStringLiteral("nieznana opcja")
                                                             : QStringLiteral("nieoczekiwany argument"),
                   line.argument));
    return 2;
}

} // namespace app
