// The deadlines window: the open procedural deadlines of the register, the
// overdue first, marking one met, opening its case, printing the list, and
// a register without the deadlines' table.

#include "register/Frmterminyprocesowe.h"

#include "cases/Deadlines.h"
#include "details/Frmszczegoly.h"
#include "platform/ui/clock.h"
#include "register/Frmmain.h"
#include "reports/Frmraportterminy.h"
#include "store/Datamodule.h"

#include "support/areas.h"
#include "support/controls.h"
#include "widgets/Statuspanel.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "platform/ui/filedialogs.h"
#include "support/sheetcheck.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace areas = testsupport::areas;

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// Wednesday, 11 March 2026.
const QDate kToday(2026, 3, 11);

// Each test gets a fresh database from DbTest, with the clock pinned and the deadlines table
// prepared. The window lives in the global TerminyProcesowe, which open() fills and TearDown
// deletes.
class Deadlines : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Pinning the clock fixes the window's default range and the overdue test. With kToday
        // 2026-03-11 the range is 2026-03-11 to 2026-03-25, and anything ending before 03-11 and
        // not met is overdue.
        ui::setNow(QDateTime(kToday, QTime(9, 30)));
        // The table must exist before addDeadline inserts into it. DeadlinesMissing below skips
        // this step, so its register has no such table.
        cases::PrepareDeadlines(DM->Connection());
    }
    void TearDown() override
    {
        // The window goes before the base teardown. Deleting a null pointer does nothing, so tests
        // that never opened it need no special case.
        delete TerminyProcesowe;
        DbTest::TearDown();
    }

    // Only ZO and the first signature are filled in. The returned key is what addDeadline takes as
    // the case's Lp.
    QString addCase(const QString &zo, const QString &s1 = QStringLiteral("I C 1/26"))
    {
        CaseRow r;
        r.zo = zo;
        r.sygnatura1 = s1;
        return insertCase(r);
    }
    // A deadline of a case that ends on `end`, met on `met` (open when not
    // valid); returns its Lp.
    QString addDeadline(const QString &caseLp, const QString &what, const QDate &end, const QDate &met = QDate(),
                        const QString &note = QString())
    {
        // Each call draws the next generator value, so every planted deadline gets a distinct Lp.
        const QString lp = value(QStringLiteral("SELECT GEN_ID(G_Terminy_procesowe, 1) FROM RDB$DATABASE"));
        // Od_dnia is set 14 days before the end: an end of 2026-03-02 gives 2026-02-16. Wykonano
        // and Uwagi become quoted text, or SQL NULL when the date is invalid or the note is empty.
        exec(QStringLiteral("INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, "
                            "Uplywa, Wykonano, Uwagi) VALUES (%1, %2, '%3', '%4', 2, 'T', '%5', %6, %7)")
                 .arg(lp, caseLp, what, end.addDays(-14).toString(Qt::ISODate), end.toString(Qt::ISODate),
                      met.isValid() ? u"'"_s + met.toString(Qt::ISODate) + u"'"_s : u"NULL"_s,
                      note.isEmpty() ? u"NULL"_s : u"'"_s + note + u"'"_s));
        return lp;
    }

    // The window is built and loaded only on the first call. Later calls return the same window
    // without reading the table again; the list is passed only at construction.
    TTerminyProcesowe &open(CaseList *list = nullptr)
    {
        if (!TerminyProcesowe) {
            TerminyProcesowe = new TTerminyProcesowe(nullptr, list);
            TerminyProcesowe->LoadTerminy();
        }
        return *TerminyProcesowe;
    }
    // The grid is found by its object name, so renaming the widget breaks every helper below.
    VelmoGrid *grid() { return control<VelmoGrid>(*TerminyProcesowe, u"casesGrid"); }
    // The rows of the grid, each as its shown columns joined by "|".
    QStringList shown(const QList<int> &columns = {0, 2, 1})
    {
        // A planted row with the default columns (end, ZO, action) reads like
        // "2026-03-02|10/26|Apelacja".
        QStringList out;
        QAbstractItemModel *m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : columns)
                cells << m->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Panel 0 holds the counts ("Terminów: …"), panel 1 the range being shown.
    QString panel(int i) { return TerminyProcesowe->StatusPanelText(i); }
    // This is the query behind the grid. moveTo on it changes the row the window treats as
    // current, and tests use that in place of clicks.
    sql::Query *rowsOf() { return TerminyProcesowe->Deadlines().query(); }

    // The register of the tests below: three cases, deadlines overdue, today,
    // at the end of the two weeks and after them, some met.
    struct Planted {
        QString a, b, c;
    };
    // There are three cases and eight deadlines. Two open ones end before today, two end today,
    // one ends on the range's last day and one the day after, and two are already met. The default
    // view therefore lists five.
    Planted plant()
    {
        Planted p{addCase(u"10/26"_s), addCase(u"3/26"_s, u"II C 7/26"_s), addCase(u"7/25"_s)};
        addDeadline(p.a, u"Apelacja"_s, QDate(2026, 3, 2));
        addDeadline(p.b, u"Zażalenie"_s, QDate(2026, 3, 10), QDate(), u"z urzędu"_s);
        addDeadline(p.c, u"Sprzeciw od nakazu zapłaty"_s, QDate(2026, 3, 5), QDate(2026, 3, 4));
        addDeadline(p.a, u"Wniosek o uzasadnienie"_s, kToday);
        addDeadline(p.b, u"Odpowiedź na pozew"_s, kToday);
        addDeadline(p.c, u"Skarga kasacyjna"_s, QDate(2026, 3, 25));
        addDeadline(p.a, u"Zarzuty od nakazu zapłaty"_s, QDate(2026, 3, 26));
        addDeadline(p.b, u"Uzupełnienie braków formalnych"_s, QDate(2026, 3, 20), QDate(2026, 3, 9));
        return p;
    }
};

} // namespace

