/*
 * Wraps event delivery so that an exception thrown from a handler is shown by ui::showException
 * and the event is reported unhandled (false).
 */
#include "Application.h"

#include "platform/ui/errors.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ui::showException(e);
    } catch (...) {
        ui::showException(QString());
    }
    return false;
}
