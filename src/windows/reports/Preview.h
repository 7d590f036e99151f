#pragma once

#include "platform/core/globalref.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QToolButton;

namespace report {
class PageStore;
class PreviewArea;
class Report;
}

// The preview window of a report: one implementation for the case-list and
// the case-details previews, which differ only in caption, owner, whether
// they stay above other windows and what is repainted before printing.
// Shown maximised; Esc closes it wherever the focus is.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    struct Kind {
        QString caption;
        bool stayOnTop = false;
        bool repaintWholeWindow = false;
    };

    ReportPreview(const Kind &kind, report::Report *report, report::PageStore *store, QWidget *owner);
    ~ReportPreview() override;

    // The pages the report has delivered so far.
    int PagesAvailable() const { return pagesAvailable_; }
    // The page the status bar reports.
    int CurrentPage() const { return currentPage_; }

    // The status panels (0: progress, 1: page).
    QString StatusPanelText(int panel) const;

    // Events of the report.
    void PageAvailable();
    void Progress(int percent);

    // Commands.
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    void ZoomIn();
    void ZoomOut();
    void Print();

    // Shows the window maximised, without making it modal.
    void Open();
    // Keeps the user interface running until the window has closed.
    static void WaitClosed(ReportPreview *window);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Key preview: the window sees the keys of its preview area first.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Clears the global reference of the window's kind (also called by the
    // kind's destructor): a closed window is no longer the open preview.
    virtual void ClearReference() = 0;

private:
    report::PreviewArea *previewArea_ = nullptr;
    QToolButton *btnZamknij = nullptr;
    QToolButton *btnPowieksz = nullptr;
    QToolButton *btnPomniejsz = nullptr;
    QToolButton *btnPierwsza = nullptr;
    QToolButton *btnPoprzednia = nullptr;
    QToolButton *btnNastepna = nullptr;
    QToolButton *btnOstatnia = nullptr;
    QToolButton *btnDrukuj = nullptr;

    QToolButton *makeButton(const QString &caption, const char *name, void (ReportPreview::*command)());
    void showPage();

    void release();

    Kind kind_;
    int pagesAvailable_ = 0;
    int currentPage_ = 1;
    // The report may go before its window (its owner freeing both).
    QPointer<report::Report> report_;
    QPointer<report::PageStore> store_;
    QLabel *panels_[2] = {};
    std::unique_ptr<QPrinter> printer_; // the choices of the last print dialog
};

// A kind of preview window with its global reference (set while the window
// exists and has not been closed) and the report's preview event.
template <class Window, Window *&Reference>
class PreviewOf : public ReportPreview {
public:
    PreviewOf(const Kind &kind, report::Report *report, report::PageStore *store, QWidget *owner)
        : ReportPreview(kind, report, store, owner)
    {
        Reference = static_cast<Window *>(this);
    }
    ~PreviewOf() override { ClearReference(); }

    // The report's preview event: opens the window on the report's pages
    // (a window already open stays).
    static void ShowPreview(report::Report *report, report::PageStore *store, QWidget *owner)
    {
        if (!Reference)
            new Window(report, store, owner);
        Reference->Open();
    }

protected:
    void ClearReference() override { GlobalReference<Window, Reference>::Clear(static_cast<const Window *>(this)); }
};

// The print command of a report kept in `report` (at most one). While the
// preview of the previous printout is still open (`open`), that preview is
// brought to the front and nothing else happens: a report is never freed
// under its preview. Otherwise, under the busy cursor, the previous report
// is freed and `create` makes the new one; when either fails the command
// shows "Raportu nie udało się utworzyć" and ends. Then the report is
// previewed (the cursor normal from the preview's opening on) and the
// command returns when its preview has closed. A connection to the server
// lost while the report is made or its rows are read goes to the program's
// route for it; a preview already open then closes, so that the pages of a
// part of the rows never pass for the printout.
template <class R, class W>
void RunPrintCommand(R *&report, W *&open, QWidget *parent, const std::function<R *()> &create)
{
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    const QString notDone = QStringLiteral("Raportu nie udało się utworzyć");
    try {
        {
            ui::BusyCursor busy;
            try {
                delete report;
                report = nullptr;
                report = create();
            } catch (const sql::ConnectionLost &) {
                throw;
            } catch (...) {
                ui::error(notDone, parent);
                return;
            }
        }
        // The preview shows the normal cursor from its opening on.
        report->Preview();
    } catch (const sql::ConnectionLost &lost) {
        if (open)
            open->close();
        ui::showConnectionLost(lost, notDone + QLatin1Char('.'));
    }
}
