/*
 * Checks the main register window against a test database, both through the window's own methods
 * and through mouse, key and action events. The Register fixture builds a fresh TMain for each
 * case and logs every statement that starts with the case-list select. Most cases then trigger a
 * load, a title click, a view command or an activation. They compare the logged statement with one
 * rebuilt by statement(), and read the sort and view state from main->List(), the current row of
 * the case-list query, the grid rows and the status panel texts. Other cases check menus, tool
 * bar, shortcuts, modal windows, cell painting and the standalone CellTextOrigin arithmetic.
 */
#include "register/Frmmain.h"

#include "about/Frminformacje.h"
#include "cases/Morning.h"
#include "store/Datamodule.h"
#include "details/Frmszczegoly.h"
#include "newcase/Frmnowa.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmsprawywyszukaj.h"
#include "platform/sql/sql.h"
#include "platform/ui/browser.h"
#include "platform/ui/cursor.h"
#include "store/Places.h"
#include "platform/ui/filedialogs.h"
#include "reports/Frmlistaspraw.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "widgets/Statuspanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// Fixed head of the case-list select, one element per line. statement() appends a where line and
// an order line to it, and the fixture's observer uses its first element as the prefix that marks
// a case-list statement.
const QStringList kSelectLines = {
    QStringLiteral("Select Lp, ZO, ZOLp, Rejon,"),
    QStringLiteral("Powod, Pozwany, Adres, Miejscowosc,"),
    QStringLiteral("Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,"),
    QStringLiteral("Sygnatura2, Sygnatura3,"),
    QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika"),
    QStringLiteral("from Sprawy"),
};

// Rebuilds the text the window is expected to send. For example, statement("", "order by ZOLp")
// gives the six head lines, an empty line for the missing where clause and "order by ZOLp", joined
// by newlines. That is eight lines, with the empty where still taking its own line.
QString statement(const QString &where, const QString &order)
{
    return (kSelectLines + QStringList{where, order}).join(QLatin1Char('\n'));
}

// Each case gets a new window, a new statement log and the database prepared by DbTest. Helpers
// reach controls by their object names, so renaming a control in the window breaks them.
class Register : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first so the database exists before the observer is installed and
        // the window is constructed. Because the window is built after the observer, any case-list
        // statement issued by the constructor would be logged, and the first case expects the log
        // to be empty.
        DbTest::SetUp();
        // Only the statements of the case list count here.
        sql::setStatementObserver([this](const QString &text) {
            // Inserts, lookups made through value() and any other query are left out, so the size
            // of statements counts case-list loads only.
            if (text.startsWith(kSelectLines.first()))
                statements << text;
        });
        // The window is owned by the fixture; the global Main is pointed at it so code that
        // reaches the register through Main finds this instance.
        main = std::make_unique<TMain>();
        Main = main.get();
    }
    void TearDown() override
    {
        // The window goes before the observer is cleared, so statements issued while it is
        // destroyed still land in the live list. The observer is cleared before DbTest tears down
        // because its lambda captures this fixture.
        main.reset();
        sql::setStatementObserver({});
        DbTest::TearDown();
    }

    // The query behind the grid; current row and field values are read from it rather than from
    // the view.
    sql::Query &list() { return *DM->CaseList(); }
    // The main window's controls, by their names.
    VelmoGrid *grid() { return control<VelmoGrid>(*main, u"casesGrid"); }
    // Any QAction child of the window, menu item or command, found by object name.
    QAction *action(QStringView name) { return control<QAction>(*main, name); }
    // The tool bar's buttons, left to right from 0.
    QToolButton *toolButton(int b)
    {
        // Indexed by b, so b must be 0 to 6; the order is the tool bar's left-to-right order that
        // MenuToolBarAndStatusBarAsDefined checks captions against.
        static const char16_t *const names[] = {u"quitButton",   u"printButton",  u"newCaseButton", u"detailsButton",
                                                u"searchButton", u"filterButton", u"backButton"};
        return control<QToolButton>(*main, names[b]);
    }

    // The ZO column of the grid, top to bottom.
    QStringList shownZO() { return testsupport::modelColumn(grid()->model()); }
    // An empty string when the query has no current row, as with an empty or unopened list, so
    // callers can compare without a row check.
    QString currentZO() { return list().currentRow() < 0 ? QString() : list().fieldText(QStringLiteral("ZO")); }
    // Moves the query's current row to the case with that ZO and fails the case if no row matches.
    void makeCurrent(const QString &zo) { ASSERT_TRUE(list().locate(QStringLiteral("ZO"), zo)); }
    // Sends the activation that makes the window reload while ReloadOnActivate is set.
    void activate() { testsupport::activateWindow(main.get()); }
    // Grid column index of a field; callers treat a negative result as not found.
    int columnOf(const QString &field) { return testsupport::columnOf(grid(), field); }
    void clickTitle(int column)
    {
        // Clicks the middle of the header section. For example, a section that starts at x 70 in
        // the header viewport and is 50 wide is clicked at x 95, half the header's height down.
        QHeaderView *h = grid()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    void doubleClick(QWidget *w, const QPoint &at)
    {
        // A plain click, then a double click, then a release, in the order a real double click
        // produces. The window sees press and release events around the double click, as it would
        // from a mouse.
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    }
    // Status panel by index. The cases read 0 as the program name, 1 as the current view and 2 as
    // the row count "Pozycji: n".
    QString panel(int i) { return main->StatusPanelText(i); }
    // The print command waits until its preview closes: closes it once shown.
    void closePreviewWhenShown()
    {
        // The timer is parented to the window so it is destroyed with it if no preview ever
        // appears. It polls every 10 ms, does nothing until ListaSpraw exists, then closes the
        // preview and deletes itself, which lets the blocked print command return.
        auto *timer = new QTimer(main.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (!ListaSpraw)
                return;
            ListaSpraw->close();
            timer->deleteLater();
        });
        timer->start(10);
    }
    // Makes the shown window the active one, as the keyboard needs.
    bool activeForKeys()
    {
        main->activateWindow();
        // Waits at most 200 rounds of 10 ms, about two seconds, for the window manager to activate
        // the window. It then focuses the grid and reports success so callers can stop at once
        // when key events would go nowhere.
        for (int i = 0; i < 200 && QApplication::activeWindow() != main.get(); ++i)
            testsupport::pump(10);
        grid()->setFocus();
        return QApplication::activeWindow() == main.get();
    }
    QString checks()
    {
        QString s;
        // One mark per view item, in the order all, ADM, other: "x" checked, "-" not. "x--"
        // therefore means the all-cases view is checked.
        for (QAction *a : {action(u"miWszystkieSprawy"), action(u"miSprawyADM"), action(u"miSprawyInne")})
            s += a->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
        return s;
    }

    // Four cases whose order differs in every column (ZO text order differs
    // from ZOLp order; one case has no Rejon).
    void insertSortCases()
    {
        // Indexes 0 to 3 are also the positions used by TitleClickTable's order arrays. The
        // expected ZOLp order is 1/99, 2/05, 7/05, 1/06, which differs from the text order of ZO.
        const char *zo[] = {"1/99", "2/05", "7/05", "1/06"};
        // Case 2/05 has an empty Rejon, and the Rejon sort expects it first, ahead of "1", "2" and
        // "3".
        const char *rejon[] = {"3", "", "1", "2"};
        const char *powod[] = {"Bielecki", "Dąbrowski", "Adamski", "Cieślak"};
        const char *pozwany[] = {"Malinowski", "Łukasik", "Lis", "Kowalczyk"};
        const char *adres[] = {"ul. Cisowa 3", "ul. Akacjowa 1", "ul. Dębowa 4", "ul. Brzozowa 2"};
        const char *miejscowosc[] = {"Gdynia", "Sopot", "Elbląg", "Gdańsk"};
        const char *rodzaj[] = {"Eksmisja", "Odszkodowanie", "Najem", "Zapłata"};
        const char *s1[] = {"I C 4/05", "I C 2/05", "I C 3/05", "I C 1/05"};
        const char *s2[] = {"II C 2/05", "II C 1/05", "II C 4/05", "II C 3/05"};
        const char *s3[] = {"III C 3/05", "III C 2/05", "III C 1/05", "III C 4/05"};
        for (int i = 0; i < 4; ++i) {
            CaseRow r;
            // Lp runs 1 to 4 in insert order. ReloadWithoutRebuild relies on 7/05, the third case,
            // having Lp "3".
            r.lp = QString::number(i + 1);
            r.zo = QString::fromUtf8(zo[i]);
            r.rejon = QString::fromUtf8(rejon[i]);
            r.powod = QString::fromUtf8(powod[i]);
            r.pozwany = QString::fromUtf8(pozwany[i]);
            r.adres = QString::fromUtf8(adres[i]);
            r.miejscowosc = QString::fromUtf8(miejscowosc[i]);
            r.rodzaj = QString::fromUtf8(rodzaj[i]);
            r.sygnatura1 = QString::fromUtf8(s1[i]);
            r.sygnatura2 = QString::fromUtf8(s2[i]);
            r.sygnatura3 = QString::fromUtf8(s3[i]);
            insertCase(r);
        }
    }
    // ADM cases have a Rejon, the other cases none.
    void insertViewCases()
    {
        // Only 1/06 and 3/06 carry a Rejon. The view cases expect those two under "WHERE Rejon IS
        // NOT NULL" and the other three under "WHERE Rejon IS NULL", so an empty Rejon has to be
        // stored as null.
        const struct {
            const char *zo, *rejon;
        } rows[] = {{"1/06", "4"}, {"2/06", ""}, {"3/06", "7"}, {"4/06", ""}, {"5/06", ""}};
        for (const auto &row : rows) {
            CaseRow r;
            r.zo = QString::fromLatin1(row.zo);
            r.rejon = QString::fromLatin1(row.rejon);
            insertCase(r);
        }
    }

    // Owns the window under test; TearDown releases it before the observer goes.
    std::unique_ptr<TMain> main;
    // Case-list statements in the order they ran; cases clear it before the step they count.
    QStringList statements;
};

} // namespace

