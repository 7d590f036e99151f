/*
 * Counts procedural deadlines on Julian day numbers: a start day plus a length in days, weeks,
 * months or years is moved forward past Saturdays, Sundays and fixed and Easter-based public
 * holidays to the first working day. CheckDeadline validates a typed deadline field by field and
 * returns either the first refusal or the end day, using CheckDeadlineLength and DeadlineEnd. The
 * second half makes sure the database has the deadline tables, generators, indexes and case-delete
 * trigger, then seeds the deadline-kind dictionary once. PrepareDeadlines runs creation, the
 * readiness check and seeding in that order, each in its own transaction, and throws the first
 * error met.
 */
#include "Deadlines.h"

#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Searchindexes.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace cases {

// ---------------------------------------------------------------- counting

namespace {

// The counting works on Julian day numbers and its own conversions to and
// from the Gregorian calendar: no calendar object, no allocation per call.

bool leapYear(qint64 year)
{
    // Gregorian rule: 1900 is not a leap year (divisible by 100), 2000 is (divisible by 400).
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(qint64 year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Expects month 1 to 12; February gets 29 only in a leap year.
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

// Floor division, for days before the epochs of the formulas.
qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates toward zero; this rounds down instead, e.g. floorDiv(-7, 2): -7 / 2
    // is -3, the remainder -1 is non-zero and the signs differ, so the result is -4.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The Julian day numbers of 1 January 1 and 31 December 9999: between them
// the conversions run on 32-bit unsigned numbers, several times faster than
// on 64-bit signed ones.
constexpr qint64 kFirstFast = 1721426;
constexpr qint64 kLastFast = 5373484;

// The day of a Julian day number (Richards' algorithm, proleptic Gregorian).
Civil civilOf(qint64 jd)
{
    // Inside the range every intermediate stays well under 2^32, so unsigned arithmetic gives the
    // same result as the floored one. Trace for 2451545: a 2483589, b 67, c 36465, d 99, e 306, m
    // 10, giving year 2000, month 1, day 1.
    if (jd >= kFirstFast && jd <= kLastFast) {
        const quint32 a = quint32(jd) + 32044;
        const quint32 b = (4 * a + 3) / 146097;
        const quint32 c = a - 146097 * b / 4;
        const quint32 d = (4 * c + 3) / 1461;
        const quint32 e = c - 1461 * d / 4;
        const quint32 m = (5 * e + 2) / 153;
        return {qint64(100 * b + d + m / 10) - 4800, int(m + 3 - 12 * (m / 10)), int(e - (153 * m + 2) / 5 + 1)};
    }
    // Same formula outside the range, with floorDiv so days before the epoch still land on the
    // right year, month and day.
    const qint64 a = jd + 32044;
    const qint64 b = floorDiv(4 * a + 3, 146097);
    const qint64 c = a - floorDiv(146097 * b, 4);
    const qint64 d = floorDiv(4 * c + 3, 1461);
    const qint64 e = c - floorDiv(1461 * d, 4);
    const qint64 m = floorDiv(5 * e + 2, 153);
    return {100 * b + d - 4800 + floorDiv(m, 10), int(m + 3 - 12 * floorDiv(m, 10)),
            int(e - floorDiv(153 * m + 2, 5) + 1)};
}

qint64 julianDayOf(qint64 year, int month, int day)
{
    // Inverse of civilOf; for 2000-1-1: a 1, y 6799, m 10, and 1 + 306 + 2481635 + 1699 - 67 + 16
    // - 32045 gives 2451545. The month is shifted so March is 0, putting the leap day at the end
    // of the counted year.
    if (year >= 1 && year <= 9999) {
        const quint32 a = (14 - quint32(month)) / 12;
        const quint32 y = quint32(year) + 4800 - a;
        const quint32 m = quint32(month) + 12 * a - 3;
        return qint64(quint32(day) + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400) - 32045;
    }
    const qint64 a = floorDiv(14 - month, 12);
    const qint64 y = year + 4800 - a;
    const qint64 m = month + 12 * a - 3;
    return day + floorDiv(153 * m + 2, 5) + 365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) - 32045;
}

// 1 Monday ... 7 Sunday, as QDate numbers them.
int weekday(qint64 jd)
{
    // Julian day 0 is a Monday, so jd mod 7 plus 1 gives 1 for Monday; negative days need the
    // floored remainder.
    if (jd >= 0 && jd <= kLastFast)
        return int(quint32(jd) % 7) + 1;
    return int(jd - 7 * floorDiv(jd, 7)) + 1;
}

// The anonymous Gregorian computus (Meeus, Jones, Butcher): month and day.
std::pair<int, int> easterOf(qint64 year)
{
    // Trace for 2024: a 10, b 20, c 24, h 4, l 5, m 0, so month (4 + 5 + 114) / 31 = 3 and day 123
    // % 31 + 1 = 31.
    const qint64 a = year % 19;
    const qint64 b = year / 100;
    const qint64 c = year % 100;
    const qint64 d = b / 4;
    const qint64 e = b % 4;
    const qint64 f = (b + 8) / 25;
    const qint64 g = (b - f + 1) / 3;
    const qint64 h = (19 * a + b - d - g + 15) % 30;
    const qint64 i = c / 4;
    const qint64 k = c % 4;
    const qint64 l = (32 + 2 * e + 2 * i - h - k) % 7;
    const qint64 m = (a + 11 * h + 22 * l) / 451;
    return {int((h + l - 7 * m + 114) / 31), int((h + l - 7 * m + 114) % 31 + 1)};
}

qint64 easterJulianDay(qint64 year)
{
    // The year asked last is usually asked again.
    thread_local qint64 cachedYear = std::numeric_limits<qint64>::min();
    thread_local qint64 cachedDay = 0;
    if (year != cachedYear) {
        const auto [month, day] = easterOf(year);
        cachedDay = julianDayOf(year, month, day);
        cachedYear = year;
    }
    return cachedDay;
}

bool holiday(qint64 jd)
{
    // Every Sunday is a holiday, so Sunday feasts need no entry of their own; Saturday is handled
    // by firstWorkingDay, not here.
    if (weekday(jd) == 7)
        return true; // Easter Sunday and Pentecost Sunday among them
    const Civil c = civilOf(jd);
    switch (c.month) {
    case 1: return c.day == 1 || c.day == 6;
    case 5:
        if (c.day == 1 || c.day == 3)
            return true;
        break;
    case 8: return c.day == 15;
    case 11: return c.day == 1 || c.day == 11;
    case 12: return c.day == 25 || c.day == 26 || (c.day == 24 && c.year >= 2025);
    default: break;
    }
    // Easter Monday falls between 23 March and 26 April, Corpus Christi
    // between 21 May and 24 June.
    if (c.month < 3 || c.month > 6)
        return false;
    const qint64 easter = easterJulianDay(c.year);
    // Easter plus 1 is Easter Monday, plus 60 is Corpus Christi; Pentecost, Easter plus 49, is a
    // Sunday and already caught above.
    return jd == easter + 1 || jd == easter + 60;
}

qint64 firstWorkingDay(qint64 jd)
{
    // Steps one day at a time past Saturdays and holidays; a working day returns unchanged.
    while (weekday(jd) == 6 || holiday(jd))
        ++jd;
    return jd;
}

// The day `months` months after `jd` with the same number, or the last day
// of that month when it is shorter.
qint64 addMonthsClamped(qint64 jd, qint64 months)
{
    // Counts months from year 0 so the carry into the year is one floored division. Example: 31
    // January plus 1 month gives total pointing at February, and the day is cut to 28 or 29.
    const Civil c = civilOf(jd);
    const qint64 total = c.year * 12 + (c.month - 1) + months;
    const qint64 year = floorDiv(total, 12);
    const int month = int(total - 12 * year) + 1;
    return julianDayOf(year, month, std::min(c.day, daysInMonth(year, month)));
}

// "1 tydzień", "2 tygodnie", "5 tygodni", "22 tygodnie", "12 tygodni".
QString counted(int n, const char *one, const char *few, const char *many)
{
    // Polish plural: 1 takes `one`; a last digit 2 to 4 outside the teens takes `few`; everything
    // else takes `many`. So 22 gives "tygodnie", 12 and 21 give "tygodni".
    const int tens = n % 100 / 10;
    const int ones = n % 10;
    const char *form = n == 1 ? one : tens != 1 && ones >= 2 && ones <= 4 ? few : many;
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(form);
}

} // namespace

QDate EasterSunday(int year)
{
    const auto [month, day] = easterOf(year);
    return QDate(year, month, day);
}

bool IsPublicHoliday(QDate day)
{
    // An invalid QDate is never a holiday.
    return day.isValid() && holiday(day.toJulianDay());
}

QDate FirstWorkingDayFrom(QDate day)
{
    // An invalid day is passed back unchanged rather than converted.
    if (!day.isValid())
        return day;
    return QDate::fromJulianDay(firstWorkingDay(day.toJulianDay()));
}

QDate DeadlineEnd(QDate from, int count, DeadlineUnit unit)
{
    // A negative count or invalid start gives an invalid QDate; a count of 0 still moves the start
    // day to a working day.
    if (!from.isValid() || count < 0)
        return {};
    const qint64 jd = from.toJulianDay();
    qint64 end = jd;
    switch (unit) {
    case DeadlineUnit::Days: end = jd + count; break;
    case DeadlineUnit::Weeks: end = jd + qint64(count) * 7; break;
    // Months and years clamp to the month's last day before moving past non-working days, so a
    // year from 29 February ends on 28 February or later.
    case DeadlineUnit::Months: end = addMonthsClamped(jd, count); break;
    case DeadlineUnit::Years: end = addMonthsClamped(jd, qint64(count) * 12); break;
    }
    return QDate::fromJulianDay(firstWorkingDay(end));
}

QChar DeadlineUnitLetter(DeadlineUnit unit)
{
    switch (unit) {
    // These letters are the ones the tables' CHECK constraints accept in Jednostka.
    case DeadlineUnit::Days: return QLatin1Char('D');
    case DeadlineUnit::Weeks: return QLatin1Char('T');
    case DeadlineUnit::Months: return QLatin1Char('M');
    case DeadlineUnit::Years: return QLatin1Char('R');
    }
    return {};
}

std::optional<DeadlineUnit> DeadlineUnitFromLetter(QStringView letter)
{
    const QStringView trimmed = letter.trimmed();
    // Surrounding spaces are ignored and the letter is matched case-insensitively, so " m " gives
    // Months.
    if (trimmed.size() != 1)
        return std::nullopt;
    for (DeadlineUnit unit : {DeadlineUnit::Days, DeadlineUnit::Weeks, DeadlineUnit::Months, DeadlineUnit::Years})
        if (trimmed.front().toUpper() == DeadlineUnitLetter(unit))
            return unit;
    return std::nullopt;
}

QString DeadlineUnitName(DeadlineUnit unit)
{
    switch (unit) {
    case DeadlineUnit::Days: return QStringLiteral("dni");
    case DeadlineUnit::Weeks: return QStringLiteral("tygodnie");
    case DeadlineUnit::Months: return QStringLiteral("miesiące");
    case DeadlineUnit::Years: return QStringLiteral("lata");
    }
    return {};
}

QString DeadlineLengthText(int count, DeadlineUnit unit)
{
    switch (unit) {
    case DeadlineUnit::Days: return counted(count, "dzień", "dni", "dni");
    case DeadlineUnit::Weeks: return counted(count, "tydzień", "tygodnie", "tygodni");
    case DeadlineUnit::Months: return counted(count, "miesiąc", "miesiące", "miesięcy");
    case DeadlineUnit::Years: return counted(count, "rok", "lata", "lat");
    }
    return {};
}

int DeadlineLongest(DeadlineUnit unit)
{
    switch (unit) {
    // Each limit is about ten years in its unit (3653 days, 521 weeks, 120 months), matching the
    // "10 lat" in CheckDeadlineLength's refusal.
    case DeadlineUnit::Days: return 3653;
    case DeadlineUnit::Weeks: return 521;
    case DeadlineUnit::Months: return 120;
    case DeadlineUnit::Years: return 10;
    }
    return 0;
}

// ---------------------------------------------------------------- a deadline as typed

DeadlineCheck CheckDeadline(const DeadlineInput &input)
{
    DeadlineCheck c;
    // Records the field to focus and the message, and returns the check with no end day set here.
    auto refuse = [&c](const char *field, const QString &message) {
        c.field = QString::fromUtf8(field);
        c.message = message;
        return c;
    };
    // Checks run in the form's order and stop at the first refusal.
    if (input.czynnosc.trimmed().isEmpty())
        return refuse("Czynność", QStringLiteral("Pole \"Czynność\" nie może być puste: wpisz, co trzeba zrobić."));
    if (!input.odDnia.isValid())
        return refuse("Od dnia",
                      QStringLiteral("Pole \"Od dnia\" nie może być puste: podaj dzień zdarzenia, "
                                     "od którego biegnie termin."));
    // A court-set day ignores the length and unit entirely; only the court day itself is moved to
    // a working day.
    if (input.courtDate) {
        if (!input.terminSadowy.isValid())
            return refuse("Termin sądowy",
                          QStringLiteral("Pole \"Termin sądowy\" nie może być puste: podaj dzień "
                                         "wyznaczony przez sąd."));
        c.end = FirstWorkingDayFrom(input.terminSadowy);
        return c;
    }
    if (input.length.trimmed().isEmpty())
        return refuse("Długość", QStringLiteral("Podaj długość terminu (pole \"Długość\") albo termin sądowy."));
    int count = 0;
    // A refusal leaves c.count and c.end as they were; only a length that passes sets both.
    if (const std::optional<QString> refusal = CheckDeadlineLength(input.length, input.unit, count))
        return refuse("Długość", *refusal);
    c.count = count;
    c.end = DeadlineEnd(input.odDnia, count, input.unit);
    return c;
}

std::optional<QString> CheckDeadlineLength(const QString &typed, DeadlineUnit unit, int &count)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Pole \"Długość\" nie może być puste.");
    bool number = false;
    // count is written before any refusal, so callers must read it only when nullopt comes back; a
    // non-number leaves it as toInt's 0.
    count = trimmed.toInt(&number);
    if (!number)
        return QStringLiteral("Pole \"Długość\" musi zawierać liczbę całkowitą.");
    if (count <= 0)
        return QStringLiteral("Pole \"Długość\" musi zawierać liczbę większą od zera.");
    if (count > DeadlineLongest(unit))
        return QStringLiteral("Pole \"Długość\": termin nie może być dłuższy niż 10 lat (%1).")
            .arg(DeadlineLengthText(DeadlineLongest(unit), unit));
    return std::nullopt;
}

