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
    QEventLoop loop;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (ended())
            loop.quit();
    });
    look.start();
    if (!ended())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
