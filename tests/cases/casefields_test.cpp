// The case-field check as a pure function: one table over its steps, each
// row a set of fields and the refusal (or success) it must give.

#include "cases/Casefields.h"

#include "support/seams.h"

#include <gtest/gtest.h>

namespace {

using cases::CaseField;
using cases::CaseFields;
using cases::RefusalIcon;

// A case that passes every step.
CaseFields good()
{
    // Every field is filled so that no step refuses. The plaintiff and defendant checks need both
    // the entries flag and non-empty text. The rows below each change one thing from this case.
    CaseFields f;
    f.HasPowodEntries = true;
    f.Powod = QStringLiteral("Kowalski Jan");
    f.HasPozwanyEntries = true;
    f.Pozwany = QStringLiteral("Nowak Anna");
    f.ZO = QStringLiteral("123/06");
    f.Rodzaj = QStringLiteral("Eksmisja");
    return f;
}

// This one message is shared by the taken-number step (4) and the number-shape step (5), so those
// rows tell the steps apart only by Step.
const QString kInvalidZO = QStringLiteral("Podany numer ZO jest nieprawidłowy");

TEST(CaseFieldCheck, FirstRefusalOfEachStep)
{
    // Each row applies its change to a fresh good() case and names the step, message, icon and
    // field of the first refusal.
    struct Row {
        const char *what;
        std::function<void(CaseFields &)> change;
        int step; // 0: passes
        QString message;
        RefusalIcon icon;
        CaseField field;
    };
    // The order of the rows follows the step numbers: plaintiff 1, defendant 2, empty number 3,
    // taken number 4, shape 5, kind 6, claim format 7, claim range 8, region 9.
    const Row rows[] = {
        {"all good", [](CaseFields &) {}, 0, {}, RefusalIcon::None, CaseField::None},
        {"no plaintiffs", [](CaseFields &f) { f.HasPowodEntries = false; }, 1,
         QStringLiteral("Powod nie został określony"), RefusalIcon::Warning, CaseField::Powod},
        {"empty plaintiff text", [](CaseFields &f) { f.Powod.clear(); }, 1,
         QStringLiteral("Powod nie został określony"), RefusalIcon::Warning, CaseField::Powod},
        {"plaintiffs before defendants",
         [](CaseFields &f) {
             // Clearing three fields at once still reports step 1. Only the earliest refusal is
             // returned, not one per fault.
             f.Powod.clear();
             f.Pozwany.clear();
             f.ZO.clear();
         },
         1, QStringLiteral("Powod nie został określony"), RefusalIcon::Warning, CaseField::Powod},
        {"no defendants", [](CaseFields &f) { f.HasPozwanyEntries = false; }, 2,
         QStringLiteral("Pozwany nie został określony"), RefusalIcon::Warning, CaseField::Pozwany},
        {"empty case number", [](CaseFields &f) { f.ZO.clear(); }, 3, QStringLiteral("Pole \"ZO\" nie może być puste"),
         RefusalIcon::Warning, CaseField::ZO},
        {"taken case number", [](CaseFields &f) { f.ZO = QStringLiteral("7/06"); }, 4, kInvalidZO, RefusalIcon::Warning,
         CaseField::ZO},
        {"taken before shape", [](CaseFields &f) { f.ZO = QStringLiteral("taken"); }, 4, kInvalidZO,
         RefusalIcon::Warning, CaseField::ZO},
        {"short year", [](CaseFields &f) { f.ZO = QStringLiteral("12/6"); }, 5, kInvalidZO, RefusalIcon::Warning,
         CaseField::ZO},
        {"letter year", [](CaseFields &f) { f.ZO = QStringLiteral("12/ab"); }, 5, kInvalidZO, RefusalIcon::Warning,
         CaseField::ZO},
        {"no slash", [](CaseFields &f) { f.ZO = QStringLiteral("1206"); }, 5, kInvalidZO, RefusalIcon::Warning,
         CaseField::ZO},
        {"empty kind", [](CaseFields &f) { f.Rodzaj.clear(); }, 6,
         QStringLiteral("Pole \"Rodzaj sprawy\" nie może być puste"), RefusalIcon::Warning, CaseField::Rodzaj},
        {"WPS starts with the point", [](CaseFields &f) { f.Wartosc = QStringLiteral(".5"); }, 7,
         QStringLiteral("Pola \"WPS\" zawiera niepoprawną wartość"), RefusalIcon::Error, CaseField::Wartosc},
        {"WPS with three decimals", [](CaseFields &f) { f.Wartosc = QStringLiteral("1.234"); }, 7,
         QStringLiteral("Pola \"WPS\" zawiera niepoprawną wartość"), RefusalIcon::Error, CaseField::Wartosc},
        {"WPS with a minus", [](CaseFields &f) { f.Wartosc = QStringLiteral("-5"); }, 7,
         QStringLiteral("Pola \"WPS\" zawiera niepoprawną wartość"), RefusalIcon::Error, CaseField::Wartosc},
        {"WPS too large", [](CaseFields &f) { f.Wartosc = QStringLiteral("1000000000"); }, 8,
         QStringLiteral("Przekroczono zakres w polu \"WPS\""), RefusalIcon::Error, CaseField::Wartosc},
        {"WPS at the limit",
         [](CaseFields &f) { f.Wartosc = QStringLiteral("999999999.99"); },
         0,
         {},
         RefusalIcon::None,
         CaseField::None},
        {"region 16", [](CaseFields &f) { f.Rejon = QStringLiteral("16"); }, 9,
         QStringLiteral("Podany rejon jest nieprawidłowy"), RefusalIcon::Warning, CaseField::Rejon},
        {"region -1", [](CaseFields &f) { f.Rejon = QStringLiteral("-1"); }, 9,
         QStringLiteral("Podany rejon jest nieprawidłowy"), RefusalIcon::Warning, CaseField::Rejon},
        {"region x", [](CaseFields &f) { f.Rejon = QStringLiteral("x"); }, 9,
         QStringLiteral("Podany rejon jest nieprawidłowy"), RefusalIcon::Warning, CaseField::Rejon},
        {"regions 0 and 15",
         [](CaseFields &f) { f.Rejon = QStringLiteral("15"); },
         0,
         {},
         RefusalIcon::None,
         CaseField::None},
    };
    // Exactly two numbers count as taken. "taken" is not in number shape, yet its row expects step
    // 4, so the taken check runs before the shape check.
    const cases::CaseNumberTaken taken = [](const QString &zo) {
        return zo == QStringLiteral("7/06") || zo == QStringLiteral("taken");
    };
    // Each row starts from a fresh copy of good(), so a change never carries over into the next
    // row.
    for (const Row &row : rows) {
        CaseFields f = good();
        row.change(f);
        const cases::CaseCheck c = cases::CheckCaseFields(f, taken);
        // Passed must be true exactly when the row expects step 0, so a passing result must also
        // carry Step 0 and empty message, icon and field.
        EXPECT_EQ(c.Passed, row.step == 0) << row.what;
        EXPECT_EQ(c.Step, row.step) << row.what;
        EXPECT_EQ(c.Message, row.message) << row.what;
        EXPECT_EQ(c.Icon, row.icon) << row.what;
        EXPECT_EQ(c.Field, row.field) << row.what;
        // On a refusal, the caption depends only on the icon: "Błąd" for Error and "Uwaga" for
        // Warning. Passing rows do not check the caption.
        if (row.step != 0) {
            EXPECT_EQ(c.Caption, row.icon == RefusalIcon::Error ? QStringLiteral("Błąd") : QStringLiteral("Uwaga"))
                << row.what;
        }
    }
}

TEST(CaseFieldCheck, SortKeyAndNormalisedClaim)
{
    // The number "7/06i" has a trailing letter after the year, and it still passes the shape step.
    CaseFields f = good();
    f.ZO = QStringLiteral("7/06i");
    f.Wartosc = QStringLiteral("12.5");
    // An empty predicate is passed, and the check still passes.
    cases::CaseCheck c = cases::CheckCaseFields(f, {});
    ASSERT_TRUE(c.Passed);
    // The sort key is year times 10000 plus the number before the slash. Here year 06 becomes 206,
    // so the key is 206*10000+7 = 2060007, and the trailing letter does not change it.
    EXPECT_EQ(c.ZOLp, QString::number(206 * 10000 + 7));
    // The claim "12.5" comes back with two decimals as "12.50".
    EXPECT_EQ(c.Wartosc, QStringLiteral("12.50"));

    // A later refusal keeps what the earlier steps computed.
    f.Rejon = QStringLiteral("16");
    // Region 16 refuses at step 9. The key and claim worked out at earlier steps are still filled
    // in the refused result.
    c = cases::CheckCaseFields(f, {});
    EXPECT_EQ(c.Step, 9);
    EXPECT_EQ(c.ZOLp, QString::number(206 * 10000 + 7));
    EXPECT_EQ(c.Wartosc, QStringLiteral("12.50"));

    // An empty claim stays empty.
    f = good();
    // good() leaves Wartosc unset, and the normalised claim stays empty rather than becoming a
    // zero amount.
    EXPECT_TRUE(cases::CheckCaseFields(f, {}).Wartosc.isEmpty());
}

TEST(CaseFieldCheck, StepsThreeToNineSkipThePartiesAndUseTheirOwnNumberRule)
{
    // Both parties are left invalid on purpose. If steps 1 and 2 ran, the check would refuse at
    // step 1.
    CaseFields f = good();
    f.HasPowodEntries = false;
    f.Pozwany.clear();
    f.ZO = QStringLiteral("5/91");
    // The details window's rule: its own case number passes.
    int asked = 0;
    // The predicate counts its calls and treats every number except "5/91" as taken, so a case may
    // keep its own number.
    const cases::CaseNumberTaken ownPasses = [&](const QString &zo) {
        ++asked;
        return zo != QStringLiteral("5/91");
    };
    // Steps 3 to 9 only. The party steps are skipped, and the predicate is asked exactly once.
    cases::CaseCheck c = cases::CheckCaseFields(f, ownPasses, 3, 9);
    EXPECT_TRUE(c.Passed);
    EXPECT_EQ(asked, 1);
    // Year 91 gives 191, so the key is 191*10000+5 = 1910005.
    EXPECT_EQ(c.ZOLp, QString::number(191 * 10000 + 5));

    // Any other number is taken under this predicate, so the check refuses at step 4 on the ZO
    // field.
    f.ZO = QStringLiteral("6/91");
    c = cases::CheckCaseFields(f, ownPasses, 3, 9);
    EXPECT_EQ(c.Step, 4);
    EXPECT_EQ(c.Field, CaseField::ZO);
}

} // namespace

