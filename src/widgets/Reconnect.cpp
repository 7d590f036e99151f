/*
 * Holds the reconnection route's shared state in function-local statics: the password prompt, the
 * program-end action and a flag that an end has begun. Install sends every lost connection to Ask,
 * which either ends the program for a withdrawn login or asks the question and calls Reconnect.
 * Reconnect asks for a password only when the login was typed, reconnects under the busy cursor,
 * and reports through the notifier: lostChanged(true) while the connection is lost, then
 * lostChanged(false) and reconnected once it is back. SetProgramEnd also clears the ending flag.
 */
#include "Reconnect.h"

#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "cases/Desk.h"

#include <QApplication>
#include <QWidget>

namespace reconnect {

namespace {

PasswordPrompt &passwordPrompt()
{
    static PasswordPrompt prompt;
    return prompt;
}

std::function<void()> &programEnd()
{
    static std::function<void()> end;
    return end;
}

bool &ending()
{
    // Set once an end has begun, so that later losses and second calls do nothing; only
    // SetProgramEnd clears it.
    static bool e = false;
    return e;
}

} // namespace

void SetProgramEnd(std::function<void()> end)
{
    programEnd() = std::move(end);
    ending() = false;
}

void EndForWithdrawnLogin(const QString &notDone)
{
    if (ending())
        return;
    ending() = true;
    emit notifier().lostChanged(true);
    // The windows still open over the main one go without saving what they
    // hold.
    QStringList open;
    // Only visible modal windows that have a title are named, each in Polish quotes, joined by
    // commas after the message.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal() && !w->windowTitle().isEmpty())
            open << QStringLiteral("„") + w->windowTitle() + QStringLiteral("”");
    QString text;
    if (!notDone.isEmpty())
        text = notDone + QLatin1Char('\n');
    const QString user = cases::UserName().trimmed().toLower();
    text += QStringLiteral("Serwer nie przyjmuje już konta %1 (wyłączone przez administratora albo zmienione "
                           "hasło). Program zakończy działanie.")
                .arg(user);
    if (!open.isEmpty())
        text += QStringLiteral("\nNie zapisano tego, co wpisano w otwartych oknach: %1.")
                    .arg(open.join(QStringLiteral(", ")));
    ui::showMessage({text, ui::applicationTitle(), ui::Icon::Error, ui::Ok, QApplication::activeWindow(), QString(),
                     cases::OpenFailure().details});
    // Without an installed end, the message is shown and the program goes on running.
    if (programEnd())
        programEnd()();
}

Notifier &notifier()
{
    static Notifier n;
    return n;
}

void Install()
{
    ui::setConnectionLostHandler([](const sql::ConnectionLost &lost, const QString &notDone) { Ask(lost, notDone); });
}

void SetPasswordPrompt(PasswordPrompt prompt)
{
    passwordPrompt() = std::move(prompt);
}

bool Ask(const sql::ConnectionLost &lost, const QString &notDone)
{
    if (ending())
        return false;
    if (lost.loginWithdrawn()) {
        EndForWithdrawnLogin(notDone);
        return false;
    }
    emit notifier().lostChanged(true);
    QString text = ui::connectionLostText(lost);
    if (!notDone.isEmpty())
        text = notDone + QLatin1Char('\n') + text;
    const ui::Button answer =
        ui::showMessage({text, ui::applicationTitle(), ui::Icon::Warning, ui::Yes | ui::No,
                         QApplication::activeWindow(), QStringLiteral("Połączyć ponownie?"), lost.detail(), ui::Yes});
    if (answer != ui::Yes)
        return false;
    return Reconnect();
}

bool Reconnect()
{
    QString password;
    // Whether the login was typed decides both whether to prompt here and how a refused login is
    // treated below.
    const bool typedNow = cases::LoginTyped();
    if (typedNow) {
        if (!passwordPrompt())
            return false;
        const std::optional<QString> typed = passwordPrompt()();
        if (!typed)
            return false;
        password = *typed;
    }
    bool back = false;
    {
        ui::BusyCursor busy;
        back = cases::ReconnectRegister(password);
    }
    // The local copy of the password is blanked once the attempt is over, whether or not it
    // succeeded.
    password.fill(QLatin1Char(' '));
    // A kept password no longer taken ends the program; one just typed may
    // have been mistyped, and the person may try again.
    const store::DatabaseCheck failure = back ? store::DatabaseCheck{} : cases::OpenFailure();
    if (!back && failure.fault == store::DatabaseFault::LoginRefused && !typedNow) {
        EndForWithdrawnLogin();
        return false;
    }
    if (!back) {
        ui::showMessage({QStringLiteral("Nie udało się połączyć ponownie."), ui::applicationTitle(), ui::Icon::Error,
                         ui::Ok, QApplication::activeWindow(), failure.reason, failure.details});
        // The connection stays lost, so lost is announced again after the failure message.
        emit notifier().lostChanged(true);
        return false;
    }
    // Both signals are sent only on success, lostChanged(false) before reconnected.
    emit notifier().lostChanged(false);
    emit notifier().reconnected();
    return true;
}

} // namespace reconnect
