#pragma once

#include "platform/sql/sql.h"
#include "store/Databasefile.h"
#include "store/Places.h"

#include <QObject>
#include <QString>

// The data module: the one connection of the program, one transaction per
// area of work and every named query the windows use.
class TDM : public QObject {
    Q_OBJECT
public:
    // The program passes no path: its register is the one store::ProgramRegister
    // names (in "Baza" beside the executable, or in the user's data folder
    // when the program is installed). Tests pass the path of a database of
    // their own, or a place with the schema to create a missing register from.
    explicit TDM(QObject *owner = nullptr, const QString &databasePath = QString());
    TDM(QObject *owner, const store::RegisterPlace &place);
    ~TDM() override;

    // Opens Baza and checks that the file holds the program's tables; on
    // failure Baza stays closed and OpenCheck says why. Returns whether the
    // connection is open. The constructor connects at once.
    bool Connect();
    void Disconnect();
    // Closes the query if it is open, then unprepares it.
    void CloseQuery(sql::Query *query);

    // The program's register: the folder of the running executable followed
    // by Baza/WokandorDB.gdb, or that file in the user's data folder when the
    // program is installed.
    static QString DefaultDatabasePath();

    // The connection parameter lines of the program: user, password and the
    // WIN1250 character set.
    static const QStringList &ConnectionParams();

    // The page cache of the register's connection, in pages (96 MiB of the
    // register's 8 KiB pages). The register stays open all day and reloads
    // its list again and again; the engine's default cache (2,048 pages)
    // would read most pages of a large register from the file at every
    // reload. A size stored in the file's header (gfix -buffers) is kept.
    static constexpr int CachePages = 12288;

    // The parameter lines every transaction of the program carries:
    // read_committed, rec_version, nowait.
    static const QStringList &TransactionParams();

    QString DatabasePath;
    // Why the last Connect failed, or why the register could not be made;
    // ok() after a Connect that succeeded.
    store::DatabaseCheck OpenCheck;
    // Whether this data module made its register, empty, because there was
    // none (the installed program's first start). An existing file is never
    // replaced.
    bool RegisterCreated = false;

    sql::Connection *Baza;

    sql::Transaction *Transaction1;
    sql::Transaction *tDodajSprawe;
    sql::Transaction *tSzczegoly;
    sql::Transaction *tPowod;
    sql::Transaction *tPozwany;
    sql::Transaction *tTerminy;
    sql::Transaction *tHistoria;
    sql::Transaction *tKoszty;
    sql::Transaction *tWynagrodzenie;

    sql::Query *Sprawy;
    sql::Query *qDodajSprawe;
    sql::Query *qPobierzLp;
    sql::Query *qSzczegoly;
    sql::Query *qTerminy;
    sql::Query *qHistoria;
    sql::Query *qKoszty;
    sql::Query *qWynagrodzenie;
    sql::Query *qOsoba;
    sql::Query *qDaty;
    sql::Query *qKwoty;
    sql::Query *Query;
    // The hearing calendar (TWokanda), in the default transaction.
    sql::Query *qWokanda;

    sql::DataSource *dsSprawy;
    sql::DataSource *dsTerminy;
    sql::DataSource *dsHistoria;
    sql::DataSource *dsKoszty;
    sql::DataSource *dsWynagrodzenie;
    sql::DataSource *dsOsoba;
    sql::DataSource *dsDaty;
    sql::DataSource *dsKwoty;
    sql::DataSource *dsWokanda;

private:
    void DataModuleCreate();
    void DataModuleDestroy();

    std::unique_ptr<sql::Connection> connection_;
    std::vector<std::unique_ptr<sql::Transaction>> transactions_;
};

extern TDM *DM;
