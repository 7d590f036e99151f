#pragma once

#include "platform/core/globalref.h"
#include "platform/sql/sql.h"

#include <QObject>

#include <memory>

class TDM;

class TDMRep;
extern TDMRep *DMRep;

// The report data module: queries of their own, in a transaction of their
// own on the main connection, so that a printout shows committed data only.
class TDMRep : public QObject {
    Q_OBJECT
public:
    explicit TDMRep(TDM *dm, QObject *owner = nullptr);
    ~TDMRep() override;

    // The connection the queries read on.
    sql::Connection &Connection() const { return *connection_; }

    // The transaction every query of the module reads in: read committed,
    // never committed or rolled back by a report.
    sql::Transaction *tSzczegoly() const { return transaction_.get(); }

    // The cases a report prints: the register's list for the case-list
    // report, the one case for the case sheet.
    sql::Query *Sprawy() const { return sprawy_; }
    // The case sheet's lists of the case: its plaintiffs, defendants,
    // hearing dates, file history, costs, fees, notes, rulings and
    // procedural deadlines.
    sql::Query *Powods() const { return powods_; }
    sql::Query *Pozwani() const { return pozwani_; }
    sql::Query *Terminy() const { return terminy_; }
    sql::Query *Historia() const { return historia_; }
    sql::Query *Koszty() const { return koszty_; }
    sql::Query *Wynagrodzenia() const { return wynagrodzenia_; }
    sql::Query *Notatki() const { return notatki_; }
    sql::Query *Orzeczenia() const { return orzeczenia_; }
    sql::Query *TerminyProcesowe() const { return terminyProcesowe_; }

private:
    std::unique_ptr<sql::Transaction> transaction_;
    sql::Connection *connection_ = nullptr;

    sql::Query *sprawy_ = nullptr;
    sql::Query *powods_ = nullptr;
    sql::Query *pozwani_ = nullptr;
    sql::Query *terminy_ = nullptr;
    sql::Query *historia_ = nullptr;
    sql::Query *koszty_ = nullptr;
    sql::Query *wynagrodzenia_ = nullptr;
    sql::Query *notatki_ = nullptr;
    sql::Query *orzeczenia_ = nullptr;
    sql::Query *terminyProcesowe_ = nullptr;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TDMRep, DMRep> reference_{this};
};
