#pragma once

// The program's one route back to a database server that was lost: every
// window's command that finds the connection gone (sql::ConnectionLost)
// ends here, through the standard error display. It says what happened and
// asks "Połączyć ponownie?"; "Tak" connects again with the same login (the
// login window again where no password is kept) and tells every window that
// shows data to read it anew; "Nie" leaves the program as it is, with every
// writing command disabled until a reconnection ("Baza" / "Połącz
// ponownie", or the status bar).
//
// A login the server no longer takes (the person made inactive while
// working, found by their next action, or a reconnection with the kept
// password refused: the user or password is no longer accepted) is not
// asked about: the program says so, naming what was not saved, and ends
// (exit code 0). A password typed for the reconnection and refused is said,
// and the person may try again.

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

// How the program ends when its login is no longer taken: closes every
// window (whatever they hold is not saved). The program installs it.
void SetProgramEnd(std::function<void()> end);

// Says that the login is no longer taken and what is not saved (`notDone`,
// and each window still open), then ends the program; a second call while
// ending does nothing.
void EndForWithdrawnLogin(const QString &notDone = QString());

// Where no password is kept: asks the person for it (the login window),
// nothing when they cancel. The program installs the login window.
using PasswordPrompt = std::function<std::optional<QString>()>;
void SetPasswordPrompt(PasswordPrompt prompt);

} // namespace reconnect
