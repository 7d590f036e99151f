/*
 * Turns failures into message boxes. Every exception path ends either in showException with a text
 * or, for sql::ConnectionLost, in showConnectionLost. showConnectionLost hands the loss to an
 * installed handler or shows its text. Each display first ends what setBusyCursor began.
 */
#include "errors.h"

#include "cursor.h"
#include "messages.h"
#include "platform/sql/sql.h"

#include <QGuiApplication>

namespace ui {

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
        // A null pointer throws nothing, so no box appears. An exception outside std::exception
        // shows an empty text.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        showException(QString());
    }
}

namespace {
ConnectionLostHandler &lostHandler()
{
    static ConnectionLostHandler handler;
    return handler;
}
} // namespace

QString connectionLostText(const sql::ConnectionLost &lost)
{
    QString text =
        QStringLiteral("Utracono połączenie z serwerem baz danych %1, port %2.").arg(lost.host()).arg(lost.port());
    if (lost.unanswered()) {
        // The count is rounded up to whole thousands: 1500 gives 2.
        const long long seconds = (sql::answerBound().count() + 999) / 1000;
        text += QStringLiteral("\nSerwer nie odpowiedział w ciągu %1 s.").arg(seconds);
    }
    return text;
}

void setConnectionLostHandler(ConnectionLostHandler handler)
{
    lostHandler() = std::move(handler);
}

void showConnectionLost(const sql::ConnectionLost &lost, const QString &notDone)
{
    setDefaultCursor();
    if (lostHandler()) {
        lostHandler()(lost, notDone);
        return;
    }
    // When notDone is given, it goes on its own line above the loss text.
    showException(notDone.isEmpty() ? connectionLostText(lost)
                                    : notDone + QLatin1Char('\n') + connectionLostText(lost));
}

void showFailure(const QString &sentence, const std::exception &error)
{
    // A lost connection gets the sentence as its notDone text instead of the plain error box.
    if (auto *lost = dynamic_cast<const sql::ConnectionLost *>(&error)) {
        showConnectionLost(*lost, sentence);
        return;
    }
    setDefaultCursor();
    ui::error(sentence + QLatin1Char('\n') + exceptionText(error));
}

QString exceptionText(const std::exception &error)
{
    if (auto *e = dynamic_cast<const sql::Error *>(&error))
        return e->message();
    if (auto *lost = dynamic_cast<const sql::ConnectionLost *>(&error))
        return connectionLostText(*lost);
    // The description from what() is read as UTF-8.
    return QString::fromUtf8(error.what());
}

void showException(const std::exception &error)
{
    // With no sentence, the route receives an empty notDone.
    if (auto *lost = dynamic_cast<const sql::ConnectionLost *>(&error)) {
        showConnectionLost(*lost);
        return;
    }
    showException(exceptionText(error));
}

} // namespace ui
