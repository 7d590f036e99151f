#pragma once

#include "platform/ui/cursor.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <functional>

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

// The lifetime of a modal window that has one global reference: created
// (when none exists) under the busy cursor, prepared, shown modally
// (ExecModal), and afterwards destroyed with its reference cleared, also
// when creating, preparing or showing it failed.
//
//   const int result = RunModal(Nowa, [this] { return new TNowa(this); }, {},
//                               [this](TNowa &w) { CurrentLp = w.NewCaseLp; });
//
// `closed` runs after the window has closed, whatever its result, while the
// window still exists. Returns the modal result.
template <class Window>
int RunModal(Window *&global, const std::function<Window *()> &create,
             const std::function<void(Window &)> &prepare = {}, const std::function<void(Window &)> &closed = {})
{
    struct Release {
        Window *&window;
        ~Release()
        {
            delete window;
            window = nullptr;
        }
    } release{global};
    {
        ui::BusyCursor busy;
        if (!global)
            global = create();
        global->setWindowState(Qt::WindowNoState);
        if (prepare)
            prepare(*global);
    }
    const int result = ExecModal(*global);
    if (closed)
        closed(*global);
    return result;
}
