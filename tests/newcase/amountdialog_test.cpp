// The cost and fee dialogs: the amount column's key filter and both passes
// of OK with their messages, cell moves and normalisation.

#include "dialogkeys.h"
#include "support/controls.h"

#include "widgets/Entrygrid.h"
#include "newcase/Frmkosztdodaj.h"
#include "newcase/Frmwynagrodzeniedodaj.h"
#include "platform/ui/clock.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace dialogkeys;
using testsupport::Beeps;
using testsupport::Messages;

namespace {

// Tests the cost dialog and the fee dialog through their shared TAmountDialog interface: cells are
// filled with setCell or by typing into a shown dialog, then OK is clicked and the result, the
// cell text, Entries, the current cell and the recorded Beeps and Messages are checked. Messages
// and Beeps are shared counters, so each case resets them first. The constants are the grid's
// column indexes: date, amount and note.
constexpr int Data = 0, Kwota = 1, Uwagi = 2;

// SetUp fixes the clock so that a date editor opened on an empty cell shows a known date. The
// Enter test relies on this when it expects 2024-03-15.
class AmountDialogTest : public testsupport::Test {
protected:
    void SetUp() override
    {
        Test::SetUp();
        ui::setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }

    // The fee dialog is the one whose amount may be negative. Returning the base type lets one
    // loop run both dialogs through the same checks.
    static std::unique_ptr<TAmountDialog> make(bool fees)
    {
        if (fees)
            return std::make_unique<TWynagrodzenieDodaj>();
        return std::make_unique<TKosztDodaj>();
    }

    // Gives the grid's current cell as (row, column), so it can be compared with qMakePair(row,
    // Kwota) after a failed OK.
    static QPair<int, int> current(const TAmountDialog &d)
    {
        return {control<EntryGrid>(d, u"rowsGrid")->currentRow(), control<EntryGrid>(d, u"rowsGrid")->currentColumn()};
    }

