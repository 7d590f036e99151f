/*
 * Turns an exception that escapes event delivery into an error box, and the program keeps running.
 * notify wraps each event it delivers. The ShowException overloads funnel an exception object, an
 * exception_ptr or bare text into one box captioned with ApplicationTitle. ExceptionText prefers
 * an sql::Error's own message.
 */
#include "Application.h"

#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        app::ShowException(e);
    } catch (...) {
        app::ShowException(QString());
    }
    // Reached only after the exception was shown; the event then counts as unhandled.
    return false;
}

namespace app {

QString ApplicationTitle()
{
    const QString title = QApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Wokandor") : title;
}

void ShowException(const QString &message)
{
    ui::setDefaultCursor();
    ui::showMessage({message, ApplicationTitle(), ui::Icon::Error, ui::Ok, nullptr});
}

void ShowException(std::exception_ptr error)
{
    try {
        // A null pointer shows nothing.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowException(QString());
    }
}

QString ExceptionText(const std::exception &error)
{
    // The database's message is taken over what().
    if (auto *e = dynamic_cast<const sql::Error *>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
}

void ShowException(const std::exception &error)
{
    ShowException(ExceptionText(error));
}

} // namespace app
