// The database tools: the empty database beside the program and the demo data.

#include "cases/Casefields.h"
#include "cases/Deadlines.h"
#include "db/demonumbers.h"
#include "platform/sql/sql.h"

#include "support/dbfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace {

const QString kMkdb = QStringLiteral(WOKANDOR_BINARY_DIR "/mkdb");
const QString kDemo = QStringLiteral(WOKANDOR_BINARY_DIR "/demodata");
const QString kSchema = QStringLiteral(WOKANDOR_SCHEMA);

int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitCode();
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Reads the first column of a select from a database file.
QStringList select(const QString &path, const QString &statement)
{
    QStringList out;
    for (const QStringList &row : testsupport::fileRows(path, statement))
        out << row.value(0);
    return out;
}

class Tools : public testsupport::Test { };

TEST_F(Tools, MkdbCreatesTheSchemaAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Baza/WokandorDB.gdb"));
    ASSERT_EQ(run(kMkdb, {db, kSchema}), 0);
    // The eight tables and seven generators, and forced writes for the real register.
    EXPECT_EQ(select(db, QStringLiteral("select count(*) from rdb$relations where rdb$system_flag = 0")).value(0),
              QStringLiteral("8"));
    EXPECT_EQ(select(db, QStringLiteral("select count(*) from rdb$generators where rdb$system_flag = 0")).value(0),
              QStringLiteral("7"));
    EXPECT_EQ(select(db, QStringLiteral("select mon$forced_writes from mon$database")).value(0), QStringLiteral("1"));
    EXPECT_EQ(select(db, QStringLiteral("select mon$sql_dialect from mon$database")).value(0), QStringLiteral("3"));

    const QByteArray before = digest(db);
    EXPECT_NE(run(kMkdb, {db, kSchema}), 0);
    EXPECT_EQ(run(kMkdb, {QStringLiteral("--if-missing"), db, kSchema}), 0);
    EXPECT_EQ(digest(db), before);
}

