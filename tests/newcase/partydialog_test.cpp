// The plaintiff and defendant dialogs: display text, the "Firma" layout
// switch, typing limits, Enter navigation, the count field and OK.

#include "dialogkeys.h"
#include "support/controls.h"

#include "widgets/Entrygrid.h"
#include "newcase/Frmpowoddodaj.h"
#include "newcase/Frmpozwanydodaj.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using namespace dialogkeys;
using testsupport::Beeps;
using testsupport::Messages;

namespace {

class PartyDialogTest : public testsupport::Test {
protected:
    void SetUp() override
    {
        Test::SetUp();
        // The plaintiff dialog is held through TPartyDialog, so the tests below use only the
        // interface the two dialogs share; a fresh dialog per test keeps rows, layout and count
        // from leaking between tests.
        dlg = std::make_unique<TPowodDodaj>();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base teardown runs, the reverse of the order SetUp
        // built things in.
        dlg.reset();
        Test::TearDown();
    }

    void fill(const QVector<QStringList> &rows)
    {
        // The row count is set first so that every setCell has a row to write into; a row list
        // shorter than the column count leaves the remaining cells as they were.
        dlg->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                dlg->setCell(r, c, rows[r][c]);
    }

    // Puts the caret at the end of a cell's in-place editor.
    void editAtEnd(int row, int col)
    {
        // Focus, then current cell, then editor: the editor opens on the current cell, and End
        // puts the caret after the existing text so that a typed character is appended rather than
        // inserted at the start.
        control<EntryGrid>(*dlg, u"rowsGrid")->setFocus();
        control<EntryGrid>(*dlg, u"rowsGrid")->setCurrentCell(row, col);
        ASSERT_TRUE(control<EntryGrid>(*dlg, u"rowsGrid")->openEditor());
        press(Qt::Key_End);
    }

    // Returns the current row and column of the grid as a pair, so Enter navigation can be
    // compared against an expected cell.
    QPair<int, int> current() const
    {
        return {control<EntryGrid>(*dlg, u"rowsGrid")->currentRow(),
                control<EntryGrid>(*dlg, u"rowsGrid")->currentColumn()};
    }

    std::unique_ptr<TPartyDialog> dlg;
};

TEST_F(PartyDialogTest, OpensInThePersonsLayoutWithOneEmptyRow)
{
    // The defaults are the person layout: two columns of 202 each, one row, count text "1", an
    // empty display text limited to 100 characters and left out of the Tab order.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Powód"));
    EXPECT_EQ(control<QGroupBox>(*dlg, u"partiesBox")->title(), QStringLiteral("Szczegóły"));
    EXPECT_EQ(dlg->size(), QSize(472, 275));
    EXPECT_EQ(dlg->minimumSize(), QSize(400, 269));
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dlg->Firma());
    EXPECT_EQ(dlg->countText(), QStringLiteral("1"));
    EXPECT_EQ(dlg->rowCount(), 1);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnCount(), 2);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(0), QStringLiteral("Nazwisko"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(1), QStringLiteral("Imię"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnWidth(0), 202);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnWidth(1), 202);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->rowHeight(0), 22);
    EXPECT_TRUE(control<EntryGrid>(*dlg, u"rowsGrid")->horizontalHeader()->font().bold());
    EXPECT_EQ(dlg->DisplayText(), QString());
    EXPECT_EQ(control<QLineEdit>(*dlg, u"eWyswietlanie")->maxLength(), 100);
    EXPECT_FALSE(control<QLineEdit>(*dlg, u"eWyswietlanie")->focusPolicy() & Qt::TabFocus);

    // The defendant dialog is built from the same layout and differs only in its texts; its group
    // title ends with a colon and the plaintiff's does not.
    TPozwanyDodaj defendants;
    EXPECT_EQ(defendants.windowTitle(), QStringLiteral("Pozwany"));
    EXPECT_EQ(control<QGroupBox>(defendants, u"partiesBox")->title(), QStringLiteral("Szczegóły:"));
}

struct ComposeCase {
    const char *name;
    bool firma;
    QVector<QStringList> rows;
    QString expected;
};

