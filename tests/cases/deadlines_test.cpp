// When a procedural deadline ends, and the register's objects that keep
// deadlines.

#include "cases/Deadlines.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "reports/Datamodulereports.h"
#include "support/dbfixture.h"

#include <QProcess>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using cases::DeadlineUnit;

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Every row checked against a calendar: the expected ends were worked out
// by hand and checked with a second, independent counting.
TEST(DeadlineEnd, CountsAsTheCivilCodeDoes)
{
    constexpr DeadlineUnit D = DeadlineUnit::Days, W = DeadlineUnit::Weeks, M = DeadlineUnit::Months,
                           Y = DeadlineUnit::Years;
    const struct {
        const char *from;
        int count;
        DeadlineUnit unit;
        const char *end;
    } rows[] = {
        // Days: the day of the event is not counted.
        {"2026-03-02", 1, D, "2026-03-03"},
        {"2026-03-02", 14, D, "2026-03-16"},
        // An end on a Saturday or Sunday moves to Monday.
        {"2026-03-06", 1, D, "2026-03-09"},
        {"2026-03-05", 2, D, "2026-03-09"},
        // No days at all: the event's own day; a Friday's next day ends on Monday.
        {"2026-03-04", 0, D, "2026-03-04"},
        {"2026-02-27", 1, D, "2026-03-02"},
        // Month ends and leap years (1900 had no 29 February, 2000 had).
        {"2024-02-28", 1, D, "2024-02-29"},
        {"2024-02-28", 2, D, "2024-03-01"},
        {"2023-02-28", 1, D, "2023-03-01"},
        {"1900-02-28", 1, D, "1900-03-01"},
        {"2000-02-28", 1, D, "2000-02-29"},
        // Across the year's end, New Year's Day among the days passed over.
        {"2026-12-30", 2, D, "2027-01-04"},
        {"2026-12-31", 7, D, "2027-01-07"},
        {"2026-12-31", 1, D, "2027-01-04"},
        {"2027-12-31", 1, D, "2028-01-03"},
        // The May weekend: 1 May on a Friday (2026), a Thursday, a Saturday; 3 May alone.
        {"2026-04-30", 1, D, "2026-05-04"},
        {"2025-04-30", 1, D, "2025-05-02"},
        {"2027-04-30", 1, D, "2027-05-04"},
        {"2024-05-02", 1, D, "2024-05-06"},
        {"2026-05-02", 1, D, "2026-05-04"},
        // Easter in April (2026: 5 April), Good Friday a working day; in March (2024: 31 March).
        {"2026-04-02", 2, D, "2026-04-07"},
        {"2026-04-02", 1, D, "2026-04-03"},
        {"2024-03-29", 3, D, "2024-04-02"},
        // Pentecost Sunday; its Monday is a working day.
        {"2026-05-22", 1, D, "2026-05-25"},
        // 24 December: a working day until 2024, a holiday from 2025.
        {"2023-12-22", 2, D, "2023-12-27"},
        {"2026-12-23", 1, D, "2026-12-28"},
        {"2027-12-23", 1, D, "2027-12-27"},
        // 15 August, 6 January, 11 November, 1 November after a Saturday.
        {"2026-08-14", 1, D, "2026-08-17"},
        {"2026-01-05", 1, D, "2026-01-07"},
        {"2026-11-10", 1, D, "2026-11-12"},
        {"2026-10-30", 1, D, "2026-11-02"},
        // The longest deadline in days.
        {"2026-01-01", 3653, D, "2036-01-02"},
        // Weeks: the day of the same name.
        {"2026-12-01", 2, W, "2026-12-15"},
        // 24-26 December then a weekend (from 2025), and before 2025.
        {"2026-12-10", 2, W, "2026-12-28"},
        {"2024-12-10", 2, W, "2024-12-24"},
        {"2025-12-10", 2, W, "2025-12-29"},
        {"2014-12-11", 2, W, "2014-12-29"},
        {"2014-12-10", 2, W, "2014-12-24"},
        // Across the year's end: 6 January.
        {"2026-12-22", 2, W, "2027-01-05"},
        {"2026-12-23", 2, W, "2027-01-07"},
        // The event on a holiday itself counts from that day.
        {"2026-12-25", 1, W, "2027-01-04"},
        // Easter Monday: in March (2027, 2008) and late in April (2038).
        {"2027-03-22", 1, W, "2027-03-30"},
        {"2025-04-07", 2, W, "2025-04-22"},
        {"2038-04-12", 2, W, "2038-04-27"},
        {"2008-03-17", 1, W, "2008-03-25"},
        // Corpus Christi (Easter + 60 days) in 2026, 2024 and 2025.
        {"2026-05-21", 2, W, "2026-06-05"},
        {"2024-05-16", 2, W, "2024-05-31"},
        {"2025-06-05", 2, W, "2025-06-20"},
        // The longest deadline in weeks.
        {"2026-03-03", 521, W, "2036-02-26"},
        // Months: the day of the same number, or the last day of a shorter month.
        {"2023-01-31", 1, M, "2023-02-28"},
        {"2024-01-31", 1, M, "2024-02-29"},
        {"2026-01-31", 1, M, "2026-03-02"},
        {"2025-01-29", 1, M, "2025-02-28"},
        {"2024-01-30", 1, M, "2024-02-29"},
        {"2026-03-31", 1, M, "2026-04-30"},
        {"2026-05-31", 1, M, "2026-06-30"},
        // Moved past a Sunday, 1 November after a Saturday, a year's end; into a leap February.
        {"2026-01-15", 1, M, "2026-02-16"},
        {"2026-08-31", 2, M, "2026-11-02"},
        {"2026-12-31", 2, M, "2027-03-01"},
        {"2027-11-30", 3, M, "2028-02-29"},
        // Skarga kasacyjna ending on a Sunday; a year of months; 11 November; 15 August on a Saturday.
        {"2026-10-13", 2, M, "2026-12-14"},
        {"2026-06-15", 12, M, "2027-06-15"},
        {"2026-09-11", 2, M, "2026-11-12"},
        {"2026-06-15", 2, M, "2026-08-17"},
        // The longest deadline in months.
        {"2026-11-30", 1, M, "2026-12-30"},
        {"2026-10-31", 120, M, "2036-10-31"},
        // Years: 29 February is followed by 28 February, or by 29 February in a leap year.
        {"2024-02-29", 1, Y, "2025-02-28"},
        {"2024-02-29", 4, Y, "2028-02-29"},
        {"2026-03-10", 1, Y, "2027-03-10"},
        {"2020-11-10", 6, Y, "2026-11-10"},
        {"2023-02-28", 1, Y, "2024-02-28"},
        // 6 January; the longest deadline in years; into 2200, which has no 29 February.
        {"2026-01-06", 1, Y, "2027-01-07"},
        {"2026-12-14", 10, Y, "2036-12-15"},
        {"2199-12-24", 1, Y, "2200-12-29"},
    };
    static_assert(std::size(rows) >= 60);
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " + " + std::to_string(r.count) + " " +
                     QString(cases::DeadlineUnitLetter(r.unit)).toStdString());
        EXPECT_EQ(cases::DeadlineEnd(day(r.from), r.count, r.unit), day(r.end));
    }
}

