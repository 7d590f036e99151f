#include "Detailssession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

std::array<sql::Transaction *, 8> DetailsSession::Areas()
{
    return {DM->tSzczegoly_, DM->tPowod_,  DM->tPozwany_,       DM->tTerminy_,
            DM->tHistoria_,  DM->tKoszty_, DM->tWynagrodzenie_, DM->tTerminyProcesowe_};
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
    qSzczegoly_ = NewQuery(DM->tSzczegoly_);
    dsTerminy_ = NewSource(NewQuery(DM->tTerminy_));
    dsHistoria_ = NewSource(NewQuery(DM->tHistoria_));
    dsKoszty_ = NewSource(NewQuery(DM->tKoszty_));
    dsWynagrodzenie_ = NewSource(NewQuery(DM->tWynagrodzenie_));
    dsTerminyProcesowe_ = NewSource(NewQuery(DM->tTerminyProcesowe_));
    dsProcesowe_ = NewSource(NewQuery(DM->tTerminyProcesowe_));
    dsOsoba_ = NewSource(NewQuery(DM->tPowod_));
    dsDaty_ = NewSource(NewQuery(DM->tTerminy_));
    dsKwoty_ = NewSource(NewQuery(DM->tKoszty_));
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
    queries_.push_back(std::make_unique<sql::Query>(&DM->Connection(), area));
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
    return DM->tSzczegoly_;
}

sql::Transaction *DetailsSession::tTerminyProcesowe() const
{
    return DM->tTerminyProcesowe_;
}

RowList DetailsSession::Persons(bool powod) const
{
    return {dsOsoba_->query(), dsOsoba_, powod ? DM->tPowod_ : DM->tPozwany_, qSzczegoly_};
}

RowList DetailsSession::Dated(bool historia) const
{
    return {dsDaty_->query(), dsDaty_, historia ? DM->tHistoria_ : DM->tTerminy_, qSzczegoly_};
}

RowList DetailsSession::Amounts(bool koszty) const
{
    return {dsKwoty_->query(), dsKwoty_, koszty ? DM->tKoszty_ : DM->tWynagrodzenie_, qSzczegoly_};
}

RowList DetailsSession::Deadlines() const
{
    return {dsProcesowe_->query(), dsProcesowe_, DM->tTerminyProcesowe_, qSzczegoly_};
}

void DetailsSession::CloseQueries() const
{
    for (const std::unique_ptr<sql::Query> &q : queries_)
        TDM::CloseQuery(q.get());
}

KindsSession::KindsSession()
    : qRodzajeTerminow_(std::make_unique<sql::Query>(&DM->Connection(), DM->tRodzajeTerminow_)),
      statements_(std::make_unique<sql::Query>(&DM->Connection(), DM->tRodzajeTerminow_)),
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
    return {qRodzajeTerminow_.get(), dsRodzajeTerminow_.get(), DM->tRodzajeTerminow_, statements_.get()};
}

} // namespace store
