#pragma once

#include "cases/Conflict.h"
#include "platform/core/globalref.h"
#include "widgets/Velmogrid.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class CaseList;
class QLabel;
class QLineEdit;
class QPushButton;
class TRaportKonflikt;

class TKonflikt;
extern TKonflikt *Konflikt;

// The conflict-of-interest check: a surname, first name or company typed in
// the box lists, as the user types, every case of the register in which such
// a party stands, with its side. Modal; at most one exists (Konflikt).
// Through the file's word index each search reads the parties it may find
// (ConflictRegister), so the window opens at once whatever the register's
// size; without the index every party is read when the window opens. What
// was read is forgotten after a case opened from the list has closed.
class TKonflikt : public QDialog {
    Q_OBJECT
public:
    // `list`: the register's list, through which a case of the list is
    // opened (the same route as the calendar's); none: nothing opens.
    explicit TKonflikt(QWidget *owner = nullptr, CaseList *list = nullptr);
    ~TKonflikt() override;

    // Forgets what was read of the register's parties and lists what the box
    // finds, keeping the current row when it is still listed. Catches nothing.
    void LoadParties();
    // Lists what the box finds (nothing while it holds no word).
    void Search();

    // The Lp of the case of the current row, empty when there is none.
    QString CurrentCaseLp() const;
    // The number of rows listed.
    int RowCount() const;
    // The line under the box ("Pozycji: 3").
    QString CountText() const;

    // The register's parties and the rows the box found.
    const cases::ConflictRegister &Parties() const { return *parties_; }
    const std::vector<int> &FoundRows() const { return found_; }

    // Events of the controls.
    void eSzukajChange();
    void casesGridDrawColumnCell(VelmoDrawCellEvent &event);
    void btnDrukujClick();
    // The list as it is shown, to a spreadsheet workbook (ExportSheet).
    void btnArkuszClick();

    // Opens the case-details window on the case of the current row (the
    // register's list asks for it), then reads the parties anew.
    void OpenCaseDetails();
    // The register's list the window opens cases through, if any.
    const CaseList *List() const { return list_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CaseList *list_ = nullptr;
    QLabel *lbSzukaj = nullptr;
    QLineEdit *eSzukaj = nullptr;
    VelmoGrid *casesGrid_ = nullptr;
    QLabel *lbLiczba = nullptr;
    QPushButton *btnDrukuj = nullptr;
    QPushButton *btnArkusz = nullptr;
    QPushButton *btnZamknij = nullptr;

    void SetupColumns();
    // The case and side of the current row (an empty Lp without one).
    struct CaseSide {
        QString lp;
        cases::Side side = cases::Side::Powod;
    };
    CaseSide CurrentCaseSide() const;
    // Search, keeping the row of that case and side current.
    void SearchKeeping(const CaseSide &current);

    std::unique_ptr<cases::ConflictRegister> parties_;
    std::unique_ptr<sql::DataSource> source_;
    std::vector<int> found_;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TKonflikt, Konflikt> reference_{this};
};