TEST(DeadlineEnd, NothingToCountGivesNoDay)
{
    EXPECT_FALSE(cases::DeadlineEnd(QDate(), 14, DeadlineUnit::Days).isValid());
    EXPECT_FALSE(cases::DeadlineEnd(day("2026-03-02"), -1, DeadlineUnit::Days).isValid());
    EXPECT_FALSE(cases::DeadlineEnd(day("2026-03-02"), -1, DeadlineUnit::Months).isValid());
    EXPECT_FALSE(cases::FirstWorkingDayFrom(QDate()).isValid());
    EXPECT_FALSE(cases::IsPublicHoliday(QDate()));
}

TEST(DeadlineEnd, EasterIsComputed)
{
    const struct {
        int year;
        const char *easter;
    } rows[] = {
        {1900, "1900-04-15"}, {1913, "1913-03-23"}, {1943, "1943-04-25"}, {2008, "2008-03-23"}, {2011, "2011-04-24"},
        {2024, "2024-03-31"}, {2025, "2025-04-20"}, {2026, "2026-04-05"}, {2027, "2027-03-28"}, {2038, "2038-04-25"},
        {2100, "2100-03-28"}, {2160, "2160-03-23"}, {2199, "2199-04-14"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.year);
        EXPECT_EQ(cases::EasterSunday(r.year), day(r.easter));
    }
    // Every Easter of the range on a Sunday between 22 March and 25 April.
    for (int year = 1900; year <= 2199; ++year) {
        const QDate easter = cases::EasterSunday(year);
        ASSERT_EQ(easter.dayOfWeek(), Qt::Sunday) << year;
        ASSERT_GE(easter, QDate(year, 3, 22)) << year;
        ASSERT_LE(easter, QDate(year, 4, 25)) << year;
    }
}