// ---------------------------------------------------------------- the database

namespace {

// Each entry names a catalogue table, its name column, the object's upper-case name and the
// statement that creates it.
const store::SchemaObject kDeadlineObjects[] = {
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_TERMINY_PROCESOWE", "CREATE GENERATOR G_Terminy_procesowe"},
    {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G_RODZAJE_TERMINOW", "CREATE GENERATOR G_Rodzaje_terminow"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "TERMINY_PROCESOWE",
     "CREATE TABLE Terminy_procesowe (\n"
     "    Lp            INTEGER NOT NULL,\n"
     "    Lp_Sprawy     INTEGER NOT NULL,\n"
     "    Czynnosc      D_TEXT_100,\n"
     "    Od_dnia       DATE,\n"
     "    Dlugosc       SMALLINT,\n"
     "    Jednostka     CHAR(1),\n"
     "    Termin_sadowy DATE,\n"
     "    Uplywa        DATE NOT NULL,\n"
     "    Wykonano      DATE,\n"
     "    Uwagi         D_TEXT_100,\n"
     "    CONSTRAINT PK_Terminy_procesowe PRIMARY KEY (Lp),\n"
     "    CONSTRAINT CK_Terminy_procesowe_jednostka CHECK (Jednostka IN ('D', 'T', 'M', 'R'))\n"
     ")"},
    {"RDB$RELATIONS", "RDB$RELATION_NAME", "RODZAJE_TERMINOW",
     "CREATE TABLE Rodzaje_terminow (\n"
     "    Lp        INTEGER NOT NULL,\n"
     "    Nazwa     D_TEXT_100 NOT NULL,\n"
     "    Dlugosc   SMALLINT NOT NULL,\n"
     "    Jednostka CHAR(1) NOT NULL,\n"
     "    CONSTRAINT PK_Rodzaje_terminow PRIMARY KEY (Lp),\n"
     "    CONSTRAINT UQ_Rodzaje_terminow_Nazwa UNIQUE (Nazwa),\n"
     "    CONSTRAINT CK_Rodzaje_terminow_jednostka CHECK (Jednostka IN ('D', 'T', 'M', 'R'))\n"
     ")"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_TERMINY_PROCESOWE_UPLYWA",
     "CREATE INDEX IX_Terminy_procesowe_Uplywa ON Terminy_procesowe (Uplywa)"},
    {"RDB$INDICES", "RDB$INDEX_NAME", "IX_TERMINY_PROCESOWE_LP_SPRAWY",
     "CREATE INDEX IX_Terminy_procesowe_Lp_Sprawy ON Terminy_procesowe (Lp_Sprawy)"},
    // A case removed, by this program or any other client, takes its
    // deadlines with it in the same transaction.
    {"RDB$TRIGGERS", "RDB$TRIGGER_NAME", "TR_SPRAWY_TERMINY_PROCESOWE",
     "CREATE TRIGGER TR_Sprawy_terminy_procesowe FOR Sprawy AFTER DELETE AS\n"
     "BEGIN\n"
     "    DELETE FROM Terminy_procesowe WHERE Lp_Sprawy = OLD.Lp;\n"
     "END"},
};

// Seeds the dictionary unless its generator shows it was seeded before.
void seedKinds(sql::Connection &connection)
{
    // Own transaction, so seeding commits or rolls back independently of the rest of
    // PrepareDeadlines.
    sql::Transaction t(&connection);
    t.setParams(TDM::TransactionParams());
    t.setUpkeep(true);
    try {
        sql::Query q(&connection, &t);
        q.setSql({QStringLiteral("SELECT GEN_ID(G_Rodzaje_terminow, 0), (SELECT COUNT(*) FROM Rodzaje_terminow)"),
                  QStringLiteral("FROM RDB$DATABASE")});
        q.open();
        // Either a generator already advanced or any existing row counts as seeded, so emptying
        // the table later does not bring the defaults back.
        const bool seeded = q.text(0, 0) != QLatin1String("0") || q.text(0, 1) != QLatin1String("0");
        q.close();
        q.unprepare();
        if (!seeded) {
            q.setSql({QStringLiteral("INSERT INTO Rodzaje_terminow (Lp, Nazwa, Dlugosc, Jednostka)"),
                      QStringLiteral("VALUES (GEN_ID(G_Rodzaje_terminow, 1), :Nazwa, :Dlugosc, :Jednostka)")});
            // Each kind takes the next generator value as Lp, which also marks the dictionary as
            // seeded for later runs.
            for (const DeadlineKind &kind : DefaultDeadlineKinds()) {
                q.setParam(QStringLiteral("Nazwa"), kind.name);
                q.setParam(QStringLiteral("Dlugosc"), QString::number(kind.count));
                q.setParam(QStringLiteral("Jednostka"), QString(DeadlineUnitLetter(kind.unit)));
                q.execute();
            }
            q.unprepare();
        }
        t.commit();
    } catch (const sql::Error &) {
        // A failing rollback is swallowed so that the error rethrown is the one that stopped the
        // seeding.
        try {
            if (t.active())
                t.rollback();
        } catch (const sql::Error &) {
            // The first error is the one to report.
        }
        throw;
    }
}

} // namespace

