#include "Datamodulereports.h"

#include "store/Datamodule.h"

TDMRep *DMRep = nullptr;

TDMRep::TDMRep(TDM *dm, QObject *owner) : QObject(owner)
{
    connection_ = &dm->Connection();
    transaction_ = std::make_unique<sql::Transaction>(&dm->Connection());
    tSzczegoly = transaction_.get();
    tSzczegoly->setParams(TDM::TransactionParams());
    auto query = [&]() { return new sql::Query(&dm->Connection(), tSzczegoly, this); };
    Sprawy = query();
    Powods = query();
    Pozwani = query();
    Terminy = query();
    Historia = query();
    Koszty = query();
    Wynagrodzenia = query();
    Notatki = query();
    Orzeczenia = query();
    TerminyProcesowe = query();
}

TDMRep::~TDMRep()
{
    qDeleteAll(findChildren<sql::Query *>(Qt::FindDirectChildrenOnly));
    transaction_.reset();
}
