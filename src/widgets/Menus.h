#pragma once

#include <QKeySequence>
#include <QString>

// A menu item's text: its caption and, after a tab, its shortcut. The menu
// draws the shortcut beside the caption in every kind of menu, and screen
// readers hear it with the item's name.
inline QString MenuItemText(const QString &caption, const QKeySequence &shortcut)
{
    return shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}
