/*
 * Shows a Message either through a handler installed with setMessageHandler or as a modal
 * QMessageBox. The warning, error and information helpers are fixed-caption shortcuts to it.
 * Button flags are mapped to Qt standard buttons, and the clicked Qt button is mapped back.
 */
#include "messages.h"

#include "cursor.h"

#include <QMessageBox>

namespace ui {

namespace {

// Empty until setMessageHandler sets it; while it is set, every message goes to it and no box is
// built.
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
    // Icon::None and any value outside the enum give no icon.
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
    struct Pair { Button ours; QMessageBox::StandardButton qt; };
    // For example, buttons Yes|No gives the Qt buttons Yes and No; other flag bits are ignored.
    const Pair pairs[] = {{Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
    QMessageBox::StandardButtons qtButtons;
    for (const Pair &p : pairs)
        if (message.buttons & p.ours)
            qtButtons |= p.qt;
    // With none of the four flags, the box gets Ok alone, so that it still has a button to close
    // it.
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::StandardButtons(QMessageBox::Ok));
    const int answer = box.exec();
    for (const Pair &p : pairs)
        if (answer == p.qt)
            return p.ours;
    // An answer matching none of the four is reported as Cancel when Cancel was offered, and as Ok
    // otherwise.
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