TEST(DeadlineEnd, PublicHolidays)
{
    const struct {
        const char *day;
        bool holiday;
    } rows[] = {
        // 2026: every holiday of the year that is not a Sunday, and days near them.
        {"2026-01-01", true},
        {"2026-01-06", true},
        {"2026-01-07", false},
        {"2026-04-03", false},
        {"2026-04-06", true},
        {"2026-04-07", false},
        {"2026-05-01", true},
        {"2026-05-02", false},
        {"2026-05-25", false},
        {"2026-06-04", true},
        {"2026-08-15", true},
        {"2026-11-11", true},
        {"2026-11-02", false},
        {"2026-12-24", true},
        {"2026-12-25", true},
        {"2026-12-26", true},
        {"2026-12-31", false},
        // Sundays: Easter, Pentecost, 3 May 2026, any Sunday; a Saturday is no holiday.
        {"2026-04-05", true},
        {"2026-05-24", true},
        {"2026-05-03", true},
        {"2026-12-13", true},
        {"2026-12-12", false},
        // 24 December before 2025.
        {"2024-12-24", false},
        {"2025-12-24", true},
        // Corpus Christi elsewhere in its range.
        {"2024-05-30", true},
        {"2025-06-19", true},
        {"2038-06-24", true},
        {"2008-05-22", true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.day);
        EXPECT_EQ(cases::IsPublicHoliday(day(r.day)), r.holiday);
    }
}