// A constructed window has loaded nothing. It starts with no where clause, ascending ZOLp order,
// "-1" as the stored current key, the rebuild flag set, reload-on-activate set and the all-cases
// item checked. The list stays closed until the first activation or load.
TEST_F(Register, StartsWithAllCasesByCaseNumberAndReadsNothing)
{
    EXPECT_EQ(main->List().WhereText(), QString());
    EXPECT_EQ(main->List().OrderText(), QStringLiteral("order by ZOLp"));
    EXPECT_EQ(main->List().SortField(), QStringLiteral("ZOLp"));
    EXPECT_TRUE(main->List().SortAscending());
    EXPECT_EQ(main->List().CurrentLp(), QStringLiteral("-1"));
    EXPECT_TRUE(main->List().RebuildSql());
    EXPECT_TRUE(main->ReloadOnActivate());
    EXPECT_FALSE(main->CellClicked());
    EXPECT_EQ(checks(), QStringLiteral("x--"));
    EXPECT_EQ(panel(0), QStringLiteral("Wokandor"));
    EXPECT_EQ(panel(1), QStringLiteral("Wyświetlanie: wszystkie sprawy"));
    EXPECT_TRUE(statements.isEmpty());
    EXPECT_FALSE(list().isOpen());
}

// One activation issues one statement. That first statement has an empty where line, which still
// counts as one of its eight lines. The window then clears the rebuild flag, selects row 0 in both
// query and grid, shows the count, restores the cursor, and binds the grid and navigator to the
// same data source.
TEST_F(Register, FirstActivationLoadsTheEightLinesAndSelectsTheFirstRow)
{
    insertSortCases();
    activate();
    ASSERT_EQ(statements.size(), 1);
    EXPECT_EQ(statements.last(), statement(QString(), QStringLiteral("order by ZOLp")));
    // The query keeps the statement as a list of lines, with the empty where as its own element.
    EXPECT_EQ(list().sql(), (kSelectLines + QStringList{QString(), QStringLiteral("order by ZOLp")}));
    // The flag is cleared after a build, so a later load reuses the stored statement unless
    // something sets it again.
    EXPECT_FALSE(main->List().RebuildSql());
    EXPECT_EQ(shownZO(), (QStringList{u"1/99"_s, u"2/05"_s, u"7/05"_s, u"1/06"_s}));
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(grid()->selectedRow(), 0);
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 4"));
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_EQ(grid()->dataSource(), DM->CaseListSource());
    EXPECT_EQ(control<VelmoNavigator>(*main, u"Navigator")->dataSource(), DM->CaseListSource());
}

TEST_F(Register, ReloadWithoutRebuildReusesTheStatementAndKeepsTheCurrentCase)
{
    insertSortCases();
    main->LoadCaseList();
    makeCurrent(QStringLiteral("7/05"));
    // CurrentRowLp reads the Lp of the query's current row: 7/05 was inserted third, so the stored
    // key becomes "3".
    main->List().SetCurrentLp(main->CurrentRowLp());
    EXPECT_EQ(main->List().CurrentLp(), QStringLiteral("3"));
    // A new where text without the rebuild flag changes nothing: the next load sends the old
    // statement and returns to the case with key "3".
    main->List().SetWhereText(QStringLiteral("WHERE Rejon = 99")); // ignored: no rebuild asked for
    main->LoadCaseList();
    EXPECT_EQ(statements.last(), statement(QString(), QStringLiteral("order by ZOLp")));
    EXPECT_EQ(currentZO(), QStringLiteral("7/05"));

    // Exact match only: a prefix or another case's key selects the first row.
    for (const char *lp : {"", "-1", "33", " 3", "3 "}) {
        SCOPED_TRACE(lp);
        list().moveTo(2);
        main->List().SetCurrentLp(QString::fromLatin1(lp));
        main->LoadCaseList();
        EXPECT_EQ(list().currentRow(), 0);
    }
}

