#include "Reconnect.h"

#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "store/Datamodule.h"

#include <QApplication>

namespace reconnect {

namespace {

PasswordPrompt &passwordPrompt()
{
    static PasswordPrompt prompt;
    return prompt;
}

} // namespace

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
    emit notifier().lostChanged(true);
    QString text = ui::connectionLostText(lost);
    if (!notDone.isEmpty())
        text = notDone + QLatin1Char('\n') + text;
    const ui::Button answer = ui::showMessage({text, ui::applicationTitle(), ui::Icon::Warning, ui::Yes | ui::No,
                                               QApplication::activeWindow(), QStringLiteral("Połączyć ponownie?"),
                                               lost.detail(), ui::Yes});
    if (answer != ui::Yes)
        return false;
    return Reconnect();
}

bool Reconnect()
{
    if (!DM)
        return false;
    QString password;
    if (DM->Choice.needsLogin()) {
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
        back = DM->Reconnect(password);
    }
    password.fill(QLatin1Char(' '));
    if (!back) {
        ui::showMessage({QStringLiteral("Nie udało się połączyć ponownie."), ui::applicationTitle(), ui::Icon::Error,
                         ui::Ok, QApplication::activeWindow(), DM->OpenCheck.reason, DM->OpenCheck.details});
        emit notifier().lostChanged(true);
        return false;
    }
    emit notifier().lostChanged(false);
    emit notifier().reconnected();
    return true;
}

} // namespace reconnect