// Every day of 1900-2199 against the list as the calendar states it, and
// the end of a month's deadline against Qt's own month arithmetic: the
// counting's own day arithmetic agrees with the calendar everywhere.
TEST(DeadlineEnd, AgreesWithTheCalendarOnEveryDay)
{
    auto reference = [](const QDate &d) {
        const int m = d.month(), n = d.day();
        const QDate easter = cases::EasterSunday(d.year());
        return d.dayOfWeek() == Qt::Sunday || (m == 1 && (n == 1 || n == 6)) || (m == 5 && (n == 1 || n == 3)) ||
            (m == 8 && n == 15) || (m == 11 && (n == 1 || n == 11)) || (m == 12 && (n == 25 || n == 26)) ||
            (m == 12 && n == 24 && d.year() >= 2025) || d == easter.addDays(1) || d == easter.addDays(60);
    };
    int holidays = 0;
    for (QDate d(1900, 1, 1); d.year() < 2200; d = d.addDays(1)) {
        ASSERT_EQ(cases::IsPublicHoliday(d), reference(d)) << d.toString(Qt::ISODate).toStdString();
        holidays += reference(d) ? 1 : 0;
        if (d.day() >= 28 || d.day() == 1) {
            QDate plain = d.addMonths(1);
            while (plain.dayOfWeek() == Qt::Saturday || reference(plain))
                plain = plain.addDays(1);
            ASSERT_EQ(cases::DeadlineEnd(d, 1, DeadlineUnit::Months), plain) << d.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_GT(holidays, 300 * 52);
}

TEST(DeadlineEnd, UnitsAndLengths)
{
    const struct {
        int count;
        DeadlineUnit unit;
        const char *text;
    } rows[] = {
        {1, DeadlineUnit::Days, "1 dzień"},       {14, DeadlineUnit::Days, "14 dni"},
        {1, DeadlineUnit::Weeks, "1 tydzień"},    {2, DeadlineUnit::Weeks, "2 tygodnie"},
        {5, DeadlineUnit::Weeks, "5 tygodni"},    {12, DeadlineUnit::Weeks, "12 tygodni"},
        {22, DeadlineUnit::Weeks, "22 tygodnie"}, {1, DeadlineUnit::Months, "1 miesiąc"},
        {3, DeadlineUnit::Months, "3 miesiące"},  {5, DeadlineUnit::Months, "5 miesięcy"},
        {1, DeadlineUnit::Years, "1 rok"},        {2, DeadlineUnit::Years, "2 lata"},
        {10, DeadlineUnit::Years, "10 lat"},      {14, DeadlineUnit::Years, "14 lat"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(cases::DeadlineLengthText(r.count, r.unit), QString::fromUtf8(r.text));
    for (DeadlineUnit unit : {DeadlineUnit::Days, DeadlineUnit::Weeks, DeadlineUnit::Months, DeadlineUnit::Years}) {
        EXPECT_EQ(cases::DeadlineUnitFromLetter(QString(cases::DeadlineUnitLetter(unit))), unit);
        // The longest deadline in each unit is about ten years, never more.
        const QDate end = QDate(2026, 1, 1).addDays(0);
        const QDate plain = unit == DeadlineUnit::Days ? end.addDays(cases::DeadlineLongest(unit))
            : unit == DeadlineUnit::Weeks              ? end.addDays(7 * cases::DeadlineLongest(unit))
            : unit == DeadlineUnit::Months             ? end.addMonths(cases::DeadlineLongest(unit))
                                                       : end.addYears(cases::DeadlineLongest(unit));
        EXPECT_LE(plain, QDate(2036, 1, 2));
        EXPECT_GE(plain, QDate(2035, 12, 25));
    }
    EXPECT_EQ(cases::DeadlineUnitFromLetter(u"t"), DeadlineUnit::Weeks);
    EXPECT_EQ(cases::DeadlineUnitFromLetter(u"X"), std::nullopt);
    EXPECT_EQ(cases::DeadlineUnitFromLetter(u""), std::nullopt);
    EXPECT_EQ(cases::DeadlineUnitName(DeadlineUnit::Months), QStringLiteral("miesiące"));
}

// A deadline as typed: refused with the field named, or its end.
TEST(DeadlineEnd, TypedDeadlinesAreChecked)
{
    const struct {
        const char *what;
        const char *czynnosc;
        const char *odDnia; // empty: none
        bool court;
        const char *length;
        DeadlineUnit unit;
        const char *court_day; // empty: none
        const char *field;     // refused; empty: accepted
        const char *end;
    } rows[] = {
        {"two weeks", "Apelacja", "2026-03-02", false, "2", DeadlineUnit::Weeks, "", "", "2026-03-16"},
        {"blanks around the length", "Apelacja", "2026-03-02", false, " 14 ", DeadlineUnit::Days, "", "", "2026-03-16"},
        {"ten years in days", "Pismo", "2026-01-01", false, "3653", DeadlineUnit::Days, "", "", "2036-01-02"},
        {"ten years", "Pismo", "2026-01-01", false, "10", DeadlineUnit::Years, "", "", "2036-01-02"},
        {"a court's day on a Saturday", "Pismo", "2026-03-02", true, "", DeadlineUnit::Days, "2026-03-14", "",
         "2026-03-16"},
        {"a court's day; the length left typed is not used", "Pismo", "2026-03-02", true, "0", DeadlineUnit::Days,
         "2026-03-20", "", "2026-03-20"},
        {"no action", " ", "2026-03-02", false, "2", DeadlineUnit::Weeks, "", "Czynność", ""},
        {"no event", "Apelacja", "", false, "2", DeadlineUnit::Weeks, "", "Od dnia", ""},
        {"no length, no court's day", "Apelacja", "2026-03-02", false, "", DeadlineUnit::Weeks, "", "Długość", ""},
        {"a length of 0", "Apelacja", "2026-03-02", false, "0", DeadlineUnit::Weeks, "", "Długość", ""},
        {"a negative length", "Apelacja", "2026-03-02", false, "-2", DeadlineUnit::Weeks, "", "Długość", ""},
        {"not a number", "Apelacja", "2026-03-02", false, "2,5", DeadlineUnit::Weeks, "", "Długość", ""},
        {"over ten years in days", "Pismo", "2026-01-01", false, "3654", DeadlineUnit::Days, "", "Długość", ""},
        {"over ten years in weeks", "Pismo", "2026-01-01", false, "522", DeadlineUnit::Weeks, "", "Długość", ""},
        {"over ten years in months", "Pismo", "2026-01-01", false, "121", DeadlineUnit::Months, "", "Długość", ""},
        {"over ten years", "Pismo", "2026-01-01", false, "11", DeadlineUnit::Years, "", "Długość", ""},
        {"a number too large for any unit", "Pismo", "2026-01-01", false, "99999999999", DeadlineUnit::Days, "",
         "Długość", ""},
        {"a court's day left empty", "Pismo", "2026-03-02", true, "", DeadlineUnit::Days, "", "Termin sądowy", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        cases::DeadlineInput in;
        in.czynnosc = QString::fromUtf8(r.czynnosc);
        in.odDnia = day(r.odDnia);
        in.courtDate = r.court;
        in.length = QString::fromUtf8(r.length);
        in.unit = r.unit;
        in.terminSadowy = day(r.court_day);
        const cases::DeadlineCheck c = cases::CheckDeadline(in);
        EXPECT_EQ(c.field, QString::fromUtf8(r.field));
        EXPECT_EQ(c.accepted(), !*r.field);
        if (c.accepted()) {
            EXPECT_EQ(c.end, day(r.end));
        } else {
            // The message names the field.
            EXPECT_TRUE(c.message.contains(QLatin1Char('"') + c.field + QLatin1Char('"'))) << c.message.toStdString();
        }
    }
}

// ---------------------------------------------------------------- the register's objects

class DeadlineTables : public testsupport::DbTest {
protected:
    bool ready()
    {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        const bool r = cases::DeadlinesReady(DM->Connection(), t);
        t.commit();
        return r;
    }
    QStringList kinds()
    {
        return column(
            QStringLiteral("SELECT Nazwa || '|' || Dlugosc || '|' || Jednostka FROM Rodzaje_terminow ORDER BY Lp"));
    }
};

// A register made by an older version (the schema has no deadlines) gains
// them at its first start, with the dictionary of kinds seeded; later starts
// change nothing.
TEST_F(DeadlineTables, AnOlderRegisterGainsTheTables)
{
    EXPECT_FALSE(ready());
    const QString lp = insertCase({});
    cases::PrepareDeadlines(DM->Connection());
    EXPECT_TRUE(ready());
    QStringList expected;
    for (const cases::DeadlineKind &k : cases::DefaultDeadlineKinds())
        expected << k.name + QLatin1Char('|') + QString::number(k.count) + QLatin1Char('|') +
                cases::DeadlineUnitLetter(k.unit);
    EXPECT_EQ(expected.size(), 9);
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(expected.value(1), QStringLiteral("Zażalenie|1|T"));
    EXPECT_EQ(expected.value(6), QStringLiteral("Skarga kasacyjna|2|M"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                   "('IX_TERMINY_PROCESOWE_UPLYWA', 'IX_TERMINY_PROCESOWE_LP_SPRAWY')")),
              QStringLiteral("2"));
    // The texts are the schema's: the same character set and Polish order.
    EXPECT_EQ(column(QStringLiteral("SELECT TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                    "'TERMINY_PROCESOWE' AND RDB$FIELD_NAME IN ('CZYNNOSC', 'UWAGI')")),
              QStringList({QStringLiteral("D_TEXT_100"), QStringLiteral("D_TEXT_100")}));

    // A deadline with Polish letters; a court date (no length).
    exec({QStringLiteral(
              "INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa, Uwagi) "
              "VALUES (GEN_ID(G_Terminy_procesowe, 1), %1, 'Zażalenie', '2026-03-02', 1, 'T', '2026-03-09', 'Łódź')")
              .arg(lp),
          QStringLiteral(
              "INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Termin_sadowy, Uplywa) "
              "VALUES (GEN_ID(G_Terminy_procesowe, 1), %1, 'Pismo', '2026-03-02', '2026-03-20', '2026-03-20')")
              .arg(lp)});
    EXPECT_EQ(rows(QStringLiteral("SELECT Lp, Czynnosc, Dlugosc, Jednostka, Uwagi FROM Terminy_procesowe ORDER BY Lp")),
              (QList<QStringList>{{u"1"_s, u"Zażalenie"_s, u"1"_s, u"T"_s, u"Łódź"_s},
                                  {u"2"_s, u"Pismo"_s, u"<NULL>"_s, u"<NULL>"_s, u"<NULL>"_s}}));
    // A unit the register does not know, and a second kind of one name, are refused.
    EXPECT_THROW(exec(QStringLiteral("UPDATE Terminy_procesowe SET Jednostka = 'X' WHERE Lp = 1")), sql::Error);
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO Rodzaje_terminow VALUES (99, 'Apelacja', 1, 'D')")), sql::Error);

    // Again: nothing made twice, nothing seeded twice, the rows kept.
    cases::PrepareDeadlines(DM->Connection());
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(count(QStringLiteral("Terminy_procesowe")), 2);
}

// Seeding happens once in the life of a register: a dictionary the office
// changed or emptied stays as it left it.
TEST_F(DeadlineTables, TheDictionaryIsSeededOnce)
{
    cases::PrepareDeadlines(DM->Connection());
    exec({QStringLiteral("UPDATE Rodzaje_terminow SET Dlugosc = 3 WHERE Nazwa = 'Apelacja'"),
          QStringLiteral("DELETE FROM Rodzaje_terminow WHERE Nazwa <> 'Apelacja'")});
    cases::PrepareDeadlines(DM->Connection());
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("Apelacja|3|T")});
    exec(QStringLiteral("DELETE FROM Rodzaje_terminow"));
    cases::PrepareDeadlines(DM->Connection());
    EXPECT_EQ(kinds(), QStringList());
}

// A case removed takes its deadlines with it, in the same transaction: a
// rollback brings both back.
TEST_F(DeadlineTables, ACaseRemovedTakesItsDeadlines)
{
    cases::PrepareDeadlines(DM->Connection());
    const QString kept = insertCase({});
    const QString removed = insertCase({});
    for (const QString &lp : {kept, removed, removed})
        exec(QStringLiteral(
                 "INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa) "
                 "VALUES (GEN_ID(G_Terminy_procesowe, 1), %1, 'Apelacja', '2026-03-02', 2, 'T', '2026-03-16')")
                 .arg(lp));
    {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({QStringLiteral("DELETE FROM Sprawy WHERE Lp = ") + removed});
        q.execute();
        q.unprepare();
        t.rollback();
    }
    EXPECT_EQ(count(QStringLiteral("Terminy_procesowe")), 3);
    exec(QStringLiteral("DELETE FROM Sprawy WHERE Lp = ") + removed);
    EXPECT_EQ(column(QStringLiteral("SELECT Lp_Sprawy FROM Terminy_procesowe")), QStringList{kept});
}

// A register whose structure cannot be changed (here a database set
// read-only) still opens and is read; nothing is made, the failure is
// thrown for the caller to pass over, and the deadlines are said missing.
TEST_F(DeadlineTables, ARegisterThatCannotBeChangedStillOpens)
{
    const QString lp = insertCase({});
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                path});
    ASSERT_TRUE(gfix.waitForFinished(30000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    {
        const std::unique_ptr<sql::Connection> c = testsupport::openFile(path);
        EXPECT_THROW(cases::PrepareDeadlines(*c), sql::Error);
        sql::Transaction t(c.get());
        t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
        EXPECT_FALSE(cases::DeadlinesReady(*c, t));
        t.commit();
        EXPECT_EQ(testsupport::rows(*c, QStringLiteral("SELECT Lp FROM Sprawy")), QList<QStringList>{{lp}});
    }
    EXPECT_FALSE(cases::DeadlinesMissingText().isEmpty());
    // Writable again, the next start makes them.
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_write"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), path});
    ASSERT_TRUE(gfix.waitForFinished(30000));
    DM = new TDM(nullptr, path);
    DMRep = new TDMRep(DM);
    cases::PrepareDeadlines(DM->Connection());
    EXPECT_TRUE(ready());
    EXPECT_EQ(count(QStringLiteral("Rodzaje_terminow")), 9);
}

} // namespace
