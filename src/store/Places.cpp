/*
 * Works out where the register, the handbook and the settings file lie. A build keeps them beside
 * the executable; an installation is recognised by a "bin" folder with share/wokandor/schema.sql
 * beside it. baseFolder resolves the XDG data and configuration folders with their home defaults,
 * and everything per user goes into a "Wokandor" folder under them. CreateEmptyRegister reads the
 * schema, makes the missing folders with makeFolders (owner-only access), and then has the engine
 * create the file.
 */
#include "Places.h"

#include "store/Locallogin.h"

#include "platform/sql/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace store {

namespace {

// A relative path, joined either to the program folder or to the user's data folder.
const QString kRegister = QStringLiteral("Baza/WokandorDB.gdb");
const QString kSettings = QStringLiteral("Wokandor.ini");
const QString kFolder = QStringLiteral("Wokandor");

// A folder of the XDG base directories: the variable when it holds an
// absolute path, otherwise the default under the home folder.
QString baseFolder(const QProcessEnvironment &env, const QString &variable, const QString &defaultInHome)
{
    const QString value = env.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + defaultInHome);
}

// Makes the folder and those above it that are missing, each with access for
// the user alone. Returns 0, or the error of the folder that could not be made.
int makeFolders(const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return 0;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) {
        if (const int error = makeFolders(parent))
            return error;
    }
    // A failed mkdir still counts as success when the folder now exists, for instance when another
    // process made it at the same moment.
    if (::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) == 0 || QFileInfo(clean).isDir())
        return 0;
    return errno;
}

} // namespace

// The folder name must be exactly "bin", and the schema must be an existing file. For /usr/bin
// this checks /usr/share/wokandor/schema.sql; anything else yields an empty string, meaning "not
// installed".
QString InstalledSchema(const QString &programFolder)
{
    const QDir bin(QDir::cleanPath(programFolder));
    if (bin.dirName() != QLatin1String("bin"))
        return {};
    const QString schema = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/wokandor/schema.sql")));
    return QFileInfo(schema).isFile() ? schema : QString();
}

QString UserDataFolder(const QProcessEnvironment &env)
{
    return baseFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")) + QLatin1Char('/') +
        kFolder;
}

QString UserConfigFolder(const QProcessEnvironment &env)
{
    return baseFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config")) + QLatin1Char('/') + kFolder;
}

// Only the installed case returns a schema, which lets a missing register be created in the user's
// folder. A build returns an empty schema, so a missing file beside the executable stays an error.
RegisterPlace ProgramRegister(const QString &programFolder, const QProcessEnvironment &env)
{
    const QString schema = InstalledSchema(programFolder);
    if (schema.isEmpty())
        return {QDir(programFolder).filePath(kRegister), {}};
    return {UserDataFolder(env) + QLatin1Char('/') + kRegister, schema};
}

RegisterPlace ChosenRegister(const QString &path)
{
    return path.isEmpty() ? ProgramRegister(QCoreApplication::applicationDirPath()) : RegisterPlace{path, {}};
}

// cleanPath resolves the "..": /usr/bin gives /usr/share/doc/wokandor/handbook/index.html.
QString HandbookPage(const QString &programFolder)
{
    const QDir folder(QDir::cleanPath(programFolder));
    const QString page = InstalledSchema(programFolder).isEmpty()
        ? QStringLiteral("doc/handbook/index.html")
        : QStringLiteral("../share/doc/wokandor/handbook/index.html");
    return QDir::cleanPath(folder.absoluteFilePath(page));
}

// The order decides precedence, because FindSettingsFile takes the first file that exists: a file
// beside the executable wins over the user's.
QStringList SettingsFiles(const QString &programFolder, const QProcessEnvironment &env)
{
    return {QDir(programFolder).filePath(kSettings), UserConfigFolder(env) + QLatin1Char('/') + kSettings};
}

QString FindSettingsFile(const QString &programFolder, const QProcessEnvironment &env)
{
    for (const QString &file : SettingsFiles(programFolder, env))
        if (QFileInfo(file).isFile())
            return file;
    return {};
}

QString ProgramSettingsFile(const QProcessEnvironment &env)
{
    return FindSettingsFile(QCoreApplication::applicationDirPath(), env);
}

// The schema is read in full before any folder is made, so an unreadable schema leaves nothing
// behind. Both failures become sql::Error, with the system's error text for the folder.
void CreateEmptyRegister(const QString &path, const QString &schema)
{
    QFile script(schema);
    if (!script.open(QIODevice::ReadOnly))
        throw sql::Error(
            QStringLiteral("Nie można odczytać schematu bazy danych %1: %2").arg(schema, script.errorString()));
    const QString statements = QString::fromUtf8(script.readAll());
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = makeFolders(folder))
        throw sql::Error(QStringLiteral("Nie można utworzyć folderu %1: %2")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    // Made in the name of the system login, who owns it and opens it.
    sql::Connection::createDatabase(QFileInfo(path).absoluteFilePath(), statements, true, SystemLogin(), QString());
}

} // namespace store
