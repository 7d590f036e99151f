/*
 * Decides whether a database, a local file or one on a server, is the program's register, and if
 * not says why in Polish. OpenDatabase opens the connection. SchemaDifference then reads from the
 * system tables only the tables, columns and generators listed in tables() and generators(), and
 * compares the column kinds. After that, LocalAdministrator gives the local system login the
 * RDB$ADMIN role if it lacks it. Each failure becomes a DatabaseCheck built by fault(), whose
 * message ends with DatabasePlace's reading of the path. CheckDatabaseFile does all this on a
 * connection of its own, then reads each table and counts the cases.
 */
#include "Databasefile.h"

#include "store/Locallogin.h"

#include "platform/fs/files.h"
#include "platform/sql/server.h"

#include <QDir>
#include <QFileInfo>

#include <set>
#include <utility>
#include <vector>

namespace store {

namespace {

// The kind of value a column must have; kindOf maps the server's column type codes onto it.
enum class Kind { Text, Number, Date, Blob };

struct Table {
    const char *name;
    std::vector<std::pair<const char *, Kind>> columns;
};

// The schema as the program's statements name it (unquoted names, so upper
// case in the system tables).
const std::vector<Table> &tables()
{
    // Built on first use and kept. SchemaDifference and CheckDatabaseFile both walk this list in
    // its order, so the first table in it that is missing or wrong is the one reported.
    static const std::vector<Table> t = {
        {"SPRAWY",
         {{"LP", Kind::Number},
          {"ZO", Kind::Text},
          {"ZOLP", Kind::Number},
          {"REJON", Kind::Number},
          {"POWOD", Kind::Text},
          {"POZWANY", Kind::Text},
          {"ADRES", Kind::Text},
          {"MIEJSCOWOSC", Kind::Text},
          {"RODZAJ_SPRAWY", Kind::Text},
          {"WARTOSC_SPRAWY", Kind::Number},
          {"SYGNATURA1", Kind::Text},
          {"SYGNATURA2", Kind::Text},
          {"SYGNATURA3", Kind::Text},
          {"POWODFIRMA", Kind::Text},
          {"POZWANYFIRMA", Kind::Text},
          {"DATA_KOMORNIKA", Kind::Date}}},
        {"TERMINY", {{"LP", Kind::Number}, {"LP_SPRAWY", Kind::Number}, {"DATA", Kind::Date}, {"NOTKA", Kind::Text}}},
        {"HISTORIA_AKT",
         {{"LP", Kind::Number}, {"LP_SPRAWY", Kind::Number}, {"DATA", Kind::Date}, {"NOTKA", Kind::Text}}},
        {"KOSZTY",
         {{"LP", Kind::Number},
          {"LP_SPRAWY", Kind::Number},
          {"KWOTA", Kind::Number},
          {"DATA", Kind::Date},
          {"NOTKA", Kind::Text}}},
        {"WYNAGRODZENIE",
         {{"LP", Kind::Number},
          {"LP_SPRAWY", Kind::Number},
          {"KWOTA", Kind::Number},
          {"DATA", Kind::Date},
          {"NOTKA", Kind::Text}}},
        {"POWODS",
         {{"LP", Kind::Number},
          {"LP_SPRAWY", Kind::Number},
          {"NAZWA", Kind::Text},
          {"NAZWISKO", Kind::Text},
          {"IMIE", Kind::Text}}},
        {"POZWANI",
         {{"LP", Kind::Number},
          {"LP_SPRAWY", Kind::Number},
          {"NAZWA", Kind::Text},
          {"NAZWISKO", Kind::Text},
          {"IMIE", Kind::Text}}},
        {"SZCZEGOLY", {{"LP_SPRAWY", Kind::Number}, {"ORZECZENIA", Kind::Blob}, {"NOTATKI", Kind::Blob}}},
    };
    return t;
}

const std::vector<const char *> &generators()
{
    // Each must exist in RDB$GENERATORS; their values are not read.
    static const std::vector<const char *> g = {"G_SPRAWY",        "G_TERMINY", "G_HISTORIA_AKT", "G_KOSZTY",
                                                "G_WYNAGRODZENIE", "G_POWODS",  "G_POZWANI"};
    return g;
}

// The kind of value of a column type of the system tables (RDB$FIELD_TYPE).
bool kindOf(int fieldType, Kind &kind)
{
    // A type not listed here returns false, and SchemaDifference then counts the column as of the
    // wrong kind, whatever kind it should have.
    switch (fieldType) {
    case 14:
    case 37: kind = Kind::Text; return true; // CHAR, VARCHAR
    case 7:
    case 8:
    case 16:
    case 10:
    case 27: kind = Kind::Number; return true; // SMALLINT, INTEGER, BIGINT, FLOAT, DOUBLE
    case 12: kind = Kind::Date; return true;   // DATE
    case 261: kind = Kind::Blob; return true;  // BLOB
    default: return false;
    }
}

// The set keeps the names sorted and without duplicates. The names are not escaped, as they are
// the fixed ones of tables() and generators().
QString quotedList(const std::set<QString> &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QLatin1Char('\'') + n + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

DatabaseCheck fault(DatabaseFault f, const QString &sentence, const QString &path, const QString &details,
                    sql::ErrorKind error = sql::ErrorKind::Other)
{
    // The sentence, a colon and a line break, then the place: 'Nie znaleziono pliku bazy danych:'
    // above the path as DatabasePlace writes it.
    return {f, sentence + QStringLiteral(":\n") + DatabasePlace(path), details, error};
}

DatabaseCheck describeServerFailure(const QString &name, const sql::Error &error)
{
    const QString details = error.message();
    // Checked before the error's kind, so an insecure server is reported as such whatever kind the
    // error carries.
    if (sql::isInsecureServer(error))
        return fault(
            DatabaseFault::Insecure,
            QStringLiteral("Serwer baz danych nie szyfruje połączenia albo nie przyjmuje logowania SRP; program "
                           "łączy się z serwerem tylko szyfrowanym połączeniem i logowaniem SRP"),
            name, details, error.kind());
    switch (error.kind()) {
    case sql::ErrorKind::Unreachable:
        return fault(DatabaseFault::Unreachable, QStringLiteral("Serwer baz danych nie odpowiada"), name, details,
                     error.kind());
    case sql::ErrorKind::LoginRefused:
        return fault(DatabaseFault::LoginRefused,
                     QStringLiteral("Serwer baz danych nie przyjął użytkownika lub hasła (Uzytkownik, Haslo w pliku "
                                    "Wokandor.ini)"),
                     name, details, error.kind());
    case sql::ErrorKind::NoPrivilege:
        return fault(DatabaseFault::NoAccess, QStringLiteral("Brak uprawnień do bazy danych na serwerze"), name,
                     details, error.kind());
    // A missing or mismatched structure all falls into NotADatabase; the error's own kind is still
    // kept in the check.
    case sql::ErrorKind::NotADatabase:
    case sql::ErrorKind::OlderStructure:
    case sql::ErrorKind::NewerStructure:
        return fault(DatabaseFault::NotADatabase,
                     QStringLiteral("Na serwerze nie ma takiej bazy danych (Plik w pliku Wokandor.ini) albo nie jest "
                                    "to baza danych"),
                     name, details, error.kind());
    default:
        return fault(DatabaseFault::Other, QStringLiteral("Nie można otworzyć bazy danych na serwerze"), name, details,
                     error.kind());
    }
}

} // namespace

QString SchemaDifference(sql::Connection &connection)
{
    std::set<QString> tableNames, columnNames, generatorNames;
    for (const Table &t : tables()) {
        tableNames.insert(QLatin1String(t.name));
        for (const auto &c : t.columns)
            columnNames.insert(QLatin1String(c.first));
    }
    for (const char *g : generators())
        generatorNames.insert(QLatin1String(g));

    // Only the names the program uses are read: other names of a foreign
    // file may not even have a form in the connection's character set.
    std::set<std::pair<QString, QString>> present; // table, column
    std::set<std::pair<QString, QString>> wrongKind;
    std::set<QString> presentTables, presentGenerators;
    try {
        sql::Transaction t(&connection);
        // Read-only, read committed and nowait: the check never changes the file and never waits
        // on locks held by other transactions.
        t.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                     QStringLiteral("nowait")});
        sql::Query q(&connection, &t);
        // One row for each expected table that exists and is not a view. The LEFT JOIN gives a row
        // per listed column it has, or a single row with a null column when it has none. TRIM
        // removes the padding of system names.
        q.setSql({QStringLiteral("SELECT TRIM(r.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE"),
                  QStringLiteral("FROM RDB$RELATIONS r"),
                  QStringLiteral("LEFT JOIN RDB$RELATION_FIELDS rf ON rf.RDB$RELATION_NAME = r.RDB$RELATION_NAME"),
                  QStringLiteral("  AND rf.RDB$FIELD_NAME IN (%1)").arg(quotedList(columnNames)),
                  QStringLiteral("LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"),
                  QStringLiteral("WHERE r.RDB$RELATION_NAME IN (%1) AND r.RDB$VIEW_BLR IS NULL")
                      .arg(quotedList(tableNames))});
        q.open();
        q.fetchAll();
        // The column names form one set for all tables, so a table may return a column that is
        // listed only for another table. Such a pair matches no entry in the kind loop below and
        // is never flagged.
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString table = q.text(r, 0);
            presentTables.insert(table);
            if (q.isNull(r, 1))
                continue;
            const std::pair<QString, QString> key{table, q.text(r, 1)};
            present.insert(key);
            Kind kind;
            if (!kindOf(q.text(r, 2).toInt(), kind))
                wrongKind.insert(key);
            else
                for (const Table &tb : tables())
                    if (table == QLatin1String(tb.name))
                        for (const auto &c : tb.columns)
                            if (key.second == QLatin1String(c.first) && c.second != kind)
                                wrongKind.insert(key);
        }
        q.close();
        q.setSql({QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN (%1)")
                      .arg(quotedList(generatorNames))});
        q.open();
        q.fetchAll();
        for (int r = 0; r < q.recordCount(); ++r)
            presentGenerators.insert(q.text(r, 0));
        q.close();
        t.commit();
    } catch (const sql::Error &e) {
        // A failed read becomes the difference itself, so OpenDatabase treats an unreadable
        // description like a foreign file.
        return QStringLiteral("Nie można odczytać opisu bazy danych:\n") + e.message();
    }

    // The first problem in list order is returned: a missing table before its columns, a column's
    // absence before its kind, and generators last. An empty string means the schema matches.
    for (const Table &t : tables()) {
        const QString table = QLatin1String(t.name);
        if (!presentTables.count(table))
            return QStringLiteral("Brak tabeli %1.").arg(table);
        for (const auto &c : t.columns) {
            const std::pair<QString, QString> key{table, QLatin1String(c.first)};
            if (!present.count(key))
                return QStringLiteral("Brak kolumny %1 w tabeli %2.").arg(key.second, table);
            if (wrongKind.count(key))
                return QStringLiteral("Kolumna %1 w tabeli %2 ma niewłaściwy typ.").arg(key.second, table);
        }
    }
    for (const char *g : generators())
        if (!presentGenerators.count(QLatin1String(g)))
            return QStringLiteral("Brak generatora %1.").arg(QLatin1String(g));
    return {};
}

