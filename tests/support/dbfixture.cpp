/*
 * Builds and inspects the databases the tests run on. Each fresh database is created from the
 * schema text, which is read once and kept for the whole run. DbTest gives every test its own
 * temporary folder and database, with the data module DM and the report module DMRep opened on it
 * in SetUp and taken down in reverse order in TearDown. The reading helpers each open a
 * transaction of their own, fetch every row as text and commit, and DbTest's helpers do this on
 * the data module's connection. insertCase fills any fields left empty before inserting, taking
 * the Lp from the generator and the first free case number.
 */
#include "dbfixture.h"

#include "support/firebirdserver.h"

#include "store/Locallogin.h"
#include "store/Datamodule.h"
#include "reports/Datamodulereports.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

const QString &schema()
{
    // The lambda runs only on the first call and its result stays in the static; an unreadable
    // schema file gives an empty string, which is then passed to every createDatabase call.
    static const QString text = [] {
        QFile f(QStringLiteral(WOKANDOR_SCHEMA));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }();
    return text;
}

QString createDatabase(const QString &folder, const QString &name)
{
    // The name defaults to test.gdb, so without a name two calls on one folder give the same path.
    const QString path = folder + QLatin1Char('/') + name;
    // Test databases skip forced writes: the tests are about what is stored,
    // not about surviving a power cut, and they commit very often.
    // Made, as the program makes a register, in the name of the system login.
    sql::Connection::createDatabase(path, schema(), false, store::SystemLogin(), QString());
    return path;
}

QString createServerDatabase(FirebirdServer &server, const QString &name, const QString &user, const QString &password)
{
    const QString database = server.databaseName(name);
    // An empty user means the database is made as SYSDBA with the server's own password; otherwise
    // it is made with the credentials given.
    if (user.isEmpty())
        sql::Connection::createDatabase(database, schema(), false, FirebirdServer::sysdbaUser(),
                                        server.sysdbaPassword());
    else
        sql::Connection::createDatabase(database, schema(), false, user, password);
    return database;
}