const std::vector<DeadlineKind> &DefaultDeadlineKinds()
{
    // Built once on first use and shared by reference.
    static const std::vector<DeadlineKind> kinds = {
        {QStringLiteral("Apelacja"), 2, DeadlineUnit::Weeks},
        {QStringLiteral("Zażalenie"), 1, DeadlineUnit::Weeks},
        {QStringLiteral("Wniosek o uzasadnienie"), 1, DeadlineUnit::Weeks},
        {QStringLiteral("Sprzeciw od wyroku zaocznego"), 2, DeadlineUnit::Weeks},
        {QStringLiteral("Sprzeciw od nakazu zapłaty"), 2, DeadlineUnit::Weeks},
        {QStringLiteral("Zarzuty od nakazu zapłaty"), 2, DeadlineUnit::Weeks},
        {QStringLiteral("Skarga kasacyjna"), 2, DeadlineUnit::Months},
        {QStringLiteral("Uzupełnienie braków formalnych"), 1, DeadlineUnit::Weeks},
        {QStringLiteral("Odpowiedź na pozew"), 2, DeadlineUnit::Weeks},
    };
    return kinds;
}

std::vector<DeadlineKind> ReadDeadlineKinds(sql::Connection &connection, sql::Transaction &transaction)
{
    sql::Query q(&connection, &transaction);
    q.setSql({QStringLiteral("SELECT Nazwa, Dlugosc, Jednostka FROM Rodzaje_terminow ORDER BY Nazwa")});
    q.open();
    q.fetchAll();
    std::vector<DeadlineKind> kinds;
    for (int r = 0; r < q.recordCount(); ++r) {
        // Rows whose Jednostka is not one of the four letters are left out instead of failing the
        // read.
        if (const std::optional<DeadlineUnit> unit = DeadlineUnitFromLetter(q.text(r, 2)))
            kinds.push_back({q.text(r, 0), q.text(r, 1).toInt(), *unit});
    }
    q.close();
    q.unprepare();
    return kinds;
}

