#pragma once

// What the tests of both print commands check on an open preview.

#include "platform/ui/cursor.h"
#include "reports/Preview.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Runs `action` (once) as soon as `ready` holds, checked every 10 ms while
// the user interface runs; the timer belongs to `parent`.
inline void whenReady(QObject *parent, std::function<bool()> ready, std::function<void()> action)
{
    auto *timer = new QTimer(parent);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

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
