#pragma once

#include "platform/core/globalref.h"

#include <QDate>
#include <QDialog>
#include <QString>

class DatePicker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The criteria of the last applied filter and where its window stood; the
// main window keeps them while the filter is in force.
struct TFilterCriteria {
    bool TypADM = false;
    bool TypInne = false;
    bool TypWszystkie = true;
    bool EtapPrzekazane = false;
    bool EtapNie = false;
    bool EtapWszystkie = true;
    QString ZO;
    QString Rodzaj;        // the chosen entry's text; empty when none was chosen
    QString Nazwisko;
    QString Imie;
    QString Nazwa;
    QString Adres;
    QString Rejon;
    QString Miejscowosc;   // the chosen entry's text; empty when none was chosen
    QString Sygnatura;
    bool TerminWybrany = false;
    QDate Termin;
    int Left = 0;
    int Top = 0;

    bool operator==(const TFilterCriteria &) const = default;
};

class TSprawyFiltruj;
extern TSprawyFiltruj *SprawyFiltruj;

// The filter window: the criteria that narrow the register. "OK" turns them
// into the WHERE line of the case list, which replaces the view's.
//
// Typed texts go into the statement as literals: apostrophes doubled, and in
// a LIKE pattern the characters %, _ and \ escaped (with "ESCAPE '\'" after
// that pattern), so that every character is matched as itself. The WHERE
// line therefore holds the whole filter: whoever copies the statement text
// (the printed list of cases) runs exactly the same query, and no parameter
// has to travel with it.
class TSprawyFiltruj : public QDialog {
    Q_OBJECT
public:
    explicit TSprawyFiltruj(QWidget *owner = nullptr);
    ~TSprawyFiltruj() override;

    // The criteria as the window holds them now, with its position.
    TFilterCriteria Criteria() const;
    // Puts remembered criteria back, the position included.
    void RestoreCriteria(const TFilterCriteria &criteria);
    // The view in force when the window opened with no filter: "ADM", "Inne"
    // or "Wszystkie" selects the matching button of group "Typ".
    void SelectView(const QString &viewName);

    // Events.
    void FormCreate();
    void cbTerminClick();
    void BitBtn9Click();    // "OK"
    void BitBtn10Click();   // "Anuluj"

    // Group "Typ".
    QRadioButton *rbTypADM = nullptr;
    QRadioButton *rbTypInne = nullptr;
    QRadioButton *rbTypWszystkie = nullptr;
    // Group "Etap".
    QRadioButton *rbEtapPrzekazane = nullptr;
    QRadioButton *rbEtapNie = nullptr;
    QRadioButton *rbEtapWszystkie = nullptr;
    // Group "Szczegóły".
    QLineEdit *eZO = nullptr;
    QComboBox *cbRodzaj = nullptr;
    QLineEdit *eNazwisko = nullptr;
    QLineEdit *eImie = nullptr;
    QLineEdit *eNazwa = nullptr;
    QLineEdit *eAdres = nullptr;
    QLineEdit *eRejon = nullptr;
    QComboBox *cbMiejscowosc = nullptr;
    QLineEdit *eSygnatura = nullptr;
    QCheckBox *cbTermin = nullptr;
    DatePicker *dtTermin = nullptr;

    QPushButton *BitBtn9 = nullptr;    // "OK"
    QPushButton *BitBtn10 = nullptr;   // "Anuluj"

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    void FormDestroy();
    // The WHERE text of the criteria, or false after a refusal (its message
    // shown and the focus on the field).
    bool ComposeWhere(QString &where);

    bool placed_ = false;   // opened at a remembered position, not centred

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSprawyFiltruj, SprawyFiltruj> reference_{this};
};