    // Focus on an amount cell with its editor open and the caret at the end.
    static void editAmount(TAmountDialog &d, int row)
    {
        // Selecting the cell and then giving the grid tab focus opens the amount editor. The pump
        // lets that happen before the assert checks that an editor exists.
        control<EntryGrid>(d, u"rowsGrid")->setCurrentCell(row, Kwota);
        control<EntryGrid>(d, u"rowsGrid")->setFocus(Qt::TabFocusReason);
        testsupport::pump();
        ASSERT_TRUE(control<EntryGrid>(d, u"rowsGrid")->activeEditor());
        press(Qt::Key_End);
    }
};

// One row of the OK table. Each case fills only row 0, with a fixed date and note, so only the
// amount decides the outcome.
struct OkCase {
    const char *name;
    bool fees;
    QString amount;
    QString message; // empty: accepted
    QString stored;  // the amount returned and left in the cell
};

TEST_F(AmountDialogTest, OkChecksAndNormalisesEveryAmount)
{
    const QString invalid = QStringLiteral("Pola kwota zawiera niepoprawną wartość");
    const QString range = QStringLiteral("Przekroczono zakres w polu \"Kwota\"");
    // The dialog pads accepted amounts to two decimals without trimming digits, so 100.5 becomes
    // 100.50 and 007 becomes 007.00. 999999999.99 is the largest amount accepted. 1000000000 gives
    // the range message, while 999999999.991 fails as malformed because of its third decimal. A
    // minus sign is only tried on the fee dialog.
    const OkCase cases[] = {
        {"whole number", false, QStringLiteral("100"), QStringLiteral(""), QStringLiteral("100.00")},
        {"one decimal", false, QStringLiteral("100.5"), QStringLiteral(""), QStringLiteral("100.50")},
        {"two decimals", false, QStringLiteral("100.55"), QStringLiteral(""), QStringLiteral("100.55")},
        {"leading zeros stay", false, QStringLiteral("007"), QStringLiteral(""), QStringLiteral("007.00")},
        {"zero", false, QStringLiteral("0"), QStringLiteral(""), QStringLiteral("0.00")},
        {"three decimals", false, QStringLiteral("100.555"), invalid, QStringLiteral("100.555")},
        {"starts with the point", false, QStringLiteral(".5"), invalid, QStringLiteral(".5")},
        {"ends with the point", false, QStringLiteral("100."), invalid, QStringLiteral("100.")},
        {"two points", false, QStringLiteral("1.2.3"), invalid, QStringLiteral("1.2.3")},
        {"the largest amount", false, QStringLiteral("999999999.99"), QStringLiteral(""),
         QStringLiteral("999999999.99")},
        {"above the largest", false, QStringLiteral("1000000000"), range, QStringLiteral("1000000000")},
        {"just above the largest", false, QStringLiteral("999999999.991"), invalid, QStringLiteral("999999999.991")},
        {"negative fee", true, QStringLiteral("-250"), QStringLiteral(""), QStringLiteral("-250.00")},
        {"minus alone", true, QStringLiteral("-"), invalid, QStringLiteral("-")},
        {"minus inside", true, QStringLiteral("2-5"), invalid, QStringLiteral("2-5")},
    };
    for (const OkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh dialog, so only the message log needs resetting.
        Messages::reset();
        auto d = make(c.fees);
        d->setCell(0, Data, QStringLiteral("2006-11-27"));
        d->setCell(0, Kwota, c.amount);
        d->setCell(0, Uwagi, QStringLiteral("opłata sądowa"));
        // Messages::expect is called only for cases that should fail, and before the click that
        // shows the message.
        if (!c.message.isEmpty())
            Messages::expect();
        control<QPushButton>(*d, u"okButton")->click();
        EXPECT_EQ(d->Cell(0, Kwota), c.stored);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Messages::seen().empty());
            EXPECT_EQ(d->result(), QDialog::Accepted);
            const QVector<AmountEntry> expected = {
                {QStringLiteral("2006-11-27"), c.stored, QStringLiteral("opłata sądowa")}};
            EXPECT_EQ(d->Entries(), expected);
        } else {
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text, c.message);
            EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
            EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
            EXPECT_NE(d->result(), QDialog::Accepted);
            // A rejected amount leaves the selection on its own cell, here row 0 of the amount
            // column.
            EXPECT_EQ(current(*d), qMakePair(0, Kwota));
            EXPECT_TRUE(d->Entries().isEmpty());
        }
    }
}

