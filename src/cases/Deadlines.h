#pragma once

// Procedural deadlines of a case: when one ends, counted as the Civil Code
// counts periods (art. 111-115, which the Code of Civil Procedure applies to
// procedural deadlines), and the database objects that keep them.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace sql {
class Connection;
class Transaction;
}

namespace cases {

// ---------------------------------------------------------------- counting

enum class DeadlineUnit { Days, Weeks, Months, Years };

// The last day of a deadline of `count` units running from the event of
// `from`: in days, the day of the event is not counted (from + count days);
// in weeks, months and years, the day that by name or number matches the
// day of the event, or the last day of the last month when it has no such
// day (31 January + 1 month: 28 or 29 February). An end on a Saturday or a
// public holiday moves to the next day that is neither. An invalid `from`
// or a negative count gives an invalid date.
QDate DeadlineEnd(QDate from, int count, DeadlineUnit unit);

// `day` itself, or the first day after it that is neither a Saturday nor a
// public holiday (the end of a deadline that falls on such a day).
QDate FirstWorkingDayFrom(QDate day);

// Sundays; 1 and 6 January; Easter Sunday and Monday; 1 and 3 May; Pentecost
// Sunday; Corpus Christi (Easter + 60 days); 15 August; 1 and 11 November;
// 25 and 26 December; 24 December from 2025 on.
bool IsPublicHoliday(QDate day);

// Easter Sunday of a year of the Gregorian calendar (any year from 1583).
QDate EasterSunday(int year);

// The letter a unit is stored as: 'D' days, 'T' weeks, 'M' months, 'R' years.
QChar DeadlineUnitLetter(DeadlineUnit unit);
std::optional<DeadlineUnit> DeadlineUnitFromLetter(QStringView letter);
// "dni", "tygodnie", "miesiące", "lata": what the unit list shows.
QString DeadlineUnitName(DeadlineUnit unit);
// A length as a person says it: "1 dzień", "14 dni", "1 tydzień",
// "2 tygodnie", "5 tygodni", "1 miesiąc", "2 miesiące", "5 miesięcy",
// "1 rok", "2 lata", "5 lat".
QString DeadlineLengthText(int count, DeadlineUnit unit);

// The longest deadline the register takes: ten years in any unit (3,653
// days, 521 weeks, 120 months, 10 years).
int DeadlineLongest(DeadlineUnit unit);

// ---------------------------------------------------------------- a deadline as typed

// What the row dialog of a deadline holds.
struct DeadlineInput {
    QString czynnosc;
    QDate odDnia;           // invalid: empty
    bool courtDate = false; // a day set by the court instead of a length
    QString length;         // as typed
    DeadlineUnit unit = DeadlineUnit::Days;
    QDate terminSadowy; // the court's day; invalid: empty
};

// What the check makes of a deadline: the field it refuses (empty when it
// accepts) and why; the length and the day it ends when accepted.
struct DeadlineCheck {
    QString field; // "Czynność", "Od dnia", "Długość", "Termin sądowy"
    QString message;
    int count = 0;
    QDate end;
    bool accepted() const { return field.isEmpty(); }
};

// Refuses an empty "Czynność" or "Od dnia"; with a length, one that is not a
// whole number, 0 or less, or over ten years (DeadlineLongest), or none at
// all; with a court date, an empty one. Otherwise gives the day it ends:
// DeadlineEnd, or the court's day moved past a Saturday or holiday.
DeadlineCheck CheckDeadline(const DeadlineInput &input);

// The length part of that check, for a length as typed: the refusal's text
// (naming the field "Długość"), or nothing and the count.
std::optional<QString> CheckDeadlineLength(const QString &typed, DeadlineUnit unit, int &count);

// ---------------------------------------------------------------- the database

// Gives a register the objects of its deadlines when it lacks them: the
// tables Terminy_procesowe and Rodzaje_terminow, their generators and
// indexes, and a trigger that removes a case's deadlines with the case
// (in the transaction that removes it, whoever does), each made in a
// transaction of its own; then the dictionary of
// kinds is seeded with the defaults, once in the life of the register (a
// dictionary the office emptied stays empty: the generator of its keys
// remembers that it was seeded). May be called at every opening. Throws the
// first sql::Error when something could not be made (a read-only file, a
// user without the right to change the database's structure): the register
// then works without deadlines, and a later start makes them.
void PrepareDeadlines(sql::Connection &connection);

// Whether the register has both tables of its deadlines, read in the given
// transaction.
bool DeadlinesReady(sql::Connection &connection, sql::Transaction &transaction);
// The same of the register, read in a transaction of its own.
bool DeadlinesReady();

// Why the deadlines are not shown in a register without their tables.
QString DeadlinesMissingText();

// A kind of deadline of the dictionary: its name and length.
struct DeadlineKind {
    QString name;
    int count = 0;
    DeadlineUnit unit = DeadlineUnit::Days;
};
// The kinds the dictionary is seeded with.
const std::vector<DeadlineKind> &DefaultDeadlineKinds();

// The kinds of the register's dictionary, by name (a row of an unknown unit
// left out), read in the given transaction. Throws sql::Error.
std::vector<DeadlineKind> ReadDeadlineKinds(sql::Connection &connection, sql::Transaction &transaction);

} // namespace cases
