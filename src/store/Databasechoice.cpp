/*
 * Turns the bytes of a Wokandor.ini into a DatabaseChoice. ReadDatabaseChoiceFrom picks the first
 * candidate file that exists and hands its bytes to ReadDatabaseChoice, which decodes and parses
 * the lines and keeps only the four known keys of [Baza]. splitServer checks the Serwer value and
 * splits it into host and port. The first problem ends the reading with a Polish message in
 * IniReading.error and no choice. The choice then gives the client library its database name and
 * parameter lines.
 */
#include "Databasechoice.h"

#include "platform/text/cp1250.h"
#include "store/Locallogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <pwd.h>
#include <unistd.h>

namespace store {

namespace {

const QString kSection = QStringLiteral("Baza");
const QString kServer = QStringLiteral("Serwer");
const QString kFile = QStringLiteral("Plik");
const QString kUser = QStringLiteral("Uzytkownik");
const QString kPassword = QStringLiteral("Haslo");

// A reading with no choice, so ok() is false and the caller has only the message.
IniReading failure(const QString &error)
{
    IniReading r;
    r.error = error;
    return r;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201E%1\u201D").arg(text);
}

// Only ASCII letters, digits, dot, hyphen and underscore are allowed in a plain host name; a blank
// or a colon makes splitServer refuse the server.
bool hostCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
        c == QLatin1Char('_');
}

// "host", "host/port", "[v6 address]", "[v6 address]/port".
bool splitServer(const QString &server, QString &host, int &port)
{
    QString rest;
    // Bracketed form: close < 2 refuses both a missing ']' (-1) and an empty '[]' (1). The
    // brackets stay in host, and only hex digits, ':' and '.' may stand between them.
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        if (close < 2)
            return false;
        host = server.left(close + 1);
        for (QChar c : host.mid(1, host.size() - 2))
            if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) &&
                c != QLatin1Char(':') && c != QLatin1Char('.'))
                return false;
        rest = server.mid(close + 1);
    } else {
        const qsizetype slash = server.indexOf(QLatin1Char('/'));
        host = slash < 0 ? server : server.left(slash);
        // The port part keeps its slash: 'serwer-biura/3051' gives host 'serwer-biura' and rest
        // '/3051'. A leading slash leaves host empty and is refused.
        rest = slash < 0 ? QString() : server.mid(slash);
        if (host.isEmpty())
            return false;
        for (QChar c : host)
            if (!hostCharacter(c))
                return false;
    }
    port = 0;
    if (rest.isEmpty())
        return true;
    // A slash and one to five digits: '/' and '/123456' fail on length, while '/0' and '/65536'
    // pass it but fail the range check below.
    if (!rest.startsWith(QLatin1Char('/')) || rest.size() < 2 || rest.size() > 6)
        return false;
    for (QChar c : rest.mid(1))
        if (!c.isDigit())
            return false;
    port = rest.mid(1).toInt();
    return port >= 1 && port <= 65535;
}

} // namespace

QString DatabaseChoice::databaseName() const
{
    return (port ? QStringLiteral("%1/%2").arg(host).arg(port) : host) + QLatin1Char(':') + file;
}

QString DatabaseChoice::serverText() const
{
    return port ? QStringLiteral("%1, port %2").arg(host).arg(port) : host;
}

QStringList DatabaseChoice::connectionParams() const
{
    // The user goes through ServerUserName, so 'a.nowak ' is sent as 'A.NOWAK'. The password is
    // sent exactly as read, with any enclosing quotes already removed.
    QStringList params{QStringLiteral("user_name=") + ServerUserName(user), QStringLiteral("password=") + password,
                       QStringLiteral("lc_ctype=WIN1250")};
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    return params;
}

QString ServerUserName(const QString &login)
{
    return login.trimmed().toUpper();
}

QStringList LocalLoginParams()
{
    // The system login with the RDB$ADMIN role and no password line; LocalAdministrator looks for
    // exactly this role entry.
    return {QStringLiteral("user_name=") + SystemLogin(), QStringLiteral("sql_role_name=RDB$ADMIN"),
            QStringLiteral("lc_ctype=WIN1250")};
}

QString SystemLogin()
{
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? DatabaseChoice::defaultUser() : fromEnvironment;
}