TEST_F(PartyDialogTest, ComposeDisplayText)
{
    // Each "a25 a25" pair is 51 characters; three pairs joined by ", " give 3 × 51 + 2 × 2 = 157,
    // which the assertion below pins down.
    const QString a25 = QStringLiteral("Abcdefghijklmnopqrstuvwxy"); // 25 characters
    const QString longText =
        QStringList{a25 + QStringLiteral(" ") + a25, a25 + QStringLiteral(" ") + a25, a25 + QStringLiteral(" ") + a25}
            .join(QStringLiteral(", "));
    ASSERT_EQ(longText.size(), 157);
    // The cases trace the rule: the cells of a row are joined by single spaces and the row is
    // trimmed at its ends, so empty inner cells leave double blanks but leading empty cells vanish
    // ("  Jan" becomes "Jan"); blank rows are skipped; rows are joined by ", ". Over 100
    // characters, 157 becomes its first 97 plus "...", which is exactly 100, while 49 + 1 + 50 =
    // 100 stays whole.
    const ComposeCase cases[] = {
        {"two persons",
         false,
         {{QStringLiteral("Kowalski"), QStringLiteral("Jan")}, {QStringLiteral("Nowak"), QStringLiteral("Anna")}},
         QStringLiteral("Kowalski Jan, Nowak Anna")},
        {"company with all cells",
         true,
         {{QStringLiteral("ACME sp. j."), QStringLiteral("Kowalski"), QStringLiteral("Jan")}},
         QStringLiteral("ACME sp. j. Kowalski Jan")},
        {"company name only",
         true,
         {{QStringLiteral("ACME sp. j."), QStringLiteral(""), QStringLiteral("")}},
         QStringLiteral("ACME sp. j.")},
        {"empty middle row",
         false,
         {{QStringLiteral("Kowalski"), QStringLiteral("Jan")},
          {QStringLiteral(""), QStringLiteral("")},
          {QStringLiteral("Nowak"), QStringLiteral("Anna")}},
         QStringLiteral("Kowalski Jan, Nowak Anna")},
        {"company row with a first name only",
         true,
         {{QStringLiteral(""), QStringLiteral(""), QStringLiteral("Jan")}},
         QStringLiteral("Jan")},
        {"empty middle cell keeps two blanks",
         true,
         {{QStringLiteral("ACME"), QStringLiteral(""), QStringLiteral("Jan")}},
         QStringLiteral("ACME  Jan")},
        {"outer blanks and control characters",
         false,
         {{QStringLiteral(" \tKowalski"), QStringLiteral("Jan \n")}},
         QStringLiteral("Kowalski Jan")},
        {"Polish letters",
         false,
         {{QStringLiteral("Łukasiewicz"), QStringLiteral("Żaneta")},
          {QStringLiteral("Śliwiński"), QStringLiteral("Józef")}},
         QStringLiteral("Łukasiewicz Żaneta, Śliwiński Józef")},
        {"all rows empty",
         false,
         {{QStringLiteral(""), QStringLiteral("")}, {QStringLiteral(" "), QStringLiteral("")}},
         QStringLiteral("")},
        {"longer than 100 is cut to 97 and ...",
         false,
         {{a25, a25}, {a25, a25}, {a25, a25}},
         longText.left(97) + QStringLiteral("...")},
        {"exactly 100 stays",
         false,
         {{QString(49, QLatin1Char('x')), QString(50, QLatin1Char('y'))}},
         QString(49, QLatin1Char('x')) + QLatin1Char(' ') + QString(50, QLatin1Char('y'))},
    };
    for (const ComposeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own dialog, so no layout or rows carry over from the previous case.
        TPowodDodaj d;
        // The layout is switched before any cells are written, so that in the company cases column
        // 0 is the company name and three columns exist.
        d.setFirma(c.firma);
        d.setRowCount(int(c.rows.size()));
        for (int r = 0; r < c.rows.size(); ++r)
            for (int col = 0; col < c.rows[r].size(); ++col)
                d.setCell(r, col, c.rows[r][col]);
        d.ComposeDisplayText();
        EXPECT_EQ(d.DisplayText(), c.expected);
        // No composed text exceeds the 100-character maxLength of the display field, the short
        // cases included.
        EXPECT_LE(d.DisplayText().size(), 100);
    }
}

