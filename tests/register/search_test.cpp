/*
 * Tests for the case-search window that the main window's ActionWyszukaj command opens. They cover
 * its size, placement and boxes, how typing in the case-number, signature and address boxes moves
 * the case list's current row, how it follows the list's sort order, and the ways it can be
 * closed. Each test gets a fresh TMain, published through the global Main pointer. The open helper
 * triggers the command and returns the global SprawyWyszukaj, so a test that opens the window
 * twice while it still exists gets the same object back. Teardown destroys the main window and
 * then expects that global to be null.
 */
#include "register/Frmmain.h"
#include "register/Frmsprawywyszukaj.h"

#include "store/Datamodule.h"
#include "platform/sql/sql.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using testsupport::DbTest;

namespace {

// Key strokes of characters of any alphabet into a box, each pressed and
// released as a keyboard sends it.
void typeInto(QWidget *box, const QString &text)
{
    for (QChar c : text) {
        // Upper-casing gives the Qt key for printable ASCII, because Qt's letter keys use the
        // capital's code: 'a' becomes 0x41, which is Qt::Key_A. Any other character, such as a
        // Polish letter, is sent as Key_unknown, and only its text carries it.
        const char16_t u = c.toUpper().unicode();
        const Qt::Key key = (u >= 0x20 && u < 0x7f) ? Qt::Key(u) : Qt::Key_unknown;
        // Press and release go out as separate events, because the search runs on each release; a
        // press alone would leave the row where it was.
        QTest::sendKeyEvent(QTest::Press, box, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, key, QString(c), Qt::NoModifier);
    }
}

class Search : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Main is set before anything runs, because the code under test reaches the main window
        // through that global.
        main = std::make_unique<TMain>();
        Main = main.get();
        // Each test starts with reload-on-activate off; ClosingTable turns it on itself to check
        // that both the search command and closing clear it.
        main->SetReloadOnActivate(false);
    }
    void TearDown() override
    {
        // The search window's parent is main, as WindowAsOpened checks, so this also destroys a
        // window a test left open. The expectation that follows checks that the window's
        // destruction cleared its global.
        main.reset();
        EXPECT_EQ(SprawyWyszukaj, nullptr);
        DbTest::TearDown();
    }

    sql::Query &list() { return *DM->CaseList(); }
    // Returns an empty string when the list has no current row (-1), as with an empty list,
    // instead of reading a field.
    QString currentZO() { return list().currentRow() < 0 ? QString() : list().fieldText(QStringLiteral("ZO")); }

    // Cases in ZOLp order: 12/05, 3/06, 12/06, 31/06, 120/06; the address
    // and signature columns are arranged for the passes of the search.
    void insertSearchCases()
    {
        struct Row {
            const char *zo, *adres, *s1, *s2, *s3;
        };
        // The rows are inserted out of ZOLp order. Only 12/05 has a second signature, 12/06 and
        // 3/06 have third ones, and 31/06 has no signature at all.
        const Row rows[] = {
            {"12/05", "ul. Długa 1", "I C 100/05", "II C 77/05", ""},
            {"12/06", "UL. ŻĄŁOBNA 2", "I C 200/06", "", "III C 9/06"},
            {"120/06", "ul. Morska 3", "II C 77/06", "", ""},
            {"3/06", "ul. Długa 4", "I C 300/06", "", "III C 5/06"},
            {"31/06", "Al. Łąkowa 5", "", "", ""},
        };
        for (const Row &r : rows) {
            CaseRow c;
            c.zo = QString::fromUtf8(r.zo);
            c.adres = QString::fromUtf8(r.adres);
            c.sygnatura1 = QString::fromUtf8(r.s1);
            c.sygnatura2 = QString::fromUtf8(r.s2);
            c.sygnatura3 = QString::fromUtf8(r.s3);
            insertCase(c);
        }
    }

    TSprawyWyszukaj *open()
    {
        // Pumping lets the command's effects happen before the global is read; the result is null
        // if no window was made.
        control<QAction>(*main, u"ActionWyszukaj")->trigger();
        testsupport::pump();
        return SprawyWyszukaj;
    }

    std::unique_ptr<TMain> main;
};

} // namespace