// Every column's title: ascending, descending, ascending; a click on another
// column starts ascending again.
TEST_F(Register, TitleClickTable)
{
    insertSortCases();
    main->show();
    testsupport::pump();
    main->LoadCaseList();
    // Same index order as insertSortCases, so each order entry below names a case by its insert
    // position.
    const char *zo[] = {"1/99", "2/05", "7/05", "1/06"};
    struct Case {
        const char *field;
        const char *ascending;
        const char *descending;
        // Insert positions in ascending order. For Powod, {2, 0, 3, 1} reads Adamski (7/05),
        // Bielecki (1/99), Cieślak (1/06), Dąbrowski (2/05).
        int order[4]; // cases in ascending order
    };
    // The order texts are recorded exactly as the window builds them, leading spaces and "asc"
    // included. They are compared as text, so a change of spacing in the window shows up here. The
    // ZO column sorts by ZOLp, and it comes last so that its first click follows another column's
    // sort.
    const Case cases[] = {
        {"Rejon", "order by Rejon", "order by Rejon desc", {1, 2, 3, 0}},
        {"Powod", "order by Powod", "order by Powod desc", {2, 0, 3, 1}},
        {"Pozwany", "order by Pozwany asc", "order by Pozwany desc", {3, 2, 1, 0}},
        {"Adres", " order by Adres", " order by Adres desc", {1, 3, 0, 2}},
        {"Miejscowosc", " order by Miejscowosc", " order by Miejscowosc desc", {2, 3, 0, 1}},
        {"Rodzaj_Sprawy", " order by Rodzaj_Sprawy", " order by Rodzaj_Sprawy desc", {0, 2, 1, 3}},
        {"Sygnatura1", " order by Sygnatura1", " order by Sygnatura1 desc", {3, 1, 2, 0}},
        {"Sygnatura2", " order by Sygnatura2", " order by Sygnatura2 desc", {1, 0, 3, 2}},
        {"Sygnatura3", " order by Sygnatura3", " order by Sygnatura3 desc", {2, 1, 0, 3}},
        {"ZO", "order by ZOLp asc", "order by ZOLp desc", {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const int column = columnOf(QString::fromLatin1(c.field));
        ASSERT_GE(column, 0);
        QStringList ascending;
        for (int i : c.order)
            ascending << QString::fromLatin1(zo[i]);
        // Descending is the ascending list reversed; no case has ties in any column.
        QStringList descending(ascending.rbegin(), ascending.rend());
        for (int click = 0; click < 3; ++click) {
            SCOPED_TRACE(click);
            // Clicks 0 and 2 sort ascending and click 1 descending; the first click on a column
            // that is not the sort column is ascending.
            const bool up = click != 1;
            const QString order = QString::fromUtf8(up ? c.ascending : c.descending);
            // The current case stays current through the reload.
            list().moveTo(click + 1);
            const QString before = currentZO();
            statements.clear();
            clickTitle(column);
            // Each title click issues exactly one statement, so the click neither reloads twice
            // nor skips the rebuild.
            ASSERT_EQ(statements.size(), 1);
            EXPECT_EQ(statements.last(), statement(QString(), order));
            EXPECT_EQ(main->List().OrderText(), order);
            EXPECT_EQ(main->List().SortAscending(), up);
            EXPECT_EQ(shownZO(), up ? ascending : descending);
            EXPECT_EQ(currentZO(), before);
            EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 4"));
        }
    }
    // After a descending sort, another column starts ascending.
    clickTitle(columnOf(QStringLiteral("ZO")));
    EXPECT_EQ(main->List().OrderText(), QStringLiteral("order by ZOLp desc"));
    clickTitle(columnOf(QStringLiteral("Powod")));
    EXPECT_EQ(main->List().OrderText(), QStringLiteral("order by Powod"));
    EXPECT_TRUE(main->List().SortAscending());
    EXPECT_EQ(main->List().SortField(), QStringLiteral("Powod"));
}

TEST_F(Register, FirstClickOnCaseNumberAfterStartSortsDescending)
{
    // No title click happens before the first ZO click, so the start state (ZOLp ascending) makes
    // it a second click on the same field: descending. The click after that adds " asc" to the
    // order text.
    insertSortCases();
    main->LoadCaseList();
    const int zo = columnOf(QStringLiteral("ZO"));
    main->casesGridTitleClick(zo);
    EXPECT_EQ(statements.last(), statement(QString(), QStringLiteral("order by ZOLp desc")));
    EXPECT_EQ(shownZO(), (QStringList{u"1/06"_s, u"7/05"_s, u"2/05"_s, u"1/99"_s}));
    main->casesGridTitleClick(zo);
    EXPECT_EQ(statements.last(), statement(QString(), QStringLiteral("order by ZOLp asc")));
    EXPECT_EQ(shownZO(), (QStringList{u"1/99"_s, u"2/05"_s, u"7/05"_s, u"1/06"_s}));
}

// Column fields spelled differently from the window's own names must still find their sort field.
TEST_F(Register, TitleMatchesItsFieldWithoutRegardToCase)
{
    insertSortCases();
    main->LoadCaseList();
    // Columns as the server names them.
    grid()->clearColumns();
    // Column definition: field, title, width and title alignment.
    grid()->addColumn({QStringLiteral("REJON"), QStringLiteral("Rejon"), 50, Qt::AlignCenter});
    grid()->addColumn({QStringLiteral("rodzaj_sprawy"), QStringLiteral("Rodzaj sprawy"), 50, Qt::AlignCenter});
    // Calls the handler with a column index directly, with no mouse event, so only the field
    // lookup is checked.
    main->casesGridTitleClick(0);
    EXPECT_EQ(main->List().OrderText(), QStringLiteral("order by Rejon"));
    main->casesGridTitleClick(1);
    // The order text keeps the window's spelling, Rodzaj_Sprawy, with its leading space, not the
    // grid's lower-case field.
    EXPECT_EQ(main->List().OrderText(), QStringLiteral(" order by Rodzaj_Sprawy"));
    EXPECT_EQ(main->List().SortField(), QStringLiteral("Rodzaj_Sprawy"));
}

// Each view command rebuilds only the where clause, keeps the ZOLp order, reloads once, checks its
// own item alone and updates both the view and count panels.
TEST_F(Register, ViewCommandTable)
{
    insertViewCases();
    main->LoadCaseList();
    struct Case {
        QStringView action;
        const char *where;
        const char *checks;
        const char *panel;
        QStringList shown;
    };
    // The all-cases command comes last, so the loop ends in the start state and its where text is
    // empty again.
    const Case cases[] = {
        {u"ActionWyswietlanieADM",
         "WHERE Rejon IS NOT NULL",
         "-x-",
         "Wyświetlanie: sprawy ADM",
         {u"1/06"_s, u"3/06"_s}},
        {u"ActionWyswietlanieInne",
         "WHERE Rejon IS NULL",
         "--x",
         "Wyświetlanie: sprawy inne",
         {u"2/06"_s, u"4/06"_s, u"5/06"_s}},
        {u"ActionWyswietlanieWszystkie",
         "",
         "x--",
         "Wyświetlanie: wszystkie sprawy",
         {u"1/06"_s, u"2/06"_s, u"3/06"_s, u"4/06"_s, u"5/06"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        statements.clear();
        action(c.action)->trigger();
        ASSERT_EQ(statements.size(), 1);
        EXPECT_EQ(statements.last(), statement(QString::fromLatin1(c.where), QStringLiteral("order by ZOLp")));
        EXPECT_EQ(main->List().WhereText(), QString::fromLatin1(c.where));
        EXPECT_EQ(checks(), QString::fromLatin1(c.checks));
        EXPECT_EQ(panel(1), QString::fromUtf8(c.panel));
        EXPECT_EQ(shownZO(), c.shown);
        // The count follows the rows shown; the other-cases view, for example, shows three, so
        // "Pozycji: 3".
        EXPECT_EQ(panel(2), QStringLiteral("Pozycji: ") + QString::number(c.shown.size()));
    }
}

// 3/06 has a Rejon, so it stays current in the ADM view and back in the full view. 4/06 has none,
// so the ADM reload cannot find it and falls back to row 0, which is 1/06.
TEST_F(Register, ViewChangeKeepsTheCurrentCaseOnlyWhenItBelongsToTheView)
{
    insertViewCases();
    main->LoadCaseList();
    makeCurrent(QStringLiteral("3/06")); // an ADM case
    action(u"ActionWyswietlanieADM")->trigger();
    EXPECT_EQ(currentZO(), QStringLiteral("3/06"));
    action(u"ActionWyswietlanieWszystkie")->trigger();
    EXPECT_EQ(currentZO(), QStringLiteral("3/06"));
    makeCurrent(QStringLiteral("4/06")); // another case
    action(u"ActionWyswietlanieADM")->trigger();
    EXPECT_EQ(currentZO(), QStringLiteral("1/06"));
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(grid()->selectedRow(), 0);
}

// Sort and view are held apart: a view change keeps the descending ZOLp order, and a title click
// keeps the where clause.
TEST_F(Register, ViewsAndSortOrderAreIndependent)
{
    insertViewCases();
    main->LoadCaseList();
    const int zo = columnOf(QStringLiteral("ZO"));
    main->casesGridTitleClick(zo); // descending
    action(u"ActionWyswietlanieInne")->trigger();
    EXPECT_EQ(statements.last(),
              statement(QStringLiteral("WHERE Rejon IS NULL"), QStringLiteral("order by ZOLp desc")));
    // The three cases with no Rejon in reverse ZOLp order.
    EXPECT_EQ(shownZO(), (QStringList{u"5/06"_s, u"4/06"_s, u"2/06"_s}));
    EXPECT_EQ(main->List().SortField(), QStringLiteral("ZOLp"));
    EXPECT_FALSE(main->List().SortAscending());
    main->casesGridTitleClick(zo); // ascending, still the other cases only
    // The second click on ZO returns to ascending, with " asc" in the text, and still under "WHERE
    // Rejon IS NULL".
    EXPECT_EQ(statements.last(), statement(QStringLiteral("WHERE Rejon IS NULL"), QStringLiteral("order by ZOLp asc")));
    EXPECT_EQ(shownZO(), (QStringList{u"2/06"_s, u"4/06"_s, u"5/06"_s}));
    EXPECT_EQ(checks(), QStringLiteral("--x"));
    EXPECT_EQ(panel(1), QStringLiteral("Wyświetlanie: sprawy inne"));
}

// The count describes the list as last loaded, whatever reloaded it.
TEST_F(Register, CountAfterEveryKindOfReload)
{
    // Every way the list gets reloaded, each named for the trace. The new-case entry accepts the
    // dialog through the qualified QDialog::done, which skips any override in the derived dialog,
    // so no case is saved but the window still sees an accepted result.
    const std::vector<std::pair<const char *, std::function<void()>>> reloads = {
        {"activation", [&] { activate(); }},
        {"LoadCaseList", [&] { main->LoadCaseList(); }},
        {"view ADM", [&] { action(u"ActionWyswietlanieADM")->trigger(); }},
        {"view all", [&] { action(u"ActionWyswietlanieWszystkie")->trigger(); }},
        {"title click", [&] { main->casesGridTitleClick(columnOf(QStringLiteral("Powod"))); }},
        {"new case",
         [&] {
             testsupport::withModal([&] { action(u"ActionNowa")->trigger(); },
                                    [](QWidget *w) { static_cast<QDialog *>(w)->QDialog::done(QDialog::Accepted); });
         }},
    };
    // Round 0 runs against an empty table, round 1 after adding three cases.
    for (int round = 0; round < 2; ++round) {
        // Round 0: an empty table; round 1: three cases, two of them ADM.
        if (round == 1) {
            // Two of the three cases have a Rejon, so the ADM view expects 2 and every other
            // reload 3.
            for (const char *rejon : {"1", "2", ""}) {
                CaseRow r;
                r.rejon = QString::fromLatin1(rejon);
                insertCase(r);
            }
        }
        for (const auto &[name, reload] : reloads) {
            SCOPED_TRACE(testing::Message() << name << ", round " << round);
            // The count panel is blanked before and after switching to the full view, so its text
            // after reload() can only come from that reload.
            main->SetStatusPanelText(2, QString());
            action(u"ActionWyswietlanieWszystkie")->trigger();
            main->SetStatusPanelText(2, QString());
            reload();
            // Only the ADM reload narrows the rows; every other entry runs with the full view in
            // force.
            const bool adm = QByteArray(name) == "view ADM";
            EXPECT_EQ(panel(2), QStringLiteral("Pozycji: ") + QString::number(round == 0 ? 0 : (adm ? 2 : 3)));
            EXPECT_FALSE(ui::isBusyCursor());
        }
    }
}

// With no rows, CurrentRowLp is empty, and reloads through a view change or a title click store
// that empty key. The grid keeps no selection, so selectedRow reports -1.
TEST_F(Register, EmptyRegisterTakesAnEmptyCurrentCase)
{
    main->LoadCaseList();
    EXPECT_EQ(main->CurrentRowLp(), QString());
    action(u"ActionWyswietlanieADM")->trigger();
    EXPECT_EQ(main->List().CurrentLp(), QString());
    main->casesGridTitleClick(columnOf(QStringLiteral("Adres")));
    EXPECT_EQ(main->List().CurrentLp(), QString());
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 0"));
    EXPECT_EQ(grid()->selectedRow(), -1);
}

// Where the text of a cell starts: centred in the cell narrowed by 5 pixels
// on each side, never left of or above that inner rectangle.
TEST(CellTextOrigin, Table)
{
    struct Case {
        QRect cell;
        int width, height;
        QPoint expected;
    };
    // Worked examples. In a 100 x 20 cell the inner width is 90: a 40 x 14 text starts at x 5 +
    // (90 - 40) / 2 = 30 and y (20 - 14) / 2 = 3, so the height uses the whole cell. At 41 x 13,
    // (90 - 41) / 2 truncates to 24, giving x 29, and (20 - 13) / 2 gives 3. In the 70-wide cell
    // at x 50 the inner width is 60: 57 wide gives 50 + 5 + 1 = 56, and anything 59 wide or more
    // clamps to 55.
    const Case cases[] = {
        {QRect(0, 0, 100, 20), 40, 14, QPoint(30, 3)},   // narrower: centred
        {QRect(0, 0, 100, 20), 41, 13, QPoint(29, 3)},   // odd remainders truncate
        {QRect(50, 40, 70, 20), 90, 14, QPoint(55, 43)}, // wider: starts at the left margin
        {QRect(50, 40, 70, 20), 60, 14, QPoint(55, 43)}, // exactly the inner width
        {QRect(50, 40, 70, 20), 59, 14, QPoint(55, 43)}, // (60 - 59) / 2 = 0
        {QRect(50, 40, 70, 20), 57, 14, QPoint(56, 43)},
        {QRect(0, 0, 100, 10), 20, 16, QPoint(40, 0)}, // taller than the cell
        {QRect(10, 10, 8, 20), 5, 14, QPoint(15, 13)}, // cell narrower than both margins
        {QRect(0, 0, 100, 20), 0, 0, QPoint(50, 10)},  // empty text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.cell.width() << "x"
                                        << c.cell.height());
        EXPECT_EQ(TMain::CellTextOrigin(c.cell, c.width, c.height), c.expected);
    }
}

TEST_F(Register, CellDrawingFillsTheCellAndMakesOnlyTheSelectedRowBold)
{
    // Only Selected without Fixed is expected bold; Focused alone, nothing at all, and Selected
    // together with Fixed stay regular.
    struct Case {
        VelmoCellStates state;
        bool bold;
    };
    const Case cases[] = {
        {VelmoCellState::Selected, true},
        {VelmoCellState::Selected | VelmoCellState::Focused, true},
        {VelmoCellStates(), false},
        {VelmoCellState::Focused, false},
        {VelmoCellState::Selected | VelmoCellState::Fixed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        // A fresh white image for each case, so ink left by one case cannot satisfy the next.
        QImage image(200, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        // The painter's brush is the fill the handler is expected to use for the cell, and the pen
        // is the text colour; the pixel checks below rely on both.
        p.setBrush(QColor(0, 0, 128));
        p.setPen(Qt::white);
        p.setFont(grid()->font());
        VelmoDrawCellEvent e;
        e.painter = &p;
        e.rect = QRect(10, 5, 120, 20);
        e.row = 0;
        e.column = 2;
        e.columnDef = &grid()->column(2);
        e.text = QStringLiteral("Kowalski");
        e.state = c.state;
        // The handler is expected to leave the painter's font as it drew with it, bold or not, at
        // point size 10.
        main->casesGridDrawColumnCell(e);
        EXPECT_EQ(p.font().bold(), c.bold);
        EXPECT_EQ(p.font().pointSize(), 10);
        p.end();
        // The whole cell is filled, nothing outside it.
        EXPECT_EQ(image.pixelColor(10, 5), QColor(0, 0, 128));
        EXPECT_EQ(image.pixelColor(129, 24), QColor(0, 0, 128));
        EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(130, 24), QColor(Qt::white));
        // The text lies within the inner rectangle.
        bool inked = false;
        // Any pixel inside the cell that differs from the fill counts as text. Each one must lie
        // from x 15 to x 124, which is the cell narrowed by 5 pixels on both sides.
        for (int x = 10; x < 130; ++x)
            for (int y = 5; y < 25; ++y)
                if (image.pixelColor(x, y) != QColor(0, 0, 128)) {
                    inked = true;
                    EXPECT_GE(x, 15);
                    EXPECT_LT(x, 125);
                }
        EXPECT_TRUE(inked);
    }
}

// The text is far wider than the 60-pixel cell, so it must be clipped at x 55, five pixels in from
// the right edge. A white brush on a white image makes only the black text visible to the scan.
TEST_F(Register, LongTextIsCutAtTheRightMargin)
{
    QImage image(100, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    VelmoDrawCellEvent e;
    e.painter = &p;
    e.rect = QRect(0, 0, 60, 20);
    e.text = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWW");
    main->casesGridDrawColumnCell(e);
    p.end();
    // The scan covers the whole image, so ink outside the cell is caught as well as ink in its
    // margins.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 30; ++y)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                EXPECT_GE(x, 5);
                EXPECT_LT(x, 55);
            }
    EXPECT_NE(image.pixelColor(5, 0), QColor(Qt::black)); // sanity: not everything inked
}

// The grid is drawn by the window's handler, not by its default drawing, with a row indicator and
// header, full-row selection, no editing, and the font pixel sizes the other drawing cases assume.
TEST_F(Register, GridDrawsThroughTheWindow)
{
    insertSortCases();
    main->show();
    testsupport::pump();
    main->LoadCaseList();
    EXPECT_FALSE(grid()->defaultDrawing());
    EXPECT_TRUE(bool(grid()->drawCellHandler()));
    EXPECT_TRUE(grid()->indicator());
    EXPECT_FALSE(grid()->verticalHeader()->isHidden());
    EXPECT_TRUE(grid()->showGrid());
    EXPECT_EQ(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid()->font().pixelSize(), 16);
    EXPECT_EQ(grid()->titleFont().pixelSize(), 15);
    EXPECT_TRUE(grid()->titleFont().bold());
}

// Ten columns in field order, each with its title, centred title text and starting width.
TEST_F(Register, ColumnsAsDefined)
{
    const struct {
        const char *field;
        const char *title;
        int width;
    } expected[] = {
        {"ZO", "ZO", 70},
        {"Rejon", "Rejon", 50},
        {"Powod", "Powód", 210},
        {"Pozwany", "Pozwany", 210},
        {"Adres", "Adres", 150},
        {"Miejscowosc", "Miejscowość", 100},
        {"Rodzaj_Sprawy", "Rodzaj sprawy", 140},
        {"Sygnatura1", "Sygnatura 1", 100},
        {"Sygnatura2", "Sygnatura 2", 100},
        {"Sygnatura3", "Sygnatura 3", 100},
    };
    // The columns exist before any load, and the widths are checked after one so a load does not
    // reset them.
    ASSERT_EQ(grid()->columnCount(), 10);
    insertSortCases();
    main->LoadCaseList(); // the widths survive the first load
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid()->column(c).field, QString::fromLatin1(expected[c].field));
        EXPECT_EQ(grid()->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(expected[c].title));
        EXPECT_EQ(grid()->column(c).titleAlignment, Qt::AlignCenter);
        EXPECT_EQ(grid()->columnWidth(c), expected[c].width);
    }
}

// One notch is 120 units and moves one row, and a negative delta moves down. -120 goes from row 0
// to 1, and -360 asks for three rows more but stops at the last row, 3. 240 then moves up two, to
// 1.
TEST_F(Register, WheelOverTheGridMovesOneRowPerNotch)
{
    insertSortCases();
    main->show();
    testsupport::pump();
    main->LoadCaseList();
    auto wheel = [&](int delta) { testsupport::turnWheel(grid(), delta); };
    wheel(-120);
    EXPECT_EQ(list().currentRow(), 1);
    wheel(-360);
    EXPECT_EQ(list().currentRow(), 3);
    wheel(240);
    EXPECT_EQ(list().currentRow(), 1);
}

TEST_F(Register, DoubleClickOnACellRunsDetailsOnATitleOnlySorts)
{
    insertSortCases();
    main->show();
    testsupport::pump();
    main->LoadCaseList();
    QSignalSpy details(action(u"ActionSzczegoly"), &QAction::triggered);
    VelmoGrid *grid = this->grid();

    // Row 2 in ZOLp order is 7/05, which the details window is expected to show.
    const QPoint cell = grid->visualRect(grid->model()->index(2, 3)).center();
    QString opened;
    // The details window opens modally, so it is inspected and rejected from inside the modal
    // callback; once that returns, the details command has run exactly once.
    testsupport::withModal([&] { doubleClick(grid->viewport(), cell); },
                           [&](QWidget *w) {
                               auto *s = qobject_cast<TSzczegoly *>(w);
                               ASSERT_NE(s, nullptr);
                               opened = control<QLineEdit>(*s, u"eZO")->text();
                               s->reject();
                           });
    EXPECT_EQ(details.count(), 1);
    EXPECT_EQ(opened, QStringLiteral("7/05"));
    EXPECT_EQ(list().currentRow(), 2);
    // The release on a cell sets CellClicked; the header double click below must not open details
    // and must clear the flag.
    EXPECT_TRUE(main->CellClicked());

    statements.clear();
    QHeaderView *h = grid->horizontalHeader();
    const int powod = columnOf(QStringLiteral("Powod"));
    // Thirty pixels into the Powod section, away from its edges where a press could resize the
    // column. A double click on a title is expected to sort exactly once.
    doubleClick(h->viewport(), QPoint(h->sectionViewportPosition(powod) + 30, h->height() / 2));
    EXPECT_EQ(details.count(), 1);
    EXPECT_FALSE(main->CellClicked());
    EXPECT_EQ(statements.size(), 1); // sorted once
    EXPECT_EQ(main->List().OrderText(), QStringLiteral("order by Powod"));

    // A press anywhere clears the flag; only a release on a cell sets it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(main->CellClicked());
    // A press on the header clears the flag before any release. The release afterwards leaves the
    // mouse state balanced for later cases.
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(main->CellClicked());
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
}

// On an empty list the details command shows a warning box instead of a window, and the busy
// cursor is not left on.
TEST_F(Register, DetailsRefuseAnEmptyList)
{
    main->LoadCaseList();
    // The box is read back through Messages, set up before the command that raises it.
    Messages::expect();
    action(u"ActionSzczegoly")->trigger();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Brak spraw w tabeli"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
    EXPECT_FALSE(ui::isBusyCursor());
}

// Each activation reloads while the flag is set, so the count follows the rows added between them.
// With the flag cleared no statement runs, and the panel keeps its old count of 2 though the table
// holds 3 cases.
TEST_F(Register, ActivationReloadsOnlyWhileReloadOnActivateIsSet)
{
    insertCase({});
    activate();
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 1"));
    insertCase({});
    activate();
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 2"));
    EXPECT_FALSE(ui::isBusyCursor());

    main->SetReloadOnActivate(false);
    insertCase({});
    statements.clear();
    activate();
    EXPECT_TRUE(statements.isEmpty());
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 2"));
    EXPECT_FALSE(ui::isBusyCursor());
}

// The activation is queued before the load. The load processes events once, which delivers it
// mid-load, and the window must not start a second load from it: one statement, one count.
TEST_F(Register, ActivationDuringALoadStartsNoSecondLoad)
{
    insertSortCases();
    QCoreApplication::postEvent(main.get(), new QEvent(QEvent::WindowActivate));
    main->LoadCaseList(); // its round of event processing delivers the activation
    testsupport::pump();
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 4"));
}

// Showing and activating the window must open the list by itself; the loop waits up to about two
// seconds for the activation to arrive.
TEST_F(Register, ShownWindowLoadsOnItsFirstActivation)
{
    insertSortCases();
    main->show();
    main->activateWindow();
    for (int i = 0; i < 200 && !list().isOpen(); ++i)
        testsupport::pump(10);
    ASSERT_TRUE(list().isOpen());
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 4"));
}

// An error while loading reaches the standard error display and the window
// stays usable.
TEST_F(Register, LoadErrorReachesTheErrorDisplayAndTheWindowStaysUsable)
{
    // The where text is changed with no rebuild flag, but a title click rebuilds, so the unknown
    // column reaches the server. The error box names the column in whatever case the server
    // reports.
    insertViewCases();
    main->LoadCaseList();
    main->List().SetWhereText(QStringLiteral("WHERE Nieznana = 1"));
    Messages::expect();
    grid()->titleClick(columnOf(QStringLiteral("Adres")));
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("NIEZNANA"), Qt::CaseInsensitive))
        << Messages::last().text.toStdString();
    EXPECT_FALSE(ui::isBusyCursor());

    // The next command works.
    action(u"ActionWyswietlanieADM")->trigger();
    EXPECT_EQ(shownZO(), (QStringList{u"1/06"_s, u"3/06"_s}));
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 2"));
}

