#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// iCalendar files (RFC 5545) that phone and desktop calendars import: UTF-8,
// CRLF line ends, content lines folded at 75 octets, text values escaped.
namespace ical {

// An event that lasts whole days, from `date` to the day before `end`
// (one day when `end` is not valid).
struct Event {
    QString uid; // stable: a second import updates the event
    QDate date;
    QDate end;
    QString summary;
    QString description; // may hold line breaks
    QString location;    // empty: no LOCATION line
    // A reminder (VALARM, shown as a notice) this many minutes before the
    // event's start (midnight of its first day; a negative number is after
    // it), with its text; none without a value.
    std::optional<int> alarmMinutesBefore;
    QString alarmText;
};

struct Calendar {
    QString productId; // PRODID, e.g. "-//Wokandor//Wokanda//PL"
    QString name;      // X-WR-CALNAME; empty: none
    QDateTime stamp;   // DTSTAMP of every event (written in UTC)
    std::vector<Event> events;
};

// The escaped form of a TEXT value: backslash, semicolon and comma behind a
// backslash, a line break as "\n" (a CR before it dropped).
QString escapeText(const QString &text);

// One content line (without its line end) folded so that no physical line
// exceeds 75 octets; a UTF-8 sequence is never split. Lines are joined by
// CRLF followed by one space.
QByteArray foldLine(const QByteArray &line);

// The value of a DURATION ("-P1DT15H", "PT0S", "-P2D"): `minutes` after
// the start, before it when negative.
QByteArray durationValue(int minutes);

// The whole file.
QByteArray write(const Calendar &calendar);

} // namespace ical
