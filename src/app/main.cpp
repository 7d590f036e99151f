// Wokandor: the register of court cases of a law office.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/Signals.h"
#include "platform/sql/lockfolder.h"

#include <QIcon>

int main(int argc, char **argv)
{
    // --help, --version and a mistyped option are answered here, with no
    // display and no database.
    if (const std::optional<int> answered = app::AnswerCommandLine(argc, argv))
        return *answered;
    // The engine's lock files in a folder of this user's own; before the
    // engine is loaded and before any thread starts.
    sql::useOwnLockFolder(QStringLiteral("wokandor-firebird"));
    // Before the application object and the libraries start their threads.
    app::InstallTerminationHandler();
    Application application(argc, argv);
    // The icon of the windows, and the desktop entry the desktop shows for them.
    QIcon icon;
    for (int size : {48, 256})
        icon.addFile(QStringLiteral(":/icons/%1/pl.wokandor.Wokandor.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("pl.wokandor.Wokandor"));
    return app::Run(application);
}
