#pragma once

#include "platform/ui/cursor.h"

#include <QDialog>

#include <functional>

// The lifetime of a modal window that has one global reference: created
// (when none exists) under the busy cursor, prepared, shown modally with the
// default cursor, and afterwards destroyed with its reference cleared, also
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
    int result = QDialog::Rejected;
    {
        ui::CursorPause pause;
        result = global->exec();
    }
    if (closed)
        closed(*global);
    return result;
}