bool validatesFully(const QString &path, QString *output)
{
    QProcess gfix;
    gfix.start(
        QStringLiteral("gfix"),
        {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    // Waits at most 60 seconds; stdout and stderr are joined so that any message from gfix counts
    // against the file.
    gfix.waitForFinished(60000);
    *output = QString::fromLocal8Bit(gfix.readAllStandardOutput() + gfix.readAllStandardError());
    return gfix.exitStatus() == QProcess::NormalExit && gfix.exitCode() == 0 && output->trimmed().isEmpty();
}

int backupMark(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The backup state lies in the first 44 bytes; a shorter file or one that cannot be opened
    // gives -1.
    const QByteArray header = f.read(44);
    if (header.size() < 44)
        return -1;
    // Bytes 42 and 43 are read as a little-endian word and masked with 0x0C00, e.g. byte 43 = 0x04
    // and byte 42 = 0x00 give 0x0400.
    return ((quint8(header[43]) << 8) | quint8(header[42])) & 0x0C00;
}

int engineBackupState(sql::Connection &connection)
{
    return rows(connection, QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).value(0).value(0).toInt();
}

void DbTest::SetUp()
{
    Test::SetUp();
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    path = createDatabase(dir->path());
    // DMRep is built on DM, so TearDown deletes it before DM.
    DM = new TDM(nullptr, path);
    ASSERT_TRUE(DM->Connection().connected());
    DMRep = new TDMRep(DM);
}

void DbTest::TearDown()
{
    // The register query uses DM's connection and register transaction, so it is released first,
    // while both still exist.
    registerQuery_.reset();
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    // The folder and the database file go last, after everything that had the file open is gone.
    dir.reset();
    Test::TearDown();
}

sql::Query &DbTest::registerQuery()
{
    // Made on first use; later calls return the same query, so its state carries over between
    // calls within a test.
    if (!registerQuery_)
        registerQuery_ = std::make_unique<sql::Query>(&DM->Connection(), DM->RegisterTransaction());
    return *registerQuery_;
}

sql::Connection &DbTest::checker()
{
    // The checks read through the data module's own connection: an embedded
    // database file is opened by one connection set per process at a time,
    // and a transaction of their own keeps them apart from the program's.
    return DM->Connection();
}

void DbTest::exec(const QString &statement)
{
    exec(QStringList{statement});
}

void DbTest::exec(const QStringList &statements)
{
    // All the statements share one transaction and are committed together by the single commit
    // after the loop.
    sql::Transaction t(&checker());
    t.setParams(TDM::TransactionParams());
    sql::Query q(&checker(), &t);
    for (const QString &s : statements) {
        q.setSql({s});
        q.execute();
    }
    t.commit();
}

QList<QStringList> rows(sql::Connection &connection, const QString &select)
{
    sql::Transaction t(&connection);
    t.setParams(TDM::TransactionParams());
    sql::Query q(&connection, &t);
    q.setSql({select});
    q.open();
    // Everything is fetched first so that recordCount counts every row and not only those read so
    // far.
    q.fetchAll();
    QList<QStringList> out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << (q.isNull(r, c) ? QStringLiteral("<NULL>") : q.text(r, c));
        out << cells;
    }
    q.close();
    t.commit();
    return out;
}

std::unique_ptr<sql::Connection> openFile(const QString &path)
{
    auto connection = std::make_unique<sql::Connection>();
    connection->setDatabaseName(path);
    connection->setParams(TDM::ConnectionParams());
    connection->open();
    return connection;
}

QList<QStringList> fileRows(const QString &path, const QString &select)
{
    // The connection returned by openFile lives until the end of this statement, so it closes once
    // the rows have been read.
    return rows(*openFile(path), select);
}

void fileExecute(const QString &path, const QString &statement)
{
    const std::unique_ptr<sql::Connection> connection = openFile(path);
    sql::Transaction t(connection.get());
    sql::Query q(connection.get(), &t);
    q.setSql({statement});
    q.execute();
    q.unprepare();
    t.commit();
}

QList<QStringList> DbTest::rows(const QString &select)
{
    return testsupport::rows(checker(), select);
}

QStringList DbTest::column(const QString &select)
{
    QStringList out;
    for (const QStringList &row : rows(select))
        out << row.value(0);
    return out;
}

QString DbTest::value(const QString &select)
{
    const QStringList c = column(select);
    // An empty result gives an empty string, which count turns into 0.
    return c.isEmpty() ? QString() : c.first();
}

int DbTest::count(const QString &table)
{
    return value(QStringLiteral("select count(*) from ") + table).toInt();
}

QString DbTest::insertCase(const CaseRow &r)
{
    QString lp = r.lp;
    // Advances G_SPRAWY by one, so every call draws a new Lp even when the insert then fails.
    if (lp.isEmpty())
        lp = value(QStringLiteral("SELECT GEN_ID(G_SPRAWY, 1) FROM RDB$DATABASE"));
    QString zo = r.zo;
    // Tries 1/06, 2/06 and so on, one count query each, until a number no case holds yet.
    for (int n = 1; zo.isEmpty(); ++n) {
        const QString free = QStringLiteral("%1/06").arg(n);
        if (value(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '%1'").arg(free)) == QStringLiteral("0"))
            zo = free;
    }
    QString zolp = r.zolp;
    if (zolp.isEmpty()) {
        const QStringList parts =
            QString(zo).remove(QRegularExpression(QStringLiteral("[iI]$"))).split(QLatin1Char('/'));
        const int y = parts.value(1).toInt();
        zolp = QString::number((y <= 90 ? y + 200 : y + 100) * 10000 + parts.value(0).toInt());
    }
    sql::Transaction t(&checker());
    t.setParams(TDM::TransactionParams());
    sql::Query q(&checker(), &t);
    q.setSql(
        {QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"),
         QStringLiteral(
             "Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma, Data_komornika)"),
         QStringLiteral("VALUES (:Lp, :ZO, :ZOLp, :Rejon, :Powod, :Pozwany, :Adres, :Miejscowosc, :Rodzaj,"),
         QStringLiteral(":Wartosc, :S1, :S2, :S3, :PF, :ZF, :DK)")});
    q.setParam(QStringLiteral("Lp"), lp);
    q.setParam(QStringLiteral("ZO"), zo);
    q.setParam(QStringLiteral("ZOLp"), zolp);
    q.setParam(QStringLiteral("Rejon"), r.rejon);
    q.setParam(QStringLiteral("Powod"), r.powod);
    q.setParam(QStringLiteral("Pozwany"), r.pozwany);
    q.setParam(QStringLiteral("Adres"), r.adres);
    q.setParam(QStringLiteral("Miejscowosc"), r.miejscowosc);
    q.setParam(QStringLiteral("Rodzaj"), r.rodzaj);
    q.setParam(QStringLiteral("Wartosc"), r.wartosc);
    q.setParam(QStringLiteral("S1"), r.sygnatura1);
    q.setParam(QStringLiteral("S2"), r.sygnatura2);
    q.setParam(QStringLiteral("S3"), r.sygnatura3);
    q.setParam(QStringLiteral("PF"), r.powodFirma);
    q.setParam(QStringLiteral("ZF"), r.pozwanyFirma);
    q.setParam(QStringLiteral("DK"), r.dataKomornika);
    q.execute();
    t.commit();
    return lp;
}

} // namespace testsupport
