#pragma once

// The routes between the window folders. A window never includes another
// folder's window: it asks this interface ("open a case's details", "print
// the case sheet", ...), and the program's top installs the one
// implementation that knows every window (app::InstallWindowRoutes) before
// the first window opens. Within the register, a window asks for a case's
// details through the register's list (CaseList::RequestDetails); the main
// window takes every such request to the details route here.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace sql {
class Query;
}
namespace store {
class DetailsSession;
}
namespace cases {
struct CaseRecord;
}

// The printed hearing calendar's page: the titles of the columns as the
// window shows them, the line under the title (the range) and what precedes
// the number of rows.
struct CalendarPage {
    QStringList titles;
    QString range;
    QString countLabel;
};

class WindowRoutes {
public:
    virtual ~WindowRoutes() = default;

    // The new-case window, modal, owned by `owner`; `closed` is told the
    // key of the case it saved (or what it held when cancelled) as it
    // closes. Returns the modal result.
    virtual int NewCase(QWidget *owner, const std::function<void(const QString &newCaseLp)> &closed) = 0;
    // The details window of the case `lp`, modal, over the session's
    // transactions and filled from `row`. Returns the modal result; the
    // caller commits the session on "OK".
    virtual int CaseDetails(QWidget *owner, store::DetailsSession &session, const QString &lp,
                            const cases::CaseRecord &row) = 0;
    // The kinds of procedural deadlines, modal.
    virtual void DeadlineKinds(QWidget *owner) = 0;
    // "Informacje", modal and over every other window.
    virtual void About(QWidget *owner) = 0;

    // The print commands: each keeps at most one printout of its kind, brings
    // the preview of the previous one to the front while it is open, and
    // otherwise makes the printout under the busy cursor ("Raportu nie udało
    // się utworzyć" when that fails) and returns when its preview has closed.
    //
    // The printed details of the case `lp` (the case sheet).
    virtual void PrintCaseSheet(QWidget *owner, const QString &lp) = 0;
    // The register's list as it is shown; `prepare` runs first, under the
    // busy cursor (it loads the list when it was never loaded).
    virtual void PrintCaseList(QWidget *owner, const std::function<void()> &prepare) = 0;
    // The hearing calendar over its buffered rows (nothing while they are
    // not open); `page` is asked under the busy cursor.
    virtual void PrintCalendar(QWidget *owner, const sql::Query *rows, const std::function<CalendarPage()> &page) = 0;
    // The procedural deadlines' rows as the window shows them, with the
    // range they cover.
    virtual void PrintDeadlines(QWidget *owner, const std::function<QList<QStringList>()> &rows,
                                const QString &range) = 0;
    // The conflict check's rows as the window shows them, with the name typed.
    virtual void PrintConflict(QWidget *owner, const std::function<QList<QStringList>()> &rows,
                               const QString &typed) = 0;
};

// The routes in force; throws std::logic_error while none is installed.
WindowRoutes &Routes();
// Makes `routes` the routes in force (the previous ones go).
void InstallRoutes(std::unique_ptr<WindowRoutes> routes);