QString DatabasePlace(const QString &databaseName)
{
    const sql::DatabaseAddress address = sql::splitDatabaseName(databaseName);
    if (!address.remote())
        return QDir::toNativeSeparators(databaseName);
    const qsizetype slash = address.server.lastIndexOf(QLatin1Char('/'));
    // The part after the last '/' is a port unless the server ends in ']', a bracketed address
    // without one; 'serwer-biura/3051' reads 'serwer-biura, port 3051'.
    const bool port = slash > 0 && !address.server.endsWith(QLatin1Char(']'));
    const QString server = port
        ? QStringLiteral("%1, port %2").arg(address.server.left(slash), address.server.mid(slash + 1))
        : address.server;
    return QStringLiteral("%1 na serwerze %2").arg(address.path, server);
}

DatabaseCheck DescribeOpenFailure(const QString &path, const sql::Error &error)
{
    // A server name skips the file-system checks, which would otherwise look for the name on this
    // machine.
    if (sql::splitDatabaseName(path).remote())
        return describeServerFailure(path, error);
    const QFileInfo file(path);
    const QString details = error.message();
    const sql::ErrorKind kind = error.kind();
    // The local checks run in a fixed order, and the first that holds wins over the error's own
    // kind. For example, a folder is reported as NotADatabase whatever the engine said.
    if (!file.exists())
        return fault(DatabaseFault::Missing, QStringLiteral("Nie znaleziono pliku bazy danych"), path, details, kind);
    if (!file.isFile())
        return fault(DatabaseFault::NotADatabase, QStringLiteral("W miejscu pliku bazy danych jest folder"), path,
                     details, kind);
    if (!file.isReadable())
        return fault(DatabaseFault::NoAccess, QStringLiteral("Brak uprawnień do odczytu pliku bazy danych"), path,
                     details, kind);
    // Another hold on the file, as ReadHold reports it, is taken to be another copy of the
    // program.
    if (fs::ReadHold(path).lockedElsewhere())
        return fault(DatabaseFault::InUse, QStringLiteral("Baza danych jest otwarta w innej kopii programu"), path,
                     details, kind);
    // Comes after the lock test, so a file that is both locked and unwritable is reported as in
    // use.
    if (kind == sql::ErrorKind::NoPrivilege || !file.isWritable())
        return fault(DatabaseFault::ReadOnly,
                     QStringLiteral("Nie można zapisywać w pliku bazy danych (brak uprawnień do zapisu "
                                    "lub nośnik tylko do odczytu)"),
                     path, details, kind);
    switch (kind) {
    case sql::ErrorKind::NotADatabase:
    case sql::ErrorKind::OlderStructure:
    case sql::ErrorKind::NewerStructure:
        return fault(DatabaseFault::NotADatabase, QStringLiteral("Plik nie jest bazą danych"), path, details, kind);
    default:
        return fault(DatabaseFault::Other, QStringLiteral("Nie można otworzyć pliku bazy danych"), path, details, kind);
    }
}

