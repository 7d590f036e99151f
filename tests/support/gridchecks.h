#pragma once

#include <QStringList>

class VelmoGrid;

namespace testsupport {

// The keys of a list as the user presses them: they go to the widget with
// the focus, which must be `grid`, and each moves the current record of the
// grid's query at once: Down one row and Up back, End to the last, Up one
// back, Home to the first, Page Down further on, Page Up back to the first,
// Down one row. The current cell stays a shown one. The list has at least
// three rows and a row below its current one; it ends on its second row.
void expectKeysMoveTheRecord(VelmoGrid *grid);

// What one column of the grid shows, top to bottom (the texts its cell
// drawing receives), and what a screen reader hears of it (each cell's
// accessible name).
QStringList drawnColumn(VelmoGrid *grid, int column);
QStringList heardColumn(VelmoGrid *grid, int column);
// What a screen reader hears of the column titles, left to right, and of
// the row titles, top to bottom.
QStringList heardTitles(VelmoGrid *grid, Qt::Orientation orientation = Qt::Horizontal);
// The index of the column that shows `field`, -1 when none does.
int columnOf(VelmoGrid *grid, const QString &field);
// Turns the mouse wheel over the middle of the grid's rows by `delta`
// (120 a notch, positive away from the user), as a user does.
void turnWheel(VelmoGrid *grid, int delta);

} // namespace testsupport
