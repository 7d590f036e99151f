#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>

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

// Two date fields that give a range of days: whichever way round they are
// set, the earlier day is where the range begins.
struct DateRangeFields {
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;

    QDate first() const { return std::min(from->date(), to->date()); }
    QDate last() const { return std::max(from->date(), to->date()); }
    // Sets both fields in order, without their change signals.
    void set(const QDate &a, const QDate &b) const
    {
        const QSignalBlocker blockFrom(from), blockTo(to);
        from->setDate(std::min(a, b));
        to->setDate(std::max(a, b));
    }
};
