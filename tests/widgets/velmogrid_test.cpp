#include "widgets/Velmogrid.h"

#include "store/Datamodule.h"
#include "platform/sql/sql.h"

#include "support/dbfixture.h"
#include "support/gridchecks.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

using testsupport::DbTest;

namespace {

// Failures the model tester reports as warnings of its logging category.
int modelTestFailures = 0;
QtMessageHandler previousHandler = nullptr;
void modelTestHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "qt.modeltest" && type != QtDebugMsg) {
        ++modelTestFailures;
        ADD_FAILURE() << "model tester: " << message.toStdString();
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// A grid with three columns over &registerQuery(), which reads the cases ordered by Lp.
class GridOnQuery : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        dataSource = std::make_unique<sql::DataSource>(&registerQuery());
        grid = std::make_unique<VelmoGrid>();
        grid->addColumn({QStringLiteral("ZO"), QStringLiteral("ZO"), 70, Qt::AlignCenter});
        grid->addColumn({QStringLiteral("Powod"), QStringLiteral("Powód"), 120, Qt::AlignCenter});
        grid->addColumn({QStringLiteral("Miejscowosc"), QStringLiteral("Miejscowość"), 90, Qt::AlignLeft});
        grid->setDataSource(dataSource.get());
        grid->resize(400, 300);
    }
    void TearDown() override
    {
        grid.reset();
        dataSource.reset();
        DbTest::TearDown();
    }

    sql::Query &q() { return registerQuery(); }

    void insertCases(int n)
    {
        for (int i = 1; i <= n; ++i) {
            CaseRow row;
            row.lp = QString::number(i);
            row.zo = QStringLiteral("%1/06").arg(i);
            row.powod = QStringLiteral("Powód %1").arg(i);
            insertCase(row);
        }
    }
    void open()
    {
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral("select Lp, ZO, Powod, Miejscowosc from Sprawy order by Lp")});
        q().open();
        q().fetchAll();
    }
    QPoint cellCentre(int row, int column) { return grid->visualRect(grid->model()->index(row, column)).center(); }

    std::unique_ptr<sql::DataSource> dataSource;
    std::unique_ptr<VelmoGrid> grid;
};

} // namespace

TEST_F(GridOnQuery, ModelPassesTheModelTesterThroughOpenFetchMoveAndClose)
{
    insertCases(30);
    modelTestFailures = 0;
    previousHandler = qInstallMessageHandler(modelTestHandler);
    {
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // Open fetches the first row only; fetchAll appends the rest.
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral("select Lp, ZO, Powod, Miejscowosc from Sprawy order by Lp")});
        q().open();
        EXPECT_EQ(grid->model()->rowCount(), 1);
        q().fetchAll();
        EXPECT_EQ(grid->model()->rowCount(), 30);
        q().moveTo(12);
        q().last();
        q().close();
        EXPECT_EQ(grid->model()->rowCount(), 0);
        open();
        grid->clearColumns();
        grid->addColumn({QStringLiteral("ZO"), QStringLiteral("ZO"), 70, Qt::AlignCenter});
        grid->setDataSource(nullptr);
        grid->setDataSource(dataSource.get());
    }
    qInstallMessageHandler(previousHandler);
    EXPECT_EQ(modelTestFailures, 0);
}

TEST_F(GridOnQuery, CellsTitlesAndIndicatorComeFromTheQuery)
{
    insertCases(3);
    open();
    QAbstractItemModel *m = grid->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("2/06"));
    EXPECT_EQ(m->index(2, 1).data().toString(), QStringLiteral("Powód 3"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("Gdańsk"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Powód"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
    // A column whose field the result lacks stays empty.
    grid->addColumn({QStringLiteral("Brak"), QStringLiteral("Brak"), 40, Qt::AlignCenter});
    EXPECT_EQ(m->index(0, 3).data().toString(), QString());

    // The marker follows the current record.
    const QString mark = QStringLiteral("\u25B6");
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), mark);
    q().moveTo(2);
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), QString());
    EXPECT_EQ(m->headerData(2, Qt::Vertical).toString(), mark);
    grid->setIndicator(false);
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
}

