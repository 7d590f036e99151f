#pragma once

#include "cases/Statements.h"

#include <QDialog>
#include <QString>

#include <functional>

class DatePicker;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The add and edit dialogs of one row of a case's dependent records, opened
// from the list windows of the details window. The two of a pair are one
// class in two modes; "OK" checks the input and hands the row to the list
// window's Store, which writes it (drawing a new key when adding).
class TRowDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    // What Store made of the row: written (the dialog closes with OK), the
    // statement failed (already reported; the dialog closes with cancel), or
    // nothing was written and the dialog stays open.
    enum class Outcome { Stored, Failed, Stay };

    const Mode DialogMode;
    QString Key;              // the new row's key after adding; the row's key when editing
    bool Failed = false;      // the statement failed
    std::function<Outcome(TRowDialog &)> Store;

    // The row's columns as statement parameters.
    virtual cases::TextParams Values() const = 0;

    void BitBtn9Click();

protected:
    TRowDialog(QWidget *owner, Mode mode);
    // Checks what was typed; shows the refusal, moves the focus and returns
    // false when it cannot be written.
    virtual bool CheckInput() = 0;
    // The caption, set on every activation.
    virtual QString Caption() const = 0;
    QHBoxLayout *MakeButtons();
    bool event(QEvent *event) override;

    QPushButton *BitBtn9 = nullptr;   // "OK"
    QPushButton *BitBtn10 = nullptr;  // "Anuluj"
};

// Dated entries (hearing dates, file history) and, with the amount row, the
// costs and fees: "Data:", ("Kwota:"), "Uwagi:".
class TDatedRowDialog : public TRowDialog {
    Q_OBJECT
public:
    const QString Kind;

    // Fills the dialog from a row: its date, amount (completed to two
    // decimals) and note.
    void SetRow(const QString &date, const QString &kwota, const QString &notka);

    cases::TextParams Values() const override;

    // The amount as typed: a number with at most two decimals, not above
    // 999999999.99; completed to two decimals in the field when accepted.
    bool CheckAmount();

protected:
    TDatedRowDialog(QWidget *owner, Mode mode, const QString &kind, bool amounts);
    bool CheckInput() override;
    QString Caption() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DatePicker *dtData = nullptr;
    QLineEdit *eKwota = nullptr;   // only for amounts
    QLineEdit *eNotka = nullptr;
};

// One party of a case: "Firma:" (company mode only), "Nazwisko:", "Imię:".
class TOsobaRowDialog : public TRowDialog {
    Q_OBJECT
public:
    const QString Kind;
    const bool Firma;

    // Fills the dialog from a row: the company name, surname and first name.
    void SetRow(const QString &firma, const QString &nazwisko, const QString &imie);

    cases::TextParams Values() const override;
    // The party's piece of the display text.
    QString Piece() const;

protected:
    TOsobaRowDialog(QWidget *owner, Mode mode, const QString &kind, bool firma);
    bool CheckInput() override;
    QString Caption() const override;

    QGroupBox *GroupBox1 = nullptr;   // "Dane"
    QLabel *lbFirma = nullptr;
    QLineEdit *eFirma = nullptr;
    QLineEdit *eNazwisko = nullptr;
    QLineEdit *eImie = nullptr;
};
