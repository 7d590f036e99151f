#include "Signals.h"

#include "store/Datamodule.h"
#include "register/Frmmain.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace app {

namespace {

std::atomic<bool> installed{false};
std::atomic<bool> requested{false};
bool ending = false;

sigset_t endSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Ends the process on the spot: whatever a modal window or a command still
// holds open is rolled back (the connection's close does that), the database
// is detached and the engine shut down, so the file is clean.
[[noreturn]] void endNow()
{
    if (DM && DM->Connection().connected()) {
        try {
            DM->Connection().close();
        } catch (...) {
            // Nothing is left to report to; the engine's shutdown below
            // still closes the file.
        }
    }
    sql::shutdownEngine();
    std::_Exit(0);
}

// Runs on the user-interface thread.
void endProgram()
{
    if (ending) {
        endNow(); // a second request, or the ordinary way did not finish
        return;
    }
    ending = true;
    const bool idle =
        Main && Main->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    if (!idle)
        endNow();
    Main->close();
    // Should closing not end the loop in time, the next round ends it at once.
    QTimer::singleShot(1000, [] { endNow(); });
}

} // namespace

bool endRequested()
{
    return requested.load();
}

void InstallTerminationHandler()
{
    if (installed.exchange(true))
        return;
    const sigset_t set = endSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // It lives as long as the process.
    std::thread([set] {
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0)
                continue;
            requested = true;
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, &endProgram, Qt::QueuedConnection);
        }
    }).detach();
}

} // namespace app
