// A note cut at the edge of a summary grid shows whole as the cell's tool tip;
// a note that fits shows none.

#include "newcase/Summarygrid.h"

#include "support/seams.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

class SummaryGridTest : public testsupport::Test { };

TEST_F(SummaryGridTest, CutNoteShowsWholeAsToolTip)
{
    SummaryGrid grid({QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")}, 4, 1, nullptr);
    grid.resize(260, 140);
    grid.show();
    const QString longNote = QStringLiteral("opłata sądowa od pozwu wraz z kosztami");
    grid.setRows({{QStringLiteral("2006-11-30"), QStringLiteral("75.00"), QStringLiteral("opłata")},
                  {QStringLiteral("2006-12-01"), QStringLiteral("12.50"), longNote}});
    EXPECT_EQ(grid.cellToolTip(1, 2), longNote);
    EXPECT_EQ(grid.cellToolTip(0, 2), QString());
    EXPECT_EQ(grid.cellToolTip(0, 0), QString());
    // Resting the mouse on the cut note shows the tool tip.
    const QPoint at = grid.visualRect(grid.model()->index(1, 2)).center();
    QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longNote);
    QToolTip::hideText();
    // Widened until the note fits, the tool tip goes.
    grid.horizontalHeader()->setStretchLastSection(false);
    grid.setColumnWidth(2, grid.fontMetrics().horizontalAdvance(longNote) + 40);
    EXPECT_EQ(grid.cellToolTip(1, 2), QString());
}

} // namespace
