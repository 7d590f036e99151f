// The morning view's counts and text.

#include "cases/Deadlines.h"
#include "cases/Morning.h"
#include "cases/Opendeadlines.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"

namespace {

// Parses an ISO date. Malformed text yields an invalid QDate.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Checks the hearing-count text against today and the next working day. When the next working day
// is the day after today, the text says "jutro". When the weekend lies between, as from Friday the
// 11th or Saturday the 12th, it says "w poniedziałek". When both counts are 0, the text is empty.
TEST(Morning, TextTable)
{
    // 2026-12-09 is a Wednesday, 2026-12-11 a Friday, 2026-12-12 a Saturday,
    // 2026-12-13 a Sunday.
    const struct {
        // Counts for today and for the next working day, and the expected text.
        const char *today;
        int onToday, onNext;
        const char *text;
    } cases[] = {
        {"2026-12-09", 0, 0, ""},
        {"2026-12-09", 2, 1, "Dziś: 2 rozprawy, jutro: 1"},
        {"2026-12-09", 1, 0, "Dziś: 1 rozprawa"},
        {"2026-12-09", 5, 0, "Dziś: 5 rozpraw"},
        {"2026-12-09", 0, 3, "Jutro: 3 rozprawy"},
        {"2026-12-11", 3, 2, "Dziś: 3 rozprawy, w poniedziałek: 2"},
        {"2026-12-11", 0, 1, "W poniedziałek: 1 rozprawa"},
        {"2026-12-12", 0, 4, "W poniedziałek: 4 rozprawy"},
        {"2026-12-13", 0, 4, "Jutro: 4 rozprawy"},
        {"2026-12-09", 12, 22, "Dziś: 12 rozpraw, jutro: 22"},
        {"2026-12-09", 22, 0, "Dziś: 22 rozprawy"},
        {"2026-12-09", 114, 0, "Dziś: 114 rozpraw"},
        {"2026-12-09", 101, 0, "Dziś: 101 rozpraw"},
    };
    // The word after the count follows the table: 1 gives "rozprawa", while 2, 3 and 22 differ
    // from 5, 12, 101 and 114.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cases::MorningHearings h;
        h.today = day(c.today);
        h.next = cases::NextWorkingDay(h.today);
        h.onToday = c.onToday;
        h.onNext = c.onNext;
        EXPECT_EQ(cases::MorningText(h), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-09")), day("2026-12-10"));
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-11")), day("2026-12-14"));
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-12")), day("2026-12-14"));
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-13")), day("2026-12-14"));
    // 31 December gives 1 January, a Friday, so this step skips weekends but not New Year's Day.
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-31")), day("2027-01-01"));
}

// With deadlines, the hearing part and the deadline part are joined by " · ". When there are no
// hearings, the text starts with a capital "Terminy".
TEST(Morning, DeadlinesTextTable)
{
    // 2026-12-09 is a Wednesday.
    const struct {
        // Hearing counts for today and the next working day.
        int onToday, onNext;
        // Open deadlines ending today and open deadlines already past.
        int endingToday, overdue;
        const char *text;
    } cases[] = {
        {0, 0, 0, 0, ""},
        {2, 1, 1, 2, "Dziś: 2 rozprawy, jutro: 1 · terminy: 1 upływa dziś, 2 po terminie"},
        {0, 0, 1, 0, "Terminy: 1 upływa dziś"},
        {0, 0, 0, 1, "Terminy: 1 po terminie"},
        {1, 0, 0, 5, "Dziś: 1 rozprawa · terminy: 5 po terminie"},
        {0, 3, 2, 0, "Jutro: 3 rozprawy · terminy: 2 upływają dziś"},
        {0, 0, 4, 0, "Terminy: 4 upływają dziś"},
        {0, 0, 5, 0, "Terminy: 5 upływa dziś"},
        {0, 0, 12, 0, "Terminy: 12 upływa dziś"},
        {0, 0, 13, 14, "Terminy: 13 upływa dziś, 14 po terminie"},
        {0, 0, 22, 0, "Terminy: 22 upływają dziś"},
        {0, 0, 24, 0, "Terminy: 24 upływają dziś"},
        {0, 0, 25, 0, "Terminy: 25 upływa dziś"},
        {0, 0, 112, 0, "Terminy: 112 upływa dziś"},
        {0, 0, 102, 0, "Terminy: 102 upływają dziś"},
        {0, 0, 21, 0, "Terminy: 21 upływa dziś"},
        {3, 0, 0, 0, "Dziś: 3 rozprawy"},
    };
    // The verb after the ending-today count varies with the number: 1, 5, 12, 13, 21, 25 and 112
    // take one form, and 2, 4, 22, 24 and 102 the other. The overdue phrase stays the same.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cases::MorningHearings h;
        h.today = day("2026-12-09");
        h.next = cases::NextWorkingDay(h.today);
        h.onToday = c.onToday;
        h.onNext = c.onNext;
        cases::MorningDeadlines d;
        d.endingToday = c.endingToday;
        d.overdue = c.overdue;
        EXPECT_EQ(cases::MorningText(h, d), QString::fromUtf8(c.text));
    }
}

// Fixture with a database and no helpers of its own.
class MorningCount : public testsupport::DbTest { };

TEST_F(MorningCount, CountsTheHearingsOfTodayAndOfTheNextWorkingDay)
{
    CaseRow r;
    r.lp = QStringLiteral("1");
    insertCase(r);
    r.lp = QStringLiteral("2");
    r.zo = QStringLiteral("2/06");
    // Two cases with keys 1 and 2 and different case numbers, so hearings can be spread over both.
    insertCase(r);
    // Friday 11 December: two today, none on the weekend counted, one on Monday.
    const char *dates[] = {"2026-12-11", "2026-12-11", "2026-12-10", "2026-12-12", "2026-12-14", "2026-12-15"};
    // The hearing key lp also chooses the case: lp % 2 + 1 alternates 2, 1, 2 and so on.
    int lp = 1;
    for (const char *d : dates) {
        exec(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (%1, %2, '%3')")
                 .arg(lp)
                 .arg(lp % 2 + 1)
                 .arg(QString::fromLatin1(d)));
        ++lp;
    }
    // On Friday the 11th, the two hearings that day count for today and Monday the 14th counts as
    // next. Thursday the 10th, Saturday the 12th and Tuesday the 15th are not counted.
    const cases::MorningHearings h = cases::CountMorningHearings(DM->Connection(), day("2026-12-11"));
    EXPECT_EQ(h.today, day("2026-12-11"));
    EXPECT_EQ(h.next, day("2026-12-14"));
    EXPECT_EQ(h.onToday, 2);
    EXPECT_EQ(h.onNext, 1);
    EXPECT_EQ(cases::MorningText(h), QStringLiteral("Dziś: 2 rozprawy, w poniedziałek: 1"));
    // A day with no hearings on it or its next working day yields an empty text.
    const cases::MorningHearings none = cases::CountMorningHearings(DM->Connection(), day("2026-12-01"));
    EXPECT_EQ(cases::MorningText(none), QString());
}

} // namespace

