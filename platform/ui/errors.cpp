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
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        showException(QString());
    }
}

QString exceptionText(const std::exception &error)
{
    if (auto *e = dynamic_cast<const sql::Error *>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
}

void showException(const std::exception &error)
{
    showException(exceptionText(error));
}

} // namespace ui