TEST_F(GridOnQuery, CurrentRowFollowsTheQueryBothWays)
{
    insertCases(40);
    open();
    grid->show();
    testsupport::pump();
    EXPECT_EQ(grid->selectedRow(), 0);

    // The query moves: the selection follows and stays in view.
    q().moveTo(35);
    EXPECT_EQ(grid->selectedRow(), 35);
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(35, 0))));
    q().prior();
    EXPECT_EQ(grid->selectedRow(), 34);
    q().first();
    EXPECT_EQ(grid->selectedRow(), 0);

    // A click on a row moves the query.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    EXPECT_EQ(q().currentRow(), 3);
    EXPECT_EQ(q().fieldText(QStringLiteral("ZO")), QStringLiteral("4/06"));
    // So do the keys.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(q().currentRow(), 4);

    // Closing the query leaves nothing selected; reopening selects the first row.
    q().close();
    EXPECT_EQ(grid->selectedRow(), -1);
    open();
    EXPECT_EQ(grid->selectedRow(), 0);
}

TEST_F(GridOnQuery, SelectedRowKeepsTheActiveHighlightWithoutFocus)
{
    const QPalette p = grid->palette();
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText),
              p.color(QPalette::Active, QPalette::HighlightedText));
}

TEST_F(GridOnQuery, ColumnWidthsSurviveAReopen)
{
    insertCases(3);
    open();
    EXPECT_EQ(grid->columnWidth(0), 70);
    EXPECT_EQ(grid->columnWidth(1), 120);
    grid->setColumnWidth(1, 155); // as the user drags the title's edge
    open();
    EXPECT_EQ(grid->columnWidth(0), 70);
    EXPECT_EQ(grid->columnWidth(1), 155);
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
}

TEST_F(GridOnQuery, OwnerDrawsEveryDataCellWithPreparedColours)
{
    insertCases(3);
    open();
    q().moveTo(1);
    struct Seen {
        int row, column;
        QString text;
        VelmoCellStates state;
        QColor brush, pen;
        QString field;
    };
    std::vector<Seen> seen;
    grid->setDefaultDrawing(false);
    grid->setDrawCellHandler([&](VelmoDrawCellEvent &e) {
        seen.push_back({e.row, e.column, e.text, e.state, e.painter->brush().color(), e.painter->pen().color(),
                        e.columnDef->field});
        e.painter->fillRect(e.rect, e.painter->brush());
    });
    grid->show();
    grid->grab();
    ASSERT_FALSE(seen.empty());
    const QPalette p = grid->palette();
    bool sawSelected = false, sawPlain = false;
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.row);
        EXPECT_EQ(s.text, grid->model()->index(s.row, s.column).data().toString());
        EXPECT_EQ(s.field, grid->column(s.column).field);
        if (s.row == 1) {
            sawSelected = true;
            EXPECT_TRUE(s.state.testFlag(VelmoCellState::Selected));
            EXPECT_EQ(s.brush, p.color(QPalette::Active, QPalette::Highlight));
            EXPECT_EQ(s.pen, p.color(QPalette::Active, QPalette::HighlightedText));
        } else {
            sawPlain = true;
            EXPECT_FALSE(s.state.testFlag(VelmoCellState::Selected));
            EXPECT_EQ(s.brush, p.color(QPalette::Active, QPalette::Base));
            EXPECT_EQ(s.pen, p.color(QPalette::Active, QPalette::Text));
        }
        EXPECT_FALSE(s.state.testFlag(VelmoCellState::Fixed));
    }
    EXPECT_TRUE(sawSelected);
    EXPECT_TRUE(sawPlain);
}

