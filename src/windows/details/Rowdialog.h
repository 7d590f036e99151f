#pragma once

#include "cases/Deadlines.h"
#include "cases/Statements.h"

#include <QDialog>
#include <QString>

#include <functional>

class DatePicker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// What a list window of the details shows, and so which rows its dialogs
// write: the case's hearing dates or file history, its costs or fees, its
// plaintiffs or defendants, its procedural deadlines, or the dictionary of
// the deadlines' kinds (no case).
enum class ListKind { Terminy, Historia, Koszty, Wynagrodzenie, Powod, Pozwany, TerminyProcesowe, RodzajeTerminow };

// The add and edit dialogs of one row of a case's dependent records, opened
// from the list windows of the details window. The two of a pair are one
// class in two modes; "OK" checks the input and hands the row to the list
// window's store handler, which writes it (drawing a new key when adding).
class TRowDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    // What the store handler made of the row: written (the dialog closes
    // with OK), the statement failed (already reported; the dialog closes
    // with cancel), or nothing was written and the dialog stays open.
    enum class Outcome { Stored, Failed, Stay };
    // Writes the dialog's row under `key`: the row's key when editing; when
    // adding, the handler draws the new row's key into it. Without a handler
    // "OK" closes the dialog as written.
    using StoreHandler = std::function<Outcome(TRowDialog &dialog, QString &key)>;

    // Before the dialog is shown: the key of the row edited (empty when
    // adding) and what "OK" hands the row to.
    void setup(const QString &key, StoreHandler store);

    Mode mode() const { return mode_; }
    // The new row's key after adding; the row's key when editing.
    const QString &key() const { return key_; }
    // Whether the statement failed.
    bool failed() const { return failed_; }

    // The row's columns as statement parameters.
    virtual cases::TextParams Values() const = 0;

    void okButtonClick();

protected:
    TRowDialog(QWidget *owner, Mode mode);
    // Checks what was typed; shows the refusal, moves the focus and returns
    // false when it cannot be written.
    virtual bool CheckInput() = 0;
    // The caption, set on every activation.
    virtual QString Caption() const = 0;
    QHBoxLayout *MakeButtons();
    bool event(QEvent *event) override;

    QPushButton *okButton_ = nullptr;     // "OK"
    QPushButton *cancelButton_ = nullptr; // "Anuluj"

private:
    const Mode mode_;
    QString key_;
    bool failed_ = false;
    StoreHandler store_;
};

// Dated entries (hearing dates, file history) and, with the amount row, the
// costs and fees: "Data:", ("Kwota:"), "Uwagi:".
class TDatedRowDialog : public TRowDialog {
    Q_OBJECT
public:
    // Fills the dialog from a row: its date, amount (completed to two
    // decimals) and note.
    void SetRow(const QString &date, const QString &kwota, const QString &notka);

    cases::TextParams Values() const override;

    // The amount as typed: a number with at most two decimals, not above
    // 999999999.99; completed to two decimals in the field when accepted.
    bool CheckAmount();

protected:
    TDatedRowDialog(QWidget *owner, Mode mode, ListKind kind, bool amounts);
    bool CheckInput() override;
    QString Caption() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const ListKind kind_; // Terminy, Historia, Koszty or Wynagrodzenie
    DatePicker *dtData = nullptr;
    QLineEdit *eKwota = nullptr; // only for amounts
    QLineEdit *eNotka = nullptr;
};

// One party of a case: "Firma:" (company mode only), "Nazwisko:", "Imię:".
class TOsobaRowDialog : public TRowDialog {
    Q_OBJECT
public:
    // Fills the dialog from a row: the company name, surname and first name.
    void SetRow(const QString &firma, const QString &nazwisko, const QString &imie);

    cases::TextParams Values() const override;
    // The party's piece of the display text.
    QString Piece() const;

protected:
    TOsobaRowDialog(QWidget *owner, Mode mode, ListKind kind, bool firma);
    bool CheckInput() override;
    QString Caption() const override;

    QGroupBox *dataBox_ = nullptr; // "Dane"
    QLabel *lbFirma = nullptr;
    QLineEdit *eFirma = nullptr;
    QLineEdit *eNazwisko = nullptr;
    QLineEdit *eImie = nullptr;

private:
    const ListKind kind_; // Powod or Pozwany
};

// One procedural deadline of a case: "Czynność" (suggestions from the
// dictionary of kinds; picking a kind fills the length and unit), "Od
// dnia", a length and unit or "Termin sądowy: dnia", "Upływa" (computed as
// things are typed, read-only), "Wykonano" and "Uwagi".
class TDeadlineRowDialog : public TRowDialog {
    Q_OBJECT
public:
    TDeadlineRowDialog(QWidget *owner, Mode mode, const std::vector<cases::DeadlineKind> &kinds);

    // Fills the dialog from a row as the list holds it (dates yyyy-mm-dd,
    // empty for none; unit letter).
    struct Row {
        QString czynnosc, odDnia, dlugosc, jednostka, terminSadowy, wykonano, uwagi;
    };
    void SetRow(const Row &row);

    cases::TextParams Values() const override;
    // What the entries hold now, and what the check makes of it.
    cases::DeadlineInput Input() const;
    // The text of "Upływa".
    QString EndText() const;

protected:
    bool CheckInput() override;
    QString Caption() const override;

private:
    void KindChosen(int index);
    void Recount();
    void ModeChanged();

    std::vector<cases::DeadlineKind> kinds_;
    QComboBox *cbCzynnosc_ = nullptr;
    DatePicker *dtOdDnia_ = nullptr;
    QRadioButton *rbDlugosc_ = nullptr;
    QLineEdit *eDlugosc_ = nullptr;
    QComboBox *cbJednostka_ = nullptr;
    QRadioButton *rbTerminSadowy_ = nullptr;
    DatePicker *dtTerminSadowy_ = nullptr;
    QLineEdit *eUplywa_ = nullptr;
    QCheckBox *cbWykonano_ = nullptr;
    DatePicker *dtWykonano_ = nullptr;
    QLineEdit *eUwagi_ = nullptr;
};

// A kind of deadline of the dictionary: "Nazwa:" and "Długość:" with its unit.
class TKindRowDialog : public TRowDialog {
    Q_OBJECT
public:
    TKindRowDialog(QWidget *owner, Mode mode);

    void SetRow(const QString &nazwa, const QString &dlugosc, const QString &jednostka);
    cases::TextParams Values() const override;

protected:
    bool CheckInput() override;
    QString Caption() const override;

private:
    QLineEdit *eNazwa_ = nullptr;
    QLineEdit *eDlugosc_ = nullptr;
    QComboBox *cbJednostka_ = nullptr;
};
