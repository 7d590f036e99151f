#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace sql {
class ConnectionLost;
}

// The standard error display: what a command that failed shows the user.
namespace ui {

// The application's title, the caption of its plain message boxes.
QString applicationTitle();

// The text an error shows the user: the database's own text for a database
// error, the error's description otherwise.
QString exceptionText(const std::exception &error);

// A message box with the error's text.
void showException(const std::exception &error);
void showException(const QString &message);
// Shows whatever the pointer holds, as the guard below would.
void showException(std::exception_ptr error);

// A lost connection to the database server as the person reads it:
// "Utracono połączenie z serwerem baz danych <host>, port <port>.", and for
// a server that did not answer a line that says for how long it was waited for.
QString connectionLostText(const sql::ConnectionLost &lost);

// What a command that finds the connection lost shows: the program's one
// route (the question whether to connect again, and the reconnection),
// installed by the windows' layer; `notDone` says what did not happen
// (empty when nothing was being written). Without a route: the text in an
// error box.
using ConnectionLostHandler = std::function<void(const sql::ConnectionLost &lost, const QString &notDone)>;
void setConnectionLostHandler(ConnectionLostHandler handler);
void showConnectionLost(const sql::ConnectionLost &lost, const QString &notDone = QString());

// A command that failed: `sentence` says what did not happen, followed by
// the error's text; a lost connection goes to the route above.
void showFailure(const QString &sentence, const std::exception &error);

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