// The keys move the record from the first moment, also when the column the
// current cell was in is hidden after the rows arrived (the persons window
// in person mode hides its first column so) and when the query has not read
// all its rows yet. Home and End go to the first and the last record.
TEST_F(GridOnQuery, KeysMoveTheRecordAtOnceWhicheverColumnsAreHidden)
{
    insertCases(40);
    struct Case {
        const char *name;
        QList<int> hidden;
        bool readAll;
    };
    const Case cases[] = {
        {"every column shown", {}, true},
        {"first column hidden", {0}, true},
        {"first two columns hidden", {0, 1}, true},
        {"first column hidden, rows not all read", {0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->setColumnHidden(column, false);
        DM->CloseQuery(&q());
        q().setSql({QStringLiteral("select Lp, ZO, Powod, Miejscowosc from Sprawy order by Lp")});
        q().open();
        if (c.readAll)
            q().fetchAll();
        for (int column : c.hidden)
            grid->setColumnHidden(column, true);
        grid->show();
        grid->setFocus();
        testsupport::pump();
        ASSERT_TRUE(grid->currentIndex().isValid());
        EXPECT_FALSE(grid->isColumnHidden(grid->currentIndex().column())) << "the current cell is a hidden one";

        struct Step {
            Qt::Key key;
            int row; // -1: further down than one row
        };
        const Step steps[] = {
            {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, 39},      {Qt::Key_Down, 39},
            {Qt::Key_Up, 38},  {Qt::Key_Home, 0}, {Qt::Key_Up, 0}, {Qt::Key_PageDown, -1}, {Qt::Key_PageUp, 0},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            QTest::keyClick(grid.get(), step.key);
            if (step.row >= 0)
                EXPECT_EQ(q().currentRow(), step.row);
            else
                EXPECT_GT(q().currentRow(), 1);
            EXPECT_EQ(grid->selectedRow(), q().currentRow());
            EXPECT_FALSE(grid->isColumnHidden(grid->currentIndex().column()));
        }
    }
}

// What a cell reports to the accessibility bus is the text it draws (the
// owner's cell text, e.g. an amount with its two decimals), and the column
// titles carry their names whether or not the list has rows.
TEST_F(GridOnQuery, CellsTellTheAccessibilityBusWhatTheyDraw)
{
    insertCases(2);
    open();
    grid->setCellText([](int row, int column, const QString &value) {
        return column == 0 ? QStringLiteral("%1: %2").arg(row).arg(value) : value;
    });
    grid->show();
    const QStringList shown{QStringLiteral("0: 1/06"), QStringLiteral("1: 2/06")};
    EXPECT_EQ(testsupport::drawnColumn(grid.get(), 0), shown);
    EXPECT_EQ(testsupport::heardColumn(grid.get(), 0), shown);
    EXPECT_EQ(testsupport::heardColumn(grid.get(), 1),
              (QStringList{QStringLiteral("Powód 1"), QStringLiteral("Powód 2")}));

    const QStringList titles{QStringLiteral("ZO"), QStringLiteral("Powód"), QStringLiteral("Miejscowość")};
    EXPECT_EQ(testsupport::heardTitles(grid.get()), titles);
    // The row titles draw at most the current row's marker; they are named
    // by the rows' numbers, with or without the marker column.
    EXPECT_EQ(testsupport::heardTitles(grid.get(), Qt::Vertical),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    grid->setIndicator(false);
    EXPECT_EQ(testsupport::heardTitles(grid.get(), Qt::Vertical),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    DM->CloseQuery(&q());
    q().setSql({QStringLiteral("select Lp, ZO, Powod, Miejscowosc from Sprawy where Lp < 0")});
    q().open();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(testsupport::heardTitles(grid.get()), titles);
}

// The shared wheel rule: one record per notch, never past either end.
TEST_F(GridOnQuery, WheelRuleTable)
{
    insertCases(5);
    struct Case {
        int start; // -1: as the query opened (at the first row)
        int delta;
        int expected;
    };
    const Case cases[] = {
        {2, 120, 1}, {3, 360, 0}, {2, 60, 2},   {2, -120, 3}, {2, -60, 2}, {2, -119, 2},  {1, -360, 4}, {3, -480, 4},
        {3, 480, 0}, {0, 120, 0}, {-1, 120, 0}, {4, -120, 4}, {4, 240, 2}, {-1, -240, 2}, {2, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", delta " << c.delta);
        open();
        if (c.start >= 0)
            q().moveTo(c.start);
        VelmoWheelEvent e;
        e.delta = c.delta;
        VelmoGridWheel(grid.get(), e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(q().currentRow(), c.expected);
        EXPECT_EQ(grid->selectedRow(), c.expected);
    }

    // An empty list and a closed query: nothing moves, and still handled.
    DM->CloseQuery(&q());
    q().setSql({QStringLiteral("select Lp, ZO, Powod, Miejscowosc from Sprawy where Lp < 0")});
    q().open();
    for (int delta : {120, -120, 360}) {
        VelmoWheelEvent e;
        e.delta = delta;
        VelmoGridWheel(grid.get(), e);
        EXPECT_TRUE(e.handled);
        EXPECT_EQ(q().currentRow(), -1);
    }
    q().close();
    VelmoWheelEvent e;
    e.delta = -120;
    VelmoGridWheel(grid.get(), e);
    EXPECT_TRUE(e.handled);
}

TEST_F(GridOnQuery, WheelEventGoesToTheOwnerAndStopsTheGridsOwnScrolling)
{
    insertCases(60);
    open();
    grid->show();
    testsupport::pump();
    q().moveTo(30);
    grid->scrollTo(grid->model()->index(30, 0), QAbstractItemView::PositionAtCenter);
    const int scrolled = grid->verticalScrollBar()->value();
    std::vector<VelmoWheelEvent> seen;
    grid->setWheelHandler([&](VelmoWheelEvent &e) {
        seen.push_back(e);
        VelmoGridWheel(grid.get(), e);
    });
    const QPoint at = cellCentre(30, 1);
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].delta, -120);
    EXPECT_EQ(seen[0].shift, Qt::ShiftModifier);
    EXPECT_FALSE(seen[0].handled);
    EXPECT_EQ(q().currentRow(), 31);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);

    // A handler that leaves the event unhandled lets the grid scroll itself.
    grid->setWheelHandler([&](VelmoWheelEvent &) {});
    q().moveTo(0);
    grid->scrollToTop();
    QWheelEvent down(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(q().currentRow(), 0);
}

// Presses, releases and double clicks on titles and cells, as a user makes them.
TEST_F(GridOnQuery, MouseEventsOnTitlesAndCells)
{
    insertCases(5);
    open();
    grid->show();
    testsupport::pump();
    QSignalSpy titles(grid.get(), &VelmoGrid::titleClick);
    QSignalSpy cells(grid.get(), &VelmoGrid::cellClick);
    QSignalSpy downs(grid.get(), &VelmoGrid::mouseDown);
    QSignalSpy doubles(grid.get(), &VelmoGrid::dblClick);
    QHeaderView *header = grid->horizontalHeader();
    const QPoint title(header->sectionViewportPosition(1) + 20, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles[0][0].toInt(), 1);
    EXPECT_EQ(downs.count(), 1);
    EXPECT_EQ(cells.count(), 0);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 2));
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0][0].toInt(), 2);
    EXPECT_EQ(downs.count(), 2);
    EXPECT_EQ(titles.count(), 1);

    // A double click on a title: one title click, one double click.
    titles.clear();
    downs.clear();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(downs.count(), 1);

    // On a cell.
    cells.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 0));
    EXPECT_EQ(doubles.count(), 2);
    EXPECT_GE(cells.count(), 1);
    EXPECT_EQ(q().currentRow(), 3);

    // Below the last row there is no cell to click.
    cells.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, grid->viewport()->height() - 3));
    EXPECT_EQ(cells.count(), 0);
}

