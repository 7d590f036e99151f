#pragma once

// Reading one case for the details window and writing it back: the case row,
// and its rulings and notes. The statements run through the details
// session's qSzczegoly in its tSzczegoly. A write never goes over what
// another desk changed since the case was read (cases/Rowcheck.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "cases/Statements.h"

namespace sql {
class Query;
}
namespace store {
class DetailsSession;
}

namespace cases {

// The columns of one case as the details window is opened on them.
struct CaseRecord {
    QString Lp, ZO, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_Sprawy;
    QString Sygnatura1, Sygnatura2, Sygnatura3;
    QString PowodFirma, PozwanyFirma;
    QString Data_komornika; // year-month-day; empty when NULL
    QString Wartosc_Sprawy; // empty when NULL

    // The current row of a query that selects these columns.
    static CaseRecord FromQuery(const sql::Query &query);

    // The columns the record holds besides its key, and their values in
    // that order: what the check against lost updates compares.
    static QStringList Columns();
    QList<QVariant> Values() const;
};

// The case's columns read by its key in tSzczegoly; nothing when no case has
// that key.
std::optional<CaseRecord> ReadCaseRow(const store::DetailsSession &session, const QString &lp);

// A document of the case's details row ("Orzeczenia" or "Notatki"): its
// bytes, none for NULL or when the case has no details row.
QByteArray ReadCaseDocument(const store::DetailsSession &session, const QString &lp, const QString &field);

// What an apply writes, and what the window read (at opening, or after its
// last apply) that it writes over.
struct CaseWrite {
    QString Lp;
    // The parameters of the case-row update, by name.
    TextParams Row;
    CaseRecord RowAsRead;
    bool OrzeczeniaEdited = false;
    QByteArray Orzeczenia;
    QByteArray OrzeczeniaAsRead;
    bool NotatkiEdited = false;
    QByteArray Notatki;
    QByteArray NotatkiAsRead;
};

// In the current transaction of the session's tSzczegoly: the rulings and
// the notes when edited (a case without its details row gets one, so that
// nothing edited is lost), then the case row. Each row is first locked and compared with what
// was read. The first failure comes back as its message (the statement's
// sentence, a line break and why: the database's text, or that another user
// changed the case), and nothing after it runs; the caller rolls back.
std::optional<QString> WriteCase(const store::DetailsSession &session, const CaseWrite &write);

} // namespace cases
