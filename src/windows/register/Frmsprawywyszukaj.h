#pragma once

#include "platform/core/globalref.h"

#include <QDialog>

class CaseList;
class QLineEdit;
class QPushButton;

class TSprawyWyszukaj;
extern TSprawyWyszukaj *SprawyWyszukaj;

// Quick search: moves the current row of the register to the first case
// whose case number, address or court file signature begins with what the
// user types, after every key. Modeless; it never reloads the list.
class TSprawyWyszukaj : public QDialog {
    Q_OBJECT
public:
    // Closing the window hands `list`'s register back to the user.
    explicit TSprawyWyszukaj(QWidget *owner = nullptr, CaseList *list = nullptr);
    ~TSprawyWyszukaj() override;

    // Makes current, in the list last loaded, the first case that matches
    // every box that holds text (the signature in Sygnatura1, then
    // Sygnatura2, then Sygnatura3); the first row when none does; nothing
    // when every box is empty.
    void FindCase();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *eZO = nullptr;
    QLineEdit *eSygnatura = nullptr;
    QLineEdit *eAdres = nullptr;
    QPushButton *okButton_ = nullptr; // "OK"

    // The window sees every key before its boxes do.
    void FormKeyUp(QKeyEvent *event);
    bool FormKeyPress(QKeyEvent *event);
    void okButtonClick();
    void FormClose();
    void FormDestroy();

    CaseList *list_ = nullptr;
    int lastPressedKey_ = 0; // key code of the last key pressed in the window

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSprawyWyszukaj, SprawyWyszukaj> reference_{this};
};
