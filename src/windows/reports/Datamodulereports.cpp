/*
 * Gives the report module its own transaction on the data module's connection, using TDM's
 * transaction parameters. It then creates ten queries on that transaction, each a child of the
 * module; the destructor removes the queries before the transaction.
 */
#include "Datamodulereports.h"

#include "store/Datamodule.h"

TDMRep *DMRep = nullptr;

TDMRep::TDMRep(TDM *dm, QObject *owner) : QObject(owner)
{
    connection_ = &dm->Connection();
    transaction_ = std::make_unique<sql::Transaction>(&dm->Connection());
    transaction_->setParams(TDM::TransactionParams());
    auto query = [&]() { return new sql::Query(&dm->Connection(), transaction_.get(), this); };
    sprawy_ = query();
    powods_ = query();
    pozwani_ = query();
    terminy_ = query();
    historia_ = query();
    koszty_ = query();
    wynagrodzenia_ = query();
    notatki_ = query();
    orzeczenia_ = query();
    terminyProcesowe_ = query();
}

TDMRep::~TDMRep()
{
    // The queries are deleted first so that none outlives the transaction they were created on.
    qDeleteAll(findChildren<sql::Query *>(Qt::FindDirectChildrenOnly));
    transaction_.reset();
}
