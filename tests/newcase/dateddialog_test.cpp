// The hearing-date and file-history dialogs: the date picker over the date
// cells, Enter navigation, the note limit, the count field and OK. The cost
// and fee dialogs share the picker; their own rules are in amountdialog_test.

#include "dialogkeys.h"
#include "support/controls.h"

#include "widgets/Entrygrid.h"
#include "newcase/Frmhistoriadodaj.h"
#include "newcase/Frmkosztdodaj.h"
#include "newcase/Frmterminydodaj.h"
#include "newcase/Frmwynagrodzeniedodaj.h"
#include "platform/ui/clock.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace dialogkeys;
using testsupport::Beeps;
using testsupport::Messages;

namespace {

const QDate Today(2024, 3, 15);

class DatedDialogTest : public testsupport::Test {
protected:
    void SetUp() override
    {
        Test::SetUp();
        // Set before the dialog exists and at a fixed hour, so every date the picker falls back to
        // is Today.
        ui::setNow(QDateTime(Today, QTime(10, 0)));
        dlg = std::make_unique<TTerminyDodaj>();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base teardown runs, the reverse of the order SetUp
        // built them in.
        dlg.reset();
        Test::TearDown();
    }

    // The grid takes the focus on a cell, as a user tabbing or moving there.
    void goTo(int row, int col)
    {
        // The current cell is set first, so the focus arriving with TabFocusReason lands on that
        // cell; pump() then handles the queued events, so on a date cell the picker is already
        // shown and focused when goTo returns.
        control<EntryGrid>(*dlg, u"rowsGrid")->setCurrentCell(row, col);
        control<EntryGrid>(*dlg, u"rowsGrid")->setFocus(Qt::TabFocusReason);
        testsupport::pump();
    }

    // Where the picker should sit over a row's date cell: the cell's rectangle in viewport
    // coordinates, moved into entriesBox's coordinates and grown by one pixel each way. A cell of
    // 150×24 at (0, 48) would give a 151×25 rectangle at the mapped point.
    QRect expectedPickerRect(int row) const
    {
        const QRect cell = control<EntryGrid>(*dlg, u"rowsGrid")
                               ->visualRect(control<EntryGrid>(*dlg, u"rowsGrid")->model()->index(row, 0));
        return QRect(control<EntryGrid>(*dlg, u"rowsGrid")
                         ->viewport()
                         ->mapTo(control<QGroupBox>(*dlg, u"entriesBox"), cell.topLeft()),
                     cell.size() + QSize(1, 1));
    }

    // True when the focus is on the grid or on any widget inside it, such as an open cell editor.
    bool gridHasFocus() const
    {
        QWidget *f = focus();
        return f == control<EntryGrid>(*dlg, u"rowsGrid") ||
            (f && control<EntryGrid>(*dlg, u"rowsGrid")->isAncestorOf(f));
    }

    // Current row and column as one pair, so a failed check prints both.
    QPair<int, int> current() const
    {
        return {control<EntryGrid>(*dlg, u"rowsGrid")->currentRow(),
                control<EntryGrid>(*dlg, u"rowsGrid")->currentColumn()};
    }