TEST_F(Tools, DemoDataIsVariedAndRefusesAnExistingFile)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.gdb"));
    ASSERT_EQ(run(kDemo, {QStringLiteral("--cases"), QStringLiteral("120"), db}), 0);
    auto one = [&](const QString &s) { return select(db, s).value(0); };
    EXPECT_EQ(one(QStringLiteral("select count(*) from Sprawy")), QStringLiteral("120"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Szczegoly")), QStringLiteral("120"));
    EXPECT_GT(one(QStringLiteral("select count(*) from Sprawy where Rejon is null")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Sprawy where Rejon is not null")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Sprawy where Data_komornika is not null")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Sprawy where PowodFirma = 'T'")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Wynagrodzenie where Kwota < 0")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Terminy")).toInt(), 120);
    EXPECT_GT(one(QStringLiteral("select count(*) from Historia_akt")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("select count(*) from Koszty")).toInt(), 0);
    // Polish letters in names, and rulings stored as RTF.
    const QStringList people =
        select(db, QStringLiteral("select Powod || Pozwany || Adres || Miejscowosc from Sprawy"));
    EXPECT_TRUE(people.join(QString()).contains(QRegularExpression(QStringLiteral("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]"))));
    const QStringList rulings =
        select(db, QStringLiteral("select Orzeczenia from Szczegoly where Orzeczenia is not null"));
    ASSERT_FALSE(rulings.isEmpty());
    EXPECT_TRUE(rulings.first().startsWith(QStringLiteral("{\\rtf1")));
    // The generators continue after the demo keys: the next case key is free.
    const int nextCase = one(QStringLiteral("select gen_id(G_SPRAWY, 1) from rdb$database")).toInt();
    EXPECT_EQ(one(QStringLiteral("select count(*) from Sprawy where Lp >= %1").arg(nextCase)), QStringLiteral("0"));
    // ZO numbers are unique, and their sort keys are the program's own.
    EXPECT_EQ(one(QStringLiteral("select count(distinct ZO) from Sprawy")), QStringLiteral("120"));
    for (const QStringList &row : testsupport::fileRows(db, QStringLiteral("select ZO, ZOLp from Sprawy"))) {
        QString zolp;
        EXPECT_TRUE(cases::ComputeZOLp(row.value(0), zolp)) << row.value(0).toStdString();
        EXPECT_EQ(zolp, row.value(1)) << row.value(0).toStdString();
    }
    // Procedural deadlines, about one per case: met, open and overdue ones,
    // each ending where the program's counting puts it; the dictionary of
    // kinds seeded as the program seeds it.
    const int deadlines = one(QStringLiteral("select count(*) from Terminy_procesowe")).toInt();
    EXPECT_GT(deadlines, 60);
    EXPECT_LT(deadlines, 180);
    EXPECT_GT(one(QStringLiteral("select count(*) from Terminy_procesowe where Wykonano is not null")).toInt(), 0);
    EXPECT_GT(
        one(QStringLiteral("select count(*) from Terminy_procesowe where Wykonano is null and Uplywa < current_date"))
            .toInt(),
        0);
    EXPECT_GT(
        one(QStringLiteral("select count(*) from Terminy_procesowe where Wykonano is null and Uplywa >= current_date"))
            .toInt(),
        0);
    EXPECT_EQ(one(QStringLiteral(
                  "select count(*) from Terminy_procesowe where Wykonano < Od_dnia or Wykonano > current_date")),
              QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Rodzaje_terminow")), QStringLiteral("9"));
    for (const QStringList &row : testsupport::fileRows(
             db, QStringLiteral("select Od_dnia, Dlugosc, Jednostka, Termin_sadowy, Uplywa from Terminy_procesowe"))) {
        const QDate from = QDate::fromString(row.value(0), Qt::ISODate);
        const QDate end = QDate::fromString(row.value(4), Qt::ISODate);
        if (row.value(3) != QStringLiteral("<NULL>")) {
            EXPECT_EQ(end, cases::FirstWorkingDayFrom(QDate::fromString(row.value(3), Qt::ISODate)));
            EXPECT_EQ(row.value(2), QStringLiteral("<NULL>"));
        } else {
            EXPECT_EQ(end,
                      cases::DeadlineEnd(from, row.value(1).toInt(), *cases::DeadlineUnitFromLetter(row.value(2))));
        }
    }
    const int next = one(QStringLiteral("select gen_id(G_Terminy_procesowe, 1) from rdb$database")).toInt();
    EXPECT_EQ(one(QStringLiteral("select count(*) from Terminy_procesowe where Lp >= %1").arg(next)),
              QStringLiteral("0"));
    // Courts sit on working days: no hearing on a Saturday or a Sunday.
    EXPECT_EQ(one(QStringLiteral("select count(*) from Terminy where extract(weekday from Data) in (0, 6)")),
              QStringLiteral("0"));

    const QByteArray before = digest(db);
    EXPECT_NE(run(kDemo, {QStringLiteral("--cases"), QStringLiteral("5"), db}), 0);
    EXPECT_EQ(digest(db), before);
}

// The case numbers of demo registers of every size the generator makes:
// at most eight characters, accepted by the program's check, unique, and up
// to 359,964 cases ordered by year through their sort keys.
TEST_F(Tools, DemoCaseNumbersAreValidAndUniqueAtEverySize)
{
    struct Case {
        int cases;
        int firstYear;
        bool keysByYear; // every number below 10,000
    };
    const Case sizes[] = {
        {1, 1995, true},        {300, 1995, true},
        {100000, 1995, true},   {319968, 1995, true},
        {319969, 1991, true},   {359964, 1991, true},
        {359965, 1991, false},  {1000000, 1991, false},
        {2000000, 1991, false}, {demo::kMaxCases, 1991, false},
    };
    for (const Case &c : sizes) {
        SCOPED_TRACE(c.cases);
        // Each year and number once: their texts differ then.
        std::vector<bool> taken(size_t(36) * 100000);
        int previousYear = 0, lastYear = 0, widest = 0;
        for (int n = 0; n < c.cases; ++n) {
            const demo::CaseNumber number = demo::caseNumber(n, c.cases);
            ASSERT_GE(number.year, 1991);
            ASSERT_TRUE(number.number >= 1 && number.number <= 99999) << number.number;
            const size_t key = size_t(number.year - 1991) * 100000 + size_t(number.number);
            ASSERT_FALSE(taken[key]) << n;
            taken[key] = true;
            // The texts of the first and last of each year and of a sample
            // between stand for the rest.
            const bool checked = number.year != previousYear || n + 1 == c.cases ||
                demo::caseNumber(n + 1, c.cases).year != number.year || n % 997 == 0;
            previousYear = number.year;
            lastYear = number.year;
            widest = std::max(widest, number.number);
            if (!checked)
                continue;
            for (bool suffix : {false, true}) {
                const QString zo = demo::caseNumberText(number, suffix);
                ASSERT_LE(zo.size(), 8) << zo.toStdString();
                EXPECT_EQ(zo.endsWith(QLatin1Char('i')), suffix && number.number < 10000) << zo.toStdString();
                QString zolp;
                ASSERT_TRUE(cases::ComputeZOLp(zo, zolp)) << zo.toStdString();
                const int y = number.year % 100;
                EXPECT_EQ(zolp.toLongLong(), (y <= 90 ? y + 200 : y + 100) * 10000LL + number.number)
                    << zo.toStdString();
            }
        }
        EXPECT_EQ(demo::caseNumber(0, c.cases).year, c.firstYear);
        EXPECT_LE(lastYear, demo::kLastYear);
        EXPECT_EQ(widest < 10000, c.keysByYear) << widest;
    }
    // A larger register is refused before anything is written.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("zbyt.gdb"));
    EXPECT_NE(run(kDemo, {QStringLiteral("--cases"), QString::number(demo::kMaxCases + 1), db}), 0);
    EXPECT_FALSE(QFile::exists(db));
}

} // namespace
