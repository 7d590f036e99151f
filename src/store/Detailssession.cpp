/*
 * Builds the sessions that give a case's details window and the deadline-kinds dictionary their
 * own transactions on the register's connection. DetailsSession makes eight area transactions and
 * starts them. It binds one or more queries to each area and wraps most of them in data sources.
 * Each RowList accessor hands a sub-window a list query and source, an area for its statements,
 * and the shared qSzczegoly. KindsSession runs a list query and a statements query in one
 * transaction of its own.
 */
#include "Detailssession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

DetailsSession::DetailsSession()
{
    // Each area is a fresh transaction from the data module, so it carries the program's
    // transaction parameters; DM must exist here.
    for (std::unique_ptr<sql::Transaction> &t : areas_)
        t = DM->NewTransaction();
    // None is started until all eight exist; they start in the order Areas() gives.
    for (sql::Transaction *t : Areas())
        t->start();
    qSzczegoly_ = NewQuery(Area::Szczegoly);
    dsTerminy_ = NewSource(NewQuery(Area::Terminy));
    dsHistoria_ = NewSource(NewQuery(Area::Historia));
    dsKoszty_ = NewSource(NewQuery(Area::Koszty));
    dsWynagrodzenie_ = NewSource(NewQuery(Area::Wynagrodzenie));
    dsTerminyProcesowe_ = NewSource(NewQuery(Area::TerminyProcesowe));
    // A second query in the same area as dsTerminyProcesowe_, so the two lists read separately.
    dsProcesowe_ = NewSource(NewQuery(Area::TerminyProcesowe));
    dsOsoba_ = NewSource(NewQuery(Area::Powod));
    dsDaty_ = NewSource(NewQuery(Area::Terminy));
    dsKwoty_ = NewSource(NewQuery(Area::Koszty));
}

DetailsSession::~DetailsSession()
{
    // With the data module gone, nothing is closed or rolled back; the unique_ptr members still
    // free the objects.
    if (!DM)
        return;
    try {
        // The queries close before any rollback, and a failure here does not stop the rollbacks.
        CloseQueries();
    } catch (const std::exception &) {
        // The rollback below ends whatever the queries held.
    }
    for (sql::Transaction *t : Areas()) {
        try {
            if (t->active())
                t->rollback();
        } catch (const std::exception &) {
            // Nothing is left to report to (a server lost meanwhile
            // included); the connection ends the transaction.
        }
    }
}

std::array<sql::Transaction *, 8> DetailsSession::Areas() const
{
    std::array<sql::Transaction *, 8> areas{};
    for (std::size_t i = 0; i < areas.size(); ++i)
        areas[i] = areas_[i].get();
    return areas;
}

sql::Query *DetailsSession::NewQuery(Area area)
{
    // Holding unique_ptrs keeps each returned pointer valid as the vector grows.
    queries_.push_back(std::make_unique<sql::Query>(&DM->Connection(), this->area(area)));
    return queries_.back().get();
}

sql::DataSource *DetailsSession::NewSource(sql::Query *query)
{
    sources_.push_back(std::make_unique<sql::DataSource>(query));
    return sources_.back().get();
}

void DetailsSession::Commit()
{
    for (sql::Transaction *t : Areas())
        if (t->active())
            t->commit();
}

RowList DetailsSession::Persons(bool powod) const
{
    // Fields in RowList order: list query, its source, area for statements, statements query.
    return {dsOsoba_->query(), dsOsoba_, area(powod ? Area::Powod : Area::Pozwany), qSzczegoly_};
}

RowList DetailsSession::Dated(bool historia) const
{
    return {dsDaty_->query(), dsDaty_, area(historia ? Area::Historia : Area::Terminy), qSzczegoly_};
}

RowList DetailsSession::Amounts(bool koszty) const
{
    return {dsKwoty_->query(), dsKwoty_, area(koszty ? Area::Koszty : Area::Wynagrodzenie), qSzczegoly_};
}

RowList DetailsSession::Deadlines() const
{
    return {dsProcesowe_->query(), dsProcesowe_, area(Area::TerminyProcesowe), qSzczegoly_};
}

void DetailsSession::CloseQueries() const
{
    for (const std::unique_ptr<sql::Query> &q : queries_)
        TDM::CloseQuery(q.get());
}

KindsSession::KindsSession()
    : tRodzajeTerminow_(DM->NewTransaction()),
      qRodzajeTerminow_(std::make_unique<sql::Query>(&DM->Connection(), tRodzajeTerminow_.get())),
      statements_(std::make_unique<sql::Query>(&DM->Connection(), tRodzajeTerminow_.get())),
      dsRodzajeTerminow_(std::make_unique<sql::DataSource>(qRodzajeTerminow_.get()))
{
}

KindsSession::~KindsSession()
{
    // The source goes before the query it shows, the queries before their
    // transaction.
    dsRodzajeTerminow_.reset();
}

RowList KindsSession::Kinds() const
{
    // The list and the statements share tRodzajeTerminow_, so a change is seen by the list before
    // it is committed.
    return {qRodzajeTerminow_.get(), dsRodzajeTerminow_.get(), tRodzajeTerminow_.get(), statements_.get()};
}

} // namespace store