TEST_F(Search, WindowAsOpened)
{
    main->move(200, 400);
    main->show();
    testsupport::pump();
    TSprawyWyszukaj *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wyszukaj sprawę"));
    EXPECT_EQ(w->size(), QSize(306, 139));
    EXPECT_EQ(w->minimumWidth(), 306);
    EXPECT_EQ(w->maximumHeight(), 270);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->parent(), main.get());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Just above the main window, left edges aligned.
    EXPECT_EQ(w->frameGeometry().left(), main->frameGeometry().left());
    // QRect::bottom() is top + height - 1, so the +1 makes this a check that the search frame ends
    // exactly one pixel above the main frame.
    EXPECT_EQ(w->frameGeometry().bottom() + 1, main->frameGeometry().top());

    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->maxLength(), 8);
    EXPECT_EQ(control<QLineEdit>(*w, u"eSygnatura")->maxLength(), 20);
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->maxLength(), 40);
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->font().pixelSize(), 13);
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->nextInFocusChain(), control<QLineEdit>(*w, u"eSygnatura"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eSygnatura")->nextInFocusChain(), control<QLineEdit>(*w, u"eAdres"));
    EXPECT_EQ(control<QPushButton>(*w, u"okButton")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(control<QPushButton>(*w, u"okButton")->isDefault());
    for (const char *name : {"eZO", "eSygnatura", "eAdres", "okButton"})
        EXPECT_NE(w->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;

    // The signature and address boxes follow the window's width.
    const int before = control<QLineEdit>(*w, u"eAdres")->width();
    w->resize(500, 139);
    testsupport::pump();
    // The window widens by 500 - 306 = 194 pixels, and the address box must widen by exactly the
    // same amount.
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->width(), before + 194);
    EXPECT_EQ(control<QLineEdit>(*w, u"eSygnatura")->width(), control<QLineEdit>(*w, u"eAdres")->width());
    w->close();
    testsupport::pump();
}

TEST_F(Search, PlacedAtTheTopOfTheScreenWhenNoRoomAboveTheMainWindow)
{
    // At y = 20 there is no room above the main window for a 139-pixel-high window, so the
    // window's top is clamped to 0.
    main->move(100, 20);
    main->show();
    testsupport::pump();
    TSprawyWyszukaj *w = open();
    EXPECT_EQ(w->frameGeometry().top(), 0);
    EXPECT_EQ(w->frameGeometry().left(), main->frameGeometry().left());
    w->close();
    testsupport::pump();
}

// Typing into the boxes moves the current row as every key is released.
TEST_F(Search, FindCaseTable)
{
    insertSearchCases();
    main->LoadCaseList();
    TSprawyWyszukaj *w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char *what;
        const char *zo, *sygnatura, *adres;
        const char *expected;
    };
    // The signature rows show the passes: all first signatures are tried before any second, and
    // all second signatures before any third. Matching ignores case, and it needs the box text to
    // begin the field, so "Długa" falls back to the first row.
    const Case cases[] = {
        {"prefix of the case number, present sort", "12", "", "", "12/05"},
        {"a longer prefix", "120", "", "", "120/06"},
        {"case number and address together", "12", "", "ul. ż", "12/06"},
        {"address alone", "", "", "ul. d", "12/05"},
        {"address with the case number that narrows it", "3", "", "ul. d", "3/06"},
        // 12/05 has it as its second signature; 120/06 as its first.
        {"first signature of a later row wins", "", "II C 77", "", "120/06"},
        {"second pass when no first signature matches", "", "II C 77/05", "", "12/05"},
        {"third pass", "", "iii c 5", "", "3/06"},
        {"signature with the case number", "12", "iii", "", "12/06"},
        {"no match: the first row", "99", "", "", "12/05"},
        {"signature matching nothing in any pass", "", "X", "", "12/05"},
        {"Polish letters typed in lower case", "", "", "ul. żąło", "12/06"},
        {"Polish letters typed in upper case", "", "", "AL. ŁĄK", "31/06"},
        {"prefix only, not inside", "", "", "Długa", "12/05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Start from a row no case expects, and empty boxes.
        control<QLineEdit>(*w, u"eZO")->clear();
        control<QLineEdit>(*w, u"eSygnatura")->clear();
        control<QLineEdit>(*w, u"eAdres")->clear();
        // Start from a row the case does not expect.
        ASSERT_TRUE(list().locate(QStringLiteral("ZO"), QString::fromUtf8(c.expected)));
        list().moveTo((list().currentRow() + 2) % list().recordCount());
        typeInto(control<QLineEdit>(*w, u"eZO"), QString::fromUtf8(c.zo));
        typeInto(control<QLineEdit>(*w, u"eSygnatura"), QString::fromUtf8(c.sygnatura));
        typeInto(control<QLineEdit>(*w, u"eAdres"), QString::fromUtf8(c.adres));
        EXPECT_EQ(currentZO(), QString::fromUtf8(c.expected));
        // The grid's selection must follow the query's current row and not lag behind it.
        EXPECT_EQ(control<VelmoGrid>(*main, u"casesGrid")->selectedRow(), list().currentRow());
    }
    w->close();
    testsupport::pump();
}

TEST_F(Search, FollowsThePresentSortOrder)
{
    insertSearchCases();
    main->LoadCaseList();
    main->casesGridTitleClick(0); // ZO descending
    TSprawyWyszukaj *w = open();
    // Descending: 120/06, 31/06, 12/06, 3/06, 12/05.
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("12"));
    // In descending order 120/06 comes before 12/06 and 12/05, so the first row whose number
    // begins with "12" is 120/06.
    EXPECT_EQ(currentZO(), QStringLiteral("120/06"));
    control<QLineEdit>(*w, u"eZO")->clear();
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("3"));
    // 31/06 comes before 3/06 when descending, so "3" stops at 31/06.
    EXPECT_EQ(currentZO(), QStringLiteral("31/06"));
    // Nothing matches: the first row of the present order.
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("x"));
    EXPECT_EQ(currentZO(), QStringLiteral("120/06"));
    w->close();
    testsupport::pump();
}

