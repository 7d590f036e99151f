#pragma once

#include "cases/Casedetails.h"
#include "cases/Entries.h"
#include "platform/core/globalref.h"
#include "widgets/Casewindow.h"
#include "widgets/Velmogrid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QDialog;

namespace sql {
class Query;
}
namespace store {
class DetailsSession;
}

class TSzczegoly;
extern TSzczegoly *Szczegoly;

// The case-details window: one existing case shown whole, its fields
// changed and written back with "Zastosuj" or "OK". Everything changed in
// the windows it opens lives in the eight area transactions of the details
// session, which the opener starts and ends (TMain::OpenCaseDetails); the
// window reads and writes through the session's queries.
class TSzczegoly : public CaseWindow {
    Q_OBJECT
public:
    // Built for the case with key `lp`; the loading sequence (FormCreate)
    // runs during construction and reads the company flags, the bailiff date
    // and the claim value from `row`. A database error ends the construction.
    // The session outlives the window.
    TSzczegoly(QWidget *owner, store::DetailsSession &session, const QString &lp, const cases::CaseRecord &row);

    // The opener's hand-over: the party texts (kept as the initial display
    // texts), the case fields, and the kind and town selected in their lists
    // (each missing one is reported as an inconsistency, and the window
    // opens with nothing selected there).
    void FillFromRow(const cases::CaseRecord &row);

    // --- What the window holds --------------------------------------------
    // The case's key, and the parties' display texts at opening.
    const QString &CaseLp() const { return lp_; }
    // The session the window works in: its eight areas and their queries.
    const store::DetailsSession &Session() const { return session_; }
    const QString &InitialPowod() const { return initialPowod_; }
    const QString &InitialPozwany() const { return initialPozwany_; }
    // Whether the plaintiffs, the defendants are companies.
    bool PowodFirma() const { return powodFirma_; }
    bool PozwanyFirma() const { return pozwanyFirma_; }
    // The rulings and the notes (RTF) as last loaded or edited, and whether
    // an editor closed with OK (then they are written at every apply).
    const QByteArray &OrzeczeniaDoc() const { return orzeczeniaDoc_; }
    const QByteArray &NotatkiDoc() const { return notatkiDoc_; }
    bool OrzeczeniaEdited() const { return orzeczeniaEdited_; }
    bool NotatkiEdited() const { return notatkiEdited_; }

    // The remembered placements of the sub-windows are the shared layout's
    // (PowodBounds ... NotatkiBounds): for the persons, dated-entries and
    // amounts windows set whenever they close, for the editors at OK.

    // --- The four list reloads, also for the sub-windows -------------------
    // Each reopens its query (in its area transaction, so pending changes
    // show) with the first row current, and repaints its list.
    void ReloadTerminy();
    void ReloadHistoria();
    void ReloadKoszty();
    void ReloadWynagrodzenie();
    void ReloadTerminyProcesowe();
    // Whether the register has the tables of procedural deadlines (read when
    // the window opens); without them the list stays empty and its button
    // says why.
    bool DeadlinesReady() const { return deadlinesReady_; }

    // --- Applying ----------------------------------------------------------
    // Steps 3 to 9 of the case-field check; the case's own number passes.
    bool CheckCaseFields();
    // Check, write the case row (and edited rich texts) in tSzczegoly and
    // commit the eight transactions; false after a refusal or a reported
    // failure, with every field as the user left it.
    bool ApplyChanges();
    // The rulings and notes (when edited) and the case row; a failure is
    // reported, tSzczegoly rolled back, and false returned.
    bool WriteCase();

    void applyButtonClick(); // "Zastosuj": apply and stay
    void printButtonClick(); // "Drukuj...": the printed details of the case
    void okButtonClick();    // "OK": apply and close
    // "Historia zmian...": the case's record of changes, as the register holds it.
    void historyButtonClick();

    // "Więcej" of each box (and the double click on its edit or list).
    void btnPowodClick() override;
    void btnPozwanyClick() override;
    void btnTerminyClick() override;
    void btnHistoriaClick() override;
    void btnKosztClick() override;
    void btnWynagrodzenieClick() override;
    void btnOrzeczeniaClick() override;
    void btnNotatkiClick() override;
    void btnTerminyProcesoweClick();

    // Releases the queries and the documents; runs at every closing.
    void FormClose();

    // The sub-windows of the persons, dated entries and amounts; each is the
    // one place where its window is opened.
    enum class Side { Powod, Pozwany };
    enum class DatedKind { Terminy, Historia };
    enum class AmountKind { Koszty, Wynagrodzenie };
    void OpenPersonsWindow(Side side);
    void OpenDatedWindow(DatedKind kind);
    void OpenAmountsWindow(AmountKind kind);
    void OpenDeadlinesWindow();

    void done(int result) override;

    // How a cell of the four lists is drawn: its text (amounts of the costs
    // and fees with two decimals) and where that text starts in the cell
    // (dates centred, amounts right-aligned 2 pixels inside, notes and the
    // deadlines' actions at the left), never left of or above the cell.
    static QString ListCellText(const QString &field, const QString &text, bool amounts);
    static QPoint ListCellOrigin(const QString &field, const QRect &cell, const QSize &text, bool amounts);

private:
    store::DetailsSession &session_;

    // --- State -----------------------------------------------------------
    QString lp_;           // the case key
    QString initialPowod_; // the parties' display texts at opening
    QString initialPozwany_;
    bool powodFirma_ = false; // the plaintiffs are companies
    bool pozwanyFirma_ = false;
    QByteArray orzeczeniaDoc_; // RTF, as last loaded or edited
    QByteArray notatkiDoc_;
    bool orzeczeniaEdited_ = false; // an editor closed with OK: written at every apply
    bool notatkiEdited_ = false;
    // The case row and the two documents as the database held them when the
    // window read them (at opening, and again after each apply): an apply
    // writes over them only while the database still holds them.
    cases::CaseRecord rowAsRead_;
    QByteArray orzeczeniaAsRead_;
    QByteArray notatkiAsRead_;
    bool deadlinesReady_ = false;
    // Where the deadlines' window was when it last closed.
    DialogBounds terminyProcesoweBounds_;

    // --- Controls of its own ---------------------------------------------
    VelmoGrid *dbgTerminy = nullptr;           // qTerminy
    VelmoGrid *dbgHistoria = nullptr;          // qHistoria
    VelmoGrid *dbgKoszty = nullptr;            // qKoszty
    VelmoGrid *dbgWynagrodzenie = nullptr;     // qWynagrodzenie
    VelmoGrid *dbgTerminyProcesowe_ = nullptr; // qTerminyProcesowe
    QPushButton *btnTerminyProcesowe_ = nullptr;
    QPushButton *applyButton_ = nullptr;   // "Zastosuj"
    QPushButton *printButton_ = nullptr;   // "Drukuj..."
    QPushButton *historyButton_ = nullptr; // "Historia zmian..."

    void BuildControls();
    void FormCreate(const cases::CaseRecord &row);
    void LoadDocument(const QString &field, QByteArray &document, QTextEdit *pane);
    void SetupList(VelmoGrid *grid, const QString &select, const QList<VelmoColumn> &columns,
                   const QString &order = QStringLiteral("Data"));
    void ReloadList(VelmoGrid *grid);
    void DrawListCell(VelmoDrawCellEvent &event, bool amounts);
    // After an apply: what the database now holds is what the window read.
    void RereadAsRead();
    bool ReportWriteFailure(const QString &text);

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSzczegoly, Szczegoly> reference_{this};
};
