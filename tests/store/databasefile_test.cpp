// The check that a database file is one of this program: its tables, their
// columns and the generators.

#include "store/Databasefile.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"

#include <QTemporaryDir>

namespace {

// The user tables of a file and the one row of the other program's table.
const QString kForeignData =
    QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0), Nazwa FROM Klienci");

// A fresh register changed by a few statements: the check names the first
// thing that is missing.
TEST(SchemaCheck, NamesWhatIsMissing)
{
    struct Case {
        const char *name;
        QStringList statements;
        QString difference;
    };
    const Case cases[] = {
        {"complete", {}, QString()},
        {"extra tables and columns do no harm",
         {QStringLiteral("CREATE TABLE Inne (X INTEGER)"), QStringLiteral("ALTER TABLE Sprawy ADD Dodatkowa INTEGER")},
         QString()},
        {"a table missing", {QStringLiteral("DROP TABLE Szczegoly")}, QStringLiteral("Brak tabeli SZCZEGOLY.")},
        {"a view is no table",
         {QStringLiteral("DROP TABLE Pozwani"),
          QStringLiteral("CREATE VIEW Pozwani (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) AS "
                         "SELECT Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie FROM Powods")},
         QStringLiteral("Brak tabeli POZWANI.")},
        {"a column missing",
         {QStringLiteral("ALTER TABLE Terminy DROP Notka")},
         QStringLiteral("Brak kolumny NOTKA w tabeli TERMINY.")},
        {"a column of another kind",
         {QStringLiteral("ALTER TABLE Sprawy DROP Data_komornika"),
          QStringLiteral("ALTER TABLE Sprawy ADD Data_komornika VARCHAR(10)")},
         QStringLiteral("Kolumna DATA_KOMORNIKA w tabeli SPRAWY ma niewłaściwy typ.")},
        {"a generator missing",
         {QStringLiteral("DROP GENERATOR G_Pozwani")},
         QStringLiteral("Brak generatora G_POZWANI.")},
        // A register from before case numbers were kept unique by the
        // database, two cases sharing one number: still the register.
        {"case numbers not unique",
         {QStringLiteral("ALTER TABLE Sprawy DROP CONSTRAINT UQ_Sprawy_ZO"),
          QStringLiteral("CREATE INDEX IX_Sprawy_ZO ON Sprawy (ZO)"),
          QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (1, '5/06', 2060005)"),
          QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (2, '5/06', 2060005)")},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = testsupport::createDatabase(dir.path());
        sql::Connection connection;
        connection.setDatabaseName(path);
        connection.setParams(TDM::ConnectionParams());
        connection.open();
        for (const QString &statement : c.statements) {
            sql::Transaction t(&connection);
            sql::Query q(&connection, &t);
            q.setSql({statement});
            q.execute();
            t.commit();
        }
        EXPECT_EQ(store::SchemaDifference(connection), c.difference);
        connection.close();
    }
}

class DatabaseFile : public testsupport::DbTest { };

// The check of a candidate file runs on a connection of its own while the
// register stays open, and leaves the candidate's data as it was.
TEST_F(DatabaseFile, ChecksAnotherFileWhileTheRegisterIsOpen)
{
    insertCase({});
    EXPECT_TRUE(store::CheckDatabaseFile(path, TDM::ConnectionParams()).ok());

    const QString good = testsupport::createDatabase(dir->path(), QStringLiteral("good.gdb"));
    const store::DatabaseCheck goodCheck = store::CheckDatabaseFile(good, TDM::ConnectionParams());
    EXPECT_TRUE(goodCheck.ok()) << goodCheck.details.toStdString();

    const QString foreign = dir->filePath(QStringLiteral("foreign.gdb"));
    sql::Connection::createDatabase(foreign,
                                    QStringLiteral("CREATE TABLE Klienci (Nazwa VARCHAR(20)); "
                                                   "INSERT INTO Klienci VALUES ('Kowalski');"),
                                    false);
    const store::DatabaseCheck foreignCheck = store::CheckDatabaseFile(foreign, TDM::ConnectionParams());
    EXPECT_EQ(foreignCheck.fault, store::DatabaseFault::NotThisProgram);
    EXPECT_EQ(foreignCheck.details, QStringLiteral("Brak tabeli SPRAWY."));
    EXPECT_TRUE(foreignCheck.reason.endsWith(QDir::toNativeSeparators(foreign)));

    const store::DatabaseCheck missing =
        store::CheckDatabaseFile(dir->filePath(QStringLiteral("brak.gdb")), TDM::ConnectionParams());
    EXPECT_EQ(missing.fault, store::DatabaseFault::Missing);
    EXPECT_FALSE(missing.details.isEmpty());

    // Nothing of the candidate changed, and the register still works.
    const QList<QStringList> kept = testsupport::fileRows(foreign, kForeignData);
    EXPECT_EQ(kept, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Kowalski")}}));
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 1);
}

} // namespace
