#include "Detailssession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

std::array<sql::Transaction *, 8> DetailsSession::Areas()
{
    return {DM->tSzczegoly, DM->tPowod,  DM->tPozwany,       DM->tTerminy,
            DM->tHistoria,  DM->tKoszty, DM->tWynagrodzenie, DM->tTerminyProcesowe};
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
    qSzczegoly_ = NewQuery(DM->tSzczegoly);
    dsTerminy_ = NewSource(NewQuery(DM->tTerminy));
    dsHistoria_ = NewSource(NewQuery(DM->tHistoria));
    dsKoszty_ = NewSource(NewQuery(DM->tKoszty));
    dsWynagrodzenie_ = NewSource(NewQuery(DM->tWynagrodzenie));
    dsTerminyProcesowe_ = NewSource(NewQuery(DM->tTerminyProcesowe));
    dsProcesowe_ = NewSource(NewQuery(DM->tTerminyProcesowe));
    dsOsoba_ = NewSource(NewQuery(DM->tPowod));
    dsDaty_ = NewSource(NewQuery(DM->tTerminy));
    dsKwoty_ = NewSource(NewQuery(DM->tKoszty));
}

DetailsSession::~DetailsSession()
{
    if (!DM)
        return;
    try {
        CloseQueries();
    } catch (const sql::Error &) {
        // The rollback below ends whatever the queries held.
    }
    for (sql::Transaction *t : Areas()) {
        try {
            if (t->active())
                t->rollback();
        } catch (const sql::Error &) {
            // Nothing is left to report to; the connection ends the transaction.
        }
    }
}

sql::Query *DetailsSession::NewQuery(sql::Transaction *area)
{
    queries_.push_back(std::make_unique<sql::Query>(DM->Baza, area));
    return queries_.back().get();
}

sql::DataSource *DetailsSession::NewSource(sql::Query *query)
{
    sources_.push_back(std::make_unique<sql::DataSource>(query));
    return sources_.back().get();
}

void DetailsSession::Commit()
{
    CommitActive();
}

sql::Transaction *DetailsSession::tSzczegoly() const
{
    return DM->tSzczegoly;
}

sql::Transaction *DetailsSession::tTerminyProcesowe() const
{
    return DM->tTerminyProcesowe;
}

RowList DetailsSession::Persons(bool powod) const
{
    return {dsOsoba_->query(), dsOsoba_, powod ? DM->tPowod : DM->tPozwany, qSzczegoly_};
}

RowList DetailsSession::Dated(bool historia) const
{
    return {dsDaty_->query(), dsDaty_, historia ? DM->tHistoria : DM->tTerminy, qSzczegoly_};
}

RowList DetailsSession::Amounts(bool koszty) const
{
    return {dsKwoty_->query(), dsKwoty_, koszty ? DM->tKoszty : DM->tWynagrodzenie, qSzczegoly_};
}

RowList DetailsSession::Deadlines() const
{
    return {dsProcesowe_->query(), dsProcesowe_, DM->tTerminyProcesowe, qSzczegoly_};
}

void DetailsSession::CloseQueries() const
{
    for (const std::unique_ptr<sql::Query> &q : queries_)
        TDM::CloseQuery(q.get());
}

KindsSession::KindsSession()
    : qRodzajeTerminow_(std::make_unique<sql::Query>(DM->Baza, DM->tRodzajeTerminow)),
      statements_(std::make_unique<sql::Query>(DM->Baza, DM->tRodzajeTerminow)),
      dsRodzajeTerminow_(std::make_unique<sql::DataSource>(qRodzajeTerminow_.get()))
{
}

KindsSession::~KindsSession()
{
    // The source goes before the query it shows.
    dsRodzajeTerminow_.reset();
}

RowList KindsSession::Kinds() const
{
    return {qRodzajeTerminow_.get(), dsRodzajeTerminow_.get(), DM->tRodzajeTerminow, statements_.get()};
}

} // namespace store