// After a failed activation load, the next activation is taken as the error box handing the window
// back and does not reload. The one after that tries again. The same skip recurs after the second
// failure, so the load that finally succeeds comes on the second activation after it, showing an
// empty table with no further box.
TEST_F(Register, FailedReloadOnActivationIsNotRetriedWhenTheErrorBoxGivesTheWindowBack)
{
    main->List().SetWhereText(QStringLiteral("WHERE Nieznana = 1"));
    Messages::expect();
    activate();
    EXPECT_EQ(Messages::seen().size(), 1u);
    activate(); // the error box closing
    EXPECT_EQ(Messages::seen().size(), 1u);
    Messages::expect();
    activate(); // the user comes back later: tried again
    EXPECT_EQ(Messages::seen().size(), 2u);
    main->List().SetWhereText(QString());
    // A new where text takes effect only once a rebuild is asked for.
    main->List().SetRebuildSql(true);
    activate(); // the error box closing
    activate();
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 0"));
    EXPECT_EQ(Messages::seen().size(), 2u);
}

// The hourglass stays on from the start of a load to its end, even when an
// activation waiting in the queue gets through the load's one round of events.
TEST_F(Register, BusyCursorLastsThroughTheWholeLoad)
{
    // Three cases so the query fetches rows and the rowsFetched handler runs.
    for (int i = 1; i <= 3; ++i)
        insertCase({.zo = QStringLiteral("%1/06").arg(i)});
    std::vector<bool> busyWhileFetching;
    // Records the cursor state at each fetch; every entry must be busy, including fetches after
    // the queued activation is delivered during the load.
    QObject::connect(DM->CaseList(), &sql::Query::rowsFetched,
                     [&](int, int) { busyWhileFetching.push_back(ui::isBusyCursor()); });
    // The queued activation is delivered inside the load's round of events; the busy cursor must
    // survive it and be gone after the load.
    QCoreApplication::postEvent(main.get(), new QEvent(QEvent::WindowActivate));
    main->LoadCaseList();
    ASSERT_FALSE(busyWhileFetching.empty());
    for (bool busy : busyWhileFetching)
        EXPECT_TRUE(busy);
    EXPECT_FALSE(ui::isBusyCursor());
}