    std::unique_ptr<TDatedDialog> dlg;
};

// What one of the four dialogs must look like; make builds a fresh dialog, which the test then
// owns through a unique_ptr.
struct Layout {
    const char *caption;
    std::function<TEntryDialog *()> make;
    QSize size;
    QStringList titles;
    int columnWidth;
};

TEST_F(DatedDialogTest, EachDialogHasItsCaptionSizeAndColumns)
{
    // The two dated dialogs share 363×250 and two 150-pixel columns. The cost and fee dialogs add
    // "Kwota" and use 394×274 with three 110-pixel columns.
    const Layout layouts[] = {
        {"Terminy rozpraw",
         [] { return new TTerminyDodaj; },
         {363, 250},
         {QStringLiteral("Data"), QStringLiteral("Uwagi")},
         150},
        {"Historia akt",
         [] { return new THistoriaDodaj; },
         {363, 250},
         {QStringLiteral("Data"), QStringLiteral("Uwagi")},
         150},
        {"Koszt prowadzenia sprawy",
         [] { return new TKosztDodaj; },
         {394, 274},
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")},
         110},
        {"Wynagrodzenie radcy prawnego",
         [] { return new TWynagrodzenieDodaj; },
         {394, 274},
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")},
         110},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.caption);
        std::unique_ptr<TEntryDialog> d(l.make());
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(l.caption));
        EXPECT_EQ(control<QGroupBox>(*d, u"entriesBox")->title(), QString::fromUtf8(l.caption));
        EXPECT_EQ(d->size(), l.size);
        EXPECT_TRUE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
        // A fresh dialog shows "1" in the count field while its grid holds nine rows, and the
        // checks expect both values as they are.
        EXPECT_EQ(d->countText(), QStringLiteral("1"));
        EXPECT_EQ(d->rowCount(), 9);
        ASSERT_EQ(control<EntryGrid>(*d, u"rowsGrid")->columnCount(), l.titles.size());
        for (int c = 0; c < l.titles.size(); ++c) {
            EXPECT_EQ(control<EntryGrid>(*d, u"rowsGrid")->title(c), l.titles[c]);
            EXPECT_EQ(control<EntryGrid>(*d, u"rowsGrid")->columnWidth(c), l.columnWidth);
        }
        EXPECT_EQ(control<EntryGrid>(*d, u"rowsGrid")->font().pointSize(), 10);
        EXPECT_EQ(control<DatePicker>(*d, u"dtData")->font().pointSize(), 10);
        EXPECT_TRUE(control<EntryGrid>(*d, u"rowsGrid")->horizontalHeader()->font().bold());
        // The picker stays hidden until a date cell takes the focus.
        EXPECT_FALSE(control<DatePicker>(*d, u"dtData")->isVisible());
    }
}

TEST_F(DatedDialogTest, OkOnTheFreshDialogWarns)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // The warning is expected before the click, and the dialog must still be open afterwards,
    // since the failed check does not close it.
    Messages::expect();
    QTest::mouseClick(control<QPushButton>(*dlg, u"okButton"), Qt::LeftButton);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Musisz podać przynajmniej jedną datę"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(DatedDialogTest, PickerCoversTheCurrentDateCellAtTheCellsDate)
{
    ASSERT_TRUE(showActive(dlg.get()));
    struct Case {
        const char *text;
        QDate date;
    };
    // Only the readable date is taken over; an empty cell, plain text and a month of 13 all leave
    // the picker at Today. Each case uses its own row, so a date written by one case cannot feed
    // the next.
    const Case cases[] = {{"", Today}, {"2006-11-27", QDate(2006, 11, 27)}, {"nie data", Today}, {"2006-13-01", Today}};
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        dlg->setCell(row, 0, QString::fromUtf8(c.text));
        goTo(row, 0);
        ASSERT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
        EXPECT_EQ(control<DatePicker>(*dlg, u"dtData")->geometry(), expectedPickerRect(row));
        EXPECT_EQ(control<DatePicker>(*dlg, u"dtData")->date(), c.date);
        EXPECT_TRUE(control<DatePicker>(*dlg, u"dtData")->hasFocus());
        ++row;
    }
}

TEST_F(DatedDialogTest, LeavingThePickerWritesItsDateAndHidesIt)
{
    ASSERT_TRUE(showActive(dlg.get()));
    dlg->setCell(1, 0, QStringLiteral("zepsuta"));
    goTo(1, 0);
    ASSERT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    // Moving the focus away from the picker is enough: the unreadable "zepsuta" is replaced by the
    // picker's date, which is Today.
    control<QLineEdit>(*dlg, u"eIlosc")->setFocus(Qt::OtherFocusReason);
    testsupport::pump();
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(dlg->Cell(1, 0), QStringLiteral("2024-03-15"));

    // A changed date is written as year-month-day text.
    goTo(1, 0);
    control<DatePicker>(*dlg, u"dtData")->setDate(QDate(2006, 2, 7));
    // The click at (2, 2) falls inside cancelButton, which takes the focus; the picker's date is
    // written as the focus leaves it.
    QTest::mouseClick(control<QPushButton>(*dlg, u"cancelButton"), Qt::LeftButton, {},
                      QPoint(2, 2)); // clicking elsewhere leaves it
    EXPECT_EQ(dlg->Cell(1, 0), QStringLiteral("2006-02-07"));
}

