#include "Datamodule.h"

#include "store/Locallogin.h"
#include "platform/sql/filecopy.h"
#include "store/Searchindexes.h"

#include "platform/sql/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TDM *DM = nullptr;

const QStringList &TDM::ConnectionParams()
{
    static const QStringList params = store::DatabaseChoice().connectionParams();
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
    Build();
    if (databasePath.isEmpty()) {
        const store::IniReading ini = store::ReadDatabaseChoiceFrom(IniLocations());
        if (!ini.ok()) {
            DatabasePath = DefaultDatabasePath();
            OpenCheck = {store::DatabaseFault::Other, ini.error, QString()};
            return;
        }
        Choice = *ini.choice;
        if (Choice.onServer) {
            OpenServer();
            return;
        }
    }
    OpenFile(store::ChosenRegister(databasePath));
}

TDM::TDM(QObject *owner, const store::RegisterPlace &place) : QObject(owner)
{
    Build();
    OpenFile(place);
}

TDM::TDM(QObject *owner, const store::DatabaseChoice &choice) : QObject(owner)
{
    Build();
    Choice = choice;
    if (Choice.onServer)
        OpenServer();
    else
        OpenFile(store::ChosenRegister(QString()));
}

void TDM::OpenServer()
{
    if (Baza->connected())
        Disconnect();
    DatabasePath = Choice.databaseName();
    Baza->setParams(Choice.connectionParams());
    Baza->setDatabaseName(DatabasePath);
    DataModuleCreate();
}

void TDM::OpenFile(const store::RegisterPlace &place)
{
    if (Baza->connected())
        Disconnect();
    DatabasePath = QDir::toNativeSeparators(place.path);
    Baza->setDatabaseName(DatabasePath);
    // A file on this machine is worked in by the system login (the person
    // its record of changes names); a database a test names on a server
    // keeps the program's fixed user.
    Baza->setParams(sql::splitDatabaseName(DatabasePath).remote() ? ConnectionParams() : store::LocalLoginParams());
    // The installed program's first start: an empty register, from the
    // installed schema. A file that is there is opened as it is.
    if (!place.schema.isEmpty() && !QFileInfo::exists(DatabasePath)) {
        try {
            store::CreateEmptyRegister(DatabasePath, place.schema);
            RegisterCreated = true;
        } catch (const sql::Error &e) {
            OpenCheck = store::DescribeCreateFailure(DatabasePath, e);
            return;
        }
    }
    // A file frozen for a copy whose side file is gone does not open as it
    // is; it opens as it was when frozen.
    FreezeMarkCleared = sql::clearFreezeWithoutSideFile(DatabasePath);
    DataModuleCreate();
}

namespace {
QStringList &iniLocationsOfTests()
{
    static QStringList paths;
    return paths;
}
} // namespace

QStringList TDM::IniLocations()
{
    if (!iniLocationsOfTests().isEmpty())
        return iniLocationsOfTests();
    return store::SettingsFiles(QCoreApplication::applicationDirPath());
}

void TDM::SetIniLocations(const QStringList &paths)
{
    iniLocationsOfTests() = paths;
}

QString TDM::DatabaseText() const
{
    return QStringLiteral("Baza: ") + store::DatabasePlace(DatabasePath);
}

void TDM::Build()
{
    connection_ = std::make_unique<sql::Connection>();
    Baza = connection_.get();
    Baza->setParams(ConnectionParams());
    Baza->setCachePages(CachePages);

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
    tTerminyProcesowe = transaction();
    tRodzajeTerminow = transaction();

    auto query = [this](sql::Transaction *t) { return new sql::Query(Baza, t, this); };
    Sprawy = query(Transaction1);
    qDodajSprawe = query(tDodajSprawe);
    qPobierzLp = query(tDodajSprawe);
    Query = query(Transaction1);

    dsSprawy = new sql::DataSource(Sprawy, this);
}

TDM::~TDM()
{
    DataModuleDestroy();
    // The queries are children of this object and go before the connection.
    qDeleteAll(findChildren<sql::DataSource *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<sql::Query *>(Qt::FindDirectChildrenOnly));
    transactions_.clear();
    connection_.reset();
}

QString TDM::DefaultDatabasePath()
{
    return QDir::toNativeSeparators(store::ChosenRegister(QString()).path);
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
    OpenCheck = store::OpenDatabase(*Baza, DatabasePath);
    if (!OpenCheck.ok())
        return false;
    if (OnServer() && !TakeAccess())
        return false;
    // A register made before the surname indexes gets them now, once; one
    // that cannot take them is used without them. Only its owner or an
    // administrator keeps the file up.
    if (MayKeepUp()) {
        try {
            store::CreateSearchIndexes(*Baza, TransactionParams());
        } catch (const sql::Error &) {
            // The filter by surname then reads without them.
        }
    }
    return true;
}

bool TDM::TakeAccess()
{
    try {
        Access = store::FindAccess(*Baza);
        // A role works only when the connection is made in it.
        if (!Access.role.isEmpty() && Choice.role.compare(Access.role, Qt::CaseInsensitive) != 0) {
            Choice.role = Access.role;
            Baza->close();
            Baza->setParams(Choice.connectionParams());
            Baza->open();
        }
    } catch (const sql::Error &e) {
        OpenCheck = store::DescribeOpenFailure(DatabasePath, e);
        try {
            Baza->close();
        } catch (const sql::Error &) {
        }
        return false;
    }
    if (Access.rights == store::Rights::None) {
        OpenCheck = {store::DatabaseFault::NoRights,
                     QStringLiteral("Brak uprawnień do rejestru spraw: %1.").arg(Choice.user.trimmed()), QString(),
                     sql::ErrorKind::NoPrivilege};
        Baza->close();
        return false;
    }
    return true;
}

void TDM::CheckServer()
{
    if (!OnServer())
        return;
    // One short transaction: its start finds a server that is gone, and one
    // that no longer takes the login (the register refuses each new
    // transaction of a login an administrator has made inactive; the
    // transactions the desk keeps open would not tell).
    sql::Transaction probe(Baza);
    probe.start();
    probe.commit();
}

QString TDM::WriteRefusal() const
{
    if (MayWrite())
        return QString();
    if (Lost())
        return QStringLiteral(
            "Niedostępne: brak połączenia z serwerem baz danych (\u201EBaza\u201D / \u201EPołącz ponownie\u201D).");
    return QStringLiteral("Niedostępne: rola %1 pozwala tylko przeglądać rejestr spraw.").arg(store::kRoleRead);
}

void TDM::ForgetPassword()
{
    Choice.password.fill(QLatin1Char(' '));
    Choice.password.clear();
    Baza->setParams(Choice.connectionParams());
}

bool TDM::Reconnect(const QString &password)
{
    const bool asked = Choice.password.isEmpty() && !password.isEmpty();
    if (asked)
        Choice.password = password;
    if (OnServer())
        Baza->setParams(Choice.connectionParams());
    // A connection that could not be made again stays lost (open() keeps
    // the mark), so that every command still says so.
    const bool ok = Connect();
    if (asked)
        ForgetPassword();
    return ok;
}

void TDM::Disconnect()
{
    if (Baza->connected())
        Baza->close();
}

void TDM::CloseQuery(sql::Query *query)
{
    if (query->isOpen())
        query->close();
    if (query->prepared())
        query->unprepare();
}