TEST_F(MorningCount, CountsTheOpenDeadlinesEndingTodayAndOverdue)
{
    // A register without the deadlines' table (an older one opened read-only) has none.
    cases::MorningDeadlines none = cases::CountMorningDeadlines(DM->Connection(), day("2026-12-11"));
    EXPECT_EQ(none.endingToday, 0);
    EXPECT_EQ(none.overdue, 0);

    // Prepared before the inserts below, which write into Terminy_procesowe.
    cases::PrepareDeadlines(DM->Connection());
    CaseRow r;
    const QString lp = insertCase(r);
    // Ending today (one met), overdue (one met long ago), tomorrow.
    const struct {
        // A null met date stores NULL in Wykonano, leaving the deadline open.
        const char *end, *met;
    } deadlines[] = {{"2026-12-11", nullptr}, {"2026-12-11", nullptr}, {"2026-12-11", "2026-12-10"},
                     {"2026-12-10", nullptr}, {"2025-01-02", nullptr}, {"2026-11-30", "2026-11-29"},
                     {"2026-12-12", nullptr}};
    // Of the three ending on the 11th, one is met, so 2 end today. The 10th and 2025-01-02 are
    // open and past, so 2 are overdue, and the met 30 November is ignored. The 12th is in the
    // future.
    int key = 1;
    for (const auto &d : deadlines)
        exec(QStringLiteral("INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Termin_sadowy, Uplywa, Wykonano) "
                            "VALUES (%1, %2, 'Apelacja', '%3', '%3', %4)")
                 .arg(key++)
                 .arg(lp, QString::fromLatin1(d.end),
                      d.met ? QStringLiteral("'%1'").arg(QString::fromLatin1(d.met)) : QStringLiteral("NULL")));
    const cases::MorningDeadlines d = cases::CountMorningDeadlines(DM->Connection(), day("2026-12-11"));
    EXPECT_EQ(d.endingToday, 2);
    EXPECT_EQ(d.overdue, 2);
    // Terminy is empty in this test, so the hearing part is empty and the text starts with the
    // deadline part.
    EXPECT_EQ(cases::MorningText(cases::CountMorningHearings(DM->Connection(), day("2026-12-11")), d),
              QStringLiteral("Terminy: 2 upływają dziś, 2 po terminie"));
}

// The reminder falls two working days before the end, skipping weekends and the holidays listed in
// the rows.
TEST(Morning, ReminderTwoWorkingDaysBeforeTheEnd)
{
    const struct {
        // A deadline's end date and its expected reminder date.
        const char *end, *reminder;
    } cases[] = {
        {"2026-03-12", "2026-03-10"}, // Thursday: Tuesday
        {"2026-03-16", "2026-03-12"}, // Monday: Thursday
        {"2026-03-17", "2026-03-13"}, // Tuesday: Friday
        {"2026-04-07", "2026-04-02"}, // after Easter Monday (6 April): Thursday
        {"2026-05-04", "2026-04-29"}, // after 1 May (Friday) and the weekend: Wednesday
        {"2026-12-28", "2026-12-22"}, // after 24-26 December 2026 and a Sunday
        {"2024-12-27", "2024-12-23"}, // before 2025 the 24th is a working day: Monday, Tuesday
        {"2027-01-04", "2026-12-30"}, // across the year and New Year's Day
    };
    // Each failure is labelled with the end date.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(cases::ReminderDay(day(c.end)), day(c.reminder));
    }
}
