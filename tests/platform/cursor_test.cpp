// The counted busy cursor: guards nest, and a message box in the middle of a
// command shows the default cursor and gives the busy one back afterwards.

#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

#include "support/seams.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

namespace {

class Cursor : public testsupport::Test { };

bool overrideIsWait()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

TEST_F(Cursor, GuardsNestAndAMessageBoxInTheMiddleShowsTheDefault)
{
    ASSERT_FALSE(ui::isBusyCursor());
    std::vector<bool> busyDuringBox;
    ui::setMessageHandler([&](const ui::Message &) {
        busyDuringBox.push_back(ui::isBusyCursor() || QApplication::overrideCursor() != nullptr);
        return ui::Ok;
    });
    {
        ui::BusyCursor outer;
        EXPECT_TRUE(ui::isBusyCursor());
        EXPECT_TRUE(overrideIsWait());
        {
            ui::BusyCursor inner;
            EXPECT_EQ(ui::busyCursorDepth(), 2);
            ui::warning(QStringLiteral("w środku"));
            EXPECT_TRUE(ui::isBusyCursor()) << "busy again after the box";
            EXPECT_TRUE(overrideIsWait());
        }
        EXPECT_TRUE(ui::isBusyCursor()) << "the outer guard still holds it";
        // A command that restores the cursor by hand before its box does not
        // end an outer guard.
        ui::setDefaultCursor();
        EXPECT_TRUE(ui::isBusyCursor());
        ui::error(QStringLiteral("po"));
        EXPECT_TRUE(ui::isBusyCursor());
    }
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ui::busyCursorDepth(), 0);
    EXPECT_EQ(busyDuringBox, (std::vector<bool>{false, false}));
    // The test support answers the boxes again.
    testsupport::SeamsEnvironment().SetUp();
}

TEST_F(Cursor, GuardEndsOnAnExceptionAndTheManualCursorOutlivesGuards)
{
    try {
        ui::BusyCursor busy;
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(ui::isBusyCursor());

    ui::setBusyCursor();
    {
        ui::BusyCursor busy;
    }
    EXPECT_TRUE(ui::isBusyCursor()) << "set by hand, ended by hand";
    {
        ui::CursorPause pause;
        EXPECT_FALSE(ui::isBusyCursor());
    }
    EXPECT_TRUE(ui::isBusyCursor());
    ui::setDefaultCursor();
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