TEST_F(Search, DeletingBackToAMatchAndEmptyBoxes)
{
    insertSearchCases();
    main->LoadCaseList();
    TSprawyWyszukaj *w = open();
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("31"));
    EXPECT_EQ(currentZO(), QStringLiteral("31/06"));
    // "319" matches nothing, so the row falls back to the first row in ZOLp order.
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("9"));
    EXPECT_EQ(currentZO(), QStringLiteral("12/05")); // no match
    // keyClick sends a release too, so the shortened "31" is searched again and finds 31/06.
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Backspace);
    EXPECT_EQ(currentZO(), QStringLiteral("31/06"));
    // Deleting everything leaves the row where it is, whatever key follows.
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Backspace);
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Backspace);
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->text(), QString());
    // The row is moved by hand, and keys released in an empty box, even ones that change no text,
    // must leave it at row 2.
    list().moveTo(2);
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Left);
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Tab);
    EXPECT_EQ(list().currentRow(), 2);
    w->close();
    testsupport::pump();
}

// Some systems report the release of a Polish letter's key without its key
// code: it is still the release of the key just pressed.
TEST_F(Search, ReleaseWithoutKeyCodeAfterALetter)
{
    insertSearchCases();
    main->LoadCaseList();
    TSprawyWyszukaj *w = open();
    typeInto(control<QLineEdit>(*w, u"eAdres"), QStringLiteral("ul. "));
    QTest::sendKeyEvent(QTest::Press, control<QLineEdit>(*w, u"eAdres"), Qt::Key(0x17b), QStringLiteral("ż"),
                        Qt::NoModifier);
    // The release carries neither a key code nor text, and it must still run the search on "ul.
    // ż", which matches "UL. ŻĄŁOBNA 2" whatever the case.
    QTest::sendKeyEvent(QTest::Release, control<QLineEdit>(*w, u"eAdres"), Qt::Key(0), QString(), Qt::NoModifier);
    EXPECT_EQ(currentZO(), QStringLiteral("12/06"));
    w->close();
    testsupport::pump();
}