// Types a case into the new-case window (parties no case of the register
// has) and presses "OK": the window saves it and closes with its key.
static void typeNewCase(TNowa &n, const QString &zo, const QString &rejon)
{
    // Party entries are handed to the dialog directly, so the typed Powod and Pozwany texts match
    // a collected party. These parties appear in no seeded case.
    n.ChangeRows([](TNowa::Collected &collected) {
        collected.PowodEntries = {{QString(), QStringLiteral("Zieliński"), QStringLiteral("Piotr")}};
        collected.PozwanyEntries = {{QString(), QStringLiteral("Wójcik"), QStringLiteral("Ewa")}};
    });
    control<QLineEdit>(n, u"ePowod")->setText(QStringLiteral("Zieliński Piotr"));
    control<QLineEdit>(n, u"ePozwany")->setText(QStringLiteral("Wójcik Ewa"));
    control<QLineEdit>(n, u"eZO")->setText(zo);
    control<QLineEdit>(n, u"eRejon")->setText(rejon);
    control<QComboBox>(n, u"cbRodzaj")->setEditText(QStringLiteral("Eksmisja"));
    // Pressing OK makes the dialog save the case and close, so withModal returns after this.
    control<QPushButton>(n, u"okButton")->click();
}

TEST_F(Register, NewCaseAcceptedBecomesCurrentAfterTheReload)
{
    insertViewCases();
    // Starting in the ADM view with 3/06 current: its key "3" is stored before the dialog opens.
    action(u"ActionWyswietlanieADM")->trigger();
    makeCurrent(QStringLiteral("3/06"));
    QString lp;
    testsupport::withModal([&] { action(u"ActionNowa")->trigger(); },
                           [&](QWidget *w) {
                               auto *nowa = qobject_cast<TNowa *>(w);
                               ASSERT_NE(nowa, nullptr);
                               EXPECT_EQ(Nowa, nowa);
                               // The dialog is owned by the main window and published through the
                               // global Nowa for as long as it is open.
                               EXPECT_EQ(nowa->parentWidget(), main.get());
                               EXPECT_EQ(main->List().CurrentLp(), QStringLiteral("3"));
                               EXPECT_FALSE(ui::isBusyCursor());
                               typeNewCase(*nowa, QStringLiteral("2/05"), QStringLiteral("9"));
                           });
    // The saved case's Lp is read back from the table; the window must have made that key current
    // after its reload.
    lp = value(QStringLiteral("select Lp from Sprawy where ZO = '2/05'"));
    EXPECT_EQ(Nowa, nullptr);
    EXPECT_EQ(main->List().CurrentLp(), lp);
    EXPECT_EQ(currentZO(), QStringLiteral("2/05"));
    // 2/05 has Rejon "9", so it joins the ADM view and sorts first by ZOLp.
    EXPECT_EQ(shownZO(), (QStringList{u"2/05"_s, u"1/06"_s, u"3/06"_s}));
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 3"));
    EXPECT_FALSE(ui::isBusyCursor());

    // A new case outside the view: the first row is current.
    testsupport::withModal(
        [&] { action(u"ActionNowa")->trigger(); },
        [&](QWidget *w) { typeNewCase(*static_cast<TNowa *>(w), QStringLiteral("1/01"), QString()); });
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(currentZO(), QStringLiteral("2/05"));
    EXPECT_EQ(panel(2), QStringLiteral("Pozycji: 3"));
}

// The dialog is rejected through the base-class done, so it saves nothing. The window then issues
// no case-list statement and is expected to hold an empty key afterwards.
TEST_F(Register, NewCaseCancelledDoesNotReload)
{
    insertViewCases();
    main->LoadCaseList();
    statements.clear();
    testsupport::withModal([&] { action(u"ActionNowa")->trigger(); },
                           [&](QWidget *w) { static_cast<QDialog *>(w)->QDialog::done(QDialog::Rejected); });
    EXPECT_EQ(Nowa, nullptr);
    EXPECT_EQ(main->List().CurrentLp(), QString()); // no key allocated
    EXPECT_TRUE(statements.isEmpty()) << statements.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_FALSE(ui::isBusyCursor());
}

namespace {
// Receives the URLs that QDesktopServices would open. The slot's name must match the "open" passed
// to setUrlHandler, and Q_OBJECT needs the moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};
} // namespace

TEST_F(Register, AboutWindowIsModalOnTopAndGoneAfterwards)
{
    UrlCatcher catcher;
    // Both schemes the about window links to are captured, so activating a link launches nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    testsupport::withModal(
        [&] { action(u"ActionInformacje")->trigger(); },
        [&](QWidget *w) {
            auto *about = qobject_cast<TInformacje *>(w);
            ASSERT_NE(about, nullptr);
            // The global Informacje points at the open window, and is expected to be cleared once
            // it closes.
            EXPECT_EQ(Informacje, about);
            EXPECT_EQ(about->parentWidget(), main.get());
            EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            EXPECT_TRUE(about->isModal());
            EXPECT_FALSE(ui::isBusyCursor());
            EXPECT_EQ(control<QLabel>(*about, u"lbNazwa")->text(), QStringLiteral("Wokandor"));
            EXPECT_TRUE(control<QLabel>(*about, u"lbWersja")->text().contains(QStringLiteral(WOKANDOR_VERSION)));
            EXPECT_TRUE(control<QLabel>(*about, u"lbStrona")
                            ->text()
                            .contains(QStringLiteral("href=\"https://www.example.pl\"")));
            EXPECT_TRUE(control<QLabel>(*about, u"lbEmail")
                            ->text()
                            .contains(QStringLiteral("href=\"mailto:biuro@example.pl\"")));
            // Emitting linkActivated with the window's own URLs stands in for clicking the label
            // text.
            emit control<QLabel>(*about, u"lbStrona")->linkActivated(TInformacje::WebPage().toString());
            emit control<QLabel>(*about, u"lbEmail")->linkActivated(TInformacje::Mail().toString());
            control<QPushButton>(*about, u"btnOK")->click();
        });
    // The handlers are removed before any assertion can end the case early and leave them
    // registered for later cases.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    EXPECT_EQ(Informacje, nullptr);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("mailto:biuro@example.pl")));
}

