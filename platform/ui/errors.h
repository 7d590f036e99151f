#pragma once

#include <QString>

#include <exception>
#include <functional>

// The standard error display: what a command that failed shows the user.
namespace ui {

// The application's title, the caption of its plain message boxes.
QString applicationTitle();

// The text an error shows the user: the database's own text for a database
// error, the error's description otherwise.
QString exceptionText(const std::exception &error);

// A database error that ended the program's connection (the server closed
// it: the person's account made inactive, the database shut down) is said
// as such, once, and then this runs (the program sets it to end itself
// cleanly).
void setConnectionEndedHandler(std::function<void()> handler);

// A message box with the error's text.
void showException(const std::exception &error);
void showException(const QString &message);
// Shows whatever the pointer holds, as the guard below would.
void showException(std::exception_ptr error);

// Runs a command; whatever it throws is shown by the standard error display.
template <class F>
void guarded(F &&command)
{
    try {
        command();
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        showException(QString());
    }
}

} // namespace ui
