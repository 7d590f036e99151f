#pragma once

#include "cases/Filter.h"

#include <QString>

#include <vector>

// Told of what happens to the register's list; the windows that show or
// drive the list register with it (CaseList::AddObserver). Every notice has
// an empty default.
class CaseListObserver {
public:
    virtual ~CaseListObserver() = default;
    // A load begins: the list's data is about to be opened anew.
    virtual void notifyLoading() { }
    // Every row of the load is read; the current case is chosen next.
    virtual void notifyFetched() { }
    // The load ended, with this many rows.
    virtual void notifyLoaded(int rows) { static_cast<void>(rows); }
    // The view in force or the filter's state changed.
    virtual void notifyViewChanged() { }
    // A filter was applied and its list loaded.
    virtual void notifyFilterApplied() { }
    // A window asks for the details of a case.
    virtual void notifyDetailsRequested(const QString &lp) { static_cast<void>(lp); }
    // A window closes and hands the register back to the user.
    virtual void notifyRegisterWanted() { }
};

// The state of the register's list and the commands that change it: the
// view, the order, the WHERE text of a view or a filter, the filter's
// remembered criteria and the view saved before it, and the key of the case
// to make current after the next load. It composes and loads the list
// (the data module's query Sprawy) and tells its observers of every change;
// the main window, the filter, the search and the hearing calendar talk to
// it rather than to each other.
class CaseList {
public:
    enum class View { Wszystkie, ADM, Inne, Filtrowane };

    CaseList() = default;
    CaseList(const CaseList &) = delete;
    CaseList &operator=(const CaseList &) = delete;

    void AddObserver(CaseListObserver *observer);
    void RemoveObserver(CaseListObserver *observer);

    // The statement's WHERE text; empty shows every case. A filter's text
    // may put a join on a line before its WHERE line.
    const QString &WhereText() const { return whereText_; }
    void SetWhereText(const QString &text) { whereText_ = text; }
    // The ORDER BY line, and the sort key and direction of the last title click.
    const QString &OrderText() const { return orderText_; }
    void SetOrderText(const QString &text) { orderText_ = text; }
    const QString &SortField() const { return sortField_; }
    bool SortAscending() const { return sortAscending_; }
    // The Lp to make current after the next load, as text.
    const QString &CurrentLp() const { return currentLp_; }
    void SetCurrentLp(const QString &lp) { currentLp_ = lp; }
    // Whether the statement is composed anew before the next open.
    bool RebuildSql() const { return rebuildSql_; }
    void SetRebuildSql(bool rebuild) { rebuildSql_ = rebuild; }

    // The view in force: one of the three, or the filter's.
    View CurrentView() const { return view_; }
    // The view whose rows the list holds: the view in force once its load
    // has let the earlier rows go. A view command whose load failed before
    // that (a server found gone) leaves the rows, and this, as they were;
    // the next load shows the view in force.
    View ShownView() const { return shownView_; }
    // A filter was applied; FilterCriteria holds its criteria.
    bool FilterActive() const { return filterActive_; }
    const TFilterCriteria &FilterCriteria() const { return filterCriteria_; }
    // The view's WHERE text and name ("ADM", "Inne" or "Wszystkie") from
    // before the filter.
    const QString &SavedViewWhere() const { return savedViewWhere_; }
    const QString &SavedViewName() const { return savedViewName_; }

    // Whether a load is under way (its one round of event processing may
    // deliver events to the windows).
    bool Loading() const { return loading_; }

    // The Lp of the current row as text, empty when the list has no rows.
    QString CurrentRowLp() const;

    // Opens the list anew (composing the statement when RebuildSql is
    // set), makes CurrentLp current and tells the count. Catches nothing.
    void Load();

    // A view command (Wszystkie, ADM or Inne; Filtrowane is no command and
    // shows every case): its WHERE text, the case current now kept current,
    // the list loaded. A filter in force stays remembered.
    void ShowView(View view);
    // A click on the title of the column showing `field`: ascending, or
    // descending when the last click sorted by the same key ascending; the
    // current case kept. Returns false (and does nothing) for a field the
    // list does not sort by.
    bool SortBy(const QString &field);

    // The filter window opens: with no filter in force, the view in force is
    // saved for "Wróć".
    void SaveViewForFilter();
    // Applies a filter's text and remembers its criteria; the current case
    // kept. Should the list fail to load, it goes back to the text it
    // showed, and the error is thrown on.
    void ApplyFilter(const QString &where, const TFilterCriteria &criteria);
    // "Wróć": the view saved before the filter, loaded.
    void EndFilter();

    // Asks the observers to open the details of a case.
    void RequestDetails(const QString &lp);
    // Asks the observers to give the register back to the user.
    void RequestRegister();

private:
    template <typename Notice>
    void notify(Notice notice);

    std::vector<CaseListObserver *> observers_;
    QString whereText_;
    QString orderText_ = QStringLiteral("order by ZOLp");
    QString sortField_ = QStringLiteral("ZOLp");
    bool sortAscending_ = true;
    QString currentLp_ = QStringLiteral("-1");
    bool rebuildSql_ = true;
    View view_ = View::Wszystkie;
    View shownView_ = View::Wszystkie;
    bool filterActive_ = false;
    TFilterCriteria filterCriteria_;
    QString savedViewWhere_;
    QString savedViewName_;
    bool loading_ = false;
};
