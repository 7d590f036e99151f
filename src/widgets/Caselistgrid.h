#pragma once

#include "widgets/Velmogrid.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QDateEdit;
class QLabel;
class QStatusBar;

// The read-only list of a window that lists cases beside the register (the
// hearing calendar, the deadlines, the conflict check): cells of 10 points
// under bold titles, no record indicator, every cell drawn by the window,
// the wheel moving the current record, and Enter or a double click on a
// cell (never on a title) opening the current case. The grid is named
// "casesGrid".
VelmoGrid *MakeCaseListGrid(QWidget *parent, std::function<void(VelmoDrawCellEvent &)> drawCell,
                            std::function<void()> openCase);

// Draws a cell of such a list with the pen, brush and font the window has
// prepared: its background, then its text left-aligned on one line, clipped
// to the cell narrowed by 3 pixels on each side.
void DrawCaseListCell(VelmoDrawCellEvent &event);

// Sunken panels across a window's status bar, each with its object name
// and minimal width; the last one takes the rest.
std::vector<QLabel *> AddStatusPanels(QStatusBar *bar, std::initializer_list<std::pair<QString, int>> panels);
