#pragma once

#include "widgets/Velmogrid.h"

#include <functional>

// The read-only list of a window that lists cases beside the register (the
// hearing calendar, the conflict check): cells of 10 points under bold
// titles, no record indicator, every cell drawn by the window, the wheel
// moving the current record, and a double click on a cell (never on a
// title) opening the current case. The grid is named "Grid".
VelmoGrid *MakeCaseListGrid(QWidget *parent, std::function<void(VelmoDrawCellEvent &)> drawCell,
                            std::function<void()> openCase);