TEST_F(GridOnQuery, NavigatorMovesTheRecordAndKnowsTheEnds)
{
    VelmoNavigator nav;
    nav.setDataSource(dataSource.get());
    auto enabled = [&] {
        QString s;
        for (auto b : {VelmoNavigator::First, VelmoNavigator::Prior, VelmoNavigator::Next, VelmoNavigator::Last})
            s += nav.button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    EXPECT_EQ(enabled(), QStringLiteral("0000")); // nothing open

    insertCases(4);
    open();
    EXPECT_EQ(enabled(), QStringLiteral("0011"));
    nav.button(VelmoNavigator::Next)->click();
    EXPECT_EQ(q().currentRow(), 1);
    EXPECT_EQ(grid->selectedRow(), 1);
    EXPECT_EQ(enabled(), QStringLiteral("1111"));
    nav.button(VelmoNavigator::Last)->click();
    EXPECT_EQ(q().currentRow(), 3);
    EXPECT_EQ(enabled(), QStringLiteral("1100"));
    nav.button(VelmoNavigator::Prior)->click();
    EXPECT_EQ(q().currentRow(), 2);
    nav.button(VelmoNavigator::First)->click();
    EXPECT_EQ(q().currentRow(), 0);
    EXPECT_EQ(grid->selectedRow(), 0);

    DM->CloseQuery(&q());
    q().setSql({QStringLiteral("select Lp, ZO from Sprawy where Lp < 0")});
    q().open();
    EXPECT_EQ(enabled(), QStringLiteral("0000"));
    nav.move(VelmoNavigator::Next); // nothing to move to, and no error
    EXPECT_EQ(q().currentRow(), -1);
}

TEST_F(GridOnQuery, ADataSourceThatGoesAwayLeavesAnEmptyGrid)
{
    insertCases(3);
    open();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    dataSource.reset();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->dataSource(), nullptr);
    grid->grab(); // paints without touching the query
}

#include "widgets/Gridexport.h"