TEST_F(AmountDialogTest, ARowWithOnlyADateOrOnlyAnAmountStopsOkAtItsAmountCell)
{
    struct Case {
        const char *name;
        QString date, amount;
    };
    const Case cases[] = {{"date only", QStringLiteral("2006-11-27"), QStringLiteral("")},
                          {"amount only", QStringLiteral(""), QStringLiteral("100")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Messages::reset();
        TKosztDodaj d;
        d.setCell(0, Data, QStringLiteral("2006-11-01"));
        d.setCell(0, Kwota, QStringLiteral("5"));
        d.setCell(2, Data, c.date);
        d.setCell(2, Kwota, c.amount);
        // The dialog must be shown and active, because the test checks afterwards that keyboard
        // focus went back into the grid.
        ASSERT_TRUE(showActive(&d));
        Messages::expect();
        control<QPushButton>(d, u"okButton")->click();
        // Pumps events so that the focus moves from the first pass have run before focus() is
        // read.
        testsupport::pump();
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Musisz podać datę oraz kwotę"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(current(d), qMakePair(2, Kwota));
        QWidget *f = focus();
        EXPECT_TRUE(f == control<EntryGrid>(d, u"rowsGrid") || control<EntryGrid>(d, u"rowsGrid")->isAncestorOf(f));
        EXPECT_EQ(d.Cell(0, Kwota), QStringLiteral("5")); // the first pass changes nothing
        // Hides the shown dialog so that the next case's dialog can become the active window.
        d.hide();
    }
}

// A row holding only a note counts as empty and is skipped, so only row 1 reaches Entries. Its
// -12.5 is padded to -12.50.
TEST_F(AmountDialogTest, RowsWithOnlyANoteAreIgnored)
{
    TWynagrodzenieDodaj d;
    d.setCell(0, Uwagi, QStringLiteral("tylko notka"));
    d.setCell(1, Data, QStringLiteral("2006-11-27"));
    d.setCell(1, Kwota, QStringLiteral("-12.5"));
    d.setCell(2, Uwagi, QStringLiteral("druga notka"));
    control<QPushButton>(d, u"okButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QVector<AmountEntry> expected = {
        {QStringLiteral("2006-11-27"), QStringLiteral("-12.50"), QStringLiteral("")}};
    EXPECT_EQ(d.Entries(), expected);
}

// If every row is skipped, OK shows a warning instead of accepting an empty list.
TEST_F(AmountDialogTest, OkWithoutACompleteRowWarns)
{
    TKosztDodaj d;
    d.setCell(0, Uwagi, QStringLiteral("tylko notka"));
    Messages::expect();
    control<QPushButton>(d, u"okButton")->click();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Musisz podać przynajmniej jedną pozycję"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// The second pass checks rows in order and normalises each one as it goes. When row 1 fails, row 0
// is already 100.00 and row 2 is still untouched.
TEST_F(AmountDialogTest, AFailedOkLeavesTheAmountsBeforeTheFailingRowNormalised)
{
    TKosztDodaj d;
    d.setEntries({{QStringLiteral("2006-11-01"), QStringLiteral("100"), QStringLiteral("a")},
                  {QStringLiteral("2006-11-02"), QStringLiteral("1.234"), QStringLiteral("b")},
                  {QStringLiteral("2006-11-03"), QStringLiteral("7"), QStringLiteral("c")}});
    Messages::expect();
    control<QPushButton>(d, u"okButton")->click();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Pola kwota zawiera niepoprawną wartość"));
    EXPECT_EQ(d.Cell(0, Kwota), QStringLiteral("100.00"));
    EXPECT_EQ(d.Cell(1, Kwota), QStringLiteral("1.234"));
    EXPECT_EQ(d.Cell(2, Kwota), QStringLiteral("7"));
    EXPECT_EQ(current(d), qMakePair(1, Kwota));

    // After the bad amount is corrected, a second click normalises every row, including row 2's 7,
    // which becomes 7.00.
    d.setCell(1, Kwota, QStringLiteral("1.23"));
    control<QPushButton>(d, u"okButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QVector<AmountEntry> expected = {
        {QStringLiteral("2006-11-01"), QStringLiteral("100.00"), QStringLiteral("a")},
        {QStringLiteral("2006-11-02"), QStringLiteral("1.23"), QStringLiteral("b")},
        {QStringLiteral("2006-11-03"), QStringLiteral("7.00"), QStringLiteral("c")}};
    EXPECT_EQ(d.Entries(), expected);
}

TEST_F(AmountDialogTest, AmountKeysDigitsPointCommaAndTheMinusOnlyForFees)
{
    for (bool fees : {false, true}) {
        SCOPED_TRACE(fees ? "fees" : "costs");
        Beeps::reset();
        auto d = make(fees);
        ASSERT_TRUE(showActive(d.get()));
        editAmount(*d, 0);
        // The comma becomes a point in the cell. On the cost dialog the minus is also refused, so
        // "-12,5" leaves 12.5 and one beep.
        type(QStringLiteral("-12,5"));
        for (char c : {'a', ' ', 'e', '+', '/'})
            typeChar(QLatin1Char(c));
        EXPECT_EQ(d->Cell(0, Kwota), fees ? QStringLiteral("-12.5") : QStringLiteral("12.5"));
        // Each of the five characters in the loop beeps on both dialogs. Cost dialog: 1 for the
        // minus plus 5 makes 6. Fee dialog: 5.
        EXPECT_EQ(Beeps::count(), fees ? 5 : 6);
        // A letter outside Latin-1 is refused as well, adding one beep on either dialog.
        typeChar(QChar(0x0105)); // ą
        EXPECT_EQ(Beeps::count(), fees ? 6 : 7);
        // Backspace removes the last character only, so the point that came from the comma stays.
        press(Qt::Key_Backspace);
        EXPECT_EQ(d->Cell(0, Kwota), fees ? QStringLiteral("-12.") : QStringLiteral("12."));
        d->hide();
    }
}

// "999999999.99" is twelve characters, which is the editor's limit. Any further key is refused.
TEST_F(AmountDialogTest, TheThirteenthAmountCharacterIsRefused)
{
    TKosztDodaj d;
    ASSERT_TRUE(showActive(&d));
    editAmount(d, 0);
    type(QStringLiteral("999999999.99"));
    EXPECT_EQ(Beeps::count(), 0);
    type(QStringLiteral("9"));
    typeChar(QLatin1Char(',')); // even the comma, before it becomes a point
    // One beep for the '9' and one for the ','. The length check refuses the comma before it could
    // be turned into a point.
    EXPECT_EQ(Beeps::count(), 2);
    EXPECT_EQ(d.Cell(0, Kwota), QStringLiteral("999999999.99"));
}

// Return moves date, then amount, then note, then wraps to the next row's date. On a date cell the
// grid shows the dtData picker instead of a text editor.
TEST_F(AmountDialogTest, EnterWalksDateAmountNoteAndOnToTheNextRowsDate)
{
    TWynagrodzenieDodaj d;
    ASSERT_TRUE(showActive(&d));
    control<EntryGrid>(d, u"rowsGrid")->setCurrentCell(0, Data);
    control<EntryGrid>(d, u"rowsGrid")->setFocus(Qt::TabFocusReason);
    testsupport::pump();
    ASSERT_TRUE(control<DatePicker>(d, u"dtData")->isVisible());
    control<DatePicker>(d, u"dtData")->setDate(QDate(2006, 11, 27));
    // Return takes the picker's date into the cell as yyyy-MM-dd and moves on to the amount.
    press(Qt::Key_Return);
    EXPECT_EQ(d.Cell(0, Data), QStringLiteral("2006-11-27"));
    EXPECT_EQ(current(d), qMakePair(0, Kwota));
    type(QStringLiteral("-250"));
    press(Qt::Key_Return);
    EXPECT_EQ(current(d), qMakePair(0, Uwagi));
    type(QStringLiteral("zaliczka zwrócona"));
    press(Qt::Key_Return);
    EXPECT_EQ(current(d), qMakePair(1, Data));
    EXPECT_TRUE(control<DatePicker>(d, u"dtData")->isVisible());
    EXPECT_TRUE(control<DatePicker>(d, u"dtData")->hasFocus());
    // Row 1 has no date yet, so the picker opens on the fixed clock date from SetUp.
    EXPECT_EQ(control<DatePicker>(d, u"dtData")->date(), QDate(2024, 3, 15));

    control<DatePicker>(d, u"dtData")->setFocus(); // leave the second row's date empty again
    // Moving focus to another control closes the picker. The setCell that follows then empties row
    // 1 again, so OK sees only row 0.
    control<QLineEdit>(d, u"eIlosc")->setFocus(Qt::OtherFocusReason);
    testsupport::pump();
    d.setCell(1, Data, QString());
    control<QPushButton>(d, u"okButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QVector<AmountEntry> expected = {
        {QStringLiteral("2006-11-27"), QStringLiteral("-250.00"), QStringLiteral("zaliczka zwrócona")}};
    EXPECT_EQ(d.Entries(), expected);
}

// The note column takes at most 30 characters. Filling it with a non-Latin-1 letter shows that the
// limit counts characters. The 31st key beeps and leaves the text as it was.
TEST_F(AmountDialogTest, TheNoteStopsAt30Characters)
{
    TKosztDodaj d;
    ASSERT_TRUE(showActive(&d));
    d.setCell(0, Uwagi, QString(30, QChar(0x015B))); // ś
    control<EntryGrid>(d, u"rowsGrid")->setCurrentCell(0, Uwagi);
    control<EntryGrid>(d, u"rowsGrid")->setFocus(Qt::TabFocusReason);
    testsupport::pump();
    press(Qt::Key_End);
    typeChar(QLatin1Char('x'));
    EXPECT_EQ(Beeps::count(), 1);
    EXPECT_EQ(d.Cell(0, Uwagi), QString(30, QChar(0x015B)));
}

} // namespace