void PrepareDeadlines(sql::Connection &connection)
{
    std::optional<sql::Error> failure;
    try {
        // A creation error is held so the readiness check and seeding still run for whatever
        // objects do exist.
        store::CreateMissingObjects(connection, TDM::TransactionParams(), kDeadlineObjects);
    } catch (const sql::Error &e) {
        failure = e;
    }
    // The dictionary when its table is there, whatever else could not be made.
    bool ready = false;
    {
        sql::Transaction t(&connection);
        t.setParams(TDM::TransactionParams());
        t.setUpkeep(true);
        // Seeding needs the tables and generators, so it only runs when all four are found.
        ready = DeadlinesReady(connection, t);
        t.commit();
    }
    if (ready) {
        try {
            seedKinds(connection);
        } catch (const sql::Error &e) {
            // A seeding error is reported only when creation succeeded; otherwise creation's error
            // wins.
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

bool DeadlinesReady()
{
    sql::Transaction t(&DM->Connection());
    t.setParams(TDM::TransactionParams());
    const bool ready = DeadlinesReady(DM->Connection(), t);
    t.commit();
    return ready;
}

bool DeadlinesReady(sql::Connection &connection, sql::Transaction &transaction)
{
    sql::Query q(&connection, &transaction);
    q.setSql({QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS"),
              QStringLiteral("        WHERE RDB$RELATION_NAME IN ('TERMINY_PROCESOWE', 'RODZAJE_TERMINOW'))"),
              QStringLiteral("     + (SELECT COUNT(*) FROM RDB$GENERATORS"),
              QStringLiteral("        WHERE RDB$GENERATOR_NAME IN ('G_TERMINY_PROCESOWE', 'G_RODZAJE_TERMINOW'))"),
              QStringLiteral("FROM RDB$DATABASE")});
    q.open();
    // Two tables plus two generators make 4; the indexes and trigger are not part of this check.
    const bool ready = q.text(0, 0) == QLatin1String("4");
    q.close();
    q.unprepare();
    return ready;
}

QString DeadlinesMissingText()
{
    // Text for the user when DeadlinesReady is false, suggesting the database could not be
    // changed.
    return QStringLiteral("Ta baza danych nie ma jeszcze tabel terminów procesowych. Program dodaje je przy "
                          "uruchomieniu, ale tym razem nie mógł zmienić budowy bazy (plik bazy tylko do odczytu "
                          "albo użytkownik bez prawa jej zmiany). Uruchom program z prawem zapisu do bazy.");
}

} // namespace cases
