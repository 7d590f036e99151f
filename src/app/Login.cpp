/*
 * Runs the login dialog against the office register and remembers the last name that connected.
 * LogIn loops on TLogowanie, builds a TDM from each answer and asks again only when OpenCheck
 * reports a refused login. lastUserFile ties LastUser and RememberUser to one file in the user's
 * configuration folder.
 */
#include "Login.h"

#include "widgets/Frmlogowanie.h"
#include "platform/ui/messages.h"
#include "store/Datamodule.h"
#include "store/Places.h"
#include "widgets/Modal.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace app {

namespace {

constexpr int kRefusalsAllowed = 3;

QString lastUserFile()
{
    return store::UserConfigFolder() + QStringLiteral("/ostatni-uzytkownik");
}

// Overwrites the text's characters before it goes (best effort: copies the
// toolkit made meanwhile are beyond reach).
void wipe(QString &secret)
{
    secret.fill(QLatin1Char(' '));
    secret.clear();
}

} // namespace

QString LastUser()
{
    QFile f(lastUserFile());
    if (f.open(QIODevice::ReadOnly)) {
        // Only a bounded first line of the file is read; a blank name falls through to the
        // environment.
        const QString name = QString::fromUtf8(f.readLine(64)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // USER, else LOGNAME, else an empty name.
    return env.value(QStringLiteral("USER"), env.value(QStringLiteral("LOGNAME")));
}

void RememberUser(const QString &user)
{
    // Without the folder nothing is remembered; failures here are silent.
    if (!QDir().mkpath(store::UserConfigFolder()))
        return;
    QFile f(lastUserFile());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(user.toUtf8() + '\n');
}

std::optional<QString> AskPasswordAgain(const store::DatabaseChoice &choice)
{
    TLogowanie window(choice.serverText(), choice.user);
    if (ExecModal(window) != QDialog::Accepted)
        return std::nullopt;
    return window.TakePassword();
}

TDM *LogIn(store::DatabaseChoice choice)
{
    QString user = choice.user.isEmpty() ? LastUser() : choice.user;
    // refusals grows only on a refused login, so every other outcome leaves the loop through a
    // return.
    for (int refusals = 0; refusals < kRefusalsAllowed;) {
        TLogowanie window(choice.serverText(), user);
        if (ExecModal(window) != QDialog::Accepted)
            return nullptr;
        user = window.User();
        choice.user = user;
        choice.password = window.TakePassword();
        auto *dm = new TDM(nullptr, choice);
        // The password in choice is wiped right after TDM has been constructed with it.
        wipe(choice.password);
        // Anything but LoginRefused returns the module, connected or not; the name is remembered
        // only when the connection is open.
        if (dm->OpenCheck().fault != store::DatabaseFault::LoginRefused) {
            if (dm->Connection().connected())
                RememberUser(user);
            return dm;
        }
        delete dm;
        ++refusals;
        ui::showMessage({QStringLiteral("Nieprawidłowy użytkownik lub hasło."), QStringLiteral("Logowanie"),
                         ui::Icon::Warning, ui::Ok, nullptr});
    }
    return nullptr;
}

} // namespace app