TEST_F(DatedDialogTest, ClickingADateCellBringsUpThePicker)
{
    ASSERT_TRUE(showActive(dlg.get()));
    const QRect cell =
        control<EntryGrid>(*dlg, u"rowsGrid")->visualRect(control<EntryGrid>(*dlg, u"rowsGrid")->model()->index(2, 0));
    // A real mouse click at the cell's centre, not setCurrentCell. The grid's own click handling
    // must both move the current cell and bring up the picker.
    QTest::mouseClick(control<EntryGrid>(*dlg, u"rowsGrid")->viewport(), Qt::LeftButton, {}, cell.center());
    testsupport::pump();
    EXPECT_EQ(current(), qMakePair(2, 0));
    ASSERT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(control<DatePicker>(*dlg, u"dtData")->geometry(), expectedPickerRect(2));
    EXPECT_TRUE(control<DatePicker>(*dlg, u"dtData")->hasFocus());

    // Clicking a note cell leaves the picker and edits the note.
    const QRect note =
        control<EntryGrid>(*dlg, u"rowsGrid")->visualRect(control<EntryGrid>(*dlg, u"rowsGrid")->model()->index(0, 1));
    QTest::mouseClick(control<EntryGrid>(*dlg, u"rowsGrid")->viewport(), Qt::LeftButton, {}, note.center());
    testsupport::pump();
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    // Row 2 was never changed in the picker, yet leaving it still writes Today into the cell.
    EXPECT_EQ(dlg->Cell(2, 0), QStringLiteral("2024-03-15"));
    EXPECT_EQ(current(), qMakePair(0, 1));
}

TEST_F(DatedDialogTest, EnterInThePickerWritesAndMovesToTheNote)
{
    ASSERT_TRUE(showActive(dlg.get()));
    goTo(0, 0);
    ASSERT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    control<DatePicker>(*dlg, u"dtData")->setDate(QDate(2006, 11, 27));
    // The dialog takes Return inside the picker. The date is written, the current cell moves one
    // column right in the same row, the focus returns to the grid and the dialog stays open.
    press(Qt::Key_Return);
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(dlg->Cell(0, 0), QStringLiteral("2006-11-27"));
    EXPECT_EQ(current(), qMakePair(0, 1));
    EXPECT_TRUE(gridHasFocus());
    EXPECT_TRUE(dlg->isVisible());

    // Other keys in the picker do not move.
    goTo(1, 0);
    // Any other key, here Up, stays with the picker, and the current cell does not change.
    press(Qt::Key_Up);
    EXPECT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(current(), qMakePair(1, 0));
}

TEST_F(DatedDialogTest, EnterInANoteMovesToTheNextRowsDateButNotFromTheLastRow)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // Three rows, so row 2 is the last row for the checks at the end.
    dlg->setCountText(QStringLiteral("3"));
    ASSERT_EQ(dlg->rowCount(), 3);
    goTo(0, 1);
    type(QStringLiteral("rozprawa główna"));
    press(Qt::Key_Return);
    EXPECT_EQ(dlg->Cell(0, 1), QStringLiteral("rozprawa główna"));
    // Enter in a note goes to column 0 of the next row, and the picker comes up there already
    // focused.
    EXPECT_EQ(current(), qMakePair(1, 0));
    ASSERT_TRUE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(control<DatePicker>(*dlg, u"dtData")->geometry(), expectedPickerRect(1));
    EXPECT_TRUE(control<DatePicker>(*dlg, u"dtData")->hasFocus());

    press(Qt::Key_Return); // the picker: date written, on to the note
    EXPECT_EQ(dlg->Cell(1, 0), QStringLiteral("2024-03-15"));
    EXPECT_EQ(current(), qMakePair(1, 1));

    goTo(2, 1);
    type(QStringLiteral("x"));
    press(Qt::Key_Return);
    // In the last row, Enter neither moves on, nor brings up a picker, nor closes the dialog.
    EXPECT_EQ(current(), qMakePair(2, 1));
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(DatedDialogTest, TabLeavesThePickerBothWays)
{
    ASSERT_TRUE(showActive(dlg.get()));
    goTo(0, 0);
    // Tab from the picker writes the date and goes straight on to okButton. Backtab from row 1
    // goes back to the count field.
    press(Qt::Key_Tab);
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(dlg->Cell(0, 0), QStringLiteral("2024-03-15"));
    EXPECT_EQ(focus(), control<QPushButton>(*dlg, u"okButton"));
    goTo(1, 0);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(control<DatePicker>(*dlg, u"dtData")->isVisible());
    EXPECT_EQ(focus(), control<QLineEdit>(*dlg, u"eIlosc"));
}

