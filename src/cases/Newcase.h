#pragma once

#include "cases/Entries.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace store {
class NewCaseSession;
}

// Storing a new case with all its dependent rows, in the new-case
// transaction of the new-case session.
namespace cases {

// Everything a new case is stored with, as the new-case window collected it.
struct NewCase {
    QString ZO; // as typed
    QString ZOLp;
    QString Rejon; // empty: NULL
    QString Powod; // the display texts of the two sides
    QString Pozwany;
    QString Adres;
    QString Miejscowosc;
    QString Rodzaj;
    QString Wartosc; // two decimals, or empty (NULL)
    QString Sygnatura1;
    QString Sygnatura2;
    QString Sygnatura3;
    bool PowodFirma = false;
    bool PozwanyFirma = false;
    QString DataKomornika; // year-month-day, or empty (NULL)
    QVector<DatedEntry> Terminy;
    QVector<DatedEntry> Historia;
    QVector<AmountEntry> Koszty;
    QVector<AmountEntry> Wynagrodzenie;
    QVector<PartyEntry> Powody;
    QVector<PartyEntry> Pozwani;
    QByteArray Notatki; // RTF; empty: NULL
    QByteArray Orzeczenia;
};

// The insert that failed, so that the window can move the focus.
enum class NewCaseStep { Sprawy, Terminy, Historia, Koszty, Wynagrodzenie, Powody, Pozwani, Szczegoly };

struct NewCaseFailure {
    NewCaseStep Step;
    QString Message; // the sentence, a line break, the database's text
};

// Inserts the case and its rows through qDodajSprawe, with keys drawn
// through qPobierzLp, in the current transaction of tDodajSprawe. lp receives
// the case's key as soon as it is drawn. A failed insert comes back as its
// failure; any other error (a failed key drawing included) is thrown.
std::optional<NewCaseFailure> InsertNewCase(const store::NewCaseSession &session, const NewCase &c, QString &lp);

} // namespace cases