IniReading ReadDatabaseChoice(const QByteArray &bytes)
{
    // UTF-8 as Qt writes its INI files; a file saved by an editor in the
    // Windows code page of Polish is read in that one.
    QString text = QString::fromUtf8(bytes);
    // A replacement character means the bytes are not valid UTF-8, so the whole text is decoded
    // again by text::decode. A byte order mark is dropped only after that.
    if (text.contains(QChar::ReplacementCharacter))
        text = text::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString section;
    QMap<QString, QString> keys; // of [Baza], by their names as above
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        const QString where = QStringLiteral("wiersz %1: ").arg(n + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                return failure(where + quoted(line) + QStringLiteral(" nie jest poprawną nazwą sekcji."));
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // eq <= 0 refuses a line with no '=' or nothing before it. This test comes before the
        // section test, so such a line fails the reading in any section, not only in [Baza].
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return failure(where + quoted(line) +
                           QStringLiteral(" nie jest ani sekcją, ani ustawieniem Klucz=Wartość."));
        if (section.compare(kSection, Qt::CaseInsensitive) != 0)
            continue; // other sections are not the program's business here
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Haslo=" x " keeps the blanks around x; a lone quote, or a quote at only one end, stays
        // in the value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        QString known;
        for (const QString &k : {kServer, kFile, kUser, kPassword})
            if (name.compare(k, Qt::CaseInsensitive) == 0)
                known = k;
        if (known.isEmpty())
            return failure(where +
                           QStringLiteral("nieznany klucz %1 w sekcji [Baza] (znane: Serwer, Plik, Uzytkownik, Haslo).")
                               .arg(quoted(name)));
        // The map is not cleared between sections, so a key given once in each of two [Baza]
        // sections is also refused as given twice.
        if (keys.contains(known))
            return failure(where + QStringLiteral("klucz %1 podany drugi raz.").arg(known));
        keys.insert(known, value);
    }

    DatabaseChoice choice;
    // No key of [Baza], or no such section: the default choice, the register file on this machine.
    if (keys.isEmpty()) {
        IniReading r;
        r.choice = choice;
        return r;
    }
    const QString server = keys.value(kServer);
    choice.file = keys.value(kFile);
    // An empty value counts as a missing key, so 'Serwer=' is refused like an absent Serwer; a
    // [Baza] with only Uzytkownik or Haslo also ends here.
    if (server.isEmpty())
        return failure(
            QStringLiteral("w sekcji [Baza] brak klucza Serwer (nazwa serwera, a po ukośniku numer portu)."));
    if (choice.file.isEmpty())
        return failure(QStringLiteral("w sekcji [Baza] brak klucza Plik (ścieżka lub alias bazy na serwerze)."));
    if (!splitServer(server, choice.host, choice.port))
        return failure(QStringLiteral("niepoprawna nazwa serwera %1: należy podać nazwę lub adres serwera, "
                                      "a po ukośniku ewentualnie numer portu od 1 do 65535, np. serwer/3050.")
                           .arg(quoted(server)));
    choice.onServer = true;
    // No account of the program's own: the person's, or the login window.
    choice.user = keys.value(kUser);
    // An absent Uzytkownik or Haslo leaves an empty string in place of the local defaults, and an
    // empty password makes needsLogin() true.
    choice.password = keys.value(kPassword);
    IniReading r;
    r.choice = choice;
    return r;
}

IniReading ReadDatabaseChoiceFrom(const QStringList &candidates)
{
    // Only the first candidate that exists is read; an error in it is returned, and later
    // candidates are not tried.
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("Nie można odczytać pliku ustawień %1: %2")
                               .arg(QDir::toNativeSeparators(path), f.errorString()));
        IniReading r = ReadDatabaseChoice(f.readAll());
        if (!r.ok()) {
            r.error =
                QStringLiteral("Plik ustawień %1 jest niepoprawny: %2").arg(QDir::toNativeSeparators(path), r.error);
            return r;
        }
        // A password others may read is no longer the owner's secret.
        constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Any group or other bit, execute included, refuses the file: mode 0600 passes, while 0640
        // or 0604 does not. A file without Haslo, or one that names no server, is not checked.
        if (r.choice->onServer && !r.choice->password.isEmpty() && (f.permissions() & others)) {
            const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
            return failure(QStringLiteral("Plik ustawień %1 zawiera hasło, a mogą go odczytać także inni użytkownicy "
                                          "tego komputera. Hasło z pliku zostanie użyte dopiero wtedy, gdy plik będzie "
                                          "dostępny tylko dla jego właściciela:\nchmod 600 %1")
                               .arg(native));
        }
        return r;
    }
    IniReading r;
    r.choice = DatabaseChoice();
    return r;
}

} // namespace store
