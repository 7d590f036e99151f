/*
 * Keeps the register list's state (view, WHERE and ORDER BY text, filter, the Lp to land on) and
 * turns commands into loads of the data module's case-list query. Each command (ShowView, SortBy,
 * ApplyFilter, EndFilter) changes the state, records the current row's Lp in currentLp_ and calls
 * Load. Load composes the SQL again only when rebuildSql_ is set, reopens the query and makes that
 * Lp current. Observers are told at each stage of a load and of every view or filter change, and
 * windows holding the list send their requests through it.
 */
#include "Caselist.h"

#include "cases/Desk.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "store/Datamodule.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

// What a click on a column title sorts by: the column's field, its sort key
// and the ORDER BY line for each direction.
struct SortOrder {
    // field is matched against the grid column's field name, key is what SortBy remembers in
    // sortField_, and the two texts become orderText_ for ascending and descending.
    const char *field;
    const char *key;
    const char *ascending;
    const char *descending;
};

// The ZO column sorts by ZOLp, the same key as the default order (sortField_ starts as ZOLp
// ascending), so the first click on ZO gives the descending order.
const SortOrder kSortOrders[] = {
    {"ZO", "ZOLp", "order by ZOLp asc", "order by ZOLp desc"},
    {"Rejon", "Rejon", "order by Rejon", "order by Rejon desc"},
    {"Powod", "Powod", "order by Powod", "order by Powod desc"},
    {"Pozwany", "Pozwany", "order by Pozwany asc", "order by Pozwany desc"},
    {"Adres", "Adres", " order by Adres", " order by Adres desc"},
    {"Miejscowosc", "Miejscowosc", " order by Miejscowosc", " order by Miejscowosc desc"},
    {"Rodzaj_Sprawy", "Rodzaj_Sprawy", " order by Rodzaj_Sprawy", " order by Rodzaj_Sprawy desc"},
    {"Sygnatura1", "Sygnatura1", " order by Sygnatura1", " order by Sygnatura1 desc"},
    {"Sygnatura2", "Sygnatura2", " order by Sygnatura2", " order by Sygnatura2 desc"},
    {"Sygnatura3", "Sygnatura3", " order by Sygnatura3", " order by Sygnatura3 desc"},
};

