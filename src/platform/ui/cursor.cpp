/*
 * Keeps one override wait cursor in step with shared state: the number of live busy guards, a
 * manual flag and the number of open pauses. Every change calls apply, which compares the wanted
 * state with what is shown. It sets or removes the override only when the two differ.
 */
#include "cursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {

int depth = 0;       // busy guards alive
bool manual = false; // setBusyCursor without setDefaultCursor yet
int pauses = 0;      // message boxes and modal windows open
bool shown = false;  // the override cursor is set

bool wanted()
{
    return (depth > 0 || manual) && pauses == 0;
}

void apply()
{
    const bool want = wanted();
    if (want == shown)
        return;
    shown = want;
    // Without a QApplication no cursor is touched, but shown still follows the wanted state, so
    // isBusyCursor keeps answering.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (want) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

} // namespace

void setBusyCursor()
{
    manual = true;
    apply();
}

void setDefaultCursor()
{
    manual = false;
    apply();
}

bool isBusyCursor()
{
    return shown;
}

int busyCursorDepth()
{
    return depth;
}

BusyCursor::BusyCursor()
{
    ++depth;
    apply();
}

BusyCursor::~BusyCursor()
{
    --depth;
    apply();
}

CursorPause::CursorPause()
{
    ++pauses;
    apply();
}

CursorPause::~CursorPause()
{
    --pauses;
    apply();
}

} // namespace ui