TEST_F(PartyDialogTest, TypingRecomposesTheDisplayTextAtEveryKey)
{
    // Key events go to the focused widget, so the dialog must be shown and active before typing.
    ASSERT_TRUE(showActive(dlg.get()));
    // Two rows, so that Enter after the last column of row 0 moves on to row 1 instead of stopping
    // there.
    dlg->setCountText(QStringLiteral("2"));
    control<EntryGrid>(*dlg, u"rowsGrid")->setFocus();
    control<EntryGrid>(*dlg, u"rowsGrid")->setCurrentCell(0, 0);
    // Typing on the current cell without opening the editor first still edits it, and "Kowalsk"
    // already shows before the word is finished, so recomposition runs on each key rather than on
    // leaving the cell.
    type(QStringLiteral("Kowalsk"));
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("Kowalsk"));
    type(QStringLiteral("i"));
    // Return moves from the surname to the first name, and the next Return moves to the surname of
    // row 1.
    press(Qt::Key_Return);
    type(QStringLiteral("Jan"));
    press(Qt::Key_Return);
    type(QStringLiteral("Łęcka"));
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("Kowalski Jan, Łęcka"));
    // Recomposition overwrites a hand-edited display text.
    dlg->setDisplayText(QStringLiteral("ręcznie"));
    type(QStringLiteral("a"));
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("Kowalski Jan, Łęckaa"));
    // None of these keys fell outside a limit, so none was refused with a beep.
    EXPECT_EQ(Beeps::count(), 0);
}

TEST_F(PartyDialogTest, FirmaShiftsTheColumnsAndResizesTheDialogEvenly)
{
    ASSERT_TRUE(showActive(dlg.get()));
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")}, {QStringLiteral("Nowak"), QStringLiteral("Anna")}});
    const QRect before = dlg->geometry();

    // Clicking the check box, rather than calling setFirma, also covers the path through the box's
    // signal.
    control<QCheckBox>(*dlg, u"cbFirma")->click();
    EXPECT_TRUE(dlg->Firma());
    ASSERT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnCount(), 3);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(0), QStringLiteral("Nazwa firmy"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(1), QStringLiteral("Nazwisko"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(2), QStringLiteral("Imię"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnWidth(2), 202);
    // The new company column is inserted at position 0 and starts empty in every row, and the
    // person cells move one column to the right.
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(dlg->Cell(r, 0), QString());
    EXPECT_EQ(dlg->Cell(0, 1), QStringLiteral("Kowalski"));
    EXPECT_EQ(dlg->Cell(0, 2), QStringLiteral("Jan"));
    EXPECT_EQ(dlg->Cell(1, 1), QStringLiteral("Nowak"));
    EXPECT_EQ(dlg->Cell(1, 2), QStringLiteral("Anna"));
    // The width grows by one column, 472 + 202 = 674, and x moves left by 101, half of 202, so the
    // dialog widens evenly on both sides while its height stays.
    EXPECT_EQ(dlg->width(), 674);
    EXPECT_EQ(dlg->geometry().x(), before.x() - 101);
    EXPECT_EQ(dlg->height(), before.height());

    // A company name is entered before unticking, to show that dropping the column discards it
    // while the person cells move back to columns 0 and 1.
    dlg->setCell(0, 0, QStringLiteral("ACME sp. j."));
    control<QCheckBox>(*dlg, u"cbFirma")->click();
    EXPECT_FALSE(dlg->Firma());
    ASSERT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->columnCount(), 2);
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(0), QStringLiteral("Nazwisko"));
    EXPECT_EQ(control<EntryGrid>(*dlg, u"rowsGrid")->title(1), QStringLiteral("Imię"));
    EXPECT_EQ(dlg->Cell(0, 0), QStringLiteral("Kowalski"));
    EXPECT_EQ(dlg->Cell(0, 1), QStringLiteral("Jan"));
    EXPECT_EQ(dlg->Cell(1, 0), QStringLiteral("Nowak"));
    EXPECT_EQ(dlg->Cell(1, 1), QStringLiteral("Anna"));
    // Shrinking reverses the move exactly: x goes back by 101 and the width by 202, so the
    // top-left corner is where it started.
    EXPECT_EQ(dlg->width(), 472);
    EXPECT_EQ(dlg->geometry().topLeft(), before.topLeft());

    // Ticking again brings back an empty company column: the name is gone.
    control<QCheckBox>(*dlg, u"cbFirma")->click();
    EXPECT_EQ(dlg->Cell(0, 0), QString());
    EXPECT_EQ(dlg->Cell(0, 1), QStringLiteral("Kowalski"));
}

