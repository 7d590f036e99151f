#pragma once

#include "platform/ui/cursor.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

// Shows a window modally, with the default cursor while it is open, and
// returns its result. When it closes, the window it was opened from (the
// active one when it opened) is brought to the front and activated again;
// that need not be its owner: the calendar opens the details window that the
// main window owns, and without this the main window would take the front.
inline int ExecModal(QDialog &window)
{
    const QPointer<QWidget> opener = QApplication::activeWindow();
    int result = QDialog::Rejected;
    {
        ui::CursorPause pause;
        result = window.exec();
    }
    if (opener && opener != &window && opener->isVisible()) {
        opener->raise();
        opener->activateWindow();
    }
    return result;
}

// How a modal window is run (RunModal). Only `create` is needed.
template <class Window>
struct Modal {
    // Makes the window; runs under the busy cursor.
    std::function<Window *()> create = {};
    // Fills the window before it is shown; under the busy cursor too.
    std::function<void(Window &)> prepare = {};
    // Runs after the window closed, whatever its result, while it exists.
    std::function<void(Window &, int result)> closed = {};
    // The window's global reference: a window it already names is shown
    // instead of a new one; it names the window while it exists and is
    // cleared when the window goes.
    Window **reference = nullptr;
    // Where the window is shown when known; where it was is kept here
    // afterwards.
    std::optional<QRect> *bounds = nullptr;
};

// The one lifetime of a modal window: created and prepared under the busy
// cursor, shown modally (ExecModal) where it last was, and destroyed
// afterwards with its global reference cleared, also when creating,
// preparing or showing it failed. Returns the modal result.
//
//   const int result = RunModal<TNowa>({
//       .create = [this] { return new TNowa(this); },
//       .closed = [this](TNowa &w, int) { CurrentLp = w.NewCaseLp(); },
//       .reference = &Nowa});
template <class Window>
int RunModal(const Modal<Window> &how)
{
    struct ClearReference {
        Window **reference;
        ~ClearReference()
        {
            if (reference)
                *reference = nullptr;
        }
    } clear{how.reference};
    std::unique_ptr<Window> window;
    {
        ui::BusyCursor busy;
        window.reset(how.reference && *how.reference ? *how.reference : how.create());
        if (how.reference)
            *how.reference = window.get();
        window->setWindowState(Qt::WindowNoState);
        if (how.prepare)
            how.prepare(*window);
    }
    if (how.bounds && *how.bounds)
        window->setGeometry(**how.bounds);
    const int result = ExecModal(*window);
    if (how.bounds)
        *how.bounds = window->geometry();
    if (how.closed)
        how.closed(*window, result);
    return result;
}
