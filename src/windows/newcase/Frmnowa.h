#pragma once

#include "cases/Casefields.h"
#include "cases/Entries.h"
#include "newcase/Summarygrid.h"
#include "platform/core/globalref.h"
#include "store/Newcasesession.h"
#include "widgets/Casewindow.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QVector>

#include <functional>

class QTextEdit;

class TNowa;
extern TNowa *Nowa;

// The new-case window: collects one case with all its dependent records and
// stores everything in one transaction when the user presses "OK".
//
// The main window reads NewCaseLp after the window has closed; tests fill
// the rows the entry dialogs would hand back through ChangeRows. The
// controls are the window's own; tests reach them by their object names.
class TNowa : public CaseWindow {
    Q_OBJECT
public:
    explicit TNowa(QWidget *owner = nullptr);

    // --- What the window collected, from its creation until it closes ----
    // The rows the entry dialogs handed back, and the two documents.
    struct Collected {
        QVector<PartyEntry> PowodEntries;
        bool PowodFirma = false;
        QVector<PartyEntry> PozwanyEntries;
        bool PozwanyFirma = false;
        QVector<DatedEntry> TerminyEntries;
        QVector<DatedEntry> HistoriaEntries;
        QVector<AmountEntry> KosztyEntries;
        QVector<AmountEntry> WynagrodzenieEntries;
        QByteArray OrzeczeniaDoc; // RTF
        bool OrzeczeniaConfirmed = false;
        QByteArray NotatkiDoc; // RTF
        bool NotatkiConfirmed = false;
    };
    const Collected &Rows() const { return collected_; }
    // Changes the collected rows as the entry dialogs would hand them back,
    // without redrawing the lists (a caller that fills the window without
    // its dialogs, such as a test).
    void ChangeRows(const std::function<void(Collected &)> &change) { change(collected_); }

    // The key drawn for the case by the last save attempt, empty if none:
    // what the main window reads after the window closed with OK.
    const QString &NewCaseLp() const { return newCaseLp_; }
    // The window's new-case session: its transaction and the queries the
    // lookups and the save run through.
    const store::NewCaseSession &Session() const { return session_; }

    // --- Operations --------------------------------------------------------
    // The nine checks of the case fields; on failure the message has been
    // shown and the focus moved.
    bool ValidateNewCase();
    // Inserts the case and its rows in the current transaction of
    // tDodajSprawe; false after a failed insert has been reported.
    bool SaveNewCase();
    // Draws the next value of the named generator through qPobierzLp.
    QString NextKey(const QString &generator);

    // "OK": validation, then the save in one transaction.
    void okButtonClick();
    // The save behind "OK" once the checks have passed: the lookups'
    // transaction committed, the case stored in a transaction of its own and
    // committed (the window closes with OK), or rolled back and the failure
    // shown (the window stays open as it was).
    void SaveInTransaction();

    // "Zmień" of each box (and the double-click on its edit or grid).
    void btnPowodClick() override;
    void btnPozwanyClick() override;
    void btnTerminyClick() override;
    void btnHistoriaClick() override;
    void btnKosztClick() override;
    void btnWynagrodzenieClick() override;
    void btnOrzeczeniaClick() override;
    void btnNotatkiClick() override;

    // Shows the lists and documents in the summary grids and preview boxes.
    void ShowTerminy();
    void ShowHistoria();
    void ShowKoszty();
    void ShowWynagrodzenie();
    void ShowOrzeczenia();
    void ShowNotatki();

    // The shape rule of a case number (cases::ComputeZOLp).
    static bool ComputeZOLp(const QString &zo, QString &zolp);

private:
    Collected collected_;
    QString newCaseLp_;
    // The last save lost the server between its inserts and the commit's
    // answer: whether the case was saved is asked before saving it again.
    bool commitUnknown_ = false;
    // The new-case transaction and the queries the save runs through.
    store::NewCaseSession session_;
    // --- Controls of its own (the rest are the shared layout's) ------------
    SummaryGrid *sgTerminy = nullptr;
    SummaryGrid *sgKoszt = nullptr;
    SummaryGrid *sgWynagrodzenie = nullptr;
    SummaryGrid *sgHistoria = nullptr;
    QTextEdit *reOrzeczenie = nullptr; // this window's name of the rulings pane

    void BuildControls();
    void FormCreate();
    bool RefuseUnencodable();

    // Declared last: clears the global first when the object goes.
    GlobalReference<TNowa, Nowa> reference_{this};
};
