// The morning view's counts and text.

#include "cases/Morning.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "support/dbfixture.h"

namespace {

QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

TEST(Morning, TextTable)
{
    // 2026-12-09 is a Wednesday, 2026-12-11 a Friday, 2026-12-12 a Saturday,
    // 2026-12-13 a Sunday.
    const struct {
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
    EXPECT_EQ(cases::NextWorkingDay(day("2026-12-31")), day("2027-01-01"));
}

class MorningCount : public testsupport::DbTest {};

TEST_F(MorningCount, CountsTheHearingsOfTodayAndOfTheNextWorkingDay)
{
    CaseRow r;
    r.lp = QStringLiteral("1");
    insertCase(r);
    r.lp = QStringLiteral("2");
    r.zo = QStringLiteral("2/06");
    insertCase(r);
    // Friday 11 December: two today, none on the weekend counted, one on Monday.
    const char *dates[] = {"2026-12-11", "2026-12-11", "2026-12-10", "2026-12-12", "2026-12-14", "2026-12-15"};
    int lp = 1;
    for (const char *d : dates) {
        exec(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (%1, %2, '%3')")
                 .arg(lp)
                 .arg(lp % 2 + 1)
                 .arg(QString::fromLatin1(d)));
        ++lp;
    }
    const cases::MorningHearings h = cases::CountMorningHearings(*DM->Baza, day("2026-12-11"));
    EXPECT_EQ(h.today, day("2026-12-11"));
    EXPECT_EQ(h.next, day("2026-12-14"));
    EXPECT_EQ(h.onToday, 2);
    EXPECT_EQ(h.onNext, 1);
    EXPECT_EQ(cases::MorningText(h), QStringLiteral("Dziś: 2 rozprawy, w poniedziałek: 1"));
    const cases::MorningHearings none = cases::CountMorningHearings(*DM->Baza, day("2026-12-01"));
    EXPECT_EQ(cases::MorningText(none), QString());
}

} // namespace