DatabaseCheck DescribeCreateFailure(const QString &path, const sql::Error &error)
{
    return fault(DatabaseFault::NotCreated, QStringLiteral("Nie można utworzyć pliku bazy danych"), path,
                 error.message(), error.kind());
}

DatabaseCheck DescribeSchemaDifference(const QString &path, const QString &difference)
{
    // The difference goes into the details; only the sentence tells a server apart from a file.
    if (sql::splitDatabaseName(path).remote())
        return fault(DatabaseFault::NotThisProgram,
                     QStringLiteral("Baza danych na serwerze nie jest bazą tego programu (brak jego tabel)"), path,
                     difference);
    return fault(DatabaseFault::NotThisProgram,
                 QStringLiteral("Plik nie jest bazą danych tego programu (brak jego tabel)"), path, difference);
}

void LocalAdministrator(sql::Connection &connection)
{
    // Acts only on a local file opened with the RDB$ADMIN role entry that LocalLoginParams adds.
    // That entry is compared as a whole, in any letter case; every other connection is left alone.
    if (sql::splitDatabaseName(connection.databaseName()).remote() ||
        !connection.params().contains(QStringLiteral("sql_role_name=RDB$ADMIN"), Qt::CaseInsensitive))
        return;
    QString user;
    {
        sql::Transaction t(&connection);
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
        sql::Query q(&connection, &t);
        // CURRENT_ROLE shows whether the role is already in use, and the owner of RDB$DATABASE is
        // the file's owner. The owner and SYSDBA need no grant.
        q.setSql({QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE, TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS"),
                  QStringLiteral("WHERE RDB$RELATION_NAME = 'RDB$DATABASE'")});
        q.open();
        user = q.text(0, 0);
        const bool administrator =
            q.text(0, 1) == QLatin1String("RDB$ADMIN") || user == q.text(0, 2) || user == QLatin1String("SYSDBA");
        q.close();
        t.commit();
        if (administrator)
            return;
    }
    {
        // A second connection to the same file, as SYSDBA with no password line, grants the role
        // to the current user by name.
        sql::Connection admin;
        admin.setDatabaseName(connection.databaseName());
        admin.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1250")});
        admin.open();
        sql::Transaction t(&admin);
        sql::Query q(&admin, &t);
        // Double quotes in the name are doubled, so a user a"b is written as "a""b"; the quoted
        // form keeps the case CURRENT_USER gave.
        q.setSql({QStringLiteral("GRANT RDB$ADMIN TO USER \"%1\"")
                      .arg(QString(user).replace(QLatin1Char('"'), QStringLiteral("\"\"")))});
        q.execute();
        q.unprepare();
        t.commit();
        admin.close();
    }
    // The role is reopened into the caller's connection only by connecting again after the grant.
    // Any error here leaves this function as an sql::Error for OpenDatabase to handle.
    connection.close();
    connection.open();
}

