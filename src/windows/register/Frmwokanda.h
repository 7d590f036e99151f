#pragma once

#include "platform/core/globalref.h"
#include "platform/text/icalendar.h"
#include "widgets/Velmogrid.h"

#include <QDate>
#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <utility>

class CaseList;
namespace store {
class ListSession;
}
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TWokanda;
extern TWokanda *Wokanda;

// The hearing calendar: the hearings of a range of days across all cases,
// or the cases that have no hearing ahead of them. Modeless; at most one
// exists (Wokanda), owned by the main window, destroyed when closed.
class TWokanda : public QMainWindow {
    Q_OBJECT
public:
    // Its command for a case's details goes to `list`.
    explicit TWokanda(QWidget *owner = nullptr, CaseList *list = nullptr);
    ~TWokanda() override;

    // The range of the list: the earlier of the two pickers' dates, and the
    // later one (a "Od:" after "Do:" is taken the other way round).
    QDate DateFrom() const;
    QDate DateTo() const;
    // Sets both pickers and loads the list once.
    void SetRange(const QDate &from, const QDate &to);

    // Whether the list shows the cases without a hearing from today on.
    bool NoFutureHearing() const;

    // Loads the list anew (hearings of the range, or the cases without a
    // future hearing), keeping the current row when it is still listed, and
    // updates the status bar. Catches nothing.
    void LoadWokanda();

    // The Lp of the case of the current row, empty when there is none.
    QString CurrentCaseLp() const;

    // How a row is drawn: today's hearings bold, past ones gray.
    bool RowIsToday(int row) const;
    bool RowIsPast(int row) const;

    // The status panels (0: the count, 1: the range).
    QString StatusPanelText(int panel) const;

    // The quick ranges around a day.
    static std::pair<QDate, QDate> WeekOf(const QDate &day);
    static std::pair<QDate, QDate> MonthOf(const QDate &day);

    // The hearings of the list as calendar events, followed by the open
    // procedural deadlines that end in the range as all-day events with a
    // reminder two working days before.
    ical::Calendar HearingCalendar() const;

    // Events of the controls.
    void dtOdChange();
    void dtDoChange();
    void btnDzisClick();
    void btnTenTydzienClick();
    void btnNastepnyTydzienClick();
    void btnTenMiesiacClick();
    void cbBezTerminuClick();
    void btnDrukujClick();
    void btnEksportClick();
    // Either list as it is shown, to a spreadsheet workbook (ExportSheet).
    void btnArkuszClick();
    void casesGridDrawColumnCell(VelmoDrawCellEvent &event);

    // Opens the case-details window on the case of the current row, as the
    // register's details command does, then reloads the list.
    void OpenCaseDetails();

private:
    QDateEdit *dtOd = nullptr;
    QDateEdit *dtDo = nullptr;
    QPushButton *btnDzis = nullptr;
    QPushButton *btnTenTydzien = nullptr;
    QPushButton *btnNastepnyTydzien = nullptr;
    QPushButton *btnTenMiesiac = nullptr;
    QCheckBox *cbBezTerminu = nullptr;
    QPushButton *btnDrukuj = nullptr;
    QPushButton *btnEksport = nullptr;
    QPushButton *btnArkusz = nullptr;
    VelmoGrid *casesGrid_ = nullptr;

    void SetupColumns();
    void UpdateControls();
    void AddDeadlineEvents(ical::Calendar &calendar) const;
    int fieldOf(const char *name) const;

    CaseList *list_ = nullptr;
    // The calendar's list (qWokanda), read in the register's transaction.
    std::unique_ptr<store::ListSession> wokanda_;
    std::array<QLabel *, 2> panels_{};
    bool settingRange_ = false;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TWokanda, Wokanda> reference_{this};
};
