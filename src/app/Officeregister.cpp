/*
 * Prepares an office's register on a Firebird server from the terminal. It checks the address and
 * every login before connecting, then opens the database as the server administrator or creates it
 * from the bundled schema. An existing database is first checked against that schema. Its objects
 * and roles are then brought up to date with cases::KeepUpRegister, and the first register
 * administrator is created or promoted. A failure is reported on the terminal and ends the run
 * with kBadInput or kServerRefused; kPrepared is returned only after the last step.
 */
#include "Officeregister.h"

#include "cases/Upkeep.h"
#include "platform/sql/address.h"
#include "platform/sql/server.h"
#include "platform/sql/sql.h"
#include "store/Databasefile.h"
#include "store/Officeaccess.h"
#include "store/Officepeople.h"

#include <QFile>

namespace app {

namespace {

// Applies only to the first administrator's new password; the server administrator's password need
// only be non-empty.
constexpr int kMinimumPassword = 8;

void wipe(QString &secret)
{
    secret.fill(QLatin1Char(' '));
    secret.clear();
}

QStringList connectionParams(const QString &user, const QString &password)
{
    // The session character set is WIN1250 for every connection made with these parameters.
    return {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
            QStringLiteral("lc_ctype=WIN1250")};
}

// Why the server at `server` could not be used, as the administrator reads it.
QString serverFailure(const QString &server, const QString &user, const sql::Error &error)
{
    QString sentence;
    // The insecure-server check comes before the error kinds, so it decides the sentence whatever
    // kind the error has.
    if (sql::isInsecureServer(error))
        sentence = QStringLiteral("Serwer %1 nie szyfruje połączenia (WireCrypt = Disabled) albo nie przyjmuje "
                                  "logowania SRP; program nie łączy się z nim.")
                       .arg(server);
    else if (error.kind() == sql::ErrorKind::Unreachable)
        sentence = QStringLiteral("Serwer %1 nie odpowiada.").arg(server);
    else if (error.kind() == sql::ErrorKind::LoginRefused)
        sentence = QStringLiteral("Serwer %1 nie przyjął użytkownika %2 lub hasła.").arg(server, user);
    else if (error.kind() == sql::ErrorKind::NoPrivilege)
        sentence = QStringLiteral("Użytkownik %1 nie ma na serwerze %2 prawa do tej bazy danych.").arg(user, server);
    else
        sentence = QStringLiteral("Serwer %1 odmówił.").arg(server);
    // The server's own message is always appended on a new line.
    return sentence + QStringLiteral("\nOdpowiedź serwera: ") + error.message();
}

void run(sql::Connection &c, const QStringList &statements)
{
    // All statements run in one transaction, committed at the end; an exception from any of them
    // propagates before the commit.
    sql::Transaction t(&c);
    sql::Query q(&c, &t);
    for (const QString &statement : statements) {
        q.setSql({statement});
        q.execute();
    }
    t.commit();
}

bool userExists(sql::Connection &c, const QString &login)
{
    sql::Transaction t(&c);
    sql::Query q(&c, &t);
    // The name is looked up in the form the server stores, through store::ServerUserName; a count
    // above zero means the user exists.
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :Name")});
    q.setParam(QStringLiteral("Name"), store::ServerUserName(login));
    q.open();
    const bool exists = q.text(0, 0).toInt() > 0;
    q.close();
    t.commit();
    return exists;
}

} // namespace

QString RegisterSchema()
{
    // Read from the Qt resources; an empty result means no schema, which PrepareOfficeRegister
    // treats as a failure before creating anything.
    QFile f(QStringLiteral(":/wokandor/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

int PrepareOfficeRegister(const QString &databaseName, Terminal &terminal)
{
    const sql::DatabaseAddress address = sql::splitDatabaseName(databaseName);
    // Only a remote address with a non-blank path is accepted; a local path, or an address whose
    // path is blank, is refused before any prompt.
    if (!address.remote() || address.path.trimmed().isEmpty()) {
        terminal.complain(QStringLiteral("„%1” nie jest bazą danych na serwerze. Podaj ją jako SERWER/PORT:ŚCIEŻKA, "
                                         "na przykład localhost/3050:/var/lib/firebird/3.0/data/wokandor.fdb.")
                              .arg(databaseName));
        return kBadInput;
    }
    const QString server = address.server;

    // Every answer first, each login checked before anything is sent.
    const std::optional<QString> adminAnswer = terminal.ask(QStringLiteral("Administrator serwera [SYSDBA]: "), false);
    if (!adminAnswer) {
        terminal.complain(QStringLiteral("Przerwano: brak odpowiedzi."));
        return kBadInput;
    }
    // The answer is trimmed, and a blank answer means SYSDBA.
    const QString admin = adminAnswer->trimmed().isEmpty() ? QStringLiteral("SYSDBA") : adminAnswer->trimmed();
    const QString loginRule = QStringLiteral("login to od 1 do 31 liter (bez polskich znaków), cyfr, znaków „_” i „.”");
    if (!store::IsValidLogin(admin)) {
        terminal.complain(QStringLiteral("Nieprawidłowy login administratora serwera „%1”: %2.").arg(admin, loginRule));
        return kBadInput;
    }
    std::optional<QString> adminPassword =
        terminal.ask(QStringLiteral("Hasło administratora serwera %1: ").arg(admin), true);
    // An empty password is refused just like a missing one.
    if (!adminPassword || adminPassword->isEmpty()) {
        terminal.complain(QStringLiteral("Przerwano: nie podano hasła administratora serwera."));
        return kBadInput;
    }
    const std::optional<QString> firstAnswer =
        terminal.ask(QStringLiteral("Login pierwszego administratora rejestru: "), false);
    // No answer becomes an empty login and goes through the same check.
    const QString first = firstAnswer ? firstAnswer->trimmed() : QString();
    if (!store::IsValidLogin(first)) {
        wipe(*adminPassword);
        terminal.complain(
            QStringLiteral("Nieprawidłowy login pierwszego administratora rejestru „%1”: %2.").arg(first, loginRule));
        return kBadInput;
    }
    // Compared case-insensitively, so "sysdba" is refused when the server administrator is SYSDBA.
    if (first.compare(admin, Qt::CaseInsensitive) == 0) {
        wipe(*adminPassword);
        terminal.complain(QStringLiteral("Pierwszym administratorem rejestru musi być osoba, nie administrator serwera "
                                         "%1: podaj inny login.")
                              .arg(admin));
        return kBadInput;
    }

    sql::Connection c;
    c.setDatabaseName(databaseName);
    c.setParams(connectionParams(admin, *adminPassword));
    // The password string is wiped once it is in the connection parameters; c.params() still
    // carries it and is passed to PreparePeopleDatabase later.
    wipe(*adminPassword);
    // The register when it is there; otherwise a new one.
    bool created = false;
    try {
        c.open();
    } catch (const sql::Error &e) {
        // Only NotADatabase leads to creation; any other failure to open ends the run.
        if (e.kind() != sql::ErrorKind::NotADatabase) {
            terminal.complain(serverFailure(server, admin, e));
            return kServerRefused;
        }
        const QString schema = RegisterSchema();
        if (schema.isEmpty()) {
            terminal.complain(QStringLiteral("Program nie ma schematu bazy; nic nie utworzono."));
            return kServerRefused;
        }
        terminal.say(QStringLiteral("Tworzenie bazy %1 na serwerze %2...").arg(address.path, server));
        try {
            // created marks a database made here from the schema, so it skips the schema
            // comparison below.
            c.createOnServer(schema);
            created = true;
        } catch (const sql::Error &e2) {
            terminal.complain(QStringLiteral("Nie można utworzyć bazy %1. ").arg(address.path) +
                              serverFailure(server, admin, e2));
            return kServerRefused;
        }
    }
    if (!created) {
        // An existing database must match the schema before anything in it is changed; a non-empty
        // difference is quoted in the message.
        const QString difference = store::SchemaDifference(c);
        if (!difference.isEmpty()) {
            terminal.complain(QStringLiteral("Baza %1 na serwerze %2 nie jest rejestrem spraw (%3); nic nie zmieniono.")
                                  .arg(address.path, server, difference));
            return kServerRefused;
        }
        terminal.say(QStringLiteral("Baza %1 na serwerze %2 jest już rejestrem spraw: uzupełnianie jej obiektów...")
                         .arg(address.path, server));
    }

    // What the program's start makes, and the roles with their grants.
    const std::vector<cases::UpkeepFailure> failures = cases::KeepUpRegister(c, true);
    if (!failures.empty()) {
        for (const cases::UpkeepFailure &f : failures)
            terminal.complain(QStringLiteral("Nie udało się przygotować części „%1”: %2").arg(f.part, f.message));
        return kServerRefused;
    }

    // The first administrator.
    const QString user = store::UserIdentifier(first);
    try {
        QStringList statements;
        // An existing server user keeps its password and is only granted the admin role; for a new
        // user, the password is asked twice.
        if (userExists(c, first)) {
            terminal.say(QStringLiteral("Użytkownik %1 jest już na serwerze; jego hasło się nie zmienia.").arg(first));
            statements << QStringLiteral("ALTER USER %1 GRANT ADMIN ROLE").arg(user);
        } else {
            std::optional<QString> password =
                terminal.ask(QStringLiteral("Hasło pierwszego administratora %1: ").arg(first), true);
            std::optional<QString> again = terminal.ask(QStringLiteral("Powtórz hasło: "), true);
            // A missing answer ends the run the same way as two passwords that differ; the
            // database stays prepared.
            if (!password || !again || *password != *again) {
                terminal.complain(QStringLiteral("Hasła nie są jednakowe; użytkownika %1 nie utworzono. Baza jest "
                                                 "przygotowana: uruchom polecenie jeszcze raz.")
                                      .arg(first));
                return kBadInput;
            }
            wipe(*again);
            // The length is counted in QString units; a password shorter than 8 is refused after
            // the database has already been prepared.
            if (password->size() < kMinimumPassword) {
                wipe(*password);
                terminal.complain(QStringLiteral("Hasło musi mieć co najmniej %1 znaków; użytkownika %2 nie utworzono. "
                                                 "Baza jest przygotowana: uruchom polecenie jeszcze raz.")
                                      .arg(kMinimumPassword)
                                      .arg(first));
                return kBadInput;
            }
            // The password enters the statement as a SQL literal from store::SqlLiteral, not as a
            // bound parameter.
            statements << QStringLiteral("CREATE USER %1 PASSWORD %2 USING PLUGIN Srp GRANT ADMIN ROLE")
                              .arg(user, store::SqlLiteral(*password));
            wipe(*password);
        }
        run(c, statements);
        // Once the statements have run, the list's entries are replaced by empty strings.
        statements.fill(QString());
        // The administrator's role, and the right to give each of the three
        // roles to others and to take it back.
        run(c,
            {QStringLiteral("GRANT %1 TO USER %2 WITH ADMIN OPTION")
                 .arg(store::OfficeRoles().join(QStringLiteral(", ")), user)});
        // The engine lets a person make users only in its administrator role
        // RDB$ADMIN of the database of their session: the register's people
        // have a database of their own for that, so that nobody holds the
        // role in the register.
        if (const QString people = store::PreparePeopleDatabase(databaseName, c.params(), first); !people.isEmpty())
            terminal.say(
                QStringLiteral("Utworzono bazę użytkowników rejestru %1.").arg(sql::splitDatabaseName(people).path));
        // Reached only when the statements, the grants and the people-database step all returned
        // without an exception.
        c.close();
    } catch (const sql::Error &e) {
        // Any sql::Error from creating the user, the grants or the people database lands here and
        // ends the run as a server refusal.
        terminal.complain(QStringLiteral("Nie można utworzyć pierwszego administratora %1. ").arg(first) +
                          serverFailure(server, admin, e));
        return kServerRefused;
    }
    terminal.say(QStringLiteral("Rejestr biura jest gotowy: %1. Pierwszy administrator: %2 (rola %3); w programie "
                                "dodaje on pozostałe osoby.")
                     .arg(databaseName, first, store::kRoleAdmin));
    return kPrepared;
}

} // namespace app
