#pragma once

// The details of one case are worked on in eight area transactions at once:
// the details window's own (tSzczegoly) and one for each kind of row its
// sub-windows change (tPowod, tPozwany, tTerminy, tHistoria, tKoszty,
// tWynagrodzenie, tTerminyProcesowe). The session owns them, made on the
// register's connection: they start together when the window is opened, are
// committed together by an apply or by OK, and what is left of them is
// rolled back together when the window closes otherwise. Being the
// session's own, they hold nothing of an earlier window's work.
//
// The session owns the queries the details window and its sub-windows read
// and write through; each list query is bound for good to its area, and the
// statements query (qSzczegoly) is handed its transaction by every function
// that runs a statement in it.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace sql {
class DataSource;
class Query;
class Transaction;
}

namespace store {

// A list window's rows: the query that lists them and its data source, the
// area transaction the list and the window's statements run in, and the
// query those statements run through.
struct RowList {
    sql::Query *query = nullptr;
    sql::DataSource *source = nullptr;
    sql::Transaction *area = nullptr;
    sql::Query *statements = nullptr;
};

class DetailsSession {
public:
    // Makes the eight on the register's connection and starts them.
    DetailsSession();
    // Rolls back each of the eight that is still active; an error of the
    // rollback is not reported (the first error is the one that counts).
    ~DetailsSession();
    DetailsSession(const DetailsSession &) = delete;
    DetailsSession &operator=(const DetailsSession &) = delete;

    // The eight, in the order they are started, committed and rolled back.
    std::array<sql::Transaction *, 8> Areas() const;

    // Commits each of the eight that is active, in that order (the window's
    // own first): the details window closed with OK, or applied. The
    // destructor then finds nothing to roll back.
    void Commit();

    // The details window's own area and the query of its statements.
    sql::Transaction *tSzczegoly() const { return area(Area::Szczegoly); }
    sql::Transaction *tTerminyProcesowe() const { return area(Area::TerminyProcesowe); }
    sql::Query *qSzczegoly() const { return qSzczegoly_; }

    // The details window's lists of the case's rows, each in its area.
    sql::DataSource *dsTerminy() const { return dsTerminy_; }
    sql::DataSource *dsHistoria() const { return dsHistoria_; }
    sql::DataSource *dsKoszty() const { return dsKoszty_; }
    sql::DataSource *dsWynagrodzenie() const { return dsWynagrodzenie_; }
    sql::DataSource *dsTerminyProcesowe() const { return dsTerminyProcesowe_; }

    // The sub-windows' rows: the plaintiffs or the defendants, the hearing
    // dates or the file history, the costs or the fees, the procedural
    // deadlines.
    RowList Persons(bool powod) const;
    RowList Dated(bool historia) const;
    RowList Amounts(bool koszty) const;
    RowList Deadlines() const;

    // Closes every query of the session (the details window closed).
    void CloseQueries() const;

private:
    enum class Area { Szczegoly, Powod, Pozwany, Terminy, Historia, Koszty, Wynagrodzenie, TerminyProcesowe };
    sql::Transaction *area(Area which) const { return areas_[std::size_t(which)].get(); }
    sql::Query *NewQuery(Area area);
    sql::DataSource *NewSource(sql::Query *query);

    // Declared first: the queries and sources go before the transactions.
    std::array<std::unique_ptr<sql::Transaction>, 8> areas_;
    std::vector<std::unique_ptr<sql::Query>> queries_;
    std::vector<std::unique_ptr<sql::DataSource>> sources_;
    sql::Query *qSzczegoly_ = nullptr;
    sql::DataSource *dsTerminy_ = nullptr;
    sql::DataSource *dsHistoria_ = nullptr;
    sql::DataSource *dsKoszty_ = nullptr;
    sql::DataSource *dsWynagrodzenie_ = nullptr;
    sql::DataSource *dsTerminyProcesowe_ = nullptr;
    sql::DataSource *dsProcesowe_ = nullptr;
    sql::DataSource *dsOsoba_ = nullptr;
    sql::DataSource *dsDaty_ = nullptr;
    sql::DataSource *dsKwoty_ = nullptr;
};

// The dictionary of kinds of deadlines while its window is open: its list,
// and the statements that change it, in the session's own tRodzajeTerminow.
class KindsSession {
public:
    KindsSession();
    ~KindsSession();
    KindsSession(const KindsSession &) = delete;
    KindsSession &operator=(const KindsSession &) = delete;

    RowList Kinds() const;

private:
    std::unique_ptr<sql::Transaction> tRodzajeTerminow_;
    std::unique_ptr<sql::Query> qRodzajeTerminow_;
    std::unique_ptr<sql::Query> statements_;
    std::unique_ptr<sql::DataSource> dsRodzajeTerminow_;
};

} // namespace store
