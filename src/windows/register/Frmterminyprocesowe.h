#pragma once

#include "cases/Opendeadlines.h"
#include "platform/core/globalref.h"
#include "widgets/Velmogrid.h"

#include <QDate>
#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>

class CaseList;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace sql {
class DataSource;
}

class TTerminyProcesowe;
extern TTerminyProcesowe *TerminyProcesowe;

// The procedural deadlines of the whole register that are not yet met: those
// that end in a range of days (by default today and the next 14 days) and
// those that have ended already, in the order of their ends, the overdue
// ones first and in red. Enter or a double click opens the case; "Wykonano"
// marks the current deadline met today. Modeless; at most one exists
// (TerminyProcesowe), owned by the main window, destroyed when closed.
class TTerminyProcesowe : public QMainWindow {
    Q_OBJECT
public:
    // Its command for a case's details goes to `list`.
    explicit TTerminyProcesowe(QWidget *owner = nullptr, CaseList *list = nullptr);
    ~TTerminyProcesowe() override;

    // The range: the earlier of the two pickers' dates, and the later one.
    QDate DateFrom() const;
    QDate DateTo() const;
    // Sets both pickers and loads the list once.
    void SetRange(const QDate &from, const QDate &to);
    // Whether the deadlines that have ended already are listed too.
    bool WithOverdue() const;

    // Loads the list anew, keeping the current deadline when it is still
    // listed (else the row in its place), and updates the status bar.
    // Catches nothing.
    void LoadTerminy();

    // The rows and what the window makes of them.
    const cases::OpenDeadlines &Deadlines() const { return deadlines_; }
    // The Lp of the case of the current row, empty when there is none.
    QString CurrentCaseLp() const;
    bool RowIsOverdue(int row) const;
    // The status panels (0: the count, 1: the range, or why the list is empty).
    QString StatusPanelText(int panel) const;

    // Events of the controls and the commands.
    void dtOdChange();
    void dtDoChange();
    void cbPoTerminieClick();
    void btnDwaTygodnieClick();
    void WykonanoExecute();
    void DrukujExecute();
    // "Eksport do arkusza...": the list as a spreadsheet workbook, as shown.
    void ArkuszExecute();
    void casesGridDrawColumnCell(VelmoDrawCellEvent &event);

    // Opens the case-details window on the case of the current row, as the
    // register's details command does, then reloads the list.
    void OpenCaseDetails();

    // The shortcut of "Wykonano".
    static QKeySequence WykonanoShortcut();

private:
    QDateEdit *dtOd = nullptr;
    QDateEdit *dtDo = nullptr;
    QCheckBox *cbPoTerminie = nullptr;
    QPushButton *btnDwaTygodnie = nullptr;
    QLabel *lbBrakTabeli = nullptr;
    QPushButton *btnWykonano = nullptr;
    QPushButton *btnDrukuj = nullptr;
    QPushButton *btnArkusz = nullptr;
    VelmoGrid *casesGrid_ = nullptr;
    QAction *ActionWykonano = nullptr;
    QAction *ActionDrukuj = nullptr;
    QAction *ActionArkusz = nullptr;
    QAction *ActionOtworz = nullptr;

    void SetupColumns();
    void UpdateControls();
    // The tool tip of "Wykonano" while it may be used.
    static QString WykonanoTip();
    QString RangeText() const;

    CaseList *list_ = nullptr;
    cases::OpenDeadlines deadlines_;
    std::unique_ptr<sql::DataSource> source_;
    std::array<QLabel *, 2> panels_{};

    // Declared last: clears the global first when the object goes.
    GlobalReference<TTerminyProcesowe, TerminyProcesowe> reference_{this};
};