TEST_F(Register, MenuToolBarAndStatusBarAsDefined)
{
    // Shortcut text in portable form, such as "Ctrl+N", independent of the platform's display.
    auto shortcut = [](QAction *a) { return a->shortcut().toString(QKeySequence::PortableText); };
    // Menu titles with their access keys.
    QStringList titles;
    for (QAction *a : main->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"&Sprawy"_s, u"&Wyszukiwanie"_s, u"&Baza"_s, u"&Inne"_s, u"&Pomoc"_s}));
    EXPECT_EQ(control<QMenu>(*main, u"MenuWyswietl")->menuAction()->text(), QStringLiteral("W&yświetl"));

    // Each menu item is a separate action from the command it runs. commandShortcut is the
    // command's own key, and menuShortcut is what the menu shows beside the caption.
    struct Item {
        QStringView item;
        const char *caption;
        QStringView command;
        const char *commandShortcut;
        const char *menuShortcut;
    };
    const Item items[] = {
        {u"miWydrukListySpraw", "Wydruk &listy spraw", u"ActionRaport1ListaSpraw", "", ""},
        {u"miNowaSprawa", "&Nowa sprawa", u"ActionNowa", "Ctrl+N", "Ctrl+N"},
        {u"miSzczegoly", "Szczegóły", u"ActionSzczegoly", "Ctrl+S", "Ctrl+S"},
        {u"miWyszukaj", "Wy&szukaj", u"ActionWyszukaj", "", "Ctrl+W"},
        {u"miFiltruj", "&Filtruj", u"ActionFiltruj", "Ctrl+F", "Ctrl+F"},
        {u"miWroc", "W&róć", u"ActionKoniecFiltrowania", "Ctrl+K", "Ctrl+K"},
        {u"miWszystkieSprawy", "Ws&zystkie sprawy", u"ActionWyswietlanieWszystkie", "F1", "F1"},
        {u"miSprawyADM", "Sprawy &ADM", u"ActionWyswietlanieADM", "F2", "F2"},
        {u"miSprawyInne", "Sprawy &Inne", u"ActionWyswietlanieInne", "F3", "F3"},
        {u"miEksportBazy", "&Eksport bazy", u"ActionEksportBazy", "Ctrl+E", "Ctrl+E"},
        {u"miImportBazy", "I&mport bazy", u"ActionImportBazy", "Ctrl+R", "Ctrl+R"},
        {u"miInformacje", "I&nformacje", u"ActionInformacje", "Ctrl+I", "Ctrl+I"},
        {u"miZakoncz", "&Zakończ", u"ActionZakoncz", "Ctrl+X", "Ctrl+X"},
        {u"miPodrecznik", "&Podręcznik", u"ActionPodrecznik", "Shift+F1", "Shift+F1"},
    };
    for (const Item &i : items) {
        QAction *item = action(i.item);
        QAction *command = action(i.command);
        SCOPED_TRACE(i.caption);
        EXPECT_EQ(item->text().section(QLatin1Char('\t'), 0, 0), QString::fromUtf8(i.caption));
        EXPECT_EQ(shortcut(command), QString::fromLatin1(i.commandShortcut));
        // What the menu shows beside the caption: the item's own shortcut, or
        // the command's after a tab.
        const QString shown = item->shortcut().isEmpty() ? item->text().section(QLatin1Char('\t'), 1) : shortcut(item);
        EXPECT_EQ(shown, QString::fromLatin1(i.menuShortcut));
        // Only the search item has a shortcut of its own; every other item leaves the key to its
        // command and shows it after a tab in its text.
        EXPECT_EQ(item->shortcut().isEmpty(), command != action(u"ActionWyszukaj"));
        // The item only runs its command.
        QSignalSpy ran(command, &QAction::triggered);
        // Commands that close the window, or open the about, new-case or handbook window, are not
        // run here; the other commands are prepared so that triggering them returns.
        if (command != action(u"ActionZakoncz") && command != action(u"ActionInformacje") &&
            command != action(u"ActionNowa") && command != action(u"ActionPodrecznik")) {
            if (command == action(u"ActionSzczegoly"))
                Messages::expect();
            if (command == action(u"ActionEksportBazy") || command == action(u"ActionImportBazy"))
                ui::queueFileAnswer(std::nullopt); // the file dialog is cancelled
            if (command == action(u"ActionRaport1ListaSpraw"))
                closePreviewWhenShown();
            // A disabled command is not triggered, and its spy must then stay at zero.
            if (command->isEnabled())
                item->trigger();
            EXPECT_EQ(ran.count(), command->isEnabled() ? 1 : 0);
        }
        // Each item is expected to follow its command's enabled state.
        EXPECT_EQ(item->isEnabled(), command->isEnabled());
    }
    // Ending a filter starts disabled; enabling and disabling its command must carry over to both
    // the menu item and the back tool button.
    EXPECT_FALSE(action(u"ActionKoniecFiltrowania")->isEnabled());
    EXPECT_FALSE(action(u"miWroc")->isEnabled());
    action(u"ActionKoniecFiltrowania")->setEnabled(true);
    EXPECT_TRUE(action(u"miWroc")->isEnabled());
    EXPECT_TRUE(control<QToolButton>(*main, u"backButton")->isEnabled());
    action(u"ActionKoniecFiltrowania")->setEnabled(false);
    EXPECT_FALSE(control<QToolButton>(*main, u"backButton")->isEnabled());

    // The order of the items in their menus.
    // The items a person sees ("Zmień hasło..." shows only on a server).
    auto texts = [](QMenu *m) {
        QStringList s;
        for (QAction *a : m->actions())
            if (a->isVisible())
                s << (a->isSeparator() ? QStringLiteral("-") : a->text().section(QLatin1Char('\t'), 0, 0));
        return s;
    };
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuSprawy")),
              (QStringList{u"Wydruk &listy spraw"_s, u"-"_s, u"&Nowa sprawa"_s, u"Szczegóły"_s, u"&Wokanda..."_s,
                           u"&Terminy procesowe..."_s, u"Sprawdź &konflikt..."_s}));
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuWyszukiwanie")),
              (QStringList{u"Wy&szukaj"_s, u"&Filtruj"_s, u"W&róć"_s, u"W&yświetl"_s}));
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuWyswietl")),
              (QStringList{u"Ws&zystkie sprawy"_s, u"Sprawy &ADM"_s, u"Sprawy &Inne"_s}));
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuBaza")),
              (QStringList{u"&Eksport bazy"_s, u"I&mport bazy"_s, u"-"_s, u"&Kopie bezpieczeństwa..."_s,
                           u"Eksport listy do pliku &CSV..."_s, u"Eksport listy do &arkusza (.xlsx)..."_s,
                           u"&Historia zmian..."_s}));
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuInne")),
              (QStringList{u"&Rodzaje terminów..."_s, u"I&nformacje"_s, u"-"_s, u"&Zakończ"_s}));
    EXPECT_EQ(texts(control<QMenu>(*main, u"MenuPomoc")), (QStringList{u"&Podręcznik"_s}));

    // Tool bar: seven buttons, 75 x 22, each running its command.
    const char *captions[] = {"Zakończ", "Wydruk", "Nowa sprawa", "Szczegóły", "Wyszukaj", "Filtruj", "Wróć"};
    // Same order as toolButton()'s names.
    QAction *commands[] = {
        action(u"ActionZakoncz"),          action(u"ActionRaport1ListaSpraw"), action(u"ActionNowa"),
        action(u"ActionSzczegoly"),        action(u"ActionWyszukaj"),          action(u"ActionFiltruj"),
        action(u"ActionKoniecFiltrowania")};
    EXPECT_EQ(control<QToolBar>(*main, u"ToolBar")->maximumHeight(), 29);
    for (int b = 0; b < 7; ++b) {
        SCOPED_TRACE(captions[b]);
        EXPECT_EQ(toolButton(b)->text(), QString::fromUtf8(captions[b]));
        EXPECT_EQ(toolButton(b)->size(), QSize(75, 22));
        // Only print, search and filter are clicked: the others would close the window, open a
        // modal window, or, for back, are disabled.
        if (b == 1 || b == 4 || b == 5) {
            QSignalSpy ran(commands[b], &QAction::triggered);
            if (b == 1)
                closePreviewWhenShown();
            toolButton(b)->click();
            EXPECT_EQ(ran.count(), 1);
        }
    }

    // Status bar and window.
    EXPECT_EQ(main->statusBar()->maximumHeight(), 21);
    EXPECT_EQ(main->statusBar()->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(main->statusBar()->font().pixelSize(), 13);
    EXPECT_TRUE(main->statusBar()->font().bold());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Wokandor"));
    EXPECT_EQ(main->size(), QSize(737, 546));
    EXPECT_EQ(control<VelmoNavigator>(*main, u"Navigator")->maximumHeight(), 25);
}

// The register as it comes up: shown, activated (which loads it), the keys
// move the current case at once.
TEST_F(Register, ArrowKeysMoveTheCaseAsSoonAsTheRegisterIsShown)
{
    insertSortCases();
    main->show();
    // Only shows the window; activation and the load it triggers must follow without an explicit
    // activateWindow. The wait is at most about two seconds.
    for (int i = 0; i < 200 && QApplication::activeWindow() != main.get(); ++i)
        testsupport::pump(10);
    ASSERT_TRUE(list().isOpen());
    // The helper moves the record with the arrow keys; it is expected to end on 2/05, the second
    // case in ZOLp order.
    testsupport::expectKeysMoveTheRecord(grid());
    EXPECT_EQ(currentZO(), QStringLiteral("2/05"));
}