TEST_F(PartyDialogTest, FirmaDoesNotRecomposeTheDisplayText)
{
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")}});
    // Neither the layout switches nor the company name set in between change the text composed
    // here; only the composition calls and typing overwrite it.
    dlg->ComposeDisplayText();
    dlg->setFirma(true);
    dlg->setCell(0, 0, QStringLiteral("ACME"));
    dlg->setFirma(false);
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("Kowalski Jan"));
}

struct LimitCase {
    // One typing limit, measured in characters, for one column in one layout.
    bool firma;
    int column;
    int limit;
};

TEST_F(PartyDialogTest, TypingStopsAtTheLimitOfEachColumnPolishLettersIncluded)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // The limits follow what a column holds rather than its position: surname 30 and first name 25
    // in both layouts, and 50 for the company name, so switching Firma also moves the limits.
    const LimitCase cases[] = {{false, 0, 30}, {false, 1, 25}, {true, 0, 50}, {true, 1, 30}, {true, 2, 25}};
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "firma " << c.firma << " column " << c.column);
        dlg->setFirma(c.firma);
        // The cell is filled to one below its limit, so exactly one more character fits.
        dlg->setCell(0, c.column, QString(c.limit - 1, QLatin1Char('a')));
        editAtEnd(0, c.column);
        Beeps::reset();
        // ł lies outside Latin-1 and still counts as one character, so the limit is not counted in
        // bytes.
        typeChar(QChar(0x0142)); // ł as the last character that fits
        EXPECT_EQ(Beeps::count(), 0);
        EXPECT_EQ(dlg->Cell(0, c.column), QString(c.limit - 1, QLatin1Char('a')) + QChar(0x0142));
        // Both the second ł and the plain b are refused, one beep each, which brings the count to
        // 2.
        typeChar(QChar(0x0142)); // one more is refused
        typeChar(QLatin1Char('b'));
        EXPECT_EQ(Beeps::count(), 2);
        EXPECT_EQ(dlg->Cell(0, c.column).size(), c.limit);
        // Backspace is a control character, so it passes the limit check and shortens the cell
        // without a beep.
        press(Qt::Key_Backspace); // control characters pass
        EXPECT_EQ(dlg->Cell(0, c.column).size(), c.limit - 1);
        EXPECT_EQ(Beeps::count(), 2);
        // The editor is closed before the next case switches the layout under it.
        control<EntryGrid>(*dlg, u"rowsGrid")->finishEditing();
    }
}

TEST_F(PartyDialogTest, AFullCellRefusesAKeyAlsoBeforeItsEditorIsOpen)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // Thirty ę fill the person-layout surname column to its limit of 30.
    const QString full(30, QChar(0x0119)); // ę
    dlg->setCell(0, 0, full);
    control<EntryGrid>(*dlg, u"rowsGrid")->setFocus();
    control<EntryGrid>(*dlg, u"rowsGrid")->setCurrentCell(0, 0);
    // With no editor open, the key that would start editing is checked against the limit too: it
    // beeps once and the cell stays unchanged.
    typeChar(QLatin1Char('x'));
    EXPECT_EQ(Beeps::count(), 1);
    EXPECT_EQ(dlg->Cell(0, 0), full);
}

TEST_F(PartyDialogTest, EnterMovesAlongTheRowThenToTheNextRowAndStopsAtTheLastCell)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // Company layout with two rows gives a 2 × 3 grid, so Enter walks (0,1), (0,2), (1,0), (1,1),
    // (1,2) and then stays on (1,2).
    dlg->setFirma(true);
    dlg->setCountText(QStringLiteral("2"));
    control<EntryGrid>(*dlg, u"rowsGrid")->setFocus();
    control<EntryGrid>(*dlg, u"rowsGrid")->setCurrentCell(0, 0);
    const QPair<int, int> expected[] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 2}};
    for (const auto &cell : expected) {
        type(QStringLiteral("x"));
        press(Qt::Key_Return);
        EXPECT_EQ(current(), cell);
    }
    EXPECT_TRUE(dlg->isVisible()); // Enter never closes the dialog
    // The last cell holds a single x although x was typed there twice, so typing after the last
    // Enter did not append to what was already there.
    EXPECT_EQ(dlg->Cell(1, 2), QStringLiteral("x"));
}

