/*
 * Checks the calendar window, TWokanda, against a test database whose clock is fixed at 9:30 on
 * Wednesday 11 March 2026. The Calendar fixture inserts cases and hearings with plain SQL, opens
 * the window through the global Wokanda pointer, and reads back what a user would see: the grid's
 * model, the status panels, the printed pages of the preview and the files the export buttons
 * write. Printouts are inspected item by item in the report's page store, and iCalendar files are
 * handed to Python's icalendar parser so a real reader judges them. Tests that need the main
 * window point the global Main at a local TMain and set it back to nullptr before that window goes
 * out of scope.
 */
#include "register/Frmwokanda.h"

#include "cases/Deadlines.h"
#include "store/Datamodule.h"
#include "details/Frmszczegoly.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "register/Frmmain.h"
#include "reports/Frmraportwokanda.h"

#include "support/areas.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "support/sheetcheck.h"
#include "widgets/Statuspanel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace areas = testsupport::areas;

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// Wednesday, 11 March 2026.
const QDate kToday(2026, 3, 11);

// Shared fixture: every test starts from DbTest's fresh database and the same fixed "now", so the
// default range and the today and past marks of rows are predictable.
class Calendar : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Set after DbTest::SetUp and before any window is made; the window's default range and
        // its today and past marks are computed from this time, which is why the tests expect
        // kToday in dtOd.
        ui::setNow(QDateTime(kToday, QTime(9, 30)));
    }
    void TearDown() override
    {
        // The window may already be gone here. Destroying it sets the global back to nullptr, as
        // MainWindowOpensOneCalendar checks after a close, so this is then a delete of nullptr and
        // does nothing.
        delete Wokanda;
        DbTest::TearDown();
    }

    // A case with the given number; the other fields as the fixture has them.
    QString addCase(const QString &zo, const QString &bailiff = QString(),
                    const QString &s1 = QStringLiteral("I C 1/26"), const QString &s2 = QString())
    {
        // Only these four fields come from the arguments; the rest keep CaseRow's defaults, which
        // the expected rows of later tests show as the parties and the address.
        CaseRow r;
        r.zo = zo;
        r.dataKomornika = bailiff;
        r.sygnatura1 = s1;
        r.sygnatura2 = s2;
        // insertCase returns the new case's Lp as text, ready to be put unquoted into SQL, as
        // addHearing does.
        return insertCase(r);
    }
    void addHearing(const QString &caseLp, const QDate &date, const QString &note = QString())
    {
        // Single quotes are doubled so a note with an apostrophe stays one SQL string literal; the
        // case's Lp and the ISO date come from the tests themselves.
        QString quoted = note;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Each hearing takes the next value of the G_TERMINY generator, so hearings inserted
        // earlier have lower Lp; the export test relies on this when it expects the first event's
        // UID to carry MIN(Lp).
        exec(QStringLiteral(
                 "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (GEN_ID(G_TERMINY, 1), %1, '%2', '%3')")
                 .arg(caseLp, date.toString(Qt::ISODate), quoted));
    }

    // The calendar; its command for a case's details goes to `list`.
    TWokanda &open(CaseList *list = nullptr)
    {
        // Only the first call makes the window, so `list` counts only then; later calls return the
        // same window without reloading it.
        if (!Wokanda) {
            Wokanda = new TWokanda(nullptr, list);
            // Fills the grid for the opening range before any test reads it.
            Wokanda->LoadWokanda();
        }
        return *Wokanda;
    }

    // The calendar's list, as its grid shows it.
    static sql::Query *wokandaList() { return control<VelmoGrid>(*Wokanda, u"casesGrid")->query(); }

    // The rows of the grid, each as its shown columns joined by "|".
    QStringList shown(const QList<int> &columns = {0, 2})
    {
        // Reads the grid's model, not the query behind it, so the checks cover what is displayed:
        // the formatted date, weekday names and blanks for empty values.
        QStringList out;
        QAbstractItemModel *m = control<VelmoGrid>(*Wokanda, u"casesGrid")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // By default columns 0 and 2, the date and the case number, enough to check which
            // hearings appear and in what order, e.g. "2026-03-11|3/26".
            for (int c : columns)
                cells << m->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Index 0 is the count panel, index 1 the description of the range.
    QString panel(int i) { return Wokanda->StatusPanelText(i); }

    // Runs `action` once the calendar's preview shows a completely generated printout.
    void whenPreviewReady(std::function<void()> action)
    {
        // The condition is polled until the preview window and the report both exist and every
        // page is generated; only then does `action` run. The print button's click returns only
        // after the preview has gone, as the checks right after each click show, so every action
        // closes the preview itself.
        testsupport::whenReady(
            Wokanda, [] { return RaportWokandaPodglad && RaportWokanda && RaportWokanda->Pages()->complete(); },
            action);
    }
    // The texts of every detail band of the printout, one line per band.
    QStringList printedRows()
    {
        QStringList out;
        // The store holds every generated page; walking it page by page keeps the printed order of
        // rows that flow onto later pages.
        const report::PageStore &store = *RaportWokanda->Pages();
        for (int i = 0; i < store.count(); ++i) {
            const report::Page &page = *store.page(i);
            for (const report::PlacedBand &band : page.bands) {
                // Bands with a negative row stand for no list row, such as the title and the
                // column headings, so only detail rows are returned.
                if (band.row < 0)
                    continue;
                QStringList cells;
                // An item belongs to a band when its top lies in [top, top + height); texts are
                // taken in the page's item order, so a value wrapped over three lines gives three
                // cells, while an empty value prints no text item and gives none.
                for (const report::Item &item : page.items)
                    if (item.kind == report::Item::Text && item.y >= band.top && item.y < band.top + band.height)
                        cells << page.textOf(item);
                // Example: a row with an empty note yields seven cells, not eight with an empty
                // last one, which PrintsTheListShownThroughThePreview expects.
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

} // namespace

// Opening with no cases at all: the default range, the column titles and an empty list.
TEST_F(Calendar, OpensOnTheNextTwoWeeks)
{
    TWokanda &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Wokanda"));
    EXPECT_EQ(control<QDateEdit>(w, u"dtOd")->date(), kToday);
    // The default range is fourteen days counted from today: 11 March plus 13 days is 24 March,
    // the same end the range panel reports below.
    EXPECT_EQ(control<QDateEdit>(w, u"dtDo")->date(), kToday.addDays(13));
    EXPECT_FALSE(control<QCheckBox>(w, u"cbBezTerminu")->isChecked());
    QStringList titles;
    for (int c = 0; c < control<VelmoGrid>(w, u"casesGrid")->columnCount(); ++c)
        titles << control<VelmoGrid>(w, u"casesGrid")->column(c).title;
    EXPECT_EQ(titles,
              (QStringList{u"Data"_s, u"Dzień"_s, u"ZO"_s, u"Sygnatura"_s, u"Powód"_s, u"Pozwany"_s, u"Adres"_s,
                           u"Uwagi"_s}));
    EXPECT_EQ(panel(0), QStringLiteral("Terminów: 0"));
    EXPECT_EQ(panel(1), QStringLiteral("Od 2026-03-11 do 2026-03-24"));
    EXPECT_EQ(control<VelmoGrid>(w, u"casesGrid")->model()->rowCount(), 0);
    // Qt's model tester checks the grid's model against the rules of QAbstractItemModel as it is
    // built and on later changes; in Warning mode a breach is reported as a warning rather than an
    // abort.
    QAbstractItemModelTester tester(control<VelmoGrid>(w, u"casesGrid")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
}

// Seven hearings placed around the default range of 11 to 24 March; the table below then varies
// the range over the same data.
TEST_F(Calendar, RangeListsEveryHearingByDateThenCaseNumber)
{
    const QString a = addCase(QStringLiteral("10/26"));
    const QString b = addCase(QStringLiteral("3/26"));
    const QString c = addCase(QStringLiteral("7/25"));
    addHearing(a, QDate(2026, 3, 11)); // first day of the range
    addHearing(a, QDate(2026, 3, 10)); // the day before
    addHearing(b, QDate(2026, 3, 11)); // same day: 3/26 before 10/26
    addHearing(c, QDate(2026, 3, 12)); // three hearings of one case
    addHearing(c, QDate(2026, 3, 17));
    addHearing(c, QDate(2026, 3, 24)); // last day of the range
    addHearing(b, QDate(2026, 3, 25)); // the day after

    // Each entry: the range chosen, the rows expected in order, and the text of the count panel.
    const struct {
        QDate from, to;
        QStringList rows;
        const char *count;
    } cases[] = {
        {QDate(2026, 3, 11),
         QDate(2026, 3, 24),
         {u"2026-03-11|3/26"_s, u"2026-03-11|10/26"_s, u"2026-03-12|7/25"_s, u"2026-03-17|7/25"_s,
          u"2026-03-24|7/25"_s},
         "Terminów: 5"},
        {QDate(2026, 3, 11), QDate(2026, 3, 11), {u"2026-03-11|3/26"_s, u"2026-03-11|10/26"_s}, "Terminów: 2"},
        {QDate(2026, 3, 24),
         QDate(2026, 3, 10), // Od after Do: taken the other way round
         {u"2026-03-10|10/26"_s, u"2026-03-11|3/26"_s, u"2026-03-11|10/26"_s, u"2026-03-12|7/25"_s,
          u"2026-03-17|7/25"_s, u"2026-03-24|7/25"_s},
         "Terminów: 6"},
        {QDate(2026, 3, 18), QDate(2026, 3, 23), {}, "Terminów: 0"},
    };
    // Opened once; the same window is driven through all four ranges, so each entry starts from
    // the dates the previous one left.
    TWokanda &w = open();
    for (const auto &t : cases) {
        SCOPED_TRACE((t.from.toString(Qt::ISODate) + QLatin1Char(' ') + t.to.toString(Qt::ISODate)).toStdString());
        // Od is set before Do, so between the two calls the range can be reversed for a moment (24
        // March to 11 March in the third entry); only the state after both calls is checked.
        control<QDateEdit>(w, u"dtOd")->setDate(t.from); // each change loads the list
        control<QDateEdit>(w, u"dtDo")->setDate(t.to);
        // The first entry shows the order: on 11 March 3/26 comes before 10/26, which comparing
        // the numbers as text would reverse, and the hearings on 10 and 25 March fall outside the
        // inclusive range.
        EXPECT_EQ(shown(), t.rows);
        EXPECT_EQ(panel(0), QString::fromUtf8(t.count));
        // The pickers keep what was chosen.
        EXPECT_EQ(control<QDateEdit>(w, u"dtOd")->date(), t.from);
        EXPECT_EQ(control<QDateEdit>(w, u"dtDo")->date(), t.to);
        // Compared with DateFrom and DateTo rather than t.from and t.to: for the reversed range
        // the pickers keep 24 and 10 March while the listed rows run from the 10th to the 24th, so
        // the panel follows the window's own range.
        EXPECT_EQ(panel(1),
                  QStringLiteral("Od ") + w.DateFrom().toString(Qt::ISODate) + QStringLiteral(" do ") +
                      w.DateTo().toString(Qt::ISODate));
    }
}

// Case a has no first signature but a second, and its row shows the second; case b's first
// signature is blanks and it has no second, and its cell is empty, so blanks count as no
// signature.
TEST_F(Calendar, RowShowsWeekdaySignatureAndNoteAndTodayBoldPastGray)
{
    const QString a = addCase(QStringLiteral("1/26"), QString(), QString(), QStringLiteral("II C 7/26"));
    const QString b = addCase(QStringLiteral("2/26"), QString(), QStringLiteral("   "), QString());
    addHearing(a, QDate(2026, 3, 9), QStringLiteral("sala 214"));
    addHearing(b, kToday, QStringLiteral("ogłoszenie wyroku"));
    addHearing(a, QDate(2026, 3, 15));
    TWokanda &w = open();
    // SetRange sets both ends in one call, here Monday 9 to Sunday 15 March.
    w.SetRange(QDate(2026, 3, 9), QDate(2026, 3, 15));
    // All eight columns; the hearing on the 15th has no note and its last cell is empty.
    EXPECT_EQ(shown({0, 1, 2, 3, 4, 5, 6, 7}),
              (QStringList{u"2026-03-09|poniedziałek|1/26|II C 7/26|Kowalski Jan|Nowak Anna|ul. Długa 1|sala 214"_s,
                           u"2026-03-11|środa|2/26||Kowalski Jan|Nowak Anna|ul. Długa 1|ogłoszenie wyroku"_s,
                           u"2026-03-15|niedziela|1/26|II C 7/26|Kowalski Jan|Nowak Anna|ul. Długa 1|"_s}));
    // Row 0 lies before today and is marked past, row 1 is today, and row 2, after today, carries
    // neither mark.
    EXPECT_TRUE(w.RowIsPast(0));
    EXPECT_FALSE(w.RowIsToday(0));
    EXPECT_TRUE(w.RowIsToday(1));
    EXPECT_FALSE(w.RowIsPast(1));
    EXPECT_FALSE(w.RowIsToday(2));
    EXPECT_FALSE(w.RowIsPast(2));
}

// The four quick buttons, each expected to set both pickers and the range panel.
TEST_F(Calendar, QuickRangesAroundToday)
{
    TWokanda &w = open();
    const struct {
        QPushButton *button;
        QDate from, to;
    } cases[] = {
        {control<QPushButton>(w, u"btnDzis"), kToday, kToday},
        {control<QPushButton>(w, u"btnTenTydzien"), QDate(2026, 3, 9), QDate(2026, 3, 15)},
        {control<QPushButton>(w, u"btnNastepnyTydzien"), QDate(2026, 3, 16), QDate(2026, 3, 22)},
        {control<QPushButton>(w, u"btnTenMiesiac"), QDate(2026, 3, 1), QDate(2026, 3, 31)},
    };
    // Each click replaces both ends of the range, whatever the previous button left.
    for (const auto &t : cases) {
        SCOPED_TRACE(t.button->text().toStdString());
        t.button->click();
        EXPECT_EQ(control<QDateEdit>(w, u"dtOd")->date(), t.from);
        EXPECT_EQ(control<QDateEdit>(w, u"dtDo")->date(), t.to);
        EXPECT_EQ(panel(1),
                  QStringLiteral("Od ") + t.from.toString(Qt::ISODate) + QStringLiteral(" do ") +
                      t.to.toString(Qt::ISODate));
    }
    // A Sunday belongs to the week that began on the Monday before it.
    EXPECT_EQ(TWokanda::WeekOf(QDate(2026, 3, 15)), std::make_pair(QDate(2026, 3, 9), QDate(2026, 3, 15)));
    // February 2024 is a leap month, so the month's last day is the 29th.
    EXPECT_EQ(TWokanda::MonthOf(QDate(2024, 2, 10)), std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
}

// Six cases, one per situation: a hearing tomorrow, only past hearings, a bailiff's date with a
// past hearing, no hearing at all, a hearing today, and one old hearing.
TEST_F(Calendar, CasesWithoutAHearingAhead)
{
    const QString tomorrow = addCase(QStringLiteral("1/26"));
    const QString past = addCase(QStringLiteral("2/26"));
    const QString bailiff = addCase(QStringLiteral("3/26"), QStringLiteral("2026-01-05"));
    const QString none = addCase(QStringLiteral("4/26"));
    const QString today = addCase(QStringLiteral("5/26"));
    const QString older = addCase(QStringLiteral("6/26"));
    // A hearing 30 days back does not put the case in the list: the later one tomorrow keeps it
    // out.
    addHearing(tomorrow, kToday.addDays(-30));
    addHearing(tomorrow, kToday.addDays(1));
    addHearing(past, QDate(2026, 1, 20), QStringLiteral("pierwsza"));
    addHearing(past, QDate(2026, 2, 20), QStringLiteral("odroczona"));
    // This case has only a past hearing but also a bailiff's date, and it is absent from the list
    // below, so a case with a bailiff's date is not listed.
    addHearing(bailiff, QDate(2025, 12, 1));
    // A hearing today counts as one ahead: case 5/26 is not listed.
    addHearing(today, kToday);
    addHearing(older, QDate(2025, 6, 2));

    TWokanda &w = open();
    // The checkbox switches the mode; the second click near the end switches it back.
    control<QCheckBox>(w, u"cbBezTerminu")->click();
    EXPECT_TRUE(w.NoFutureHearing());
    // In this mode the first column holds the case's last hearing, and its title changes with it.
    EXPECT_EQ(control<VelmoGrid>(w, u"casesGrid")->column(0).title, QStringLiteral("Ostatni termin"));
    // No hearing at all first, then the oldest last hearing.
    EXPECT_EQ(shown({0, 1, 2, 7}),
              (QStringList{u"||4/26|"_s, u"2025-06-02|poniedziałek|6/26|"_s, u"2026-02-20|piątek|2/26|odroczona"_s}));
    // Three cases are listed: 4/26 with no hearing, then 6/26 (last on 2 June 2025) and 2/26 (last
    // on 20 February 2026); the count names cases, not hearings.
    EXPECT_EQ(panel(0), QStringLiteral("Spraw: 3"));
    EXPECT_EQ(panel(1), QStringLiteral("Bez wyznaczonego terminu od 2026-03-11"));
    // The range plays no part in this mode, so the date picker is disabled, and so is the
    // iCalendar export button.
    EXPECT_FALSE(control<QDateEdit>(w, u"dtOd")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(w, u"btnEksport")->isEnabled());
    // A last hearing before today is not marked past in this mode, though row 1's date is in June
    // 2025.
    EXPECT_FALSE(w.RowIsPast(1));

    // Back to the hearings of the range.
    control<QCheckBox>(w, u"cbBezTerminu")->click();
    // Switching back restores the range's title and list: only 11 March (5/26) and 12 March (1/26)
    // lie between 11 and 24 March.
    EXPECT_EQ(control<VelmoGrid>(w, u"casesGrid")->column(0).title, QStringLiteral("Data"));
    EXPECT_EQ(shown(), (QStringList{u"2026-03-11|5/26"_s, u"2026-03-12|1/26"_s}));
    // The iCalendar export is available again once the list is of hearings.
    EXPECT_TRUE(control<QPushButton>(w, u"btnEksport")->isEnabled());
}

// Three hearings of one case today, tomorrow and the day after; all rows belong to one case, so
// only the hearing's own Lp tells them apart.
TEST_F(Calendar, ReloadKeepsTheCurrentHearing)
{
    const QString a = addCase(QStringLiteral("1/26"));
    addHearing(a, kToday);
    addHearing(a, kToday.addDays(1));
    addHearing(a, kToday.addDays(2));
    TWokanda &w = open();
    // Row 1 is tomorrow's hearing.
    wokandaList()->moveTo(1);
    const QString lp = wokandaList()->fieldText(QStringLiteral("Lp"));
    // Another hearing today sorts before tomorrow's and pushes it from row 1 to row 2.
    addHearing(a, kToday); // a row before it
    // Reloading finds the current row again by the hearing's Lp, not by its index: row 2
    // afterwards holds the same hearing.
    w.LoadWokanda();
    EXPECT_EQ(wokandaList()->currentRow(), 2);
    EXPECT_EQ(wokandaList()->fieldText(QStringLiteral("Lp")), lp);
    // CurrentCaseLp gives the Lp of the row's case, not of the hearing.
    EXPECT_EQ(w.CurrentCaseLp(), a);
}

// Opened with no list, so the checks cover only the row picked and the list staying as it was.
TEST_F(Calendar, DoubleClickOrEnterOpensTheCaseOfTheRowAndKeepsTheList)
{
    const QString a = addCase(QStringLiteral("1/26"));
    const QString b = addCase(QStringLiteral("2/26"));
    addHearing(a, kToday);
    addHearing(b, kToday.addDays(1));
    addHearing(a, kToday.addDays(2));
    TWokanda &w = open();
    w.show();
    const QStringList before = shown();
    QWidget *cells = control<VelmoGrid>(w, u"casesGrid")->viewport();
    // The centre of row 1's case-number cell (column 2), in the viewport's coordinates, which the
    // mouse events use.
    const QPoint second = control<VelmoGrid>(w, u"casesGrid")
                              ->visualRect(control<VelmoGrid>(w, u"casesGrid")->model()->index(1, 2))
                              .center();
    // A single click first makes row 1 current, as with a user's double click.
    QTest::mouseClick(cells, Qt::LeftButton, {}, second);
    QTest::mouseDClick(cells, Qt::LeftButton, {}, second);
    EXPECT_EQ(w.CurrentCaseLp(), b);
    EXPECT_EQ(wokandaList()->currentRow(), 1);
    // Opening the case neither reloads nor reorders the list.
    EXPECT_EQ(shown(), before);
    wokandaList()->moveTo(2);
    // Return on the grid acts on the current row, here row 2, case a's second hearing.
    QTest::keyClick(control<VelmoGrid>(w, u"casesGrid"), Qt::Key_Return);
    EXPECT_EQ(w.CurrentCaseLp(), a);
    EXPECT_EQ(wokandaList()->currentRow(), 2);
    EXPECT_EQ(shown(), before);
    // A double click on a title opens nothing and moves nothing.
    QHeaderView *titles = control<VelmoGrid>(w, u"casesGrid")->horizontalHeader();
    // Clicks at x = 10, halfway down the header, land on the first column's title; afterwards the
    // current row must still be 2.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(10, titles->height() / 2));
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, QPoint(10, titles->height() / 2));
    EXPECT_EQ(wokandaList()->currentRow(), 2);
}

TEST_F(Calendar, DoubleClickOpensTheDetailsOfItsCaseAndAnulujKeepsTheCalendar)
{
    // The details window needs the main window: Main is set for the whole test and cleared at its
    // end, before `main` is destroyed.
    TMain main;
    Main = &main;
    const QString a = addCase(QStringLiteral("1/26"));
    const QString b = addCase(QStringLiteral("2/26"));
    addHearing(a, kToday);
    addHearing(b, kToday.addDays(1));
    // The main window's list is the target of the calendar's command for a case's details.
    TWokanda &w = open(&main.List());
    w.show();
    const QStringList before = shown({0, 1, 2, 3, 4, 5, 6, 7});
    QWidget *cells = control<VelmoGrid>(w, u"casesGrid")->viewport();
    const QPoint second = control<VelmoGrid>(w, u"casesGrid")
                              ->visualRect(control<VelmoGrid>(w, u"casesGrid")->model()->index(1, 2))
                              .center();
    QTest::mouseClick(cells, Qt::LeftButton, {}, second);
    bool opened = false;
    // withModal performs the double click and hands the modal window that opens to the second
    // function, which ends it with Anuluj.
    testsupport::withModal([&] { QTest::mouseDClick(cells, Qt::LeftButton, {}, second); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               opened = true;
                               EXPECT_EQ(s->CaseLp(), b);
                               EXPECT_EQ(control<QLineEdit>(*s, u"eZO")->text(), QStringLiteral("2/26"));
                               // While the details window is open every transaction of its session
                               // is active; after Anuluj none stays open beside the register's, as
                               // activeBesideRegister() checks below.
                               for (sql::Transaction *t : s->Session().Areas())
                                   EXPECT_TRUE(t->active());
                               // An edit Anuluj must discard: the database still holds 2/26
                               // afterwards.
                               control<QLineEdit>(*s, u"eZO")->setText(QStringLiteral("9/26"));
                               QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
                           });
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown({0, 1, 2, 3, 4, 5, 6, 7}), before);
    EXPECT_EQ(w.CurrentCaseLp(), b);
    EXPECT_EQ(value(QStringLiteral("SELECT ZO FROM Sprawy WHERE Lp = ") + b), QStringLiteral("2/26"));
    EXPECT_EQ(areas::activeBesideRegister(), 0);
    Main = nullptr;
}

// The calendar opened by its command takes the keys at once.
TEST_F(Calendar, ArrowKeysMoveTheHearingAsSoonAsTheCalendarOpens)
{
    // The calendar is opened through the main window's action rather than open(), so focus is
    // checked as a user gets it.
    TMain main;
    Main = &main;
    main.show();
    // Four cases, each with one hearing on one of the next four days, so there are rows to move
    // over.
    for (int i = 0; i < 4; ++i)
        addHearing(addCase(QStringLiteral("%1/26").arg(i + 1)), kToday.addDays(i));
    control<QAction>(main, u"ActionWokanda")->trigger();
    ASSERT_NE(Wokanda, nullptr);
    // Waits up to 200 rounds of 10 ms for the calendar to become the active window, since
    // activation arrives through the event loop.
    for (int i = 0; i < 200 && QApplication::activeWindow() != Wokanda; ++i)
        testsupport::pump(10);
    // The shared check that the arrow keys move the grid's current record.
    testsupport::expectKeysMoveTheRecord(control<VelmoGrid>(*Wokanda, u"casesGrid"));
    // Deleted while Main still points at the live main window.
    delete Wokanda;
    Main = nullptr;
}

// The details window opened from the calendar gives the activation back to
// the calendar when it closes (not to the main window, its owner, which
// would cover the calendar), whichever way it closes.
TEST_F(Calendar, CalendarIsActiveAgainAfterTheDetailsWindowCloses)
{
    // The main window is shown so that it can be active and activation has somewhere else to go.
    TMain main;
    Main = &main;
    main.show();
    const QString a = addCase(QStringLiteral("1/26"));
    addHearing(a, kToday);
    control<QAction>(main, u"ActionWokanda")->trigger();
    ASSERT_NE(Wokanda, nullptr);
    // Waits up to about two seconds (200 × 10 ms) for `w` to become active and reports whether it
    // did.
    auto activeIs = [](QWidget *w) {
        for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
            testsupport::pump(10);
        return QApplication::activeWindow() == w;
    };
    ASSERT_TRUE(activeIs(Wokanda));
    // The first round closes the details with Anuluj, the second with OK; both must give
    // activation back to the calendar.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Anuluj");
        bool opened = false;
        // Return goes to the focused widget, which is the grid once the calendar is active; each
        // round ends by checking the grid has the focus again, so the second round starts the same
        // way.
        testsupport::withModal([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
                               [&](QWidget *window) {
                                   auto *s = qobject_cast<TSzczegoly *>(window);
                                   ASSERT_NE(s, nullptr);
                                   opened = true;
                                   // Checked inside the modal: the details window itself is active
                                   // while it is open.
                                   EXPECT_TRUE(activeIs(s));
                                   QTest::mouseClick(control<QPushButton>(*s, ok ? u"okButton" : u"cancelButton"),
                                                     Qt::LeftButton);
                               });
        EXPECT_TRUE(opened);
        // On failure the message names the window that did become active, or "none".
        EXPECT_TRUE(activeIs(Wokanda)) << "active: "
                                       << (QApplication::activeWindow()
                                               ? QApplication::activeWindow()->objectName().toStdString()
                                               : std::string("none"));
        // Focus returns to the grid, not only activation to the window.
        EXPECT_EQ(QApplication::focusWidget(), control<VelmoGrid>(*Wokanda, u"casesGrid"));
    }
    delete Wokanda;
    Main = nullptr;
}

// One calendar per main window, reached from the menu, the shortcut and the tool bar.
TEST_F(Calendar, MainWindowOpensOneCalendar)
{
    TMain main;
    Main = &main;
    EXPECT_EQ(control<QAction>(main, u"ActionWokanda")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    // The menu text carries the shortcut after a tab; only the part before it is compared.
    EXPECT_EQ(control<QAction>(main, u"miWokanda")->text().section(QLatin1Char('\t'), 0, 0),
              QStringLiteral("&Wokanda..."));
    // Before the deadlines' item and the conflict check's, the last.
    const QList<QAction *> items = control<QMenu>(main, u"MenuSprawy")->actions();
    // The calendar's item is third from the end of the case menu.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[items.size() - 3], control<QAction>(main, u"miWokanda"));
    EXPECT_EQ(items[items.size() - 2], control<QAction>(main, u"miTerminy"));
    EXPECT_EQ(items.last(), control<QAction>(main, u"miKonflikt"));
    EXPECT_EQ(control<QToolButton>(main, u"btnWokanda")->text(), QStringLiteral("Wokanda"));
    // Both tool buttons checked here share one fixed size.
    EXPECT_EQ(control<QToolButton>(main, u"btnWokanda")->size(), QSize(75, 22));
    // After "Wróć" on the tool bar, then the conflict check's button.
    const QList<QAction *> bar = control<QToolBar>(main, u"ToolBar")->actions();
    // The last three tool bar actions are, in order, backButton, btnWokanda and btnKonflikt.
    ASSERT_GE(bar.size(), 3);
    EXPECT_EQ(control<QToolBar>(main, u"ToolBar")->widgetForAction(bar.last()),
              control<QToolButton>(main, u"btnKonflikt"));
    EXPECT_EQ(control<QToolBar>(main, u"ToolBar")->widgetForAction(bar[bar.size() - 2]),
              control<QToolButton>(main, u"btnWokanda"));
    EXPECT_EQ(control<QToolBar>(main, u"ToolBar")->widgetForAction(bar[bar.size() - 3]),
              control<QToolButton>(main, u"backButton"));
    EXPECT_EQ(control<QToolButton>(main, u"btnKonflikt")->size(), QSize(75, 22));

    control<QToolButton>(main, u"btnWokanda")->click();
    ASSERT_NE(Wokanda, nullptr);
    TWokanda *first = Wokanda;
    EXPECT_TRUE(first->isVisible());
    // The calendar is a child of the main window, which is why findChildren can count it below.
    EXPECT_EQ(first->parentWidget(), &main);
    EXPECT_TRUE(wokandaList()->isOpen());
    // A second command while the calendar exists brings back the same window instead of making
    // another.
    control<QAction>(main, u"ActionWokanda")->trigger();
    EXPECT_EQ(Wokanda, first);
    EXPECT_EQ(main.findChildren<TWokanda *>().size(), 1);

    // Closing destroys it; the next command opens a new one.
    first->close();
    // close() leaves the window to a deferred deletion; sending the posted DeferredDelete events
    // runs it now, after which the global is expected back at nullptr.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Wokanda, nullptr);
    control<QAction>(main, u"ActionWokanda")->trigger();
    EXPECT_NE(Wokanda, nullptr);
    delete Wokanda;
    Main = nullptr;
}

// The morning view on the status bar opens the calendar on its range, by a
// click or by Ctrl+T; without it the calendar opens as always.
TEST_F(Calendar, MorningViewOpensTheCalendarOnItsRange)
{
    // Hearings today, tomorrow and in five days; the morning range of today and tomorrow takes
    // only the first two.
    const QString a = addCase(QStringLiteral("12/26"));
    addHearing(a, kToday);
    addHearing(a, kToday.addDays(1));
    addHearing(a, kToday.addDays(5));
    TMain main;
    Main = &main;
    // The morning panel is found by its object name and stays hidden until there is text to show.
    auto *morning = main.findChild<StatusPanel *>(QStringLiteral("StatusWokanda"));
    ASSERT_NE(morning, nullptr);
    EXPECT_TRUE(morning->isHidden());
    const auto click = [morning] { QTest::mouseClick(morning, Qt::LeftButton, {}, morning->rect().center()); };

    // The arguments are the text, the range's first day and its last day.
    main.ShowMorningHearings(QStringLiteral("Dziś: 1 rozprawa, jutro: 1"), kToday, kToday.addDays(1));
    EXPECT_FALSE(morning->isHidden());
    EXPECT_EQ(main.MorningHearingsText(), QStringLiteral("Dziś: 1 rozprawa, jutro: 1"));
    EXPECT_EQ(morning->accessibleName(), QStringLiteral("Dziś: 1 rozprawa, jutro: 1"));
    // The tool tip adds the command and its shortcut, on a second line, to the panel's text.
    EXPECT_EQ(morning->toolTip(), QStringLiteral("Dziś: 1 rozprawa, jutro: 1\nWokanda (Ctrl+T)"));
    click();
    ASSERT_NE(Wokanda, nullptr);
    EXPECT_EQ(Wokanda->DateFrom(), kToday);
    EXPECT_EQ(Wokanda->DateTo(), kToday.addDays(1));
    // Two hearings in the morning range; the one in five days lies outside it.
    EXPECT_EQ(wokandaList()->recordCount(), 2);
    // An open calendar turned elsewhere comes back to the range on a click.
    Wokanda->btnTenMiesiacClick();
    // A click on an already open calendar sets it back to the morning range instead of opening
    // another; the month button had moved its end to 31 March.
    click();
    EXPECT_EQ(Wokanda->DateTo(), kToday.addDays(1));
    delete Wokanda;

    // While the morning view shows, Ctrl+T's action also opens the calendar on the morning range.
    control<QAction>(main, u"ActionWokanda")->trigger(); // Ctrl+T
    ASSERT_NE(Wokanda, nullptr);
    EXPECT_EQ(Wokanda->DateFrom(), kToday);
    EXPECT_EQ(Wokanda->DateTo(), kToday.addDays(1));
    delete Wokanda;

    // No hearings: nothing on the bar, and the calendar's own two weeks.
    main.ShowMorningHearings(QString(), kToday, kToday.addDays(1));
    // Empty text hides the panel and drops the morning range, so the calendar returns to its two
    // weeks, ending 24 March.
    EXPECT_TRUE(morning->isHidden());
    control<QAction>(main, u"ActionWokanda")->trigger();
    ASSERT_NE(Wokanda, nullptr);
    EXPECT_EQ(Wokanda->DateTo(), kToday.addDays(13));
    delete Wokanda;
    Main = nullptr;
}

// ---------------------------------------------------------------- printing

TEST_F(Calendar, PrintsTheListShownThroughThePreview)
{
    // Two cases: 12/26 with a hearing today and a note, 4/26 with one in two days and one on 7
    // January that lies outside the range.
    const QString a = addCase(QStringLiteral("12/26"));
    const QString b = addCase(QStringLiteral("4/26"));
    addHearing(a, kToday, QStringLiteral("sala 5"));
    addHearing(b, kToday.addDays(2));
    addHearing(b, QDate(2026, 1, 7), QStringLiteral("pierwsza"));
    TWokanda &w = open();
    // Each entry: the mode, texts the first page must hold somewhere, and the expected detail
    // rows.
    const struct {
        bool noFuture;
        QStringList heading;
        QStringList rows;
    } cases[] = {
        {false,
         {u"Wokandor: Wokanda"_s, u"Od 2026-03-11 do 2026-03-24"_s, u"Terminów:"_s, u"2"_s},
         {u"2026-03-11|środa|12/26|I C 1/26|Kowalski Jan|Nowak Anna|ul. Długa 1|sala 5"_s,
          u"2026-03-13|piątek|4/26|I C 1/26|Kowalski Jan|Nowak Anna|ul. Długa 1"_s}},
        {true,
         {u"Wokandor: Wokanda"_s, u"Bez wyznaczonego terminu od 2026-03-11"_s, u"Spraw:"_s, u"0"_s, u"Ostatni"_s,
          u"termin"_s},
         {}},
    };
    // In the no-future mode nothing is listed, since both cases have a hearing today or later, so
    // that printout has headings and no rows.
    for (const auto &t : cases) {
        SCOPED_TRACE(t.noFuture ? "bez terminu" : "terminy");
        // The checkbox flips the mode, so it is clicked only when the window is not already in the
        // wanted one.
        if (w.NoFutureHearing() != t.noFuture)
            control<QCheckBox>(w, u"cbBezTerminu")->click();
        bool seen = false;
        whenPreviewReady([&] {
            seen = true;
            EXPECT_EQ(RaportWokandaPodglad->windowTitle(), QStringLiteral("Wokanda"));
            // The preview belongs to the calendar window, and once the printout is complete the
            // busy cursor is gone.
            EXPECT_EQ(RaportWokandaPodglad->parentWidget(), &w);
            EXPECT_TRUE(RaportWokandaPodglad->isVisible());
            EXPECT_FALSE(ui::isBusyCursor());
            EXPECT_EQ(RaportWokandaPodglad->StatusPanelText(1), QStringLiteral("Strona: 1 z 1"));
            // A4 paper, 210 by 297 millimetres.
            EXPECT_EQ(RaportWokanda->paperWidth, 210);
            EXPECT_EQ(RaportWokanda->paperHeight, 297);
            // Texts on the page are separate items: the count's label and its number print apart
            // ("Terminów:" and "2"), and the title "Ostatni termin" prints as two texts.
            const QStringList texts = RaportWokanda->Pages()->page(0)->allTexts();
            for (const QString &text : t.heading)
                EXPECT_TRUE(texts.contains(text)) << text.toStdString();
            for (const char *title : {"Dzień", "ZO", "Sygnatura", "Powód", "Pozwany", "Adres", "Uwagi"})
                EXPECT_TRUE(texts.contains(QString::fromUtf8(title))) << title;
            EXPECT_EQ(printedRows(), t.rows);
            // Closed through the preview's own button; the click on btnDrukuj returns once it is
            // gone.
            control<QToolButton>(*RaportWokandaPodglad, u"btnZamknij")->click();
        });
        control<QPushButton>(w, u"btnDrukuj")->click();
        EXPECT_TRUE(seen);
        EXPECT_EQ(RaportWokandaPodglad, nullptr);
        // The report object outlives its preview window, which is already nullptr here.
        ASSERT_NE(RaportWokanda, nullptr);
        // The window's own row stays where it was.
        EXPECT_EQ(wokandaList()->currentRow(), wokandaList()->recordCount() > 0 ? 0 : -1);
    }
}

namespace {

// The cells of the printout's rows, in millimetres from the band's corner.
struct PrintedCell {
    // Also -1 when a text starts left of the first edge, as the arithmetic in cellsOf gives.
    int column = -1; // the column whose cell holds the text
    QString text;
    // Both measured from the page's left margin, in the units of TRaportWokanda::Edges().
    double left = 0, right = 0; // the text's box
    // top is measured from the band's top, so it compares directly with the band's height.
    double top = 0, height = 0;
};

// The texts of one placed band, each with the column it stands in.
std::vector<PrintedCell> cellsOf(const report::Page &page, const report::PlacedBand &band, double marginLeft)
{
    std::vector<PrintedCell> out;
    // Column i spans edges[i] to edges[i + 1]; upper_bound below needs the edges in ascending
    // order.
    const std::vector<double> &edges = TRaportWokanda::Edges();
    for (const report::Item &item : page.items) {
        // The same rule as printedRows(): a text belongs to the band whose vertical span holds its
        // top.
        if (item.kind != report::Item::Text || item.y < band.top || item.y >= band.top + band.height)
            continue;
        PrintedCell c;
        c.text = page.textOf(item);
        // Subtracting the left margin puts x into the coordinates of the edges.
        c.left = item.x - marginLeft;
        c.right = c.left + item.w;
        c.top = item.y - band.top;
        c.height = item.h;
        // upper_bound gives the first edge strictly greater than the text's left; the one before
        // it is the cell's left edge. Example: with edges 0, 20 and 35, a text at 22 gets the edge
        // at index 2, so column 1; a text at exactly 20 also lands in column 1.
        const auto cell = std::upper_bound(edges.begin(), edges.end(), c.left);
        c.column = int(cell - edges.begin()) - 1;
        out.push_back(c);
    }
    return out;
}

} // namespace

// Two hearings whose cases fill every field to its full length, printed to check that each text
// stays inside its cell and nothing is lost.
TEST_F(Calendar, LongestValuesPrintWholeTheCaseNumberAndSignatureOnOneLine)
{
    // Every field at its full length: the widest case numbers the check
    // admits, twenty-character signatures, parties of 100 characters (a
    // word longer than its cell among them), a 40-character address and a
    // 30-character note.
    struct Case {
        // UTF-8 literals, turned into QString with fromUtf8 below, so each Polish letter counts as
        // one character.
        const char *zo, *sygnatura, *powod, *pozwany, *adres, *uwagi;
    };
    const Case cases[] = {
        {"12345/26", "XXVIII GNc 123456/26",
         "Spółdzielnia Mieszkaniowa \"Przyszłość\", Zarząd Budynków Komunalnych, Wodociągi Miejskie sp. z o.o. S",
         "Przedsiębiorstwo Gospodarki Mieszkaniowej, Wspólnota Mieszkaniowa Różana 5, Łukasz Źródło-Żółkiewski",
         "ul. Świętojańska 120/60, 81-391 Gdańsk W", "przesłuchanie świadków, sala 2"},
        {"+1234/26", "XXXVIII Nsm 12345/26",
         "Konstantynopolitańczykowianeczka Wielkopolska-Zachodniopomorska, Zarząd Budynków Komunalnych sp. z o",
         "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
         "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    };
    // The eight expected printed values of each case's row, in column order, for the checks inside
    // the preview.
    QStringList fields[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        CaseRow r;
        r.zo = QString::fromUtf8(c.zo);
        r.zolp = QStringLiteral("2260000");
        r.sygnatura1 = QString::fromUtf8(c.sygnatura);
        r.powod = QString::fromUtf8(c.powod);
        r.pozwany = QString::fromUtf8(c.pozwany);
        r.adres = QString::fromUtf8(c.adres);
        // These checks guard the test data itself: QString::size() counts UTF-16 units, and each
        // literal must have the stated length.
        ASSERT_EQ(r.zo.size(), 8);
        ASSERT_EQ(r.sygnatura1.size(), 20);
        ASSERT_EQ(r.powod.size(), 100);
        ASSERT_EQ(r.pozwany.size(), 100);
        ASSERT_EQ(r.adres.size(), 40);
        ASSERT_EQ(QString::fromUtf8(c.uwagi).size(), 30);
        // On a Monday: the longest weekday.
        addHearing(insertCase(r), QDate(2026, 3, 16 + 7 * int(i)), QString::fromUtf8(c.uwagi));
        // 16 + 7 × i gives 16 and 23 March, both Mondays and both inside the default range ending
        // on the 24th, so the first column reads "2026-03-16" and "2026-03-23".
        fields[i] = {QStringLiteral("2026-03-%1").arg(16 + 7 * int(i)),
                     QStringLiteral("poniedziałek"),
                     r.zo,
                     r.sygnatura1,
                     r.powod,
                     r.pozwany,
                     r.adres,
                     QString::fromUtf8(c.uwagi)};
    }
    TWokanda &w = open();
    ASSERT_EQ(control<VelmoGrid>(w, u"casesGrid")->model()->rowCount(), 2);
    bool seen = false;
    whenPreviewReady([&] {
        seen = true;
        const report::Page &page = *RaportWokanda->Pages()->page(0);
        const std::vector<double> &edges = TRaportWokanda::Edges();
        // The space each text keeps from its cell's left and right borders.
        const double pad = TRaportWokanda::Padding;
        int row = 0;
        for (const report::PlacedBand &band : page.bands) {
            if (band.row < 0)
                continue;
            SCOPED_TRACE(row);
            ASSERT_LT(row, 2);
            const std::vector<PrintedCell> cells = cellsOf(page, band, RaportWokanda->marginLeft);
            // Becomes the largest number of text lines in any of the row's columns.
            int lines = 1;
            for (int column = 0; column < 8; ++column) {
                SCOPED_TRACE(column);
                QStringList parts;
                double lastTop = -1;
                // Cells come in page order, so the parts of a wrapped value arrive top to bottom.
                for (const PrintedCell &c : cells) {
                    if (c.column != column)
                        continue;
                    parts << c.text;
                    // Inside its cell, clear of its borders, one line below the other.
                    EXPECT_GE(c.left, edges[size_t(column)] + pad - 1e-4) << c.text.toStdString();
                    EXPECT_LE(c.right, edges[size_t(column) + 1] - pad + 1e-4) << c.text.toStdString();
                    // Each line of a column lies below the one before; lastTop starts at -1 so a
                    // first line at top 0 passes.
                    EXPECT_GT(c.top, lastTop);
                    // The last line's bottom stays within the band, so the band grew to hold it.
                    EXPECT_LE(c.top + c.height, band.height + 1e-4);
                    lastTop = c.top;
                }
                // Every column of the row must print something, since every field is filled.
                ASSERT_FALSE(parts.isEmpty());
                lines = std::max(lines, int(parts.size()));
                const QString whole = fields[row][column];
                // Columns 0 to 3 are the date, the weekday, the case number and the signature.
                if (column <= 3) {
                    // The date, the weekday, the case number and the signature: whole, on one line.
                    EXPECT_EQ(parts, QStringList{whole});
                } else {
                    // The rest whole, broken between words (a word wider
                    // than the cell between letters), nothing left out.
                    EXPECT_EQ(parts.join(QString()).remove(QLatin1Char(' ')), QString(whole).remove(QLatin1Char(' ')));
                    // Each line is a stretch of the original value, so breaking added no text such
                    // as a hyphen; removing spaces in the join check before this covers breaks
                    // that fall at spaces.
                    for (const QString &p : parts)
                        EXPECT_TRUE(whole.contains(p)) << p.toStdString();
                    // An ellipsis would mean a shortened value.
                    EXPECT_FALSE(parts.join(QString()).contains(QStringLiteral("…")));
                }
            }
            // The row is as high as its longest text, and so are its cells.
            EXPECT_GT(lines, 2);
            // Cell borders are Rect items whose top is the band's top; a row has one per column.
            int cellsOfRow = 0;
            for (const report::Item &item : page.items)
                if (item.kind == report::Item::Rect && std::abs(item.y - band.top) < 1e-4) {
                    ++cellsOfRow;
                    EXPECT_NEAR(item.h, band.height, 1e-4);
                }
            // Eight columns, so eight rectangles, each as high as the band.
            EXPECT_EQ(cellsOfRow, 8);
            ++row;
        }
        // Both rows were printed on the first page.
        EXPECT_EQ(row, 2);
        RaportWokandaPodglad->close();
    });
    // Starts the printout; the check above runs once the preview is ready and closes it.
    control<QPushButton>(w, u"btnDrukuj")->click();
    EXPECT_TRUE(seen);
}

// 120 hearings of one case whose defendant is long enough to wrap, so the printout runs over
// several pages.
TEST_F(Calendar, LongListPrintsOnNumberedPagesInItsOrderWithTheHeadingsOnEach)
{
    CaseRow longParty;
    longParty.zo = QStringLiteral("1/26");
    longParty.pozwany =
        QStringLiteral("Przedsiębiorstwo Gospodarki Mieszkaniowej, Wodociągi Miejskie sp. z o.o., Żółć Łukasz");
    const QString a = insertCase(longParty);
    // i % 14 spreads the hearings over days 0 to 13, all inside the default range; the notes n0 to
    // n119 keep the rows distinct.
    for (int i = 0; i < 120; ++i)
        addHearing(a, kToday.addDays(i % 14), QStringLiteral("n%1").arg(i));
    TWokanda &w = open();
    ASSERT_EQ(panel(0), QStringLiteral("Terminów: 120"));
    bool seen = false;
    whenPreviewReady([&] {
        seen = true;
        const report::PageStore &store = *RaportWokanda->Pages();
        // 120 rows of several lines need at least three pages here.
        ASSERT_GE(store.count(), 3);
        const QStringList rows = printedRows();
        // Every hearing is printed exactly once across the pages, none lost at a page break.
        ASSERT_EQ(rows.size(), 120);
        // The printed dates follow the list row for row: printed row r's first cell equals the
        // Data field of the query's row r.
        for (int r = 0; r < 120; ++r)
            EXPECT_EQ(rows[r].section(QLatin1Char('|'), 0, 0),
                      wokandaList()->text(r, wokandaList()->fieldIndex(QStringLiteral("Data"))));
        const QStringList titles = {u"Data"_s,  u"Dzień"_s,   u"ZO"_s,    u"Sygnatura"_s,
                                    u"Powód"_s, u"Pozwany"_s, u"Adres"_s, u"Uwagi"_s};
        for (int p = 0; p < store.count(); ++p) {
            SCOPED_TRACE(p + 1);
            const report::Page &page = *store.page(p);
            // Each page carries its own number as a text.
            EXPECT_TRUE(page.allTexts().contains(QString::number(p + 1)));
            // The headings open every page, under the title on the first.
            QStringList order;
            // Band names in the order they were placed on the page.
            for (const report::PlacedBand &band : page.bands)
                order << band.name;
            // On page 1 the column headings are the second band, after the title; on later pages
            // the first; never twice on a page.
            EXPECT_EQ(order.indexOf(QStringLiteral("columnHeader")), p == 0 ? 1 : 0);
            EXPECT_EQ(order.count(QStringLiteral("columnHeader")), 1);
            // The heading band, at the position found above.
            const report::PlacedBand &header = page.bands[size_t(p == 0 ? 1 : 0)];
            // On page 1 the headings sit 17.1 lower than on later pages, below the title band.
            EXPECT_NEAR(header.top, p == 0 ? 15 + 17.1 : 15, 1e-4);
            QStringList headings;
            // The heading texts, one per column in order; a wrapped title would add texts and fail
            // the match.
            for (const PrintedCell &c : cellsOf(page, header, RaportWokanda->marginLeft))
                headings << c.text;
            EXPECT_EQ(headings, titles);
            // No text reaches beyond its cell.
            for (const report::PlacedBand &band : page.bands) {
                if (band.row < 0)
                    continue;
                for (const PrintedCell &c : cellsOf(page, band, RaportWokanda->marginLeft)) {
                    // A negative column would mean a text starting left of the first edge.
                    ASSERT_GE(c.column, 0);
                    EXPECT_LE(c.right, TRaportWokanda::Edges()[size_t(c.column) + 1]) << c.text.toStdString();
                }
            }
        }
        // The long party is printed whole over the lines of its row.
        const QStringList cells = rows.first().split(QLatin1Char('|'));
        // The first printed row, split back into cells; the party's lines begin at the one
        // starting with "Przedsiębiorstwo".
        const auto party = std::find_if(cells.begin(), cells.end(), [](const QString &c) {
            return c.startsWith(QStringLiteral("Przedsiębiorstwo"));
        });
        ASSERT_NE(party, cells.end());
        QStringList parts;
        // The party's lines run until the address, which starts with "ul." in the fixture's data.
        for (auto it = party; it != cells.end() && !it->startsWith(QStringLiteral("ul.")); ++it)
            parts << *it;
        // Joined with single spaces the lines give back the whole party: breaks fall at spaces and
        // drop them.
        EXPECT_EQ(parts.join(QLatin1Char(' ')), longParty.pozwany);
        RaportWokandaPodglad->close();
    });
    control<QPushButton>(w, u"btnDrukuj")->click();
    EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- export

namespace {

// Reads an iCalendar file with Python's icalendar package and returns its
// events, each with its UID, start and end date, summary, description and
// location as the parser understood them.
QJsonArray parsedEvents(const QString &path)
{
    // Run with python3 -c, so the file's path arrives as sys.argv[1]. decoded() turns DTSTART and
    // DTEND into date objects, so isoformat() gives "2026-03-11" for an all-day event; DESCRIPTION
    // and LOCATION default to an empty string when absent.
    const QString script = QStringLiteral(R"(
import json, sys
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for e in cal.walk('VEVENT'):
    out.append({'uid': str(e['UID']), 'start': e.decoded('DTSTART').isoformat(),
                'end': e.decoded('DTEND').isoformat(), 'summary': str(e['SUMMARY']),
                'description': str(e.get('DESCRIPTION', '')), 'location': str(e.get('LOCATION', ''))})
print(json.dumps({'version': str(cal['VERSION']), 'events': out}))
)");
    // The script prints one JSON object: the calendar's VERSION and the list of events in file
    // order.
    QProcess python;
    // Debian's own interpreter, which the python3-icalendar package serves.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // EXPECT, not ASSERT: gtest's ASSERT macros work only in functions returning void. If the run
    // fails, its output holds no JSON, fromJson yields an empty object, and the callers' size
    // checks fail.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // An iCalendar file must declare VERSION 2.0.
    EXPECT_EQ(root.value(QStringLiteral("version")).toString(), QStringLiteral("2.0"));
    return root.value(QStringLiteral("events")).toArray();
}

} // namespace

// Two cases with the same parties and address: 12/26 with a signature and a town, 3/26 with
// neither.
TEST_F(Calendar, ExportIsReadByACalendarParser)
{
    CaseRow r;
    r.zo = QStringLiteral("12/26");
    r.sygnatura1 = QStringLiteral("I C 345/26");
    r.powod = QStringLiteral("Spółdzielnia Mieszkaniowa \"Śródmieście\", Żółć Łukasz");
    r.pozwany = QStringLiteral("Woźniak Jadwiga");
    r.adres = QStringLiteral("ul. Źródlana 5/7");
    r.miejscowosc = QStringLiteral("Gdańsk");
    const QString a = insertCase(r);
    // Reusing r keeps every other field; only the case number, signature and town change.
    r.zo = QStringLiteral("3/26");
    r.sygnatura1.clear();
    r.miejscowosc.clear();
    const QString b = insertCase(r);
    // The note holds a comma, a semicolon and one backslash, each of which iCalendar text must
    // escape.
    addHearing(a, kToday, QStringLiteral("sala 1, piętro; a\\b"));
    addHearing(b, kToday.addDays(5));
    // 40 days on is past the default range ending 24 March, so two hearings are exported.
    addHearing(a, kToday.addDays(40)); // outside the range

    QTemporaryDir out;
    const QString first = out.filePath(QStringLiteral("wokanda.ics"));
    const QString second = out.filePath(QStringLiteral("again.ics"));
    TWokanda &w = open();
    // Exported twice, to different files, so the UIDs of the two exports can be compared.
    for (const QString &target : {first, second}) {
        // The next file dialog returns this path instead of asking.
        ui::queueFileAnswer(target);
        // Declares that a message box is expected; Messages::last() then gives its text.
        Messages::expect();
        control<QPushButton>(w, u"btnEksport")->click();
        ASSERT_EQ(Messages::last().text, QStringLiteral("Zapisano terminów: 2"));
        ASSERT_TRUE(QFile::exists(target));
    }

    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // CRLF line ends, no physical line longer than 75 octets, and the long
    // description folded rather than cut.
    EXPECT_TRUE(bytes.endsWith("END:VCALENDAR\r\n"));
    // Every LF has a CR before it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    // Each physical line, CR removed, fits in 75 octets; the piece after the final CRLF is empty
    // and passes.
    for (const QByteArray &line : bytes.split('\n'))
        EXPECT_LE(line.size() - (line.endsWith('\r') ? 1 : 0), 75) << line.toStdString();
    // A CRLF followed by a space marks a folded continuation line.
    EXPECT_TRUE(bytes.contains("\r\n "));
    // Unfolded by removing each CRLF-space, the note appears escaped: "\," for the comma, "\;" for
    // the semicolon and "\\" for the backslash.
    EXPECT_TRUE(QByteArray(bytes).replace("\r\n ", "").contains("Uwagi: sala 1\\, piętro\\; a\\\\b"));

    const QJsonArray events = parsedEvents(first);
    ASSERT_EQ(events.size(), 2);
    const QJsonObject e1 = events[0].toObject(), e2 = events[1].toObject();
    EXPECT_EQ(e1[QStringLiteral("start")].toString(), QStringLiteral("2026-03-11"));
    // The end is the next day: an all-day event's DTEND is exclusive.
    EXPECT_EQ(e1[QStringLiteral("end")].toString(), QStringLiteral("2026-03-12"));
    // Summary: "Rozprawa", the case number, then a dash and the signature when there is one; 3/26,
    // without a signature, gets no dash.
    EXPECT_EQ(e1[QStringLiteral("summary")].toString(), QStringLiteral("Rozprawa 12/26 – I C 345/26"));
    EXPECT_EQ(e1[QStringLiteral("description")].toString(),
              QStringLiteral("Powód: Spółdzielnia Mieszkaniowa \"Śródmieście\", Żółć Łukasz\nPozwany: Woźniak Jadwiga\n"
                             "Adres: ul. Źródlana 5/7\nUwagi: sala 1, piętro; a\\b"));
    // The town becomes the event's location; with no town the location is empty.
    EXPECT_EQ(e1[QStringLiteral("location")].toString(), QStringLiteral("Gdańsk"));
    EXPECT_EQ(e2[QStringLiteral("start")].toString(), QStringLiteral("2026-03-16"));
    EXPECT_EQ(e2[QStringLiteral("summary")].toString(), QStringLiteral("Rozprawa 3/26"));
    EXPECT_EQ(e2[QStringLiteral("location")].toString(), QString());
    // Each hearing has its own UID.
    EXPECT_NE(e1[QStringLiteral("uid")].toString(), e2[QStringLiteral("uid")].toString());

    // A second export gives every hearing the same UID.
    const QJsonArray again = parsedEvents(second);
    ASSERT_EQ(again.size(), 2);
    // The same hearing gets the same UID in both exports, so importing twice can match events
    // instead of adding them again.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(again[i].toObject()[QStringLiteral("uid")].toString(),
                  events[i].toObject()[QStringLiteral("uid")].toString());
    // The UID is "termin-", the hearing's Lp and "@wokandor"; the first event is the hearing
    // inserted first, whose Lp is the lowest.
    EXPECT_EQ(e1[QStringLiteral("uid")].toString(),
              QStringLiteral("termin-") + value(QStringLiteral("SELECT MIN(Lp) FROM Terminy")) +
                  QStringLiteral("@wokandor"));
}

// Either list to a workbook as it is shown: the hearing's date a date cell,
// the case number and the signature texts, the status bar's panels as they
// were.
TEST_F(Calendar, ListsGoToAWorkbookWithTypedCells)
{
    // The values test the cell types: a plaintiff starting with "=" that must stay text, quotes, a
    // semicolon, and an address with a line break.
    CaseRow r;
    r.zo = QStringLiteral("1/01");
    r.sygnatura1 = QStringLiteral("I C 1/01");
    r.powod = QStringLiteral("=Żółć \"Łukasz\"; i s-ka");
    r.adres = QStringLiteral("ul. Źródlana 5\nlok. 7");
    const QString a = insertCase(r);
    addHearing(a, kToday, QStringLiteral("sala 1; piętro"));
    // A second case whose only hearing, in June 2025, lies outside the range; it appears only in
    // the no-future list.
    addHearing(addCase(QStringLiteral("2/26")), QDate(2025, 6, 2));

    QTemporaryDir out;
    TWokanda &w = open();
    // Each export answers the file dialog, expects the count message and checks the dialog's
    // caption, then reads the workbook back.
    auto exported = [&](const QString &name) {
        ui::queueFileAnswer(out.filePath(name));
        Messages::expect();
        control<QPushButton>(w, u"btnArkusz")->click();
        EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisano pozycji: 1"));
        EXPECT_EQ(ui::lastFileDialog().caption, QStringLiteral("Eksport do arkusza"));
        // readXlsx gives the sheet names, rows of typed cells, each cell's number format and the
        // frozen pane.
        return testsupport::readXlsx(out.filePath(name));
    };
    EXPECT_EQ(control<QPushButton>(w, u"btnArkusz")->text(), QStringLiteral("Eksport do arkusza..."));
    const testsupport::SheetRead hearings = exported(QStringLiteral("wokanda.xlsx"));
    ASSERT_TRUE(hearings.ok) << hearings.error.toStdString();
    EXPECT_EQ(hearings.sheets, QStringList{u"Wokanda"_s});
    ASSERT_EQ(hearings.rows.size(), 2);
    QStringList cells;
    // Row 0 is the heading row, the grid's column titles.
    for (const testsupport::SheetCell &c : hearings.rows[0])
        cells << c.value;
    EXPECT_EQ(cells,
              (QStringList{u"Data"_s, u"Dzień"_s, u"ZO"_s, u"Sygnatura"_s, u"Powód"_s, u"Pozwany"_s, u"Adres"_s,
                           u"Uwagi"_s}));
    cells.clear();
    // Type letters: "d" for a date cell, "s" for a string cell; the leading "=" stays part of a
    // string rather than a formula, and the line break stays inside the address cell.
    for (const testsupport::SheetCell &c : hearings.rows[1])
        cells << c.type + u':' + c.value;
    EXPECT_EQ(
        cells,
        (QStringList{u"d:2026-03-11"_s, u"s:środa"_s, u"s:1/01"_s, u"s:I C 1/01"_s, u"s:=Żółć \"Łukasz\"; i s-ka"_s,
                     u"s:Nowak Anna"_s, u"s:ul. Źródlana 5\nlok. 7"_s, u"s:sala 1; piętro"_s}));
    // The date cell carries a day-month-year display format.
    EXPECT_EQ(hearings.rows[1][0].format, QStringLiteral("dd.mm.yyyy"));
    // The pane is frozen at A2, keeping the heading row in view.
    EXPECT_EQ(hearings.freeze, QStringLiteral("A2"));
    // Exporting leaves the status bar's count as it was.
    EXPECT_EQ(panel(0), QStringLiteral("Terminów: 1"));

    // The cases without a hearing ahead: the date is their last one.
    control<QCheckBox>(w, u"cbBezTerminu")->click();
    // Unlike the iCalendar export, the workbook export stays enabled in the no-future mode.
    EXPECT_TRUE(control<QPushButton>(w, u"btnArkusz")->isEnabled());
    const testsupport::SheetRead cases = exported(QStringLiteral("bez.xlsx"));
    ASSERT_TRUE(cases.ok) << cases.error.toStdString();
    ASSERT_EQ(cases.rows.size(), 2);
    EXPECT_EQ(cases.rows[0][0].value, QStringLiteral("Ostatni termin"));
    // Case 1/01 has a hearing today and drops out; 2/26 remains, with its last hearing of 2 June
    // 2025 as a date cell.
    EXPECT_EQ(cases.rows[1][0].type + cases.rows[1][0].value, QStringLiteral("d2025-06-02"));
    EXPECT_EQ(cases.rows[1][2].value, QStringLiteral("2/26"));
}

// Two targets that cannot be written: a path that is a directory, and a file inside a directory
// that does not exist.
TEST_F(Calendar, ExportThatCannotBeWrittenLeavesNothing)
{
    const QString a = addCase(QStringLiteral("1/26"));
    addHearing(a, kToday);
    QTemporaryDir out;
    // A directory under a file's name makes opening that path for writing fail.
    QDir(out.path()).mkdir(QStringLiteral("folder.ics"));
    // An unrelated file that must survive every failed attempt.
    const QString older = out.filePath(QStringLiteral("older.ics"));
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    const QString targets[] = {out.filePath(QStringLiteral("folder.ics")),
                               out.filePath(QStringLiteral("missing/wokanda.ics"))};
    TWokanda &w = open();
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QPushButton>(w, u"btnEksport")->click();
        EXPECT_EQ(Messages::last().text, QStringLiteral("Nie udało się zapisać pliku"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
        // Hidden entries are listed too, so any leftover temporary file would show; only the two
        // entries made above may remain.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{u"folder.ics"_s, u"older.ics"_s}));
        // Nothing was written inside the directory either.
        EXPECT_TRUE(QDir(out.filePath(QStringLiteral("folder.ics"))).isEmpty());
    }
    // Cancelling the dialog writes nothing and shows nothing.
    ui::queueFileAnswer(std::nullopt);
    // The queued empty answer stands for a cancelled dialog.
    control<QPushButton>(w, u"btnEksport")->click();
    // No pending answers left shows the dialog was shown and took the queued cancel.
    EXPECT_EQ(ui::pendingFileAnswers(), 0);
}

namespace {

// The events of an iCalendar file as Python's icalendar package reads them:
// UID, start, end, summary and the reminders (their trigger in seconds from
// the start, action and text), by UID.
QJsonObject parsedEventsWithAlarms(const QString &path)
{
    // Like parsedEvents, but keyed by UID and with each event's VALARM components; a trigger
    // decodes to a timedelta, whose total_seconds() is negative for a reminder before the event's
    // start.
    const QString script = QStringLiteral(R"(
import json, sys
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = {}
for e in cal.walk('VEVENT'):
    alarms = [{'trigger': a.decoded('TRIGGER').total_seconds(), 'action': str(a['ACTION']),
               'description': str(a['DESCRIPTION'])} for a in e.walk('VALARM')]
    out[str(e['UID'])] = {'start': e.decoded('DTSTART').isoformat(), 'end': e.decoded('DTEND').isoformat(),
                          'summary': str(e['SUMMARY']), 'description': str(e.get('DESCRIPTION', '')),
                          'alarms': alarms}
print(json.dumps(out))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // A failed run leaves an empty object. QJsonObject keeps its keys sorted, so keys() compares
    // directly between exports.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// One hearing and five deadlines of one case; only the two open ones ending inside the range are
// exported, each with one reminder.
TEST_F(Calendar, ExportAddsTheOpenDeadlinesOfTheRangeWithAReminderTwoWorkingDaysBefore)
{
    // Run on the test connection before any row is inserted into Terminy_procesowe.
    cases::PrepareDeadlines(DM->Connection());
    CaseRow r;
    r.zo = QStringLiteral("12/26");
    r.sygnatura1 = QStringLiteral("I C 345/26");
    r.pozwany = QStringLiteral("Woźniak Jadwiga");
    const QString a = insertCase(r);
    addHearing(a, kToday.addDays(2));
    // Inserts one deadline and returns its Lp; `met` is the date it was done on, or nullptr for an
    // open one, stored as NULL.
    auto deadline = [&](const QString &what, const QDate &end, const char *met) {
        // The generator's next value read through RDB$DATABASE, Firebird's one-row table, so the
        // Lp is known before the insert and can be returned.
        const QString lp = value(QStringLiteral("SELECT GEN_ID(G_Terminy_procesowe, 1) FROM RDB$DATABASE"));
        exec(QStringLiteral("INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, "
                            "Uplywa, Wykonano, Uwagi) VALUES (%1, %2, '%3', '2026-03-02', 2, 'T', '%4', %5, 'pilne')")
                 .arg(lp, a, what, end.toString(Qt::ISODate),
                      met ? QStringLiteral("'%1'").arg(QString::fromLatin1(met)) : QStringLiteral("NULL")));
        return lp;
    };
    // Monday 16 March: its reminder on Thursday the 12th at 9:00; Thursday
    // 19 March: on Tuesday the 17th. A met one, an overdue one and one after
    // the range are not sent.
    const QString monday = deadline(QStringLiteral("Apelacja"), QDate(2026, 3, 16), nullptr);
    const QString thursday = deadline(QStringLiteral("Zażalenie"), QDate(2026, 3, 19), nullptr);
    // Met on 10 March, so not exported though it ends inside the range.
    deadline(QStringLiteral("Sprzeciw"), QDate(2026, 3, 17), "2026-03-10");
    // Ended on 10 March, the day before today: overdue, not exported.
    deadline(QStringLiteral("Odpowiedź na pozew"), QDate(2026, 3, 10), nullptr);
    // 10 May is past the range's end on 24 March.
    deadline(QStringLiteral("Skarga kasacyjna"), QDate(2026, 5, 10), nullptr);

    QTemporaryDir out;
    const QString first = out.filePath(QStringLiteral("wokanda.ics"));
    const QString second = out.filePath(QStringLiteral("again.ics"));
    TWokanda &w = open();
    for (const QString &target : {first, second}) {
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QPushButton>(w, u"btnEksport")->click();
        // The message counts hearings and deadlines on separate lines.
        ASSERT_EQ(Messages::last().text, QStringLiteral("Zapisano terminów: 1\nZapisano terminów procesowych: 2"));
    }
    const QJsonObject events = parsedEventsWithAlarms(first);
    // Three events: the hearing on 13 March and the two open deadlines.
    ASSERT_EQ(events.size(), 3);
    // Deadline UIDs carry their own prefix and the deadline's Lp, so they differ from hearing UIDs
    // even for equal Lp.
    const QString mondayUid = QStringLiteral("termin-procesowy-") + monday + QStringLiteral("@wokandor");
    const QString thursdayUid = QStringLiteral("termin-procesowy-") + thursday + QStringLiteral("@wokandor");
    ASSERT_TRUE(events.contains(mondayUid));
    ASSERT_TRUE(events.contains(thursdayUid));
    const QJsonObject m = events[mondayUid].toObject();
    EXPECT_EQ(m[QStringLiteral("start")].toString(), QStringLiteral("2026-03-16"));
    // The deadline is an all-day event on the day it ends.
    EXPECT_EQ(m[QStringLiteral("end")].toString(), QStringLiteral("2026-03-17"));
    // Summary: "Upływa termin:", the action, then the case number and the signature, joined by
    // dashes.
    EXPECT_EQ(m[QStringLiteral("summary")].toString(), QStringLiteral("Upływa termin: Apelacja – 12/26 – I C 345/26"));
    // Description: the plaintiff from the fixture's defaults, the defendant, the starting day and
    // the note.
    EXPECT_EQ(m[QStringLiteral("description")].toString(),
              QStringLiteral("Powód: Kowalski Jan\nPozwany: Woźniak Jadwiga\nOd dnia: 2026-03-02\nUwagi: pilne"));
    // Expected triggers: from Monday 16 March, two working days back over the weekend is Thursday
    // 12 March, four days earlier, so 9:00 there is -(4 × 86400 − 9 × 3600) = −313200 s; Thursday
    // 19 March gives Tuesday 17 March, −(2 × 86400 − 32400) = −140400 s.
    const struct {
        QString uid;
        double trigger; // seconds from the start of the day the deadline ends
    } alarms[] = {{mondayUid, -(4 * 86400.0 - 9 * 3600)}, {thursdayUid, -(2 * 86400.0 - 9 * 3600)}};
    for (const auto &alarm : alarms) {
        SCOPED_TRACE(alarm.uid.toStdString());
        const QJsonArray list = events[alarm.uid].toObject()[QStringLiteral("alarms")].toArray();
        ASSERT_EQ(list.size(), 1);
        // Compared exactly: whole seconds are exact in a double.
        EXPECT_EQ(list[0].toObject()[QStringLiteral("trigger")].toDouble(), alarm.trigger);
        EXPECT_EQ(list[0].toObject()[QStringLiteral("action")].toString(), QStringLiteral("DISPLAY"));
        EXPECT_TRUE(
            list[0].toObject()[QStringLiteral("description")].toString().startsWith(QStringLiteral("Upływa termin: ")));
    }
    // The hearing has no reminder.
    for (const QString &uid : events.keys()) {
        // Every event without the deadline prefix, here the one hearing, has an empty alarm list.
        if (!uid.startsWith(QStringLiteral("termin-procesowy-"))) {
            EXPECT_TRUE(events[uid].toObject()[QStringLiteral("alarms")].toArray().isEmpty());
        }
    }
    // The same deadlines have the same UIDs in the second export.
    const QJsonObject again = parsedEventsWithAlarms(second);
    // The same sorted set of UIDs in both files.
    EXPECT_EQ(again.keys(), events.keys());

    // The printout stays the hearings' alone.
    bool seen = false;
    whenPreviewReady([&] {
        seen = true;
        // One printed row: the deadlines go into the iCalendar file only.
        EXPECT_EQ(printedRows().size(), 1);
        RaportWokandaPodglad->close();
    });
    control<QPushButton>(w, u"btnDrukuj")->click();
    EXPECT_TRUE(seen);
}