// Checks the defaults: today to today plus 14 with the overdue ones included, seven column titles,
// and the rows ordered by end with the overdue first.
TEST_F(Deadlines, OpensOnTheOverdueAndTheNextTwoWeeks)
{
    plant();
    TTerminyProcesowe &w = open();
    EXPECT_EQ(w.windowTitle(), u"Terminy procesowe"_s);
    EXPECT_EQ(control<QDateEdit>(w, u"dtOd")->date(), kToday);
    EXPECT_EQ(control<QDateEdit>(w, u"dtDo")->date(), kToday.addDays(14));
    EXPECT_TRUE(control<QCheckBox>(w, u"cbPoTerminie")->isChecked());
    QStringList titles;
    for (int c = 0; c < grid()->columnCount(); ++c)
        titles << grid()->column(c).title;
    EXPECT_EQ(titles,
              (QStringList{u"Upływa"_s, u"Czynność"_s, u"ZO"_s, u"Powód"_s, u"Pozwany"_s, u"Sygnatura"_s, u"Uwagi"_s}));
    // 2026-03-25 is listed, so the upper bound is inclusive; 03-26 and both met deadlines are not.
    // A NULL Uwagi shows as an empty last column.
    EXPECT_EQ(shown({0, 1, 2, 3, 4, 5, 6}),
              (QStringList{u"2026-03-02|Apelacja|10/26|Kowalski Jan|Nowak Anna|I C 1/26|"_s,
                           u"2026-03-10|Zażalenie|3/26|Kowalski Jan|Nowak Anna|II C 7/26|z urzędu"_s,
                           u"2026-03-11|Odpowiedź na pozew|3/26|Kowalski Jan|Nowak Anna|II C 7/26|"_s,
                           u"2026-03-11|Wniosek o uzasadnienie|10/26|Kowalski Jan|Nowak Anna|I C 1/26|"_s,
                           u"2026-03-25|Skarga kasacyjna|7/25|Kowalski Jan|Nowak Anna|I C 1/26|"_s}));
    // The two overdue ones are Apelacja (03-02) and Zażalenie (03-10), both open and ending before
    // kToday.
    EXPECT_EQ(panel(0), u"Terminów: 5, po terminie: 2"_s);
    EXPECT_EQ(panel(1), u"Od 2026-03-11 do 2026-03-25 oraz po terminie"_s);
    // The missing-table notice stays hidden whenever the table exists.
    EXPECT_FALSE(control<QLabel>(w, u"lbBrakTabeli")->isVisibleTo(&w));
    // The tester checks the model's structure when it is constructed and reports problems as
    // warnings, not test failures.
    QAbstractItemModelTester tester(grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
}

// One window is reused across ranges. Setting the dates alone re-reads the list, with no explicit
// LoadTerminy.
TEST_F(Deadlines, RangeListsTheOpenOnesByTheirEndsTheOverdueFirst)
{
    plant();
    const struct {
        QDate from, to;
        bool overdue;
        QStringList rows;
        const char *count;
    } cases[] = {
        {kToday,
         kToday.addDays(14),
         false,
         {u"2026-03-11|3/26|Odpowiedź na pozew"_s, u"2026-03-11|10/26|Wniosek o uzasadnienie"_s,
          u"2026-03-25|7/25|Skarga kasacyjna"_s},
         "Terminów: 3"},
        {QDate(2026, 3, 20),
         QDate(2026, 3, 31),
         true,
         {u"2026-03-02|10/26|Apelacja"_s, u"2026-03-10|3/26|Zażalenie"_s, u"2026-03-25|7/25|Skarga kasacyjna"_s,
          u"2026-03-26|10/26|Zarzuty od nakazu zapłaty"_s},
         "Terminów: 4, po terminie: 2"},
        // "Od:" after "Do:" is taken the other way round; a met one is never listed.
        {QDate(2026, 3, 5), QDate(2026, 3, 1), false, {u"2026-03-02|10/26|Apelacja"_s}, "Terminów: 1, po terminie: 1"},
        // A past range with the overdue ones: each listed once.
        {QDate(2026, 3, 1),
         QDate(2026, 3, 11),
         true,
         {u"2026-03-02|10/26|Apelacja"_s, u"2026-03-10|3/26|Zażalenie"_s, u"2026-03-11|3/26|Odpowiedź na pozew"_s,
          u"2026-03-11|10/26|Wniosek o uzasadnienie"_s},
         "Terminów: 4, po terminie: 2"},
        {QDate(2026, 4, 1), QDate(2026, 4, 30), false, {}, "Terminów: 0"},
    };
    TTerminyProcesowe &w = open();
    for (const auto &t : cases) {
        SCOPED_TRACE((t.from.toString(Qt::ISODate) + u' ' + t.to.toString(Qt::ISODate)).toStdString());
        // A click toggles the box, so it is clicked only when the current state differs from the
        // one the case wants.
        if (w.WithOverdue() != t.overdue)
            control<QCheckBox>(w, u"cbPoTerminie")->click();
        control<QDateEdit>(w, u"dtOd")->setDate(t.from);
        control<QDateEdit>(w, u"dtDo")->setDate(t.to);
        // In the second case, 03-20..03-31 with the overdue gives 03-25 and 03-26 plus the two
        // overdue; the met one ending 03-20 stays out. In the fourth case, the overdue ones also
        // fall inside 03-01..03-11 and appear once each.
        EXPECT_EQ(shown(), t.rows);
        EXPECT_EQ(panel(0), QString::fromUtf8(t.count));
        // "Wykonano" is enabled exactly when some row is listed; the last case has none.
        EXPECT_EQ(control<QPushButton>(w, u"btnWykonano")->isEnabled(), !t.rows.isEmpty());
    }
    // This button restores the default range from any earlier setting.
    control<QPushButton>(w, u"btnDwaTygodnie")->click();
    EXPECT_EQ(w.DateFrom(), kToday);
    EXPECT_EQ(w.DateTo(), kToday.addDays(14));
}

TEST_F(Deadlines, OverdueRowsAreRedAndSaySo)
{
    plant();
    open();
    QAbstractItemModel *m = grid()->model();
    for (int row = 0; row < m->rowCount(); ++row) {
        SCOPED_TRACE(row);
        // With the planted data, the two overdue deadlines sort to rows 0 and 1.
        const bool overdue = row < 2;
        EXPECT_EQ(TerminyProcesowe->RowIsOverdue(row), overdue);
        // For those who do not see the colour: the tool tip of every cell,
        // and what a screen reader hears of the first.
        EXPECT_EQ(m->index(row, 3).data(Qt::ToolTipRole).toString(), overdue ? u"po terminie"_s : QString());
        // Only column 0's accessible text gains the suffix; column 1 reads the same as its display
        // text.
        EXPECT_EQ(m->index(row, 0).data(Qt::AccessibleTextRole).toString(),
                  m->index(row, 0).data().toString() + (overdue ? u", po terminie"_s : QString()));
        EXPECT_EQ(m->index(row, 1).data(Qt::AccessibleTextRole).toString(), m->index(row, 1).data().toString());
    }
    // The red of an overdue row that is not selected.
    TerminyProcesowe->show();
    TerminyProcesowe->resize(1000, 400);
    // The current row moves to the last row, so rows 0 and 3 are not selected and the selection
    // colour cannot mask or fake the red.
    rowsOf()->moveTo(4);
    // Events are processed so the grid has painted before the grab.
    testsupport::pump(50);
    const QImage image = grid()->viewport()->grab().toImage();
    // A pixel counts as red when red > 150 and both green and blue are < 80. The count is over
    // column 1's cell of the given row.
    auto reddish = [&](int row) {
        const QRect cell = grid()->visualRect(m->index(row, 1));
        int red = 0;
        for (int x = cell.left(); x < cell.right(); ++x)
            for (int y = cell.top(); y < cell.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    // Row 0 (overdue) must show some red; row 3 (ends today, not overdue) none.
    EXPECT_GT(reddish(0), 5);
    EXPECT_EQ(reddish(3), 0);
}

TEST_F(Deadlines, WykonanoMarksTheCurrentDeadlineMetToday)
{
    const Planted p = plant();
    TTerminyProcesowe &w = open();
    // Its key, in the menu and in the button's tool tip.
    EXPECT_EQ(control<QAction>(w, u"ActionWykonano")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    // The menu item's text carries the shortcut after a tab, in the platform's native notation.
    EXPECT_EQ(control<QAction>(w, u"miWykonano")->text(),
              u"&Wykonano\t"_s + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W).toString(QKeySequence::NativeText));
    EXPECT_TRUE(control<QPushButton>(w, u"btnWykonano")->toolTip().endsWith(u"(Ctrl+Shift+W)"_s));

    // Row 1 in the default order is Zażalenie of case 3/26, ending 2026-03-10.
    rowsOf()->moveTo(1); // Zażalenie, 3/26
    const QString key = rowsOf()->fieldText(u"Lp"_s);
    // "Nie" leaves it open.
    Messages::expect(ui::No);
    control<QPushButton>(w, u"btnWykonano")->click();
    // Exactly one message is recorded: the question itself, with no follow-up.
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text,
              u"Czy oznaczyć termin „Zażalenie” w sprawie 3/26 (upływa 2026-03-10) jako wykonany dziś?"_s);
    // The value helper renders SQL NULL as "<NULL>", so the row is still open.
    EXPECT_EQ(value(u"SELECT Wykonano FROM Terminy_procesowe WHERE Lp = "_s + key), u"<NULL>"_s);
    EXPECT_EQ(shown().size(), 5);

    // "Tak" by its key: met today, gone from the list, the next one current.
    Messages::expect(ui::Yes);
    // The action runs the same command as the button; "Tak" stores today's date.
    control<QAction>(w, u"ActionWykonano")->trigger();
    EXPECT_EQ(value(u"SELECT Wykonano FROM Terminy_procesowe WHERE Lp = "_s + key), u"2026-03-11"_s);
    EXPECT_EQ(shown(),
              (QStringList{u"2026-03-02|10/26|Apelacja"_s, u"2026-03-11|3/26|Odpowiedź na pozew"_s,
                           u"2026-03-11|10/26|Wniosek o uzasadnienie"_s, u"2026-03-25|7/25|Skarga kasacyjna"_s}));
    // The row index stays at 1, which now holds Odpowiedź na pozew, the row after the one that was
    // met.
    EXPECT_EQ(rowsOf()->currentRow(), 1);
    EXPECT_EQ(panel(0), u"Terminów: 4, po terminie: 1"_s);
    // Nothing else changed.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM Terminy_procesowe WHERE Wykonano IS NOT NULL"_s), u"3"_s);

    // The last one met: the list is empty and the command says so.
    control<QDateEdit>(w, u"dtDo")->setDate(kToday);
    control<QCheckBox>(w, u"cbPoTerminie")->click();
    ASSERT_EQ(shown().size(), 2);
    for (int i = 0; i < 2; ++i) {
        Messages::expect(ui::Yes);
        // Each call marks the current row. After the first, the other row becomes current and the
        // second call marks it.
        w.WykonanoExecute();
    }
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(control<QAction>(w, u"ActionWykonano")->isEnabled());
    // A plain message is expected, with no answer. The direct call still runs while the action is
    // disabled and reports the empty list.
    Messages::expect();
    w.WykonanoExecute();
    EXPECT_EQ(Messages::last().text, u"Brak pozycji w tabeli"_s);
    // The planted keys are not needed in this test.
    static_cast<void>(p);
}

// Each round changes or removes row 0 behind the window's back, then confirms "Wykonano". The
// window must refuse, and the row must keep the outside change.
TEST_F(Deadlines, ADeadlineChangedOrRemovedSinceItWasListedIsLeftAlone)
{
    plant();
    TTerminyProcesowe &w = open();
    const QString sentence = u"Wystąpił błąd podczas edytowania wpisu w bazie.\n"_s;
    // What happens to the first row between the listing and "Wykonano".
    const struct {
        const char *meanwhile;
        const char *change;
        const char *refusal;
        // The second round's end stays 2026-03-03 from the first round's move. In the third round
        // row 0 is Zażalenie, since Apelacja is now met; once deleted, no row is left, hence the
        // empty string.
        const char *left; // the row's Uplywa and Wykonano after the refusal
    } cases[] = {
        {"moved", "UPDATE Terminy_procesowe SET Uplywa = '2026-03-03' WHERE Lp = %1",
         "Wpis został zmieniony przez innego użytkownika.", "2026-03-03|<NULL>"},
        {"met elsewhere", "UPDATE Terminy_procesowe SET Wykonano = '2026-03-10' WHERE Lp = %1",
         "Wpis został zmieniony przez innego użytkownika.", "2026-03-03|2026-03-10"},
        {"removed", "DELETE FROM Terminy_procesowe WHERE Lp = %1", "Wpis został usunięty przez innego użytkownika.",
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // Reloading makes row 0 reflect the previous round's outcome.
        w.LoadTerminy();
        rowsOf()->moveTo(0);
        const QString key = rowsOf()->fieldText(u"Lp"_s);
        exec(QString::fromLatin1(c.change).arg(key));
        // The first queued answer is "Tak" to the question; the second stands for the error
        // message that follows it.
        Messages::expect(ui::Yes);
        Messages::expect();
        w.WykonanoExecute();
        ASSERT_EQ(Messages::seen().size(), 2u);
        EXPECT_EQ(Messages::last().text, sentence + QString::fromUtf8(c.refusal));
        EXPECT_EQ(Messages::last().caption, u"Błąd"_s);
        const QList<QStringList> left = rows(u"SELECT Uplywa, Wykonano FROM Terminy_procesowe WHERE Lp = "_s + key);
        EXPECT_EQ(left.isEmpty() ? QString() : left.front().join(u'|'), QString::fromLatin1(c.left));
        // Recorded messages are cleared so each round again expects exactly two.
        Messages::reset();
    }
}

TEST_F(Deadlines, EnterOrDoubleClickOpensTheCaseOfTheRow)
{
    // The window and the details reach the main window through the global Main, which is reset to
    // null at the end.
    TMain main;
    Main = &main;
    const Planted p = plant();
    TTerminyProcesowe &w = open(&main.List());
    w.show();
    const QStringList before = shown();
    struct Opening {
        const char *how;
        int row;
        QString lp;
        std::function<void()> command;
    };
    const Opening openings[] = {
        {"Enter", 2, p.b, [&] { QTest::keyClick(grid(), Qt::Key_Return); }},
        {"double click", 4, p.c,
         [&] {
             // The click at the centre of the ZO cell makes it current before the double click
             // opens the case.
             const QPoint at = grid()->visualRect(grid()->model()->index(4, 2)).center();
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
         }},
    };
    for (const Opening &o : openings) {
        SCOPED_TRACE(o.how);
        rowsOf()->moveTo(o.row);
        bool opened = false;
        // The command runs, and the callback receives the modal window it opens. Cancelling inside
        // the callback lets the command return.
        testsupport::withModal(o.command, [&](QWidget *window) {
            auto *s = qobject_cast<TSzczegoly *>(window);
            ASSERT_NE(s, nullptr);
            opened = true;
            EXPECT_EQ(s->CaseLp(), o.lp);
            // The register's own route: the details' transactions are running.
            EXPECT_TRUE(s->Session().tSzczegoly()->active());
            QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
        });
        EXPECT_TRUE(opened);
        // Opening and cancelling the details leaves the list and its current row as they were.
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(rowsOf()->currentRow(), o.row);
        EXPECT_EQ(areas::activeBesideRegister(), 0);
    }
    // The window is deleted while the local main window still exists.
    delete TerminyProcesowe;
    Main = nullptr;
}

TEST_F(Deadlines, MainWindowOpensOneWindowByCtrlDAndByTheMorningView)
{
    plant();
    TMain main;
    Main = &main;
    EXPECT_EQ(control<QAction>(main, u"ActionTerminy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(control<QAction>(main, u"miTerminy")->text(),
              u"&Terminy procesowe...\t"_s + QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText));
    // No other command of the main window has its key.
    for (QAction *a : main.findChildren<QAction *>()) {
        if (a != control<QAction>(main, u"ActionTerminy")) {
            EXPECT_NE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D)) << a->objectName().toStdString();
        }
    }

    // The shortcut's action creates the global window as a visible child of the main window,
    // loaded with the five default rows.
    control<QAction>(main, u"ActionTerminy")->trigger();
    ASSERT_NE(TerminyProcesowe, nullptr);
    TTerminyProcesowe *first = TerminyProcesowe;
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &main);
    EXPECT_EQ(first->Deadlines().Count(), 5);
    // The menu item reuses the existing window rather than opening a second one.
    control<QAction>(main, u"miTerminy")->trigger();
    EXPECT_EQ(TerminyProcesowe, first);
    // Closing schedules the window's deletion. Once the deferred deletes are delivered, the global
    // pointer is null again.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TerminyProcesowe, nullptr);

    // The morning view: after the hearings, red while some are overdue; a
    // click opens the window.
    auto *note = control<StatusPanel>(main, u"StatusTerminy");
    EXPECT_TRUE(note->isHidden());
    // With a hearings line present, the deadlines text is shown after a "· " separator.
    main.ShowMorningHearings(u"Dziś: 1 rozprawa"_s, kToday, kToday.addDays(1));
    main.ShowMorningDeadlines(u"terminy: 2 upływają dziś, 2 po terminie"_s, true);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(main.MorningDeadlinesText(), u"· terminy: 2 upływają dziś, 2 po terminie"_s);
    EXPECT_EQ(note->accessibleName(), u"· terminy: 2 upływają dziś, 2 po terminie"_s);
    // true passed as the second argument marks the note as a warning, the red state.
    EXPECT_TRUE(note->warning());
    QTest::mouseClick(note, Qt::LeftButton);
    ASSERT_NE(TerminyProcesowe, nullptr);
    delete TerminyProcesowe;
    // Without hearings text, the deadlines text appears with no separator.
    main.ShowMorningHearings(QString(), kToday, kToday.addDays(1));
    main.ShowMorningDeadlines(u"Terminy: 1 upływa dziś"_s, false);
    EXPECT_EQ(main.MorningDeadlinesText(), u"Terminy: 1 upływa dziś"_s);
    EXPECT_FALSE(note->warning());
    // An empty text hides the note again.
    main.ShowMorningDeadlines(QString(), false);
    EXPECT_TRUE(note->isHidden());
    Main = nullptr;
}