TEST_F(PartyDialogTest, CountFieldSetsTheRowsOnlyForNumbersFrom1To100)
{
    ASSERT_TRUE(showActive(dlg.get()));
    // Three filled rows, so shrinking the count to 2 drops Zięba Ewa, and growing the count again
    // shows whether she comes back.
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")},
          {QStringLiteral("Nowak"), QStringLiteral("Anna")},
          {QStringLiteral("Zięba"), QStringLiteral("Ewa")}});
    struct Step {
        QString text;
        int rows;
        QString display;
    };
    // The display column is what recomposition gives after the step; 100 rows add only empty rows,
    // so the text stays the same until "1" drops Nowak Anna.
    const Step steps[] = {
        {QStringLiteral("2"), 2, QStringLiteral("Kowalski Jan, Nowak Anna")},
        {QStringLiteral("0"), 2, QStringLiteral("Kowalski Jan, Nowak Anna")},
        {QStringLiteral("101"), 2, QStringLiteral("Kowalski Jan, Nowak Anna")},
        {QStringLiteral(""), 2, QStringLiteral("Kowalski Jan, Nowak Anna")},
        {QStringLiteral("100"), 100, QStringLiteral("Kowalski Jan, Nowak Anna")},
        {QStringLiteral("1"), 1, QStringLiteral("Kowalski Jan")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        // "?" is a marker: if it survives the step, the count change did not recompose the display
        // text.
        dlg->setDisplayText(QStringLiteral("?"));
        dlg->setCountText(s.text);
        EXPECT_EQ(dlg->rowCount(), s.rows);
        // A non-numeric count still recomposes; an out-of-range one does nothing.
        const bool ignored = s.text == QStringLiteral("0") || s.text == QStringLiteral("101");
        EXPECT_EQ(dlg->DisplayText(), ignored ? QStringLiteral("?") : s.display);
    }
    // Rows that come back are empty.
    dlg->setCountText(QStringLiteral("2"));
    // Row 1 was dropped when the count went to 1, so growing the count again gives an empty row,
    // not Nowak Anna.
    EXPECT_EQ(dlg->Cell(1, 0), QString());
}

TEST_F(PartyDialogTest, CountFieldTakesDigitsAndBackspaceOnlyAndTheArrowsStopAtTheEnds)
{
    ASSERT_TRUE(showActive(dlg.get()));
    control<QLineEdit>(*dlg, u"eIlosc")->setFocus();
    // End puts the caret after the initial "1", so the digit typed later gives "12" rather than
    // "21".
    press(Qt::Key_End);
    // Letter, minus, space, comma and Enter are all refused with a beep each, five in all, and the
    // text stays "1".
    for (char c : {'a', '-', ' ', ',', '\r'})
        typeChar(QLatin1Char(c));
    EXPECT_EQ(Beeps::count(), 5);
    EXPECT_EQ(dlg->countText(), QStringLiteral("1"));
    type(QStringLiteral("2"));
    EXPECT_EQ(dlg->countText(), QStringLiteral("12"));
    // A typed digit changes the row count at once; Backspace back to "1" does the same and is not
    // refused.
    EXPECT_EQ(dlg->rowCount(), 12);
    press(Qt::Key_Backspace);
    EXPECT_EQ(dlg->rowCount(), 1);
    EXPECT_EQ(Beeps::count(), 5);

    // At 1 the down button stays at 1; up gives 2, and the Up key steps like the button, giving 3.
    control<UpDown>(*dlg, u"countUpDown")->downButton()->click();
    EXPECT_EQ(dlg->countText(), QStringLiteral("1"));
    control<UpDown>(*dlg, u"countUpDown")->upButton()->click();
    press(Qt::Key_Up);
    EXPECT_EQ(dlg->countText(), QStringLiteral("3"));
    EXPECT_EQ(dlg->rowCount(), 3);
    // At the top, 100, the up button stays at 100, while the Down key still steps down to 99.
    dlg->setCountText(QStringLiteral("100"));
    control<UpDown>(*dlg, u"countUpDown")->upButton()->click();
    EXPECT_EQ(dlg->countText(), QStringLiteral("100"));
    press(Qt::Key_Down);
    EXPECT_EQ(dlg->rowCount(), 99);
}

TEST_F(PartyDialogTest, OkWithoutAFilledRowWarns)
{
    Messages::expect();
    // The default dialog's single row is empty, so OK shows the warning and does not accept.
    control<QPushButton>(*dlg, u"okButton")->click();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Musisz uzupełnić przynajmniej jedną pozycję"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
    EXPECT_NE(dlg->result(), QDialog::Accepted);
}

