#pragma once

#include <QDateEdit>
#include <QLocale>

// The date field of the windows that pick a day or a range of days: a
// calendar to drop down, month and day names in Polish, the text
// year-month-day.
inline QDateEdit *MakeDatePicker(QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // What follows the date reacts to a typed date when it is complete, not
    // at every digit.
    picker->setKeyboardTracking(false);
    return picker;
}
