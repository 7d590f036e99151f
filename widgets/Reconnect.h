#pragma once

// The program's one route back to a database server that was lost: every
// window's command that finds the connection gone (sql::ConnectionLost)
// ends here, through the standard error display. It says what happened and
// asks "Połączyć ponownie?"; "Tak" connects again with the same login (the
// login window again where no password is kept) and tells every window that
// shows data to read it anew; "Nie" leaves the program as it is, with every
// writing command disabled until a reconnection ("Baza" / "Połącz
// ponownie", or the status bar).

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sql {
class ConnectionLost;
}

namespace reconnect {

// Announces the state of the connection to the windows.
class Notifier : public QObject {
    Q_OBJECT
signals:
    // The connection was found lost (true) or is back (false).
    void lostChanged(bool lost);
    // The connection is back: what the windows show is to be read anew.
    void reconnected();
};
Notifier &notifier();

// Makes this route the standard display of a lost connection.
void Install();

// The question, and on "Tak" the reconnection. `notDone` says what did not
// happen (shown before the question). Returns whether the connection is back.
bool Ask(const sql::ConnectionLost &lost, const QString &notDone = QString());

// Connects again (no question); a failure is shown and the connection stays
// lost. Returns whether it is back.
bool Reconnect();

// Where no password is kept: asks the person for it (the login window),
// nothing when they cancel. The program installs the login window.
using PasswordPrompt = std::function<std::optional<QString>()>;
void SetPasswordPrompt(PasswordPrompt prompt);

} // namespace reconnect
