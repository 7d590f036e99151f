#pragma once

#include "cases/Casefields.h"
#include "cases/Entries.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTextEdit;

namespace sql {
class Query;
class Transaction;
}

// The one layout of the two windows that show a whole case: the new-case
// window and the case-details window. Both are built here, control by
// control, so that they cannot drift apart; a window adds only what is its
// own: the contents of the four lists, the buttons of the bottom bar left of
// "OK" and "Anuluj", and what its buttons do.
//
// The controls are the two windows' own; tests reach them by their object
// names.
class CaseWindow : public QDialog {
    Q_OBJECT
public:
    // The four boxes of dependent records whose contents the window gives.
    enum class List { Terminy, Historia, Koszt, Wynagrodzenie };

    // Where each sub-window was (for the new-case window: at its last OK);
    // it reopens there. Lives as long as the window.
    const DialogBounds &PowodBounds() const { return powodBounds_; }
    const DialogBounds &PozwanyBounds() const { return pozwanyBounds_; }
    const DialogBounds &TerminyBounds() const { return terminyBounds_; }
    const DialogBounds &HistoriaBounds() const { return historiaBounds_; }
    const DialogBounds &KosztBounds() const { return kosztBounds_; }
    const DialogBounds &WynagrodzenieBounds() const { return wynagrodzenieBounds_; }
    const DialogBounds &OrzeczeniaBounds() const { return orzeczeniaBounds_; }
    const DialogBounds &NotatkiBounds() const { return notatkiBounds_; }

    // The sort key derived from the case number by the last check that got
    // past the case-number checks.
    const QString &ZOLpText() const { return zolpText_; }

    // --- The buttons beside the boxes (and the double click on a party edit
    // or a list); each window opens its own sub-windows. ---------------------
    virtual void btnPowodClick() = 0;
    virtual void btnPozwanyClick() = 0;
    virtual void btnTerminyClick() = 0;
    virtual void btnHistoriaClick() = 0;
    virtual void btnKosztClick() = 0;
    virtual void btnWynagrodzenieClick() = 0;
    virtual void btnOrzeczeniaClick() = 0;
    virtual void btnNotatkiClick() = 0;

    // The control that shows a field of the case-field check.
    QWidget *FieldControl(cases::CaseField field) const;

    // Fills a suggestion list from a distinct-values statement run on the
    // query in the transaction; the box starts with nothing selected and no
    // text. An empty value is added only when withEmpty is set.
    static void FillSuggestions(QComboBox *box, sql::Query *query, sql::Transaction *transaction,
                                const QString &statement, const QString &column, bool withEmpty);

    // The bailiff box: ticking enables the date picker, unticking disables it.
    void cbKomornikClick();

protected:
    // The sub-windows' placements (above), kept by the window that opens them.
    DialogBounds powodBounds_;
    DialogBounds pozwanyBounds_;
    DialogBounds terminyBounds_;
    DialogBounds historiaBounds_;
    DialogBounds kosztBounds_;
    DialogBounds wynagrodzenieBounds_;
    DialogBounds orzeczeniaBounds_;
    DialogBounds notatkiBounds_;
    QString zolpText_;

    // caption: the window's title; changeCaption: the caption of the buttons
    // beside the boxes ("Zmień" or "Więcej").
    CaseWindow(QWidget *owner, const QString &caption, const QString &changeCaption);

    // --- Controls ----------------------------------------------------------
    QSplitter *Splitter = nullptr;
    QGroupBox *gbPowod = nullptr;
    QGroupBox *gbPozwany = nullptr;
    QLineEdit *ePowod = nullptr;
    QPushButton *btnPowod = nullptr;
    QLineEdit *ePozwany = nullptr;
    QPushButton *btnPozwany = nullptr;

    QLineEdit *eZO = nullptr;
    QComboBox *cbRodzaj = nullptr;
    QLineEdit *eWartosc = nullptr;
    QLineEdit *eAdres = nullptr;
    QLineEdit *eRejon = nullptr;
    QComboBox *cbMiejscowosc = nullptr;
    QCheckBox *cbKomornik = nullptr;
    QDateEdit *dtDataKomornika = nullptr;
    QLineEdit *eSygnatura1 = nullptr;
    QLineEdit *eSygnatura2 = nullptr;
    QLineEdit *eSygnatura3 = nullptr;

    QPushButton *btnTerminy = nullptr;
    QPushButton *btnKoszt = nullptr;
    QPushButton *btnWynagrodzenie = nullptr;
    QTextEdit *reOrzeczenia = nullptr; // the rulings pane
    QPushButton *btnOrzeczenia = nullptr;
    QTextEdit *reNotatki = nullptr;
    QPushButton *btnNotatki = nullptr;
    QPushButton *btnHistoria = nullptr;

    QPushButton *okButton_ = nullptr;     // "OK"
    QPushButton *cancelButton_ = nullptr; // "Anuluj"

    // Runs the command when the button is clicked; what the command does not
    // catch reaches the standard error display.
    void OnClick(QPushButton *button, const std::function<void()> &command);

    // Puts the content of one of the four list boxes above its button.
    void SetListContent(List list, QWidget *content);
    // A list box of the window's own under the signatures, filling the rest
    // of that column: the content above a button with the caption of the
    // buttons beside the boxes, which it returns.
    QPushButton *AddDetailsListBox(const QString &caption, QWidget *content, const char *boxName,
                                   const char *buttonName);
    // A button of the bottom bar, left of "OK" (and of the window's buttons
    // added before it).
    QPushButton *AddBarButton(const QString &caption);
    // Gives every shared control its object name (the rulings pane is
    // named by the window) and sets the keyboard order; `extraButtons` are
    // those the window put before "OK".
    void SetNamesAndOrder(const QString &windowName, const QList<QWidget *> &extraButtons, const char *rulingsPaneName);

    // Runs the case-field check over the window's fields: shows the refusal,
    // moves the focus and returns false; keeps the sort key and writes
    // "WPS" back with two decimals once its checks passed.
    bool RunCaseCheck(const cases::CaseFields &fields, const cases::CaseNumberTaken &taken, int firstStep,
                      int lastStep);

    // A text of the window that the database cannot hold (Windows-1250):
    // where it is shown and where the focus goes.
    struct TextSource {
        QString text;
        QString field;
        QWidget *focus;
    };
    // The case fields of the window as such sources.
    std::vector<TextSource> CaseFieldTexts() const;
    // Refuses the first text that the database cannot hold, with a warning
    // naming the field and the character; true when one was refused.
    bool RefuseUnencodable(const std::vector<TextSource> &sources);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls(const QString &changeCaption);
    // A button beside a box: "Zmień" or "Więcej".
    QPushButton *ChangeButton(QWidget *parent) const;

    QGroupBox *listBoxes_[4] = {};
    QBoxLayout *detailsLayout_ = nullptr;
    QString changeCaption_;
    QHBoxLayout *bar_ = nullptr;
    bool centred_ = false;
};

// Refuses a text that the database cannot hold (Windows-1250) with a warning
// naming the field and the character, and puts the focus on `focus`; true
// when it was refused.
bool RefuseUnencodableText(const QString &text, const QString &field, QWidget *focus, QWidget *parent);