// The list to a workbook as it is shown, through the spreadsheet export the
// other lists use: the end a date cell, the case number a text; nothing to
// export while the list is empty.
TEST_F(Deadlines, TheListGoesToAWorkbookAsShown)
{
    plant();
    QTemporaryDir out;
    TTerminyProcesowe &w = open();
    ASSERT_TRUE(control<QPushButton>(w, u"btnArkusz")->isEnabled());
    EXPECT_EQ(control<QPushButton>(w, u"btnArkusz")->text(), u"Eksport do &arkusza..."_s);
    // The next save dialog is answered with this path instead of asking the user.
    ui::queueFileAnswer(out.filePath(u"terminy.xlsx"_s));
    Messages::expect();
    control<QPushButton>(w, u"btnArkusz")->click();
    EXPECT_EQ(Messages::last().text, u"Zapisano pozycji: 5"_s);
    EXPECT_EQ(ui::lastFileDialog().caption, u"Eksport do arkusza"_s);
    const testsupport::SheetRead sheet = testsupport::readXlsx(out.filePath(u"terminy.xlsx"_s));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.sheets, QStringList{u"Terminy"_s});
    // Six rows are read: the header plus the five rows shown.
    ASSERT_EQ(sheet.rows.size(), 6);
    QStringList cells;
    for (const testsupport::SheetCell &c : sheet.rows[0])
        cells << c.value;
    EXPECT_EQ(cells,
              (QStringList{u"Upływa"_s, u"Czynność"_s, u"ZO"_s, u"Powód"_s, u"Pozwany"_s, u"Sygnatura"_s, u"Uwagi"_s}));
    // The sheet reader's type "d" marks a date cell and "s" a text cell, so "10/26" is not read as
    // a date.
    EXPECT_EQ(sheet.rows[1][0].type + u':' + sheet.rows[1][0].value, u"d:2026-03-02"_s);
    EXPECT_EQ(sheet.rows[1][2].type + u':' + sheet.rows[1][2].value, u"s:10/26"_s);
    // Row 2 is Zażalenie, the only planted deadline with a note.
    EXPECT_EQ(sheet.rows[2][6].value, u"z urzędu"_s);

    // A range in 2027 with the overdue excluded lists nothing, which disables the export.
    control<QDateEdit>(w, u"dtOd")->setDate(QDate(2027, 1, 1));
    control<QDateEdit>(w, u"dtDo")->setDate(QDate(2027, 1, 2));
    control<QCheckBox>(w, u"cbPoTerminie")->click();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_FALSE(control<QPushButton>(w, u"btnArkusz")->isEnabled());
}

