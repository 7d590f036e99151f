#pragma once

// The record of changes ("Historia zmian"): every insert, update and delete
// of the case tables, whoever makes it (this program, isql-fb, another
// client), writes rows of the table Historia_zmian from triggers, in the
// same transaction as the change: when (the server's time), who (the
// engine's CURRENT_USER), from where (the client's address and host name
// where the engine knows them), which table and row, which case, the kind
// ("dodanie", "zmiana", "usunięcie") and each field's value before and
// after; of a long text (a blob, such as the rulings) its length and a
// digest, never the text. One row per field: an insert gives a row per
// field it fills, a delete a row per field the row held (a row without any,
// one row without a field), an update a row per field it changed (an update
// that changes nothing, none).
//
// Only the owner of the table (who made it) may change or delete its rows:
// a trigger refuses anybody else, and the grants give the table's INSERT to
// the recording triggers alone.

#include "platform/sql/sql.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace cases {

// A table whose changes are recorded: its name, its row key, the column that
// names the case (the key itself for the cases), the area as the history
// window names it, and the fields recorded (the keys are not), blobs marked.
struct RecordedField {
    const char *name;
    bool blob = false;
};
struct RecordedTable {
    const char *table;
    const char *rowKey;
    const char *caseKey;
    const char *area; // UTF-8
    std::vector<RecordedField> fields;
};

// Every table whose changes are recorded; a table added here gets its
// trigger at the next preparation.
const std::vector<RecordedTable> &RecordedTables();

// Gives the file the record of changes where it lacks it, or any part of it:
// the table, its generator, its exception, its indexes, the trigger that
// keeps its rows from anybody but the owner, and a trigger on each recorded
// table, with the grants the triggers need. Each step in a transaction of
// its own with the given parameters; a part already there is left as it is,
// so the call may be made at every start. Returns how many parts it made.
// Throws the first database error at the end (no right to change the file's
// structure, a table in use by another client): the parts it could make are
// made, the others wait for a later start.
int PrepareChangeHistory(sql::Connection &connection, const QStringList &transactionParams);

// Why the file's record of changes is not kept whole, in Polish, for the
// history window; empty when the table is there and every recorded table's
// trigger is there and active. Read in the given transaction.
QString ChangeHistoryGap(sql::Connection &connection, sql::Transaction &transaction);

// The record read for a window: one case's, or the register's of a person
// (empty: everybody) between two days (both included); newest first. The
// rows are those of the query (fields Kiedy, Kto, Skad, Sprawa, Obszar,
// Rodzaj, Pole, Przed, Po), read in a read-only transaction of its own.
class ChangeHistory {
public:
    explicit ChangeHistory(sql::Connection &connection);
    // Over the register's connection.
    ChangeHistory();
    ~ChangeHistory();
    ChangeHistory(const ChangeHistory &) = delete;
    ChangeHistory &operator=(const ChangeHistory &) = delete;

    // Each reads anew; Gap() tells why the record is missing or partial
    // (then the rows are those there are, none without the table).
    void LoadCase(const QString &caseLp);
    void LoadRegister(const QString &person, const QDate &from, const QDate &to);
    const QString &Gap() const { return gap_; }

    // The people who made recorded changes, in order.
    QStringList People();

    sql::Query &Rows() { return *query_; }
    sql::DataSource &Source() { return *source_; }

private:
    // Starts a fresh read; false (with the gap told) when there is no table.
    bool begin();
    sql::Connection &connection_;
    std::unique_ptr<sql::Transaction> transaction_;
    std::unique_ptr<sql::Query> query_;
    std::unique_ptr<sql::DataSource> source_;
    QString gap_;
    bool table_ = false;
};

} // namespace cases