TEST_F(Search, EmptyListAndClosedList)
{
    TSprawyWyszukaj *w = open();
    // Typing before the list is loaded must not fail. Once the list is loaded but holds no rows,
    // the search leaves no current row.
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("1")); // the list is not open yet
    main->LoadCaseList();
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("2")); // open and empty
    EXPECT_EQ(list().currentRow(), -1);
    w->close();
    testsupport::pump();
}

// Escape, "OK", Enter and the close box all close the window the same way.
TEST_F(Search, ClosingTable)
{
    insertSearchCases();
    main->show();
    main->LoadCaseList();
    const std::pair<const char *, std::function<void(TSprawyWyszukaj *)>> ways[] = {
        {"Escape", [](TSprawyWyszukaj *w) { QTest::keyClick(control<QLineEdit>(*w, u"eAdres"), Qt::Key_Escape); }},
        {"OK", [](TSprawyWyszukaj *w) { QTest::mouseClick(control<QPushButton>(*w, u"okButton"), Qt::LeftButton); }},
        {"Enter", [](TSprawyWyszukaj *w) { QTest::keyClick(control<QLineEdit>(*w, u"eSygnatura"), Qt::Key_Return); }},
        {"close box", [](TSprawyWyszukaj *w) { w->close(); }},
    };
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        // The flag is set before each opening, so the check after open shows that the search
        // command itself cleared it.
        main->SetReloadOnActivate(true);
        QPointer<TSprawyWyszukaj> w = open();
        ASSERT_TRUE(w);
        EXPECT_FALSE(main->ReloadOnActivate()); // the search command clears it
        // The flag is set again so that closing must clear it too.
        main->SetReloadOnActivate(true);
        typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("3"));
        EXPECT_EQ(currentZO(), QStringLiteral("3/06"));
        // Main is hidden first so that the visibility check shows that closing brings the main
        // window back.
        main->hide();
        close(w);
        // The global is already null right after closing, before any event is pumped; the object
        // itself is only gone after the pump, which the QPointer shows.
        EXPECT_EQ(SprawyWyszukaj, nullptr);
        EXPECT_FALSE(main->ReloadOnActivate());
        EXPECT_TRUE(main->isVisible());
        testsupport::pump();
        EXPECT_TRUE(w.isNull());                        // destroyed
        EXPECT_EQ(currentZO(), QStringLiteral("3/06")); // the found case stays current
    }
}

TEST_F(Search, SearchCommandShowsAnExistingWindowUnchanged)
{
    insertSearchCases();
    main->LoadCaseList();
    TSprawyWyszukaj *w = open();
    // setText changes the boxes without key events, so the row stays put; only the text and
    // position are meant to survive being reopened.
    control<QLineEdit>(*w, u"eZO")->setText(QStringLiteral("12"));
    control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("ul."));
    w->move(300, 50);
    w->hide();
    // Opening again while the window is merely hidden returns the same object and shows it again.
    EXPECT_EQ(open(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->text(), QStringLiteral("12"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->text(), QStringLiteral("ul."));
    EXPECT_EQ(w->pos(), QPoint(300, 50));
    w->close();
    testsupport::pump();
    // Opened again after closing: a fresh, empty window.
    TSprawyWyszukaj *again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(control<QLineEdit>(*again, u"eZO")->text(), QString());
    EXPECT_EQ(control<QLineEdit>(*again, u"eAdres")->text(), QString());
    again->close();
    testsupport::pump();
}

// The case the search found is where the keys of the register go on from,
// as soon as the search window has closed.
TEST_F(Search, ArrowKeysMoveOnFromTheFoundCase)
{
    insertSearchCases();
    main->show();
    main->LoadCaseList();
    TSprawyWyszukaj *w = open();
    ASSERT_NE(w, nullptr);
    typeInto(control<QLineEdit>(*w, u"eZO"), QStringLiteral("3"));
    EXPECT_EQ(currentZO(), QStringLiteral("3/06"));
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Return);
    // Return closes the window; the loop pumps up to 200 rounds until the main window is active,
    // because the grid keys are only checked from there.
    for (int i = 0; i < 200 && QApplication::activeWindow() != main.get(); ++i)
        testsupport::pump(10);
    EXPECT_EQ(SprawyWyszukaj, nullptr);
    testsupport::expectKeysMoveTheRecord(control<VelmoGrid>(*main, u"casesGrid"));
}