// The match ignores case, so "rejon" finds the Rejon row; a field missing from the table gives
// nullptr and SortBy refuses it.
const SortOrder *sortOrderOf(const QString &field)
{
    for (const SortOrder &s : kSortOrders)
        if (field.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

// An observer already registered is not added again, so it gets each notice once.
void CaseList::AddObserver(CaseListObserver *observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

// Removing an observer that is not registered changes nothing.
void CaseList::RemoveObserver(CaseListObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Iterates over a copy so an observer may remove itself or another during a notice. Each one is
// checked against the live list first, so one removed by an earlier observer is skipped; one added
// during the round is told only from the next notice.
template <typename Notice>
void CaseList::notify(Notice notice)
{
    // An observer may leave while it is told.
    const std::vector<CaseListObserver *> observers = observers_;
    for (CaseListObserver *o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            notice(*o);
}

// Empty for no query, a closed one, or a current row outside 0..recordCount-1; callers treat empty
// as no current case.
QString CaseList::CurrentRowLp() const
{
    sql::Query *q = cases::CaseListQuery();
    if (!q || !q->isOpen() || q->currentRow() < 0 || q->currentRow() >= q->recordCount())
        return {};
    return q->fieldText(QStringLiteral("Lp"));
}

void CaseList::Load()
{
    sql::Query *q = cases::CaseListQuery();
    if (!q)
        return;
    ui::BusyCursor busy;
    // Restored when Load leaves, by return or exception, so Loading() is true only inside a load;
    // TMain::FormActivate reads it to ignore activations that processEvents delivers.
    QScopedValueRollback<bool> loading(loading_, true);
    notify([](CaseListObserver &o) { o.notifyLoading(); });
    // A server that is gone is found before the rows on screen are let go:
    // the list stays as last shown.
    cases::CheckServer();
    TDM::CloseQuery(q);
    // Set only after CheckServer and the close succeed, so a throw before this leaves ShownView
    // naming the rows still on screen.
    shownView_ = view_;
    // With rebuildSql_ clear, the statement of the last compose is reopened unchanged; the flag is
    // cleared only once a whole statement has been composed.
    if (rebuildSql_) {
        q->clearSql();
        q->addSql(QStringLiteral("Select Lp, ZO, ZOLp, Rejon,"));
        q->addSql(QStringLiteral("Powod, Pozwany, Adres, Miejscowosc,"));
        q->addSql(QStringLiteral("Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,"));
        q->addSql(QStringLiteral("Sygnatura2, Sygnatura3,"));
        q->addSql(QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika"));
        q->addSql(QStringLiteral("from Sprawy"));
        q->addSql(whereText_);
        q->addSql(orderText_);
        rebuildSql_ = false;
    }
    q->prepare();
    q->open();
    // The first rows on screen at once; user input waits for the load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    q->fetchAll();
    notify([](CaseListObserver &o) { o.notifyFetched(); });
    // Makes current the exact match of currentLp_, which each command recorded before changing the
    // text.
    q->locate(QStringLiteral("Lp"), currentLp_, sql::Locate::Exact);
    const int rows = q->recordCount();
    notify([rows](CaseListObserver &o) { o.notifyLoaded(rows); });
}

// Any view but ADM and Inne, Filtrowane included, becomes Wszystkie with no WHERE text.
// filterActive_ and the saved view stay as they were, so "Wróć" can still end the filter.
void CaseList::ShowView(View view)
{
    rebuildSql_ = true;
    switch (view) {
    case View::ADM: whereText_ = QStringLiteral("WHERE Rejon IS NOT NULL"); break;
    case View::Inne: whereText_ = QStringLiteral("WHERE Rejon IS NULL"); break;
    default:
        whereText_.clear();
        view = View::Wszystkie;
        break;
    }
    view_ = view;
    notify([](CaseListObserver &o) { o.notifyViewChanged(); });
    // Read before Load closes the query, while the old current row still exists.
    currentLp_ = CurrentRowLp();
    Load();
}

// Example: from the default (ZOLp ascending) a click on ZO gives "order by ZOLp desc", a second
// click ascends again, and a click on Rejon then starts at "order by Rejon".
bool CaseList::SortBy(const QString &field)
{
    const SortOrder *order = sortOrderOf(field);
    if (!order)
        return false;
    const QString key = QLatin1String(order->key);
    rebuildSql_ = true;
    if (sortField_ == key && sortAscending_) {
        orderText_ = QLatin1String(order->descending);
        sortAscending_ = false;
    } else {
        orderText_ = QLatin1String(order->ascending);
        sortAscending_ = true;
    }
    sortField_ = key;
    currentLp_ = CurrentRowLp();
    Load();
    return true;
}

void CaseList::SaveViewForFilter()
{
    // While a filter is in force the first saved view is kept, so opening the filter window again
    // does not save the filtered WHERE; in Filtrowane the name is left as it was.
    if (filterActive_)
        return;
    savedViewWhere_ = whereText_;
    switch (view_) {
    case View::ADM: savedViewName_ = QStringLiteral("ADM"); break;
    case View::Inne: savedViewName_ = QStringLiteral("Inne"); break;
    case View::Wszystkie: savedViewName_ = QStringLiteral("Wszystkie"); break;
    case View::Filtrowane: break;
    }
}

// The filter's state (criteria, view_, filterActive_) is set only after the load succeeds. On
// failure the earlier text is loaded again, a second failure is swallowed, and the first exception
// is rethrown to the caller.
void CaseList::ApplyFilter(const QString &where, const TFilterCriteria &criteria)
{
    const QString before = whereText_;
    whereText_ = where;
    rebuildSql_ = true;
    currentLp_ = CurrentRowLp();
    try {
        Load();
    } catch (...) {
        whereText_ = before;
        rebuildSql_ = true;
        try {
            Load();
        } catch (...) {
            // The first failure is the one to show.
        }
        throw;
    }
    notify([](CaseListObserver &o) { o.notifyFilterApplied(); });
    filterActive_ = true;
    filterCriteria_ = criteria;
    view_ = View::Filtrowane;
    shownView_ = view_;
    notify([](CaseListObserver &o) { o.notifyViewChanged(); });
}

void CaseList::EndFilter()
{
    filterActive_ = false;
    whereText_ = savedViewWhere_;
    // Any saved name but ADM or Inne, an empty one included, goes back to Wszystkie; ShowView sets
    // the WHERE text again from the view it is given.
    if (savedViewName_ == QLatin1String("ADM"))
        ShowView(View::ADM);
    else if (savedViewName_ == QLatin1String("Inne"))
        ShowView(View::Inne);
    else
        ShowView(View::Wszystkie);
}

// What opens is left to the observers; with none registered nothing happens.
void CaseList::RequestDetails(const QString &lp)
{
    notify([&lp](CaseListObserver &o) { o.notifyDetailsRequested(lp); });
}

void CaseList::RequestRegister()
{
    notify([](CaseListObserver &o) { o.notifyRegisterWanted(); });
}
