#pragma once

#include "support/seams.h"

#include "platform/sql/sql.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class FirebirdServer;

// The text of db/schema.sql.
const QString &schema();

// Creates a fresh database file from db/schema.sql in a temporary folder.
QString createDatabase(const QString &folder, const QString &name = QStringLiteral("test.gdb"));

// Creates a fresh database from db/schema.sql on the tests' server, owned
// by `user` (SYSDBA when empty), and returns its database name.
QString createServerDatabase(FirebirdServer &server, const QString &name, const QString &user = QString(),
                             const QString &password = QString());

// Whether `gfix -v -full` finds the database file sound; its output (empty
// for a sound file) lands in `output`. The file must not be open.
bool validatesFully(const QString &path, QString *output);

// The backup state a database file's header holds: 0 when the file is not
// frozen for a copy, 0x0400 frozen, 0x0800 being merged; -1 when it cannot
// be read.
int backupMark(const QString &path);
// The backup state the engine reports of an open database (0: normal).
int engineBackupState(sql::Connection &connection);

// Every row of a select, each value as text ("<NULL>" for NULL), read in a
// transaction of its own on a connection, or on a connection of its own to a
// database file.
QList<QStringList> rows(sql::Connection &connection, const QString &select);
// A connection of its own to a database file, with the program's parameters,
// open; it closes when it goes.
std::unique_ptr<sql::Connection> openFile(const QString &path);
QList<QStringList> fileRows(const QString &path, const QString &select);
// Runs one statement on a database file, on a connection and in a
// transaction of its own, and commits it.
void fileExecute(const QString &path, const QString &statement);

// A fresh database for every test, with the data module `DM` (and the
// report data module `DMRep`) opened on it.
class DbTest : public Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements in a transaction of their own and commits them.
    void exec(const QString &statement);
    void exec(const QStringList &statements);
    // Every row of a select, each value as text ("<NULL>" for NULL), read in
    // a transaction of its own.
    QList<QStringList> rows(const QString &select);
    // First column of every row of a select.
    QStringList column(const QString &select);
    // The single value of a select.
    QString value(const QString &select);
    // Number of rows of a table.
    int count(const QString &table);

    // Inserts a case with the given fields (Lp drawn from G_SPRAWY unless given)
    // and returns its Lp.
    struct CaseRow {
        QString lp{};
        // Empty: the first of 1/06, 2/06, ... that no case has yet (a case
        // number belongs to one case only).
        QString zo{};
        QString zolp{};  // derived from zo when empty
        QString rejon{}; // empty: NULL
        QString powod = QStringLiteral("Kowalski Jan");
        QString pozwany = QStringLiteral("Nowak Anna");
        QString adres = QStringLiteral("ul. Długa 1");
        QString miejscowosc = QStringLiteral("Gdańsk");
        QString rodzaj = QStringLiteral("Eksmisja");
        QString wartosc{}; // empty: NULL
        QString sygnatura1{}, sygnatura2{}, sygnatura3{};
        QString powodFirma = QStringLiteral("N");
        QString pozwanyFirma = QStringLiteral("N");
        QString dataKomornika{}; // empty: NULL
    };
    QString insertCase(const CaseRow &row);

    // A query of the test's own on the register's connection, read in the
    // register's transaction (as the list of cases is); it goes before the
    // data module does.
    sql::Query &registerQuery();

    QString path;
    std::unique_ptr<QTemporaryDir> dir;

private:
    sql::Connection &checker();

    std::unique_ptr<sql::Query> registerQuery_;
};

} // namespace testsupport
