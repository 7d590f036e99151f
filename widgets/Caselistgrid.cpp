#include "Caselistgrid.h"

#include "platform/ui/errors.h"

#include <memory>

VelmoGrid *MakeCaseListGrid(QWidget *parent, std::function<void(VelmoDrawCellEvent &)> drawCell,
                            std::function<void()> openCase)
{
    auto *grid = new VelmoGrid(parent);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setIndicator(false);
    QFont cells = grid->font();
    cells.setPointSize(10);
    grid->setFont(cells);
    QFont titles = cells;
    titles.setBold(true);
    grid->setTitleFont(titles);
    grid->setDefaultDrawing(false);
    grid->onDrawColumnCell = std::move(drawCell);
    grid->onMouseWheel = [grid](VelmoWheelEvent &e) { VelmoGridWheel(grid, e); };
    // Whether the press of the last click was on a cell: a double click on a
    // title opens nothing.
    auto cellClicked = std::make_shared<bool>(false);
    QObject::connect(grid, &VelmoGrid::mouseDown, grid, [cellClicked] { *cellClicked = false; });
    QObject::connect(grid, &VelmoGrid::cellClick, grid, [cellClicked] { *cellClicked = true; });
    QObject::connect(grid, &VelmoGrid::dblClick, grid, [cellClicked, open = std::move(openCase)] {
        if (*cellClicked)
            ui::guarded(open);
    });
    return grid;
}
