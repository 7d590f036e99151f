#pragma once

#include "cases/Changehistory.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class VelmoGrid;

// The record of changes ("Historia zmian") in a window, newest first: when,
// who, from where, area, kind, field, before and after. Either one case's
// record (the details window opens it), or the register's, filtered by a
// person and a range of days (a window of the administrators opens it).
// When the file's record is missing or partial, a note above the list says
// why. Read-only; Escape or "Zamknij" closes it.
class ChangeHistoryWindow : public QDialog {
    Q_OBJECT
public:
    // One case's record: `caseLp` its key, `caseNumber` as the title shows it.
    ChangeHistoryWindow(QWidget *owner, const QString &caseLp, const QString &caseNumber);
    // The register's record, at first of everybody over the last 7 days.
    explicit ChangeHistoryWindow(QWidget *owner);
    ~ChangeHistoryWindow() override;

    // Shows a case's record modally.
    static void ShowCase(QWidget *owner, const QString &caseLp, const QString &caseNumber);
    // Shows the register's record modally: everybody's, or one person's
    // (their login, as the record names them).
    static void ShowRegister(QWidget *owner, const QString &person = QString());

    // Reads the record anew: the case's, or the register's by the filter.
    void Reload();

    // The register's filter (tests and an opener may set it; Reload reads it).
    void SetFilter(const QString &person, const QDate &from, const QDate &to);

    int RowCount() const;

private:
    void Build(bool registerWide);
    void FillPeople();

    std::unique_ptr<cases::ChangeHistory> history_;
    QString caseLp_;
    VelmoGrid *historyGrid_ = nullptr;
    QLabel *gapLabel_ = nullptr;
    QComboBox *personBox_ = nullptr; // first item "(wszyscy)"
    QDateEdit *fromDate_ = nullptr;
    QDateEdit *toDate_ = nullptr;
    QPushButton *showButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
};
