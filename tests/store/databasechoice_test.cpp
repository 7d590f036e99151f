// Which database Wokandor.ini names: the table of what an administrator may
// write and what the program makes of it.

#include "store/Databasechoice.h"

#include "support/seams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using store::DatabaseChoice;
using store::ReadDatabaseChoice;

// Runs every row of the table below through ReadDatabaseChoice; a row either names a piece of the
// expected error or gives the whole choice the text must yield.
TEST(DatabaseChoice, WhatWokandorIniSays)
{
    struct Case {
        const char *name;
        QByteArray text;
        // expected: empty error means a choice
        const char *error; // a piece of the error text
        // True when the text names a server database; every row expecting a choice without Serwer
        // and Plik has false here.
        bool onServer;
        // Host and path joined with a colon, as in "serwer-biura:/srv/firebird/wokandor.fdb";
        // compared only for rows on a server.
        const char *databaseName;
        // Rows without a [Baza] server expect SYSDBA with its password, while rows on a server
        // expect exactly what the file gives, empty included.
        const char *user;
        const char *password;
    } const cases[] = {
        {"empty file", "", "", false, "", "SYSDBA", "plumbcoat"},
        {"other sections only", "[Okno]\nX=1\n", "", false, "", "SYSDBA", "plumbcoat"},
        {"empty section", "[Baza]\n; nic\n", "", false, "", "SYSDBA", "plumbcoat"},
        {"host and path: no account of the program's own",
         "[Baza]\nSerwer=serwer-biura\nPlik=/srv/firebird/wokandor.fdb\n", "", true,
         "serwer-biura:/srv/firebird/wokandor.fdb", "", ""},
        {"host/port and alias, user and password",
         "[Baza]\nSerwer=192.168.1.10/3051\nPlik=wokandor\n"
         "Uzytkownik=biuro\nHaslo=Tajne;Hasło 1\n",
         "", true, "192.168.1.10/3051:wokandor", "biuro", "Tajne;Hasło 1"},
        {"names in any case, blanks, comments, CRLF, BOM",
         "\xEF\xBB\xBF# ustawienia\r\n [ baza ] \r\n serwer = localhost/3050 \r\n;Plik=x\r\nPLIK = C:\\Bazy\\W.fdb\r\n",
         "", true, "localhost/3050:C:\\Bazy\\W.fdb", "", ""},
        {"quotes keep blanks", "[Baza]\nSerwer=s\nPlik=\"/a b/w.fdb\"\nHaslo=\" hasło \"\n", "", true, "s:/a b/w.fdb",
         "", " hasło "},
        {"empty user and password: the login window's", "[Baza]\nSerwer=s\nPlik=p\nUzytkownik=\nHaslo=\n", "", true,
         "s:p", "", ""},
        {"IPv6 with a port", "[Baza]\nSerwer=[fd00::2]/3050\nPlik=p\n", "", true, "[fd00::2]/3050:p", "", ""},
        {"Windows code page", "[Baza]\nSerwer=s\nPlik=p\nUzytkownik=anowak\nHaslo=\xBF\xF3\xB3w\n", "", true, "s:p",
         "anowak", "\u017C\u00F3\u0142w"},
        {"no server", "[Baza]\nPlik=/srv/w.fdb\n", "brak klucza Serwer", false, "", "", ""},
        {"no path", "[Baza]\nSerwer=s\nUzytkownik=biuro\n", "brak klucza Plik", false, "", "", ""},
        {"user alone", "[Baza]\nUzytkownik=biuro\n", "brak klucza Serwer", false, "", "", ""},
        {"port not a number", "[Baza]\nSerwer=s/abc\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "", ""},
        {"port out of range", "[Baza]\nSerwer=s/70000\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "", ""},
        {"port zero", "[Baza]\nSerwer=s/0\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "", ""},
        {"host:port is not the form", "[Baza]\nSerwer=s:3050\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "",
         ""},
        {"blank in the host", "[Baza]\nSerwer=serwer biura\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "", ""},
        {"empty host", "[Baza]\nSerwer=/3050\nPlik=p\n", "niepoprawna nazwa serwera", false, "", "", ""},
        {"unknown key", "[Baza]\nSerwer=s\nPlik=p\nHasło=x\n", "wiersz 4: nieznany klucz", false, "", "", ""},
        {"a key twice", "[Baza]\nSerwer=s\nPlik=p\nserwer=t\n", "wiersz 4: klucz Serwer podany drugi raz", false, "",
         "", ""},
        {"not a line of INI", "[Baza]\nSerwer s\n", "wiersz 2:", false, "", "", ""},
        {"broken section", "[Baza\nSerwer=s\n", "wiersz 1:", false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const store::IniReading r = ReadDatabaseChoice(c.text);
        // A non-empty error piece means the text must be refused, and only containment is checked,
        // so "wiersz 2:" matches whatever follows the line number.
        if (*c.error) {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference choice, which a failed
        // reading does not provide.
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.choice->onServer, c.onServer);
        if (c.onServer) {
            EXPECT_EQ(r.choice->databaseName(), QString::fromUtf8(c.databaseName));
        }
        EXPECT_EQ(r.choice->user, QString::fromUtf8(c.user));
        EXPECT_EQ(r.choice->password, QString::fromUtf8(c.password));
        // A login is needed only on a server with no password: "host and path" needs one, while
        // the row with Haslo and every local row do not.
        EXPECT_EQ(r.choice->needsLogin(), c.onServer && !*c.password);
        // The user name goes up in case, so "biuro" gives "user_name=BIURO"; the character set is
        // WIN1250 for every row.
        EXPECT_EQ(r.choice->connectionParams(),
                  (QStringList{QStringLiteral("user_name=") + r.choice->user.toUpper(),
                               QStringLiteral("password=") + r.choice->password, QStringLiteral("lc_ctype=WIN1250")}));
    }
}

TEST(DatabaseChoice, ServerText)
{
    // Before any port is set, the server text is the host alone; setting 3051 appends ", port
    // 3051".
    DatabaseChoice c;
    c.host = QStringLiteral("serwer-biura");
    EXPECT_EQ(c.serverText(), QStringLiteral("serwer-biura"));
    c.port = 3051;
    EXPECT_EQ(c.serverText(), QStringLiteral("serwer-biura, port 3051"));
}

// The first file that exists is read; a file the user may not read is an
// error naming it, never a silent fall-back to another database.
TEST(DatabaseChoice, TheFirstFileThatExists)
{
    QTemporaryDir dir;
    // Directory "a" is never created, so the first candidate never exists and each reading falls
    // through to the second.
    const QString first = dir.filePath(QStringLiteral("a/Wokandor.ini"));
    const QString second = dir.filePath(QStringLiteral("b/Wokandor.ini"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    // WriteOnly truncates, so each call replaces the file's whole text; an ASSERT failure here
    // leaves only the lambda, not the test.
    auto write = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };

    // Neither file exists: this is no error but a local choice.
    store::IniReading none = store::ReadDatabaseChoiceFrom({first, second});
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.choice->onServer);

    write(second, "[Baza]\nSerwer=s\nPlik=p\n");
    store::IniReading r = store::ReadDatabaseChoiceFrom({first, second});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.choice->databaseName(), QStringLiteral("s:p"));

    // A file without Plik is refused, and the error starts with that file's path rather than
    // falling back to the first file or to a local database.
    write(second, "[Baza]\nSerwer=s\n");
    r = store::ReadDatabaseChoiceFrom({first, second});
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Plik ustawień ") + second)) << r.error.toStdString();

    // A password is taken only from a file its owner alone may read; any
    // right of the group or of others refuses the file, naming it and the fix.
    struct Mode {
        QFileDevice::Permissions permissions;
        bool refused;
    } const modes[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false},
        {QFileDevice::ReadOwner, false},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOther, true},
        {QFileDevice::ReadOwner | QFileDevice::ExeGroup, true},
    };
    for (const Mode &m : modes) {
        // The trace shows the permission flags as a number, so a failing row can be told apart.
        SCOPED_TRACE(int(m.permissions));
        write(second, "[Baza]\nSerwer=s\nPlik=p\nUzytkownik=biuro\nHaslo=tajne-haslo\n");
        // Modes are set after writing because several of them, such as ReadOwner alone, would stop
        // the next write from opening the file.
        ASSERT_TRUE(QFile::setPermissions(second, m.permissions));
        r = store::ReadDatabaseChoiceFrom({first, second});
        EXPECT_EQ(r.ok(), !m.refused);
        if (m.refused) {
            EXPECT_TRUE(r.error.contains(second)) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(QStringLiteral("chmod 600 ") + second)) << r.error.toStdString();
            // The refusal names the file and the chmod command but must never carry the password
            // it refused to use.
            EXPECT_FALSE(r.error.contains(QStringLiteral("tajne-haslo")));
        } else {
            EXPECT_EQ(r.choice->password, QStringLiteral("tajne-haslo"));
        }
        // Restores owner read and write so the next row's write can open the file.
        QFile::setPermissions(second, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Without a password the file's mode does not matter.
    write(second, "[Baza]\nSerwer=s\nPlik=p\nUzytkownik=biuro\n");
    // ReadOther would refuse a file with a password; without Haslo the reading must still succeed.
    QFile::setPermissions(second, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    r = store::ReadDatabaseChoiceFrom({first, second});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // No password on a server, so the login window will ask for one.
    EXPECT_TRUE(r.choice->needsLogin());

    // Root can read a file whatever its mode, so the unreadable case can only be checked for other
    // users.
    if (::geteuid() != 0) { // root reads every file
        write(second, "[Baza]\nSerwer=s\nPlik=p\n");
        // The owner keeps write but loses read, so opening the existing file for reading fails and
        // the error names it.
        QFile::setPermissions(second, QFileDevice::WriteOwner);
        r = store::ReadDatabaseChoiceFrom({first, second});
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Nie można odczytać pliku ustawień ") + second));
    }
}

} // namespace
