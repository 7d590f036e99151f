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
            databasePath_ = DefaultDatabasePath();
            openCheck_ = {store::DatabaseFault::Other, ini.error, QString()};
            return;
        }
        choice_ = *ini.choice;
        if (choice_.onServer) {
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
    choice_ = choice;
    if (choice_.onServer)
        OpenServer();
    else
        OpenFile(store::ChosenRegister(QString()));
}

void TDM::OpenServer()
{
    if (baza_->connected())
        Disconnect();
    databasePath_ = choice_.databaseName();
    baza_->setParams(choice_.connectionParams());
    baza_->setDatabaseName(databasePath_);
    DataModuleCreate();
}

void TDM::OpenFile(const store::RegisterPlace &place)
{
    if (baza_->connected())
        Disconnect();
    databasePath_ = QDir::toNativeSeparators(place.path);
    baza_->setDatabaseName(databasePath_);
    // A file on this machine is worked in by the system login (the person
    // its record of changes names); a database a test names on a server
    // keeps the program's fixed user.
    baza_->setParams(sql::splitDatabaseName(databasePath_).remote() ? ConnectionParams() : store::LocalLoginParams());
    // The installed program's first start: an empty register, from the
    // installed schema. A file that is there is opened as it is.
    if (!place.schema.isEmpty() && !QFileInfo::exists(databasePath_)) {
        try {
            store::CreateEmptyRegister(databasePath_, place.schema);
            registerCreated_ = true;
        } catch (const sql::Error &e) {
            openCheck_ = store::DescribeCreateFailure(databasePath_, e);
            return;
        }
    }
    // A file frozen for a copy whose side file is gone does not open as it
    // is; it opens as it was when frozen.
    freezeMarkCleared_ = sql::clearFreezeWithoutSideFile(databasePath_);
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
    return QStringLiteral("Baza: ") + store::DatabasePlace(databasePath_);
}

void TDM::Build()
{
    connection_ = std::make_unique<sql::Connection>();
    baza_ = connection_.get();
    baza_->setParams(ConnectionParams());
    baza_->setCachePages(CachePages);

    transaction1_ = NewTransaction();
    sprawy_ = new sql::Query(baza_, transaction1_.get(), this);

    dsSprawy_ = new sql::DataSource(sprawy_, this);
}

std::unique_ptr<sql::Transaction> TDM::NewTransaction() const
{
    auto transaction = std::make_unique<sql::Transaction>(baza_);
    transaction->setParams(TransactionParams());
    return transaction;
}

TDM::~TDM()
{
    DataModuleDestroy();
    // The queries are children of this object and go before the connection.
    qDeleteAll(findChildren<sql::DataSource *>(Qt::FindDirectChildrenOnly));
    qDeleteAll(findChildren<sql::Query *>(Qt::FindDirectChildrenOnly));
    transaction1_.reset();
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
    openCheck_ = store::OpenDatabase(*baza_, databasePath_);
    if (!openCheck_.ok())
        return false;
    if (OnServer() && !TakeAccess())
        return false;
    // A register made before the surname indexes gets them now, once; one
    // that cannot take them is used without them. Only its owner or an
    // administrator keeps the file up.
    if (MayKeepUp()) {
        try {
            store::CreateSearchIndexes(*baza_, TransactionParams());
        } catch (const sql::Error &) {
            // The filter by surname then reads without them.
        }
    }
    return true;
}

bool TDM::TakeAccess()
{
    try {
        access_ = store::FindAccess(*baza_);
        // A role works only when the connection is made in it.
        if (!access_.role.isEmpty() && choice_.role.compare(access_.role, Qt::CaseInsensitive) != 0) {
            choice_.role = access_.role;
            baza_->close();
            baza_->setParams(choice_.connectionParams());
            baza_->open();
        }
    } catch (const sql::Error &e) {
        openCheck_ = store::DescribeOpenFailure(databasePath_, e);
        try {
            baza_->close();
        } catch (const sql::Error &) {
        }
        return false;
    }
    if (access_.rights == store::Rights::None) {
        openCheck_ = {store::DatabaseFault::NoRights,
                      QStringLiteral("Brak uprawnień do rejestru spraw: %1.").arg(choice_.user.trimmed()), QString(),
                      sql::ErrorKind::NoPrivilege};
        baza_->close();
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
    sql::Transaction probe(baza_);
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
    choice_.password.fill(QLatin1Char(' '));
    choice_.password.clear();
    baza_->setParams(choice_.connectionParams());
}

bool TDM::Reconnect(const QString &password)
{
    const bool asked = choice_.password.isEmpty() && !password.isEmpty();
    if (asked)
        choice_.password = password;
    if (OnServer())
        baza_->setParams(choice_.connectionParams());
    // A connection that could not be made again stays lost (open() keeps
    // the mark), so that every command still says so.
    const bool ok = Connect();
    if (asked)
        ForgetPassword();
    return ok;
}

void TDM::Disconnect()
{
    if (baza_->connected())
        baza_->close();
}

void TDM::CloseQuery(sql::Query *query)
{
    if (query->isOpen())
        query->close();
    if (query->prepared())
        query->unprepare();
}