TEST_F(DatedDialogTest, TheNoteStopsAt30CharactersPolishLettersIncluded)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // The note already holds twenty-nine characters; End puts the editor's cursor after them, so
    // the typed letters are appended.
    dlg->setCell(0, 1, QString(29, QLatin1Char('a')));
    goTo(0, 1);
    ASSERT_TRUE(control<EntryGrid>(*dlg, u"rowsGrid")->activeEditor());
    press(Qt::Key_End);
    typeChar(QChar(0x017C)); // ż, the 30th
    // The 30th character, a Polish letter, is still taken without a beep, so the limit counts
    // characters, whichever letter they are.
    EXPECT_EQ(Beeps::count(), 0);
    typeChar(QChar(0x0142)); // ł, the 31st
    // The 31st character is refused with one beep, and the cell keeps its 30 characters.
    EXPECT_EQ(Beeps::count(), 1);
    EXPECT_EQ(dlg->Cell(0, 1), QString(29, QLatin1Char('a')) + QChar(0x017C));
}

TEST_F(DatedDialogTest, CountFieldSetsTheRowsOnlyForNumbersFrom1To100)
{
    struct Step {
        QString text;
        int rows;
    };
    // The steps run in order on one dialog. Only 1 to 100 change the row count; 0, 101, an empty
    // field and letters each leave the 2 set by the step before.
    const Step steps[] = {{QStringLiteral("5"), 5},     {QStringLiteral("2"), 2}, {QStringLiteral("0"), 2},
                          {QStringLiteral("101"), 2},   {QStringLiteral(""), 2},  {QStringLiteral("x"), 2},
                          {QStringLiteral("100"), 100}, {QStringLiteral("1"), 1}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        dlg->setCountText(s.text);
        EXPECT_EQ(dlg->rowCount(), s.rows);
    }
}

// Row 1 has a note but no date and is left out, while row 3 keeps its empty note. Lowering the
// count to 4 still shows row 3, so both dated rows come back in row order.
TEST_F(DatedDialogTest, OkReturnsTheRowsWithADateInGridOrder)
{
    dlg->setCountText(QStringLiteral("5"));
    dlg->setCell(0, 0, QStringLiteral("2006-11-27"));
    dlg->setCell(0, 1, QStringLiteral("pierwsza"));
    dlg->setCell(1, 1, QStringLiteral("bez daty"));
    dlg->setCell(3, 0, QStringLiteral("2007-01-02"));
    dlg->setCountText(QStringLiteral("4"));
    control<QPushButton>(*dlg, u"okButton")->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QVector<DatedEntry> expected = {{QStringLiteral("2006-11-27"), QStringLiteral("pierwsza")},
                                          {QStringLiteral("2007-01-02"), QStringLiteral("")}};
    EXPECT_EQ(dlg->Entries(), expected);
}

TEST_F(DatedDialogTest, OnlyTheRowsShownTakePartInOk)
{
    dlg->setCountText(QStringLiteral("5"));
    dlg->setCell(4, 0, QStringLiteral("2006-11-27"));
    // The only date sits in row 4, which a count of 2 hides, so OK sees no date and warns.
    dlg->setCountText(QStringLiteral("2"));
    Messages::expect();
    control<QPushButton>(*dlg, u"okButton")->click();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Musisz podać przynajmniej jedną datę"));
}

TEST_F(DatedDialogTest, HandedOverEntriesAndBoundsComeBack)
{
    THistoriaDodaj d;
    const QVector<DatedEntry> entries = {{QStringLiteral("2006-11-27"), QStringLiteral("akta w sądzie")},
                                         {QStringLiteral("2006-12-01"), QStringLiteral("")},
                                         {QStringLiteral("2007-01-15"), QStringLiteral("zwrot")}};
    // setEntries also sets the count field and the number of rows to the number of entries, here
    // 3.
    d.setEntries(entries);
    const QRect bounds(40, 30, 500, 320);
    d.setBounds(bounds);
    EXPECT_EQ(d.countText(), QStringLiteral("3"));
    EXPECT_EQ(d.rowCount(), 3);
    EXPECT_EQ(d.Bounds(), bounds);
    control<QPushButton>(d, u"okButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // OK hands the same three entries back unchanged, the empty note included.
    EXPECT_EQ(d.Entries(), entries);
}

} // namespace