namespace {

// A row filter shows some rows of the query: the grid's rows and current row
// map onto the query's both ways, the wheel moves among the shown rows only,
// and reopening the query shows every row again.
TEST_F(GridOnQuery, RowFilterShowsSomeRowsOfTheQuery)
{
    insertCases(6);
    open();
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    VelmoGridModel *m = grid->gridModel();
    q().moveTo(3);
    m->setRowFilter(std::vector<int>{5, 1, 3, 99}); // in this order; a row the query does not have is dropped
    EXPECT_EQ(testsupport::modelColumn(m),
              (QStringList{QStringLiteral("6/06"), QStringLiteral("2/06"), QStringLiteral("4/06")}));
    EXPECT_EQ(m->currentRow(), 2); // the query's row 3 is the grid's row 2
    EXPECT_EQ(grid->selectedRow(), 2);
    EXPECT_EQ(m->sourceRow(0), 5);
    EXPECT_EQ(m->viewRow(2), -1);

    // The view moves the query, the query moves the view.
    grid->selectRow(0);
    EXPECT_EQ(q().currentRow(), 5);
    q().moveTo(1);
    EXPECT_EQ(grid->selectedRow(), 1);
    q().moveTo(2); // not shown: no row selected
    EXPECT_EQ(m->currentRow(), -1);

    // The wheel: one shown row per notch, stopping at the ends.
    q().moveTo(5);
    VelmoWheelEvent toward;
    toward.delta = -120;
    VelmoGridWheel(grid.get(), toward);
    EXPECT_EQ(q().currentRow(), 1);
    toward.delta = -360;
    VelmoGridWheel(grid.get(), toward);
    EXPECT_EQ(q().currentRow(), 3);
    VelmoWheelEvent away;
    away.delta = 240;
    VelmoGridWheel(grid.get(), away);
    EXPECT_EQ(q().currentRow(), 5);

    // An empty filter shows nothing; none shows every row.
    m->setRowFilter(std::vector<int>{});
    EXPECT_EQ(m->rowCount(), 0);
    m->setRowFilter(std::nullopt);
    EXPECT_EQ(m->rowCount(), 6);
    m->setRowFilter(std::vector<int>{0});
    open();
    EXPECT_FALSE(m->hasRowFilter());
    EXPECT_EQ(m->rowCount(), 6);
}

// The grid as a spreadsheet file: the shown columns with their titles, the
// rows in the grid's order (a row filter's too), amounts with two decimals.
TEST_F(GridOnQuery, GridAsCsv)
{
    insertCases(3);
    exec(QStringLiteral("UPDATE Sprawy SET Wartosc_sprawy = 1500, Data_komornika = '2007-05-04' WHERE Lp = 1"));
    exec(QStringLiteral("UPDATE Sprawy SET Wartosc_sprawy = -12.5, Miejscowosc = 'Łódź; \"Bałuty\"' WHERE Lp = 3"));
    DM->CloseQuery(&q());
    q().setSql(
        {QStringLiteral("select Lp, ZO, Powod, Miejscowosc, Wartosc_sprawy, Data_komornika from Sprawy order by Lp")});
    q().open();
    q().fetchAll();
    grid->addColumn({QStringLiteral("Wartosc_sprawy"), QStringLiteral("WPS"), 60});
    grid->addColumn({QStringLiteral("Data_komornika"), QStringLiteral("Komornik"), 60});
    grid->setColumnHidden(1, true);
    std::vector<std::pair<int, int>> heard;
    const QByteArray csv = GridCsv(*grid, [&](int done, int total) { heard.emplace_back(done, total); });
    EXPECT_EQ(csv,
              QStringLiteral("\uFEFFZO;Miejscowość;WPS;Komornik\r\n"
                             "1/06;Gdańsk;1500.00;2007-05-04\r\n"
                             "2/06;Gdańsk;;\r\n"
                             "3/06;\"Łódź; \"\"Bałuty\"\"\";-12.50;\r\n")
                  .toUtf8());
    EXPECT_EQ(heard.back(), std::make_pair(3, 3));
    grid->gridModel()->setRowFilter(std::vector<int>{2});
    EXPECT_EQ(
        GridCsv(*grid),
        QStringLiteral("\uFEFFZO;Miejscowość;WPS;Komornik\r\n3/06;\"Łódź; \"\"Bałuty\"\"\";-12.50;\r\n").toUtf8());
}

} // namespace
