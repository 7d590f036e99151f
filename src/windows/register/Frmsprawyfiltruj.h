#pragma once

#include "cases/Filter.h"
#include "platform/core/globalref.h"

#include <QDate>
#include <QDialog>
#include <QString>

class CaseList;
class DatePicker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSprawyFiltruj;
extern TSprawyFiltruj *SprawyFiltruj;

// The filter window: the criteria that narrow the register. "OK" turns them
// into the WHERE line of the case list by the filter's rule
// (cases::ComposeFilterWhere), which replaces the view's.
class TSprawyFiltruj : public QDialog {
    Q_OBJECT
public:
    // "OK" applies the filter to `list`. The window shows the criteria of
    // the filter in force in `list`, at the place it stood; with none in
    // force, the list saves its view and the window's type follows it.
    explicit TSprawyFiltruj(QWidget *owner = nullptr, CaseList *list = nullptr);
    ~TSprawyFiltruj() override;

    // Shows the window in its normal state, in front, the focus in "ZO:".
    void Present();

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
    void okButtonClick();     // "OK"
    void cancelButtonClick(); // "Anuluj"

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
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

    QPushButton *okButton_ = nullptr;     // "OK"
    QPushButton *cancelButton_ = nullptr; // "Anuluj"

    void FormClose();
    void FormDestroy();
    // The WHERE text of the criteria, or false after a refusal (its message
    // shown and the focus on the field).
    bool ComposeWhere(QString &where);
    QWidget *fieldOf(cases::FilterField field) const;

    CaseList *list_ = nullptr;
    bool placed_ = false; // opened at a remembered position, not centred

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSprawyFiltruj, SprawyFiltruj> reference_{this};
};