TEST_F(Deadlines, KeysMoveTheDeadlineAsSoonAsTheWindowOpens)
{
    TMain main;
    Main = &main;
    main.show();
    // Four cases, 1/26 to 4/26, each with one deadline ending today plus 0 to 3 days.
    for (int i = 0; i < 4; ++i)
        addDeadline(addCase(u"%1/26"_s.arg(i + 1)), u"Apelacja"_s, kToday.addDays(i));
    control<QAction>(main, u"ActionTerminy")->trigger();
    ASSERT_NE(TerminyProcesowe, nullptr);
    // Waits up to 200 rounds of 10 ms for the new window to become active, so the keys go to it.
    for (int i = 0; i < 200 && QApplication::activeWindow() != TerminyProcesowe; ++i)
        testsupport::pump(10);
    testsupport::expectKeysMoveTheRecord(grid());
    delete TerminyProcesowe;
    Main = nullptr;
}

TEST_F(Deadlines, PrintsTheListWithTheOverdueMarkedAndTheHeadingsOnEveryPage)
{
    const Planted p = plant();
    // i % 13 gives 0 to 12, so the extra ends run from kToday+1 to kToday+13, all in the default
    // range: 5 + 90 = 95 rows.
    for (int i = 0; i < 90; ++i)
        addDeadline(p.c, u"Apelacja %1"_s.arg(i), kToday.addDays(1 + i % 13));
    TTerminyProcesowe &w = open();
    ASSERT_EQ(w.Deadlines().Count(), 95);
    bool seen = false;
    // The check runs once the preview exists and all report pages are complete. Closing the
    // preview in the check lets the print click return.
    testsupport::whenReady(
        &w, [] { return RaportTerminyPodglad && RaportTerminy && RaportTerminy->Pages()->complete(); },
        [&] {
            seen = true;
            EXPECT_EQ(RaportTerminyPodglad->windowTitle(), u"Terminy procesowe"_s);
            // The paper is 210 by 297 in the report's units, the A4 size in millimetres.
            EXPECT_EQ(RaportTerminy->paperWidth, 210);
            EXPECT_EQ(RaportTerminy->paperHeight, 297);
            const report::PageStore &store = *RaportTerminy->Pages();
            ASSERT_GE(store.count(), 2);
            const QStringList first = store.page(0)->allTexts();
            for (const QString &text : {u"Wokandor: Terminy procesowe"_s,
                                        u"Od 2026-03-11 do 2026-03-25 oraz po terminie"_s, u"Terminów:"_s, u"95"_s})
                EXPECT_TRUE(first.contains(text)) << text.toStdString();
            // The overdue ones first, their ends with the words.
            const int at = int(first.indexOf(u"2026-03-02"_s));
            ASSERT_GE(at, 0);
            EXPECT_EQ(first.mid(at, 4), (QStringList{u"2026-03-02"_s, u"po terminie"_s, u"Apelacja"_s, u"10/26"_s}));
            for (int i = 0; i < store.count(); ++i) {
                SCOPED_TRACE(i);
                const QStringList texts = store.page(i)->allTexts();
                // Each page must repeat every column title.
                for (const QString &title : TRaportTerminy::Titles())
                    EXPECT_TRUE(texts.contains(title)) << title.toStdString();
            }
            RaportTerminyPodglad->close();
        });
    // The click returns only after the preview closes, so seen is already settled when it is
    // checked.
    control<QPushButton>(w, u"btnDrukuj")->click();
    EXPECT_TRUE(seen);
    // The window's own row stays where it was.
    EXPECT_EQ(rowsOf()->currentRow(), 0);
}

