/*
 * Drives the eight transactions that Areas lists from the global data module, always walking them
 * in the same order. The constructor commits any leftover work and then starts all eight. Commit
 * and the destructor end whatever is still active, the destructor by rolling it back.
 */
#include "Detailssession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

std::array<sql::Transaction *, 8> DetailsSession::Areas()
{
    return {DM->tSzczegoly, DM->tPowod, DM->tPozwany, DM->tTerminy, DM->tHistoria, DM->tKoszty, DM->tWynagrodzenie,
            DM->tTerminyProcesowe};
}

void DetailsSession::CommitActive()
{
    for (sql::Transaction *t : Areas())
        if (t->active())
            t->commit();
}

DetailsSession::DetailsSession()
{
    CommitActive();
    for (sql::Transaction *t : Areas())
        t->start();
}

DetailsSession::~DetailsSession()
{
    // With no data module left there are no transactions to roll back.
    if (!DM)
        return;
    for (sql::Transaction *t : Areas()) {
        try {
            if (t->active())
                t->rollback();
        } catch (const sql::Error &) {
            // Nothing is left to report to; the connection ends the transaction.
        }
    }
}

void DetailsSession::Commit()
{
    CommitActive();
}

} // namespace store