DatabaseCheck OpenDatabase(sql::Connection &connection, const QString &describedAs)
{
    // describedAs names the database in messages in place of the connection's own name.
    const QString path = describedAs.isEmpty() ? connection.databaseName() : describedAs;
    try {
        connection.open();
    } catch (const sql::Error &e) {
        return DescribeOpenFailure(path, e);
    } catch (const std::exception &e) {
        return DescribeOpenFailure(path, sql::Error(QString::fromUtf8(e.what())));
    } catch (...) {
        return DescribeOpenFailure(path, sql::Error(QString()));
    }
    // A file of another program opens like the register would; without the
    // program's tables it is no register, and it is left as it is.
    const QString difference = SchemaDifference(connection);
    // A matching schema leaves the connection open for the caller. Every failure here returns with
    // the connection closed.
    if (difference.isEmpty()) {
        // The system login's connection to a register on this machine gets
        // the file's administrator role where it has not got it yet.
        try {
            LocalAdministrator(connection);
        } catch (const sql::Error &e) {
            DatabaseCheck check = DescribeOpenFailure(path, e);
            try {
                connection.close();
            } catch (const sql::Error &) {
                // The first error is the one to report.
            }
            return check;
        }
        return {};
    }
    // An error while closing is added to the details and does not replace the schema message.
    DatabaseCheck check = DescribeSchemaDifference(path, difference);
    try {
        connection.close();
    } catch (const sql::Error &e) {
        check.details += QLatin1Char('\n') + e.message();
    }
    return check;
}

