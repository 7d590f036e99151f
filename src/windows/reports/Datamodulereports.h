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

    sql::Transaction *tSzczegoly;

    sql::Query *Sprawy;
    sql::Query *Powods;
    sql::Query *Pozwani;
    sql::Query *Terminy;
    sql::Query *Historia;
    sql::Query *Koszty;
    sql::Query *Wynagrodzenia;
    sql::Query *Notatki;
    sql::Query *Orzeczenia;
    sql::Query *TerminyProcesowe;

private:
    std::unique_ptr<sql::Transaction> transaction_;
    sql::Connection *connection_ = nullptr;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TDMRep, DMRep> reference_{this};
};
