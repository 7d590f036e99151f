/*
 * Gives the program's WindowRoutes, which InstallWindowRoutes hands over with InstallRoutes so
 * that windows open each other's windows and printouts through it. The dialog routes go through
 * RunModal, passing a creator, optional prepare and closed callbacks, and the address of the
 * window's global pointer. The list, deadline and conflict printouts go through RunPrintCommand,
 * passing the report's global and its preview's global. The calendar printout manages
 * RaportWokanda itself.
 */
#include "Windowroutes.h"

#include "about/Frminformacje.h"
#include "cases/Casedetails.h"
#include "details/Frmrodzajeterminow.h"
#include "details/Frmszczegoly.h"
#include "newcase/Frmnowa.h"
#include "reports/Frmlistaspraw.h"
#include "reports/Frmqrszczegoly.h"
#include "reports/Frmraportkonflikt.h"
#include "reports/Frmraportterminy.h"
#include "reports/Frmraportwokanda.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "store/Detailssession.h"
#include "widgets/Modal.h"
#include "widgets/Routes.h"

namespace app {

namespace {

class ProgramRoutes final : public WindowRoutes {
public:
    int NewCase(QWidget *owner, const std::function<void(const QString &)> &closed) override
    {
        // `closed` is captured by reference, so it must outlive the RunModal call. It is given the
        // new case's lp, read from the window.
        return RunModal<TNowa>({.create = [owner] { return new TNowa(owner); },
                                .closed = [&closed](TNowa &w, int) { closed(w.NewCaseLp()); },
                                .reference = &Nowa});
    }

    int CaseDetails(QWidget *owner, store::DetailsSession &session, const QString &lp,
                    const cases::CaseRecord &row) override
    {
        delete Szczegoly; // every opening builds a fresh window
        // `session`, `lp` and `row` are captured by reference, so they must stay alive while the
        // window is built. `row` is used twice: once to construct the window and once to fill it.
        return RunModal<TSzczegoly>(
            {.create = [owner, &session, &lp, &row] { return new TSzczegoly(owner, session, lp, row); },
             .prepare = [&row](TSzczegoly &w) { w.FillFromRow(row); },
             .reference = &Szczegoly});
    }

    void DeadlineKinds(QWidget *owner) override
    {
        RunModal<TRodzajeTerminow>(
            {.create = [owner] { return new TRodzajeTerminow(owner); }, .reference = &RodzajeTerminow});
    }

    void About(QWidget *owner) override
    {
        // The prepare step keeps the information window above the others.
        RunModal<TInformacje>({.create = [owner] { return new TInformacje(owner); },
                               .prepare = [](TInformacje &w) { w.setWindowFlag(Qt::WindowStaysOnTopHint, true); },
                               .reference = &Informacje});
    }

    void PrintCaseSheet(QWidget *owner, const QString &lp) override { TqrSzczegoly::PrintCase(owner, lp); }

    void PrintCaseList(QWidget *owner, const std::function<void()> &prepare) override
    {
        // The caller's `prepare` runs inside the creator, just before the report is built.
        RunPrintCommand<TRaport1>(Raport1, ListaSpraw, owner, [owner, &prepare] {
            prepare();
            return new TRaport1(owner);
        });
    }

    void PrintCalendar(QWidget *owner, const sql::Query *rows, const std::function<CalendarPage()> &page) override
    {
        // The printout shown in an open preview is not replaced under it: the
        // command brings that preview to the front instead.
        if (RaportWokandaPodglad) {
            RaportWokandaPodglad->raise();
            RaportWokandaPodglad->activateWindow();
            return;
        }
        // Without an open query there is nothing to print, and the command returns silently.
        if (!rows || !rows->isOpen())
            return;
        // The old report is deleted and the pointer cleared before the new one is built. If
        // `page()` or the constructor throws, RaportWokanda is then null rather than dangling.
        delete RaportWokanda;
        RaportWokanda = nullptr;
        {
            // Busy while the rows are copied; the preview and the wait for it
            // to close run with the normal cursor.
            ui::BusyCursor busy;
            const CalendarPage p = page();
            // Passing `*rows` copies the rows into the report while the busy cursor is still on.
            RaportWokanda = new TRaportWokanda(*rows, p.titles, p.range, p.countLabel, owner);
        }
        // The busy cursor's scope has ended by this point, so the preview shows the normal cursor.
        RaportWokanda->Preview(owner);
    }

    void PrintDeadlines(QWidget *owner, const std::function<QList<QStringList>()> &rows, const QString &range) override
    {
        // `rows()` is called only when the creator runs, so the rows are read only when a new
        // report is actually built.
        RunPrintCommand<TRaportTerminy>(RaportTerminy, RaportTerminyPodglad, owner,
                                        [&] { return new TRaportTerminy(rows(), range, owner); });
    }

    void PrintConflict(QWidget *owner, const std::function<QList<QStringList>()> &rows, const QString &typed) override
    {
        RunPrintCommand<TRaportKonflikt>(RaportKonflikt, RaportKonfliktPodglad, owner,
                                         [&] { return new TRaportKonflikt(rows(), typed, owner); });
    }
};

} // namespace

void InstallWindowRoutes()
{
    // The routes object is moved into InstallRoutes, which takes ownership of it.
    InstallRoutes(std::make_unique<ProgramRoutes>());
}

} // namespace app
