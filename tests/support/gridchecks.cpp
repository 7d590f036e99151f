/*
 * Checks and readings of a VelmoGrid for the tests: the keys a user presses and the record they
 * make current, what one column's cell drawing receives, what the accessibility layer reports for
 * cells and titles, the column of a field, and a turn of the wheel. drawnColumn alone changes the
 * grid for a moment: it wraps the grid's drawing handler and turns default drawing off for one
 * grab, then puts both back as they were; the other functions only read the grid or send it
 * events.
 */
#include "gridchecks.h"

#include "platform/sql/sql.h"
#include "widgets/Velmogrid.h"

#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace testsupport {

void expectKeysMoveTheRecord(VelmoGrid *grid)
{
    ASSERT_NE(grid, nullptr);
    sql::Query *q = grid->query();
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->isOpen());
    const int last = q->recordCount() - 1;
    ASSERT_GE(last, 2) << "the list needs three rows";
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the keys do not reach the list";
    const int start = q->currentRow();
    ASSERT_GE(start, 0);
    // Down must have a row to go to; with at least three rows, Up from the last also lands on a
    // row other than the first.
    ASSERT_LT(start, last) << "the list opens on a row that has one below it";
    struct Step {
        Qt::Key key;
        int row; // -1: further than the first row
    };
    // With start 0 and last 4 the current row goes 1, 0, 4, 3, 0, somewhere past 0, 0, and ends on
    // 1.
    const Step steps[] = {{Qt::Key_Down, start + 1}, {Qt::Key_Up, start}, {Qt::Key_End, last},
                          {Qt::Key_Up, last - 1},    {Qt::Key_Home, 0},   {Qt::Key_PageDown, -1},
                          {Qt::Key_PageUp, 0},       {Qt::Key_Down, 1}};
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        // Each key goes to whatever has the focus at that moment, so a key that takes the focus
        // from the grid fails the later steps.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        if (step.row >= 0)
            EXPECT_EQ(q->currentRow(), step.row);
        else
            EXPECT_GT(q->currentRow(), 0);
        EXPECT_EQ(grid->selectedRow(), q->currentRow());
        EXPECT_FALSE(grid->isColumnHidden(grid->currentIndex().column())) << "the current cell is a hidden one";
    }
}

QStringList drawnColumn(VelmoGrid *grid, int column)
{
    // One entry per model row; rows the grab does not draw stay empty strings.
    QStringList drawn(grid->model()->rowCount());
    const VelmoGrid::DrawCellHandler draw = grid->drawCellHandler();
    // The wrapper captures `drawn` and `column` by reference and lives only until the grid's own
    // handler is put back after the grab.
    grid->setDrawCellHandler([&](VelmoDrawCellEvent &e) {
        if (e.column == column && e.row >= 0 && e.row < drawn.size())
            drawn[e.row] = e.text;
        if (draw)
            draw(e);
    });
    const bool own = grid->defaultDrawing();
    grid->setDefaultDrawing(false);
    // The grab paints the grid once, which calls the handler for each cell it draws.
    grid->grab();
    grid->setDefaultDrawing(own);
    grid->setDrawCellHandler(draw);
    return drawn;
}

QStringList heardColumn(VelmoGrid *grid, int column)
{
    QStringList heard;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    if (!table || !table->tableInterface())
        return heard;
    for (int row = 0; row < table->tableInterface()->rowCount(); ++row) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
        // A row without a cell still gets an entry, so the list keeps one entry per row.
        heard << (cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>"));
    }
    return heard;
}

QStringList heardTitles(VelmoGrid *grid, Qt::Orientation orientation)
{
    const QAccessible::Role role = orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    QStringList heard;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    // Titles are picked among the table's children by role, in the order the interface lists them.
    for (int i = 0; table && i < table->childCount(); ++i)
        if (QAccessibleInterface *child = table->child(i); child && child->role() == role)
            heard << child->text(QAccessible::Name);
    return heard;
}

int columnOf(VelmoGrid *grid, const QString &field)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c).field == field)
            return c;
    return -1;
}

void turnWheel(VelmoGrid *grid, int delta)
{
    QWidget *viewport = grid->viewport();
    const QPoint at = viewport->rect().center();
    // No pixel delta, only an angle delta; the event goes straight to the viewport, where a scroll
    // area takes its wheel events.
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

} // namespace testsupport
