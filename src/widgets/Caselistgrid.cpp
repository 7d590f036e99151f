/*
 * Builds and draws the shared read-only case list of the side windows, and lays out their status
 * bars. MakeCaseListGrid sets the fonts and hands drawing and wheel handling to the given
 * functions. It opens the case through one callback reached two ways: the EnterOpens key filter
 * and a double click that a shared flag limits to cells. DrawCaseListCell paints a cell with
 * whatever the window put on the painter. AddStatusPanels lines labels along a status bar, with
 * the last one stretching.
 */
#include "Caselistgrid.h"

#include "platform/ui/errors.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStatusBar>

#include <memory>

namespace {

// Enter on the grid opens the current case.
class EnterOpens : public QObject {
public:
    // The grid is the filter's parent, so the filter is destroyed with it.
    EnterOpens(QObject *grid, std::function<void()> open) : QObject(grid), open_(std::move(open)) { }

protected:
    // Returning true consumes Return and Enter so the grid does not act on them as well. Every
    // other event goes on to the base filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui::guarded(open_);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> open_;
};

} // namespace

// The filter gets its own copy of openCase before the double-click lambda moves it away; reversing
// those two steps would hand the filter an empty function. The title font is the cell font made
// bold.
VelmoGrid *MakeCaseListGrid(QWidget *parent, std::function<void(VelmoDrawCellEvent &)> drawCell,
                            std::function<void()> openCase)
{
    auto *grid = new VelmoGrid(parent);
    grid->setObjectName(QStringLiteral("casesGrid"));
    grid->setIndicator(false);
    QFont cells = grid->font();
    cells.setPointSize(10);
    grid->setFont(cells);
    QFont titles = cells;
    titles.setBold(true);
    grid->setTitleFont(titles);
    grid->setDefaultDrawing(false);
    grid->setDrawCellHandler(std::move(drawCell));
    grid->setWheelHandler([grid](VelmoWheelEvent &e) { VelmoGridWheel(grid, e); });
    grid->installEventFilter(new EnterOpens(grid, openCase));
    // Whether the press of the last click was on a cell: a double click on a
    // title opens nothing.
    auto cellClicked = std::make_shared<bool>(false);
    // Each press clears the flag and only cellClick sets it, so a double click opens the case only
    // when its last press landed on a cell. The flag is a shared_ptr because three lambdas share
    // it for as long as the grid lives.
    QObject::connect(grid, &VelmoGrid::mouseDown, grid, [cellClicked] { *cellClicked = false; });
    QObject::connect(grid, &VelmoGrid::cellClick, grid, [cellClicked] { *cellClicked = true; });
    QObject::connect(grid, &VelmoGrid::dblClick, grid, [cellClicked, open = std::move(openCase)] {
        if (*cellClicked)
            ui::guarded(open);
    });
    return grid;
}

// Fills the whole cell with the current brush, then narrows the clip. A cell at x=10 and 100 wide
// shows its text between x=13 and x=107, 94 pixels, with anything longer cut off.
void DrawCaseListCell(VelmoDrawCellEvent &e)
{
    QPainter *p = e.painter;
    p->fillRect(e.rect, p->brush());
    const QRect inner = e.rect.adjusted(3, 0, -3, 0);
    p->setClipRect(inner, Qt::IntersectClip);
    p->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
}

// The last panel gets stretch 1 and the others 0: with three panels, only the third grows with the
// bar. An empty list adds nothing and returns an empty vector. The bar owns the labels.
std::vector<QLabel *> AddStatusPanels(QStatusBar *bar, std::initializer_list<std::pair<QString, int>> named)
{
    std::vector<QLabel *> panels;
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    int i = 0;
    for (const auto &[name, width] : named) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(name);
        ++i;
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
        panel->setMinimumWidth(width);
        bar->addWidget(panel, i == int(named.size()) ? 1 : 0);
        panels.push_back(panel);
    }
    return panels;
}
