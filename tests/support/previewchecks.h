#pragma once

// What the tests of both print commands check on an open preview (they
// wait for it with whenReady of the seams).

#include "platform/ui/cursor.h"
#include "reports/Preview.h"

#include <gtest/gtest.h>

namespace testsupport {

// A preview opened by a print command on a one-page report: caption,
// maximised, above other windows or not, owned by the command's window,
// the normal cursor, generation complete.
inline void expectOpenPreview(ReportPreview *w, const QString &caption, bool onTop, QWidget *owner)
{
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(w->parentWidget(), owner);
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_EQ(w->StatusPanelText(0), QStringLiteral("100%"));
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Strona: 1 z 1"));
}

} // namespace testsupport
