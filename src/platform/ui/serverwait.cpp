#include "serverwait.h"

#include "cursor.h"
#include "platform/sql/sql.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace ui {

namespace {

// Drops what would make a window use the database during the wait; a
// request to close a window is kept and made again once the wait is over
// (the program's own end among them).
class HoldBack : public QObject {
public:
    ~HoldBack() override
    {
        for (const QPointer<QObject> &target : closes_)
            if (target)
                QMetaObject::invokeMethod(target, "close", Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (!closes_.contains(watched))
                closes_ << QPointer<QObject>(watched);
            event->ignore();
            return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::ApplicationActivate:
        case QEvent::ApplicationDeactivate:
        case QEvent::ApplicationStateChange: return true;
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    QList<QPointer<QObject>> closes_;
};

int &waits()
{
    static int depth = 0;
    return depth;
}

void waitForServer(const std::function<bool()> &ended)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    HoldBack holdBack;
    application->installEventFilter(&holdBack);
    ++waits();
    const auto waited = qScopeGuard([] { --waits(); });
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

bool waitingForServer()
{
    return waits() > 0;
}

} // namespace ui