#include "store/Datamodule.h"
#include "support/dbfixture.h"

namespace {

// The fixture gives each test a register database, reached through insertCase, registerQuery and
// DM.
class CaseNumber : public testsupport::DbTest { };

// Whether a number is taken, for a new case (any case holding it) and for an
// existing case being changed (only another case holding it).
TEST_F(CaseNumber, TakenByAnyCaseOrByAnotherOne)
{
    // insertCase returns the new case's Lp, which serves below as the "own" case for an existing
    // case being changed.
    const QString first = insertCase({.zo = QStringLiteral("12/06")});
    const QString second = insertCase({.zo = QStringLiteral("13/06")});
    struct Case {
        const char *zo;
        QString ownLp;
        bool taken;
    } const cases[] = {
        {"12/06", QString(), true},                               // a new case: held by a case
        {"12/06i", QString(), false},                             // the typed text whole: another number
        {"99/06", QString(), false},  {"12/06", first, false},    // the case's own number
        {"12/06", second, true},                                  // another case's number
        {"99/06", first, false},      {"Ω/06", QString(), false}, // cannot be stored: never taken
    };
    for (const Case &c : cases) {
        // The trace names the number and own Lp, so a failing row can be identified.
        SCOPED_TRACE(std::string(c.zo) + " " + c.ownLp.toStdString());
        EXPECT_EQ(
            cases::CaseNumberExists(&registerQuery(), DM->RegisterTransaction(), QString::fromUtf8(c.zo), c.ownLp),
            c.taken);
        // After every call the shared query is left closed and unprepared, so the next call can
        // reuse it.
        EXPECT_FALSE(registerQuery().isOpen());
        EXPECT_FALSE(registerQuery().prepared());
    }
}

// The message for a character the database's code page lacks: none for a
// text it can hold, otherwise the field's caption and the character (a pair
// of surrogates whole), with the reason that fits the use of the text.
TEST(UnencodableText, NamesTheFieldAndTheFirstCharacterForEachUse)
{
    using cases::TextUse;
    // Each case pairs a text and its use with the exact message expected, and an empty message
    // means the code page can hold the text.
    struct Case {
        const char *text;
        TextUse use;
        const char *message;
    } const cases[] = {
        {"Łódź, ul. Żółkiewskiego 5", TextUse::Stored, ""},
        {"", TextUse::Searched, ""},
        {"a Ω b ✓", TextUse::Stored,
         "Pole \"Adres\" zawiera znak \"Ω\", którego nie można zapisać w bazie danych (teksty są w niej "
         "przechowywane w kodowaniu Windows-1250).\nUsuń ten znak lub zastąp go innym."},
        {"x😀", TextUse::Searched,
         "Pole \"Adres\" zawiera znak \"😀\", którego nie ma w kodowaniu bazy danych (Windows-1250), więc "
         "żadna sprawa go nie zawiera.\nUsuń ten znak lub zastąp go innym."},
        {"%1 %2 ✓", TextUse::Stored,
         "Pole \"Adres\" zawiera znak \"✓\", którego nie można zapisać w bazie danych (teksty są w niej "
         "przechowywane w kodowaniu Windows-1250).\nUsuń ten znak lub zastąp go innym."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The row "%1 %2 ✓" checks two things: the placeholder-like text in the input is left out
        // of the message, and ✓ is reported as the first character the code page lacks. The emoji
        // row checks that a surrogate pair is reported whole.
        EXPECT_EQ(cases::UnencodableTextMessage(QStringLiteral("Adres"), QString::fromUtf8(c.text), c.use),
                  QString::fromUtf8(c.message));
    }
}

} // namespace