// Every item of the menus shows its shortcut beside its caption, and a
// screen reader hears the shortcut with the caption; "Wyszukaj", whose
// shortcut belongs to the item itself, as well as the others.
TEST_F(Register, MenuItemsShowAndSayTheirShortcuts)
{
    // Item lists in menu order, so they flatten into the same order as expected; adding an item
    // means adding its text at the matching place in both.
    const std::pair<QMenu *, QList<QAction *>> menus[] = {
        {control<QMenu>(*main, u"MenuSprawy"),
         {action(u"miNowaSprawa"), action(u"miSzczegoly"), action(u"miWokanda"), action(u"miKonflikt")}},
        {control<QMenu>(*main, u"MenuWyszukiwanie"), {action(u"miWyszukaj"), action(u"miFiltruj"), action(u"miWroc")}},
        {control<QMenu>(*main, u"MenuWyswietl"),
         {action(u"miWszystkieSprawy"), action(u"miSprawyADM"), action(u"miSprawyInne")}},
        {control<QMenu>(*main, u"MenuBaza"), {action(u"miEksportBazy"), action(u"miImportBazy")}},
        {control<QMenu>(*main, u"MenuInne"), {action(u"miInformacje"), action(u"miZakoncz")}},
        {control<QMenu>(*main, u"MenuPomoc"), {action(u"miPodrecznik")}},
    };
    const char *expected[] = {
        "&Nowa sprawa\tCtrl+N", "Szczegóły\tCtrl+S", "&Wokanda...\tCtrl+T",   "Sprawdź &konflikt...\tCtrl+Shift+K",
        "Wy&szukaj\tCtrl+W",    "&Filtruj\tCtrl+F",  "W&róć\tCtrl+K",         "Ws&zystkie sprawy\tF1",
        "Sprawy &ADM\tF2",      "Sprawy &Inne\tF3",  "&Eksport bazy\tCtrl+E", "I&mport bazy\tCtrl+R",
        "I&nformacje\tCtrl+I",  "&Zakończ\tCtrl+X",  "&Podręcznik\tShift+F1"};
    size_t i = 0;
    for (const auto &[menu, items] : menus) {
        for (QAction *item : items) {
            const QString shown = QString::fromUtf8(expected[i++]);
            SCOPED_TRACE(shown.toStdString());
            EXPECT_EQ(testsupport::shownMenuItem(menu, item), shown);
            const QString heard = testsupport::heardMenuItem(menu, item);
            // The accessible text must include the shortcut, taken from the part of the shown text
            // after the tab.
            EXPECT_TRUE(heard.contains(shown.section(QLatin1Char('\t'), 1))) << heard.toStdString();
        }
    }
    // The printout has no shortcut; it shows none.
    EXPECT_EQ(testsupport::shownMenuItem(control<QMenu>(*main, u"MenuSprawy"), action(u"miWydrukListySpraw")),
              QStringLiteral("Wydruk &listy spraw\t"));
    EXPECT_EQ(testsupport::shownMenuItem(control<QMenu>(*main, u"MenuBaza"), action(u"miEksportCSV")),
              QStringLiteral("Eksport listy do pliku &CSV...\t"));
}

// The status bar shows its three panels and nothing below them: no frame
// of the bar's own around the panels, no strip of separators under them.
// (Under a window manager such as openbox the strip seen below a resizable
// window is the manager's resize handle, outside the window.)
TEST_F(Register, StatusBarShowsItsThreePanelsAndNothingBelowThem)
{
    main->show();
    testsupport::pump();
    QStatusBar *bar = main->statusBar();
    ASSERT_EQ(bar->height(), 21);
    // The bar's bottom edge must be the window's bottom row, so nothing of the window lies below
    // it.
    EXPECT_EQ(bar->geometry().bottom(), main->rect().bottom()) << "the bar is the window's last row";
    int panelsBottom = 0, gripLeft = bar->width();
    QList<QWidget *> shown;
    // Only direct children of the bar are counted. A visible size grip is left out of the panel
    // list, and its left edge bounds the pixel scan.
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible())
            continue;
        if (w->inherits("QSizeGrip")) {
            gripLeft = w->geometry().left();
            continue;
        }
        shown << w;
        // The lowest panel edge; every row below it is scanned.
        panelsBottom = std::max(panelsBottom, w->geometry().bottom());
    }
    EXPECT_EQ(shown,
              (QList<QWidget *>{main->findChild<QLabel *>(QStringLiteral("programPanel")),
                                main->findChild<QLabel *>(QStringLiteral("viewPanel")),
                                main->findChild<QLabel *>(QStringLiteral("countPanel"))}));
    // Every row of the bar below the panels is the bar's plain background,
    // from the left edge to the size grip, in the styles that frame a
    // status bar's items and in those that do not.
    for (const QString &name : {QStringLiteral("Windows"), QStringLiteral("Fusion")}) {
        SCOPED_TRACE(name.toStdString());
        // The two styles stand for styles that frame status items and styles that do not; a
        // missing style stops the case.
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        ASSERT_NE(style, nullptr);
        bar->setStyle(style.get());
        const QImage image = bar->grab().toImage();
        const QColor background = bar->palette().color(QPalette::Window);
        int marks = 0;
        // Counts every pixel from below the panels to the bar's bottom, and from the left edge to
        // the size grip, that differs from the window colour.
        for (int y = panelsBottom + 1; y < image.height(); ++y)
            for (int x = 0; x < gripLeft && x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    ++marks;
        EXPECT_EQ(marks, 0) << "pixels drawn below the panels (rows " << panelsBottom + 1 << " to "
                            << image.height() - 1 << ")";
        // The bar's own style is restored before the unique_ptr deletes the temporary style at the
        // end of the iteration, so the bar never refers to a deleted style.
        bar->setStyle(nullptr);
    }
}

