/*
 * Turns exceptions into the standard error message box, taking the text from a database error's
 * own message or from what(). A database error of the ended-connection kind is handled apart: it
 * is shown once with its own explanation and then passed to the handler set by
 * setConnectionEndedHandler. Setting a new handler clears the once-only flag, so the next ended
 * connection is shown again.
 */
#include "errors.h"

#include "cursor.h"
#include "messages.h"
#include "platform/sql/sql.h"

#include <QGuiApplication>

namespace ui {

// The display name is empty when neither it nor the application name was set; a fixed title is
// used then.
QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Wokandor") : title;
}

void showException(const QString &message)
{
    setDefaultCursor();
    showMessage({message, applicationTitle(), Icon::Error, Ok, nullptr});
}

void showException(std::exception_ptr error)
{
    try {
        // A null pointer throws nothing, so nothing is shown.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        // An exception not derived from std::exception shows an empty text.
        showException(QString());
    }
}

QString exceptionText(const std::exception &error)
{
    // A database error gives message() rather than what().
    if (auto *e = dynamic_cast<const sql::Error *>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
}

namespace {

std::function<void()> &connectionEnded()
{
    static std::function<void()> handler;
    return handler;
}

// Said once: what the program still tries while it ends fails the same way.
bool connectionEndedSaid = false;

} // namespace

void setConnectionEndedHandler(std::function<void()> handler)
{
    connectionEnded() = std::move(handler);
    connectionEndedSaid = false;
}

void showException(const std::exception &error)
{
    auto *e = dynamic_cast<const sql::Error *>(&error);
    // Any error other than an ended connection goes to the plain message box.
    if (!e || e->kind() != sql::ErrorKind::ConnectionEnded)
        return showException(exceptionText(error));
    // Once the message has been shown, later ended-connection errors show nothing.
    if (connectionEndedSaid)
        return;
    connectionEndedSaid = true;
    setDefaultCursor();
    showMessage({QStringLiteral("Serwer zakończył połączenie z bazą danych (na przykład konto zostało wyłączone przez "
                                "administratora)."),
                 applicationTitle(), Icon::Error, Ok, nullptr,
                 QStringLiteral("Niezapisane zmiany nie zostały zapisane. Program zostanie zamknięty."), e->message()});
    // The handler runs only after showMessage has returned, that is, after the box was closed.
    if (connectionEnded())
        connectionEnded()();
}

} // namespace ui