TEST_F(PartyDialogTest, OkWithAnEmptyDisplayTextWarnsEvenWithFilledRows)
{
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")}});
    dlg->ComposeDisplayText();
    // The rows stay filled but the display text is emptied by hand, which brings the second
    // warning; the cells are left as they were.
    dlg->setDisplayText(QStringLiteral(""));
    Messages::expect();
    control<QPushButton>(*dlg, u"okButton")->click();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Pole Wyświetlanie nie może zostać puste"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Cell(0, 0), QStringLiteral("Kowalski"));

    // A row of blanks is filled, but composes to nothing.
    TPowodDodaj blanks;
    blanks.setCell(0, 0, QStringLiteral("  "));
    blanks.ComposeDisplayText();
    Messages::expect();
    control<QPushButton>(blanks, u"okButton")->click();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Pole Wyświetlanie nie może zostać puste"));
}

TEST_F(PartyDialogTest, OkReturnsTheFilledRowsInGridOrder)
{
    // The empty middle row is left out of the entries, while Nowak with an empty first name is
    // kept; the order is that of the grid.
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")},
          {QStringLiteral(""), QStringLiteral("")},
          {QStringLiteral("Nowak"), QStringLiteral("")}});
    dlg->ComposeDisplayText();
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("Kowalski Jan, Nowak"));
    control<QPushButton>(*dlg, u"okButton")->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // In the person layout, each entry's company field is an empty string, and its fields are
    // ordered company, surname, first name.
    const QVector<PartyEntry> expected = {{QStringLiteral(""), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
                                          {QStringLiteral(""), QStringLiteral("Nowak"), QStringLiteral("")}};
    EXPECT_EQ(dlg->Entries(), expected);
}

TEST_F(PartyDialogTest, OkReturnsCompaniesWithTheirNames)
{
    dlg->setFirma(true);
    fill({{QStringLiteral("ACME sp. j."), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
          {QStringLiteral("Żuraw S.A."), QStringLiteral(""), QStringLiteral("")}});
    dlg->ComposeDisplayText();
    control<QPushButton>(*dlg, u"okButton")->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    const QVector<PartyEntry> expected = {
        {QStringLiteral("ACME sp. j."), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
        {QStringLiteral("Żuraw S.A."), QStringLiteral(""), QStringLiteral("")}};
    EXPECT_EQ(dlg->Entries(), expected);
    // Accepting keeps the company layout, and a company with empty person cells composes to its
    // name alone.
    EXPECT_TRUE(dlg->Firma());
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("ACME sp. j. Kowalski Jan, Żuraw S.A."));
}

TEST_F(PartyDialogTest, HandedOverEntriesFillTheGridInTheirLayout)
{
    dlg->setFirma(true);
    // Handed-over entries set both the row count and the count text to their number, here 2, in
    // the layout chosen before.
    dlg->setEntries({{QStringLiteral("ACME"), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
                     {QStringLiteral("Beta"), QStringLiteral(""), QStringLiteral("")}});
    dlg->setDisplayText(QStringLiteral("ACME Kowalski Jan, Beta"));
    const QRect bounds(50, 60, 700, 300);
    // Bounds go in and come out unchanged.
    dlg->setBounds(bounds);
    EXPECT_EQ(dlg->countText(), QStringLiteral("2"));
    EXPECT_EQ(dlg->rowCount(), 2);
    EXPECT_EQ(dlg->Cell(1, 0), QStringLiteral("Beta"));
    EXPECT_EQ(dlg->DisplayText(), QStringLiteral("ACME Kowalski Jan, Beta"));
    EXPECT_EQ(dlg->Bounds(), bounds);
    control<QPushButton>(*dlg, u"okButton")->click();
    const QVector<PartyEntry> expected = {{QStringLiteral("ACME"), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
                                          {QStringLiteral("Beta"), QStringLiteral(""), QStringLiteral("")}};
    EXPECT_EQ(dlg->Entries(), expected);
}

TEST_F(PartyDialogTest, CancelClosesWithoutEntries)
{
    fill({{QStringLiteral("Kowalski"), QStringLiteral("Jan")}});
    // Cancel rejects the dialog and leaves no entries, even though a row was filled.
    control<QPushButton>(*dlg, u"cancelButton")->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(dlg->Entries().isEmpty());
}

} // namespace
