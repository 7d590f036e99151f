/*
 * Sets up the program's data module and opens its register. The constructor creates one
 * connection, then the per-area transactions it owns, then the queries bound to those
 * transactions, then the data sources over those queries. Only after all of that does it set the
 * database path and connect. Connect opens and checks the file, then tries to add the search
 * indexes. Teardown runs in reverse order: disconnect, then data sources, queries, transactions
 * and finally the connection, since each part refers to the one created before it.
 */
#include "Datamodule.h"

#include "store/Searchindexes.h"

#include <QCoreApplication>
#include <QDir>

TDM *DM = nullptr;

const QStringList &TDM::ConnectionParams()
{
    // Built once on the first call and returned by reference, so every caller gets the same list.
    static const QStringList params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumbcoat"),
                                       QStringLiteral("lc_ctype=WIN1250")};
    return params;
}

const QStringList &TDM::TransactionParams()
{
    static const QStringList params = {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                       QStringLiteral("nowait")};
    return params;
}

TDM::TDM(QObject *owner, const QString &databasePath) : QObject(owner)
{
    connection_ = std::make_unique<sql::Connection>();
    Baza = connection_.get();
    Baza->setParams(ConnectionParams());
    Baza->setCachePages(CachePages);

    // transactions_ owns each transaction; the public member keeps only the raw pointer, which
    // stays valid until the destructor clears the vector.
    auto transaction = [this]() {
        transactions_.push_back(std::make_unique<sql::Transaction>(Baza));
        transactions_.back()->setParams(TransactionParams());
        return transactions_.back().get();
    };
    Transaction1 = transaction();
    tDodajSprawe = transaction();
    tSzczegoly = transaction();
    tPowod = transaction();
    tPozwany = transaction();
    tTerminy = transaction();
    tHistoria = transaction();
    tKoszty = transaction();
    tWynagrodzenie = transaction();

    // Queries are QObject children of the module, and several share a transaction. qDodajSprawe
    // and qPobierzLp both run in tDodajSprawe, and Sprawy, qDaty, Query and qWokanda all run in
    // Transaction1. Committing that transaction therefore ends the work of all of them together.
    auto query = [this](sql::Transaction *t) { return new sql::Query(Baza, t, this); };
    Sprawy = query(Transaction1);
    qDodajSprawe = query(tDodajSprawe);
    qPobierzLp = query(tDodajSprawe);
    qSzczegoly = query(tSzczegoly);
    qTerminy = query(tTerminy);
    qHistoria = query(tHistoria);
    qKoszty = query(tKoszty);
    qWynagrodzenie = query(tWynagrodzenie);
    qOsoba = query(tPowod);
    qDaty = query(Transaction1);
    qKwoty = query(tKoszty);
    Query = query(Transaction1);
    qWokanda = query(Transaction1);

    dsSprawy = new sql::DataSource(Sprawy, this);
    dsTerminy = new sql::DataSource(qTerminy, this);
    dsHistoria = new sql::DataSource(qHistoria, this);
    dsKoszty = new sql::DataSource(qKoszty, this);
    dsWynagrodzenie = new sql::DataSource(qWynagrodzenie, this);
    dsOsoba = new sql::DataSource(qOsoba, this);
    dsDaty = new sql::DataSource(qDaty, this);
    dsKwoty = new sql::DataSource(qKwoty, this);
    dsWokanda = new sql::DataSource(qWokanda, this);

    // The database name is changed only on a closed connection.
    if (Baza->connected())
        Disconnect();
    // An empty path argument means the program's default register.
    DatabasePath = databasePath.isEmpty() ? DefaultDatabasePath() : databasePath;
    Baza->setDatabaseName(DatabasePath);
    DataModuleCreate();
}

TDM::~TDM()
{
    // Disconnect comes first, so no query is freed while the connection is still open.
    DataModuleDestroy();
    // The queries are children of this object and go before the connection.
    qDeleteAll(findChildren<sql::DataSource *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<sql::Query *>(Qt::FindDirectChildrenOnly));
    transactions_.clear();
    connection_.reset();
    // DM is cleared only when it points at this instance, so destroying a second module leaves the
    // global one in place.
    if (DM == this)
        DM = nullptr;
}

QString TDM::DefaultDatabasePath()
{
    QString dir = QCoreApplication::applicationDirPath();
    // The slash is added before the separators are converted, so the result has exactly one
    // separator before "Baza".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return QDir::toNativeSeparators(dir + QStringLiteral("Baza/WokandorDB.gdb"));
}

void TDM::DataModuleCreate()
{
    Connect();
}

void TDM::DataModuleDestroy()
{
    try {
        Disconnect();
    } catch (const sql::Error &) {
        // The program is ending; nothing is left to report to.
    }
}

bool TDM::Connect()
{
    // OpenCheck is stored even on success, so after a good Connect it reports ok().
    OpenCheck = store::OpenDatabase(*Baza, DatabasePath);
    if (!OpenCheck.ok())
        return false;
    // A register made before the surname indexes gets them now, once; one
    // that cannot take them is used without them.
    try {
        // A failure here leaves the connection open and Connect still returns true.
        store::CreateSearchIndexes(*Baza, TransactionParams());
    } catch (const sql::Error &) {
        // The filter by surname then reads without them.
    }
    return true;
}

void TDM::Disconnect()
{
    if (Baza->connected())
        Baza->close();
}

void TDM::CloseQuery(sql::Query *query)
{
    // The query is closed before it is unprepared; each step runs only when needed, so calling
    // this on an already idle query does nothing.
    if (query->isOpen())
        query->close();
    if (query->prepared())
        query->unprepare();
}
