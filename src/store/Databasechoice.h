#pragma once

// Which database the program opens: the register file of a single desk, or a
// database on a Firebird server that several desks of an office share, as
// Wokandor.ini names it:
//
//   [Baza]
//   Serwer=serwer-biura        ; a host, optionally host/port
//   Plik=/srv/firebird/wokandor.fdb   ; the path or alias on the server
//   Uzytkownik=anowak          ; optional: the login window offers it
//   Haslo=...                  ; optional, for an unattended desk only
//
// Without Haslo each person logs in at start (the login window). A Haslo is
// used only from a file its owner alone may read (mode 0600 or stricter);
// otherwise the file is refused.
//
// The file is Qt's INI format as an administrator writes it by hand: lines
// of [Section] and Key=Value, comments after ";" or "#" at the start of a
// line, section and key names in any letter case. A value is taken as
// written, blanks around it trimmed; one in double quotes keeps what is
// between them exactly (a password that begins or ends with a blank).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

struct DatabaseChoice {
    // The user of the register file on this machine (the embedded engine
    // checks no password). A server is never reached with these: there each
    // person logs in as themselves.
    static QString defaultUser() { return QStringLiteral("SYSDBA"); }
    static QString defaultPassword() { return QStringLiteral("plumbcoat"); }

    bool onServer = false;                // false: the register file on this machine
    QString host;                         // the server, as Serwer names it without the port
    int port = 0;                         // 0: the server's usual port (3050)
    QString file;                         // the path or alias on the server
    QString user = defaultUser();         // on a server: Uzytkownik, or empty
    QString password = defaultPassword(); // on a server: Haslo, or empty
    QString role;                         // the role to work in on a server; empty: none

    // On a server without a password from Wokandor.ini: the person logs in.
    bool needsLogin() const { return onServer && password.isEmpty(); }

    // "host:file" or "host/port:file", the name the client library takes.
    QString databaseName() const;
    // The server as people read it: "serwer-biura" or "serwer-biura, port 3051".
    QString serverText() const;
    // The connection's parameter lines: user_name, password, lc_ctype=WIN1250,
    // and sql_role_name with a role.
    QStringList connectionParams() const;
};

// The name the server keeps for a login typed without quotes: upper case, so
// that a login with a dot or a leading digit ("a.nowak"), which the client
// library would send as typed, is the same person however it is written.
QString ServerUserName(const QString &login);

// What a Wokandor.ini says, or why it cannot be used (in Polish, naming the
// line or the key).
struct IniReading {
    std::optional<DatabaseChoice> choice;
    QString error;
    bool ok() const { return choice.has_value(); }
};

// Reads the text of a Wokandor.ini. A file without a [Baza] section, or with
// one that names none of its keys, leaves the register file on this machine.
IniReading ReadDatabaseChoice(const QByteArray &text);

// Reads the first of `candidates` that exists. None: the register file on
// this machine. A file that cannot be read (a user without the right to read
// it) is an error that names it; so is one that holds a password and that
// others than its owner may read (with the fix: chmod 600).
IniReading ReadDatabaseChoiceFrom(const QStringList &candidates);

} // namespace store