DatabaseCheck CheckDatabaseFile(const QString &path, const QStringList &connectionParams, const QString &describedAs,
                                RowsRead rows)
{
    const QString described = describedAs.isEmpty() ? path : describedAs;
    sql::Connection connection;
    connection.setDatabaseName(path);
    connection.setParams(connectionParams);
    // On failure OpenDatabase has already closed the connection or never opened it.
    DatabaseCheck check = OpenDatabase(connection, described);
    if (!check.ok())
        return check;
    try {
        sql::Transaction t(&connection);
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
        sql::Query q(&connection, &t);
        for (const Table &table : tables()) {
            // SPRAWY is always counted, and its count becomes check.cases. With RowsRead::Every
            // every table is counted; otherwise the others only get a FIRST 1 read, which still
            // shows they can be read.
            const bool cases = QLatin1String(table.name).compare(QLatin1String("Sprawy"), Qt::CaseInsensitive) == 0;
            q.setSql({(rows == RowsRead::Every || cases ? QStringLiteral("SELECT COUNT(*) FROM ")
                                                        : QStringLiteral("SELECT FIRST 1 1 FROM ")) +
                      QLatin1String(table.name)});
            q.open();
            if (cases)
                check.cases = q.text(0, 0).toLongLong();
            q.close();
        }
        q.unprepare();
        t.commit();
    } catch (const sql::Error &e) {
        // An error while reading replaces the successful check, cases included, with the same
        // description an open failure would get.
        check = DescribeOpenFailure(described, e);
    }
    try {
        // Reached on every path after a successful open; an error on closing leaves the check
        // unchanged.
        connection.close();
    } catch (const sql::Error &) {
        // The check's own transaction has ended; the connection goes with the object.
    }
    return check;
}

} // namespace store
