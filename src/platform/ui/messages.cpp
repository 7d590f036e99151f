#include "messages.h"

#include "cursor.h"

#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace ui {

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Button showMessage(const Message &message)
{
    // The default cursor while the box is open; the busy cursor comes back
    // afterwards when the command still holds it.
    CursorPause pause;
    if (handler())
        return handler()(message);

    QMessageBox box(toQt(message.icon), message.caption, message.text, QMessageBox::NoButton, message.parent);
    if (!message.informativeText.isEmpty()) {
        box.setInformativeText(message.informativeText);
        // Its lines (a file's path, say) are not broken while they fit half
        // the screen.
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            int widest = 0;
            for (const QString &line : message.informativeText.split(QLatin1Char('\n')))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            const QScreen *screen = box.screen();
            const int limit = screen ? screen->availableGeometry().width() / 2 : 640;
            label->setMinimumWidth(std::min(widest + 2, limit));
        }
    }
    if (!message.detailedText.isEmpty())
        box.setDetailedText(message.detailedText);
    struct Pair {
        Button ours;
        QMessageBox::StandardButton qt;
    };
    const Pair pairs[] = {{Ok, QMessageBox::Ok},
                          {Cancel, QMessageBox::Cancel},
                          {Yes, QMessageBox::Yes},
                          {No, QMessageBox::No},
                          {Retry, QMessageBox::Retry}};
    QMessageBox::StandardButtons qtButtons;
    for (const Pair &p : pairs)
        if (message.buttons & p.ours)
            qtButtons |= p.qt;
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::StandardButtons(QMessageBox::Ok));
    if (QAbstractButton *retry = box.button(QMessageBox::Retry)) {
        retry->setText(QStringLiteral("&Ponów"));
        // Esc is the other choice (giving up), as in a question's "Nie".
        if (QAbstractButton *ok = box.button(QMessageBox::Ok))
            box.setEscapeButton(ok);
    }
    for (const Pair &p : pairs)
        if (message.defaultButton == p.ours && (message.buttons & p.ours))
            box.setDefaultButton(p.qt);
    if (!message.parent) {
        // A box without an owner window (a failure at start-up, before any
        // window is up) has nothing to keep it in front: it stays above
        // other windows until it is answered, and takes the focus as soon as
        // it is on screen, so a window that appears later does not hide it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    const int answer = box.exec();
    for (const Pair &p : pairs)
        if (answer == p.qt)
            return p.ours;
    return (message.buttons & Cancel) ? Cancel : Ok;
}

void warning(const QString &text, QWidget *parent)
{
    showMessage({text, QStringLiteral("Uwaga"), Icon::Warning, Ok, parent});
}

void error(const QString &text, QWidget *parent)
{
    showMessage({text, QStringLiteral("Błąd"), Icon::Error, Ok, parent});
}

void information(const QString &text, QWidget *parent)
{
    showMessage({text, QStringLiteral("Informacja"), Icon::Information, Ok, parent});
}

void setMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

} // namespace ui
