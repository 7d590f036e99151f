#include "serverwait.h"

#include "cursor.h"
#include "platform/sql/sql.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace ui {

namespace {

// Drops what would make a window use the database during the wait.
class HoldBack : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::ApplicationActivate:
        case QEvent::ApplicationDeactivate:
        case QEvent::ApplicationStateChange:
        case QEvent::Close:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

void waitForServer(const std::function<bool()> &ended)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    HoldBack holdBack;
    application->installEventFilter(&holdBack);
    BusyCursor busy;
    // The end of the call wakes the thread; a clock looks as well, should
    // a wake come between a look and the wait.
    QTimer look;
    look.start(10);
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    application->removeEventFilter(&holdBack);
}

} // namespace

void installServerWait()
{
    sql::setWaitHook(waitForServer);
}

void removeServerWait()
{
    sql::setWaitHook({});
}

} // namespace ui
