#pragma once

// The open procedural deadlines of the whole register (those not yet met),
// as the deadlines window lists them and the calendar export sends them to
// a phone: a range of days of their ends, with the overdue ones, each with
// its case's number, parties and signature; and marking one met.

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace sql {
class Connection;
class Query;
class Transaction;
}

namespace cases {

// Whether the register has the objects of its deadlines (DeadlinesReady),
// read in a read-only transaction of its own. A register made by an older
// version gets them at the first start; one that could not be altered then
// (a read-only file, a user without the right) has none.
bool DeadlinesPresent(sql::Connection &connection);

// The day a deadline's reminder falls on: two working days before the day it
// ends (Saturdays, Sundays and public holidays are not working days).
QDate ReminderDay(const QDate &end);

class OpenDeadlines {
public:
    // The rows are read in `transaction` on `connection`.
    OpenDeadlines(sql::Connection &connection, sql::Transaction *transaction);
    // Over the register's connection, in its reading transaction.
    OpenDeadlines();
    ~OpenDeadlines();
    OpenDeadlines(const OpenDeadlines &) = delete;
    OpenDeadlines &operator=(const OpenDeadlines &) = delete;

    // The rows: Lp, Lp_Sprawy, Uplywa, Czynnosc, ZO, Powod, Pozwany,
    // Sygnatura (the first signature of the case that is not empty), Uwagi,
    // Od_dnia, Dlugosc, Jednostka, Termin_sadowy.
    sql::Query *query() const { return query_.get(); }

    // Reads the open deadlines that end from `from` to `to` (either way
    // round) and, with `overdue`, those that ended before `today` too, in the
    // order of their ends, then of their cases' numbers. In a register
    // without the table the list is empty and Present() false. Throws
    // sql::Error.
    void Load(const QDate &from, const QDate &to, bool overdue, const QDate &today);
    bool Present() const { return present_; }

    int Count() const;
    // The fields of a row (by the names above); empty for a row not read.
    QString Text(int row, const char *field) const;
    QDate End(int row) const;
    bool IsOverdue(int row, const QDate &today) const;

    // Marks the deadline of `row` met on `today`, in a transaction of its
    // own, provided it is still as it was read: one that another desk has
    // changed (marked met too, moved) or removed since is left alone, and so
    // is one another desk is changing right now. Returns nothing when it is
    // stored, else the refusal to show.
    std::optional<QString> MarkMet(int row, const QDate &today);

private:
    sql::Connection &connection_;
    std::unique_ptr<sql::Query> query_;
    bool present_ = false;
};

} // namespace cases
