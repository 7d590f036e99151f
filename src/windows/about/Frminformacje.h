#pragma once

#include "platform/core/globalref.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

class TInformacje;
extern TInformacje *Informacje;

// The about window: the product, its version and who supplies it, with a
// link to the supplier's web page and one that starts a new e-mail.
class TInformacje : public QDialog {
    Q_OBJECT
public:
    explicit TInformacje(QWidget *owner = nullptr);

    static QUrl WebPage();
    static QUrl Mail();

private:
    QLabel *lbNazwa = nullptr;
    QLabel *lbWersja = nullptr;
    QLabel *lbBaza = nullptr; // which database is open: the file, or the server's
    QLabel *lbStrona = nullptr;
    QLabel *lbEmail = nullptr;
    QPushButton *btnOK = nullptr;

    void LinkActivated(const QString &link);

    // Declared last: clears the global first when the object goes.
    GlobalReference<TInformacje, Informacje> reference_{this};
};
