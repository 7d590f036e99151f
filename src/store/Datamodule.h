#pragma once

#include "platform/core/globalref.h"
#include "platform/sql/sql.h"
#include "store/Databasechoice.h"
#include "store/Databasefile.h"
#include "store/Officeaccess.h"
#include "store/Places.h"

#include <QObject>
#include <QString>

#include <memory>

class TDM;
extern TDM *DM;

// The data module: the one connection of the program, the register's
// transaction and its list of cases. A window's work in its own areas is
// done in transactions its session makes on the connection (NewTransaction).
class TDM : public QObject {
    Q_OBJECT
public:
    // The program passes no path: Wokandor.ini (IniLocations) names a
    // database on a server, or, without one, the program's register is the
    // one store::ProgramRegister names (in "Baza" beside the executable, or
    // in the user's data folder when the program is installed); a
    // Wokandor.ini that cannot be used leaves the connection closed and says
    // why in OpenCheck. Tests pass the path of a database file of their own,
    // a place with the schema to create a missing register from, or a
    // database on a server with the user and password to log in with.
    explicit TDM(QObject *owner = nullptr, const QString &databasePath = QString());
    TDM(QObject *owner, const store::RegisterPlace &place);
    TDM(QObject *owner, const store::DatabaseChoice &choice);
    ~TDM() override;

    // Where the program looks for Wokandor.ini, in order: beside the
    // executable, then in the user's configuration folder.
    static QStringList IniLocations();
    // Test seam: the places looked at instead (an empty list: the usual ones).
    static void SetIniLocations(const QStringList &paths);

    // The database that is open (or was to be): a file on this machine, or
    // one on a server (office mode).
    const store::DatabaseChoice &Choice() const { return choice_; }
    bool OnServer() const { return choice_.onServer; }
    // Which database is open, as the status bar shows it: "Baza: " and the
    // file's path, or the database and its server.
    QString DatabaseText() const;

    // On a server: who works and with which rights, found at the connection
    // (the role of the three with the most rights that was granted to the
    // person; the connection is then made in that role). A person without
    // any role is not let in (OpenCheck says "Brak uprawnień do rejestru
    // spraw: <user>."). On this machine's file: everything.
    const store::Access &Access() const { return access_; }
    // Whether the person may write (not on a server: always), and the
    // connection is there to write through.
    bool MayWrite() const { return !Lost() && (!OnServer() || access_.mayWrite()); }
    // The server was lost under the connection and it is not back.
    bool Lost() const { return baza_->lost(); }
    // Before a list's rows on screen are let go to be read anew: on a
    // server, a ping and a short transaction, which raise
    // sql::ConnectionLost when the server is gone or no longer takes the
    // login, so that the rows stay as last shown. Nothing on this machine's
    // file.
    void CheckServer();
    // Whether the program's upkeep of the file (indexes, tables added at
    // start) is the person's to do: the file's owner, or an administrator.
    bool MayKeepUp() const { return !OnServer() || access_.owner || access_.rights == store::Rights::Admin; }
    // Why a writing command is disabled, for its tool tip; empty when it is not.
    QString WriteRefusal() const;
    // The login's password goes once the connection is made: nothing of it
    // stays in the data module or the connection's parameters.
    void ForgetPassword();

    // Opens Baza and checks that the file holds the program's tables; on
    // failure Baza stays closed and OpenCheck says why. Returns whether the
    // connection is open. The constructor connects at once.
    bool Connect();
    void Disconnect();
    // Connects again after the server was lost, with the same login and the
    // password kept, or `password` where none is kept (which then goes
    // again). The lost connection's transactions are gone; every query is
    // prepared anew on its next use. Returns whether the connection is
    // back; OpenCheck says why not.
    bool Reconnect(const QString &password = QString());
    // Closes the query if it is open, then unprepares it.
    static void CloseQuery(sql::Query *query);

    // The program's register: the folder of the running executable followed
    // by Baza/WokandorDB.gdb, or that file in the user's data folder when the
    // program is installed.
    static QString DefaultDatabasePath();

    // The connection parameter lines of the program's own register: the
    // program's fixed user and password and the WIN1250 character set (a
    // database on a server takes the user and password Wokandor.ini names).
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

    // The path of the database that is open (or was to be).
    const QString &DatabasePath() const { return databasePath_; }
    // Why the last Connect failed, or why the register could not be made;
    // ok() after a Connect that succeeded.
    const store::DatabaseCheck &OpenCheck() const { return openCheck_; }
    // Whether this data module made its register, empty, because there was
    // none (the installed program's first start). An existing file is never
    // replaced.
    bool RegisterCreated() const { return registerCreated_; }
    // The register's file was frozen for a copy while its side file
    // ("<file>.delta") was missing: its freeze mark was cleared so that it
    // opens as it was when frozen (sql::clearFreezeWithoutSideFile).
    bool FreezeMarkCleared() const { return freezeMarkCleared_; }

    // The register's connection, for a session or a statement of its own.
    sql::Connection &Connection() const { return *baza_; }
    // A transaction of the register's connection with the parameter lines
    // every transaction of the program carries, not started: an area a
    // session works in. It is tied to the connection as it is: gone with a
    // lost server, and started again on the connection made anew.
    std::unique_ptr<sql::Transaction> NewTransaction() const;
    // The register's transaction: the list of cases is read in it, and so
    // are the lists a window shows beside it.
    sql::Transaction *RegisterTransaction() const { return transaction1_.get(); }
    // The register's list of cases (Sprawy) and its data source.
    sql::Query *CaseList() const { return sprawy_; }
    sql::DataSource *CaseListSource() const { return dsSprawy_; }

private:
    void Build();
    void OpenServer();
    void OpenFile(const store::RegisterPlace &place);
    void DataModuleCreate();
    void DataModuleDestroy();
    bool TakeAccess();

    store::DatabaseChoice choice_;
    store::Access access_;
    QString databasePath_;
    store::DatabaseCheck openCheck_;
    bool registerCreated_ = false;
    bool freezeMarkCleared_ = false;

    sql::Connection *baza_ = nullptr;

    std::unique_ptr<sql::Transaction> transaction1_;

    sql::Query *sprawy_ = nullptr;
    sql::DataSource *dsSprawy_ = nullptr;

    std::unique_ptr<sql::Connection> connection_;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TDM, DM> reference_{this};
};
