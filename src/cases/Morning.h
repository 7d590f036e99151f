#pragma once

// The morning view: how many hearings the register has today and on the
// next working day, and how many procedural deadlines end today or have
// ended unmet, as the status bar says it at start-up.

#include <QDate>
#include <QString>

namespace sql {
class Connection;
}

namespace cases {

// The working day after `day` (Monday to Friday; holidays are not known).
QDate NextWorkingDay(const QDate &day);

struct MorningHearings {
    QDate today;
    QDate next; // the next working day
    int onToday = 0;
    int onNext = 0;
};

// Counts the hearings of both days (those the hearing calendar lists), in a
// read-only transaction of its own. Throws sql::Error.
MorningHearings CountMorningHearings(sql::Connection &connection, const QDate &today);

// "Dziś: 2 rozprawy, jutro: 1"; "Dziś: 1 rozprawa"; "Jutro: 5 rozpraw";
// "Dziś: 3 rozprawy, w poniedziałek: 2" when the next working day is after a
// weekend. Empty when both days have none.
QString MorningText(const MorningHearings &hearings);

struct MorningDeadlines {
    int endingToday = 0; // open deadlines that end today
    int overdue = 0;     // open deadlines that ended before today
};

// Counts the open deadlines (not met) that end today and those that ended
// before, in a read-only transaction of its own; none in a register without
// the deadlines' table. Throws sql::Error.
MorningDeadlines CountMorningDeadlines(sql::Connection &connection, const QDate &today);

// "terminy: 1 upływa dziś, 2 po terminie"; "Terminy: ..." when it opens the
// text (`first`). Empty when there is no such deadline.
QString MorningDeadlinesText(const MorningDeadlines &deadlines, bool first);

// The whole morning view: the hearings, then the deadlines after " · ":
// "Dziś: 2 rozprawy, jutro: 1 · terminy: 1 upływa dziś, 2 po terminie".
QString MorningText(const MorningHearings &hearings, const MorningDeadlines &deadlines);

} // namespace cases