// Every text the status bar and the note line above it can show stays inside
// its panel at the window's first size, with the others at their widest: a
// panel kept whole is as wide as its text in the font in use; the morning's
// hearings, when the bar is short of room, show as much as fits ended by "…",
// whole in the tool tip and the accessible name; a note (a warning above all)
// is read whole. A new text of the bar joins the table with one row.
TEST_F(Register, EveryStatusTextStaysInsideItsPanel)
{
    using Show = std::function<void(TMain &, const QString &)>;
    // Wraps SetStatusPanelText for one panel index so every row can be shown through the same Show
    // signature.
    const auto panelText = [](int panel) -> Show {
        return [panel](TMain &m, const QString &text) { m.SetStatusPanelText(panel, text); };
    };
    // Every morning text: each day of the week, counts of every grammatical form.
    QStringList mornings;
    // Five consecutive days crossed with six counts each for today and for the next working day,
    // 180 combinations. Empty texts are skipped, and the longest of the rest is used as the widest
    // hearings text.
    for (int weekday = 0; weekday < 5; ++weekday)
        for (int today : {0, 1, 2, 5, 22, 1000})
            for (int next : {0, 1, 2, 5, 22, 1000}) {
                cases::MorningHearings h;
                h.today = QDate(2026, 12, 14).addDays(weekday); // Monday to Friday
                h.next = cases::NextWorkingDay(h.today);
                h.onToday = today;
                h.onNext = next;
                if (!cases::MorningText(h).isEmpty())
                    mornings << cases::MorningText(h);
            }
    const QString longestMorning = *std::max_element(
        mornings.begin(), mornings.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    // Every text of the deadlines as shown after the hearings.
    QStringList deadlines;
    // Each deadline text gets the "· " prefix it carries after the hearings. The StatusTerminy row
    // strips those two characters again with mid(2) before showing it.
    for (int today : {0, 1, 2, 5, 22, 1000})
        for (int overdue : {0, 1, 2, 5, 22, 1000})
            if (!cases::MorningDeadlinesText({today, overdue}, false).isEmpty())
                deadlines << u"· "_s + cases::MorningDeadlinesText({today, overdue}, false);
    const QString longestDeadlines = *std::max_element(
        deadlines.begin(), deadlines.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); });
    const struct {
        const char *panel;
        QStringList texts;
        Show show;
        // Whole rows must show their text uncut; the others may be shortened, with the ellipsis
        // and tool tip rules checked in checkEveryPanel.
        bool whole; // read whole at the first size; otherwise it may be cut
    } rows[] = {
        {"programPanel", {u"Wokandor"_s}, panelText(0), true},
        {"viewPanel",
         {u"Wyświetlanie: wszystkie sprawy"_s, u"Wyświetlanie: sprawy ADM"_s, u"Wyświetlanie: sprawy inne"_s,
          u"Wyświetlanie: filtrowane"_s},
         panelText(1),
         true},
        {"countPanel", {u"Pozycji: 0"_s, u"Pozycji: 100000"_s, u"Pozycji: 2147483647"_s}, panelText(2), true},
        {"StatusWokanda", mornings,
         [](TMain &m, const QString &text) { m.ShowMorningHearings(text, QDate(2026, 12, 14), QDate(2026, 12, 15)); },
         false},
        {"StatusTerminy", deadlines, [](TMain &m, const QString &text) { m.ShowMorningDeadlines(text.mid(2), true); },
         false},
        {"StatusUser",
         {u"anowak · praca"_s, u"sekretariat.kancelarii_2026 · odczyt"_s},
         [](TMain &m, const QString &text) { m.ShowAccess(text, QString()); },
         false},
        {"StatusNote",
         {u"Zapisano kopię bezpieczeństwa"_s, u"Baza scalona po przerwanym kopiowaniu; Zapisano kopię bezpieczeństwa"_s,
          u"Kopia bezpieczeństwa bazy była błędna i została usunięta"_s},
         [](TMain &m, const QString &text) { m.ShowStatusNote(text, false, u"szczegóły"_s); },
         true},
        {"StatusNote",
         {u"Nie zapisano kopii bezpieczeństwa bazy"_s,
          u"Nie można scalić bazy po przerwanym kopiowaniu; Nie zapisano kopii bezpieczeństwa bazy"_s},
         [](TMain &m, const QString &text) { m.ShowStatusNote(text, true, u"Brak miejsca na dysku"_s); },
         true},
    };

    main->show();
    // Everything at its widest while each text is tried.
    main->SetStatusPanelText(1, u"Wyświetlanie: wszystkie sprawy"_s);
    // The largest count an int can hold, so the count panel is as wide as it can get.
    main->SetStatusPanelText(2, u"Pozycji: 2147483647"_s);
    main->ShowMorningHearings(longestMorning, QDate(2026, 12, 14), QDate(2026, 12, 15));
    main->ShowMorningDeadlines(longestDeadlines.mid(2), true);
    main->ShowAccess(u"sekretariat.kancelarii_2026 · odczyt"_s, QString());
    // rows[7] is the warning note row; its last text is the longest warning, so every panel is at
    // its widest while each row is tried.
    main->ShowStatusNote(rows[7].texts.last(), true, u"Brak miejsca na dysku"_s);
    testsupport::pump();
    // Every width check below assumes the window's starting size.
    ASSERT_EQ(main->size(), QSize(737, 546));

    // Every shown panel: its text (as drawn) within its contents, the panels
    // side by side within their row, none over another.
    const auto checkEveryPanel = [&] {
        QList<StatusPanel *> inBar;
        for (const auto &row : rows) {
            // Panels that do not exist or are hidden are skipped. StatusNote appears in two rows
            // and is checked once per row.
            auto *p = control<StatusPanel>(*main, QString::fromLatin1(row.panel));
            if (!p || !p->isVisible())
                continue;
            const QFontMetrics metrics(p->font());
            const QString shown = p->shownText();
            SCOPED_TRACE(QStringLiteral("%1 \"%2\" at x %3, %4 px wide (contents %5 px, the text %6 px)")
                             .arg(QLatin1String(row.panel), p->text())
                             .arg(p->x())
                             .arg(p->width())
                             .arg(p->contentsRect().width())
                             .arg(metrics.horizontalAdvance(p->text()))
                             .toStdString());
            // Compares the text as drawn, which may be shortened, against the panel's contents
            // width in the panel's own font.
            EXPECT_LE(metrics.horizontalAdvance(shown), p->contentsRect().width());
            EXPECT_TRUE(p->parentWidget()->rect().contains(p->geometry())) << "the panel leaves its row";
            EXPECT_EQ(p->accessibleName(), p->text());
            // A shortened text must end in the ellipsis character, and the tool tip must begin
            // with the full text, so nothing is lost to the reader.
            if (shown != p->text()) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(p->toolTip().startsWith(p->text())) << p->toolTip().toStdString();
            }
            // Only panels placed directly on the status bar take part in the overlap check, and
            // each only once.
            if (p->parentWidget() == main->statusBar() && !inBar.contains(p))
                inBar << p;
        }
        // Sorted left to right, each panel's right edge must lie before the next one's left edge;
        // touching pixels count as overlap.
        std::sort(inBar.begin(), inBar.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        for (qsizetype i = 1; i < inBar.size(); ++i)
            EXPECT_LT(inBar[i - 1]->geometry().right(), inBar[i]->geometry().left())
                << inBar[i - 1]->objectName().toStdString() << " runs into " << inBar[i]->objectName().toStdString();
    };
    for (const auto &row : rows) {
        auto *p = control<StatusPanel>(*main, QString::fromLatin1(row.panel));
        ASSERT_NE(p, nullptr);
        for (const QString &text : row.texts) {
            SCOPED_TRACE(text.toStdString());
            row.show(*main, text);
            testsupport::pump();
            EXPECT_TRUE(p->isVisible());
            EXPECT_EQ(p->text(), text);
            if (row.whole) {
                EXPECT_EQ(p->shownText(), text);
                // A whole row's panel must be at least as wide as its full text in its font.
                EXPECT_GE(p->contentsRect().width(), QFontMetrics(p->font()).horizontalAdvance(text));
            }
            checkEveryPanel();
        }
    }
}

// The keys reach their commands, each exactly once.
TEST_F(Register, ShortcutsRunTheirCommands)
{
    insertViewCases();
    main->show();
    ASSERT_TRUE(activeForKeys());
    struct Case {
        QKeyCombination key;
        QStringView command;
        int runs;
    };
    // Ctrl+K is disabled at the start, so its key must run nothing. The view keys come first, with
    // F1 last, which leaves the all-cases view for the check after the loop.
    const Case cases[] = {
        {Qt::Key_F2, u"ActionWyswietlanieADM", 1},
        {Qt::Key_F3, u"ActionWyswietlanieInne", 1},
        {Qt::Key_F1, u"ActionWyswietlanieWszystkie", 1},
        {Qt::CTRL | Qt::Key_W, u"ActionWyszukaj", 1},
        {Qt::CTRL | Qt::Key_F, u"ActionFiltruj", 1},
        {Qt::CTRL | Qt::Key_K, u"ActionKoniecFiltrowania", 0}, // disabled
        {Qt::CTRL | Qt::Key_S, u"ActionSzczegoly", 1},
        {Qt::CTRL | Qt::Key_E, u"ActionEksportBazy", 1},
        {Qt::CTRL | Qt::Key_R, u"ActionImportBazy", 1},
    };
    // With the focus in the grid, and in the menu bar (as after Alt).
    for (QWidget *focus : {static_cast<QWidget *>(grid()), static_cast<QWidget *>(main->menuBar())}) {
        focus->setFocus();
        for (const Case &c : cases) {
            SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " in " + focus->metaObject()->className());
            QSignalSpy ran(action(c.command), &QAction::triggered);
            // Export and import open a file dialog; the queued cancel makes them return at once.
            if (c.command == u"ActionEksportBazy" || c.command == u"ActionImportBazy")
                ui::queueFileAnswer(std::nullopt); // the file dialog is cancelled
            if (c.command == u"ActionSzczegoly") {
                // The details of the current case open as a modal window.
                testsupport::withModal([&] { QTest::keyClick(focus, c.key.key(), c.key.keyboardModifiers()); },
                                       [](QWidget *w) {
                                           EXPECT_NE(qobject_cast<TSzczegoly *>(w), nullptr);
                                           static_cast<QDialog *>(w)->reject();
                                       });
                // The modal details window took the activation, so the main window is activated
                // and refocused before the next key.
                ASSERT_TRUE(activeForKeys());
                focus->setFocus();
            } else {
                QTest::keyClick(focus, c.key.key(), c.key.keyboardModifiers());
            }
            EXPECT_EQ(ran.count(), c.runs);
            // The search and filter windows take the keyboard: close them
            // and give it back to the main window.
            if (SprawyWyszukaj || SprawyFiltruj) {
                if (SprawyWyszukaj)
                    SprawyWyszukaj->close();
                if (SprawyFiltruj)
                    SprawyFiltruj->close();
                testsupport::pump();
                ASSERT_TRUE(activeForKeys());
                focus->setFocus();
            }
        }
    }
    EXPECT_EQ(panel(1), QStringLiteral("Wyświetlanie: wszystkie sprawy"));

    // Ctrl+I opens the about window, Ctrl+N the new-case window.
    testsupport::withModal([&] { QTest::keyClick(grid(), Qt::Key_I, Qt::ControlModifier); },
                           [](QWidget *w) {
                               EXPECT_NE(qobject_cast<TInformacje *>(w), nullptr);
                               static_cast<QDialog *>(w)->reject();
                           });
    ASSERT_TRUE(activeForKeys());
    testsupport::withModal([&] { QTest::keyClick(grid(), Qt::Key_N, Qt::ControlModifier); },
                           [](QWidget *w) {
                               EXPECT_NE(qobject_cast<TNowa *>(w), nullptr);
                               static_cast<QDialog *>(w)->QDialog::done(QDialog::Rejected);
                           });
}

// Shift+F1 opens the handbook's first page in the system's browser; without
// the handbook the message says where it was looked for.
TEST_F(Register, HandbookOpensInTheBrowserOrSaysWhereItWasLookedFor)
{
    main->show();
    ASSERT_TRUE(activeForKeys());
    QList<QUrl> opened;
    // Records the URL and reports it opened, so no real browser starts.
    ui::setBrowserHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const QString page = store::HandbookPage(QCoreApplication::applicationDirPath());
    // The page must be absent at the start, or the first key press would open it instead of
    // showing the message.
    ASSERT_FALSE(QFileInfo::exists(page)) << page.toStdString();

    Messages::expect();
    QTest::keyClick(grid(), Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Nie znaleziono podręcznika programu."));
    // The detail text of the message includes the full path that was looked for.
    EXPECT_TRUE(Messages::last().informativeText.contains(page));
    EXPECT_TRUE(opened.isEmpty());

    // Creates an empty file at the looked-for path; the handbook counts as present once the file
    // exists.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(page).path()));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTest::keyClick(grid(), Qt::Key_F1, Qt::ShiftModifier);
    // The directory is removed before the assertions, so a failed check cannot leave the file
    // behind for later runs.
    QDir(QFileInfo(page).path()).removeRecursively();
    ui::setBrowserHandler({});
    // The second press opens the page as a local-file URL and shows no further message.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    EXPECT_EQ(Messages::seen().size(), 1u);
}

// The end command hides the window; the fixture still owns it and destroys it in TearDown.
TEST_F(Register, EndClosesTheWindow)
{
    main->show();
    testsupport::pump();
    ASSERT_TRUE(main->isVisible());
    action(u"ActionZakoncz")->trigger();
    EXPECT_FALSE(main->isVisible());
}

#include "frmmain_test.moc"