// A register made by an older version that could not be given the table
// (read-only, or a user without the right): the window opens and says why
// it is empty.
class DeadlinesMissing : public DbTest {
protected:
    // No deadlines preparation is run here, so the register lacks the table.
    void TearDown() override
    {
        delete TerminyProcesowe;
        DbTest::TearDown();
    }
};

TEST_F(DeadlinesMissing, TheWindowSaysWhyItIsEmpty)
{
    // The system table stores relation names in upper case, hence the upper-case literal.
    ASSERT_EQ(value(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TERMINY_PROCESOWE'"_s), u"0"_s);
    // The window is built with default arguments, then loaded the way open() does it.
    TerminyProcesowe = new TTerminyProcesowe();
    TTerminyProcesowe &w = *TerminyProcesowe;
    w.LoadTerminy();
    EXPECT_TRUE(control<QLabel>(w, u"lbBrakTabeli")->isVisibleTo(&w));
    EXPECT_EQ(control<QLabel>(w, u"lbBrakTabeli")->text(), cases::DeadlinesMissingText());
    EXPECT_EQ(w.StatusPanelText(0), u"Terminów: 0"_s);
    EXPECT_EQ(w.StatusPanelText(1), u"Brak tabeli terminów procesowych"_s);
    EXPECT_EQ(control<VelmoGrid>(w, u"casesGrid")->model()->rowCount(), 0);
    EXPECT_FALSE(control<QPushButton>(w, u"btnWykonano")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(w, u"btnDrukuj")->isEnabled());
    // A change of the range reads nothing and fails nothing.
    control<QDateEdit>(w, u"dtDo")->setDate(QDate(2030, 1, 1));
    // Changing the range without a table shows no message at all.
    EXPECT_EQ(Messages::seen().size(), 0u);
}
