#pragma once

#include "platform/core/globalref.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

class TKopie;
extern TKopie *Kopie;

// "Kopie bezpieczeństwa": the safety copies of the register, newest first,
// each with its day, size and the number of cases read from the copy itself.
// "Przywróć..." asks, naming the day, and closes with the chosen copy, which
// the main window then imports in place of the register. A register on a
// server has no copies here: the window says so and lists nothing.
class TKopie : public QDialog {
    Q_OBJECT
public:
    // `warning`: why the last copy could not be made, shown above the list.
    explicit TKopie(QWidget *owner = nullptr, const QString &warning = QString());

    // The copy chosen for restoring (after "Przywróć..." and a yes), else empty.
    const QString &ChosenCopy() const { return chosenCopy_; }

    void btnPrzywrocClick();

private:
    QString chosenCopy_;
    QLabel *lblFolder = nullptr;
    QLabel *lblUwaga = nullptr;
    QTreeWidget *lvKopie = nullptr;
    QPushButton *btnPrzywroc = nullptr;
    QPushButton *btnZamknij = nullptr;

    void Fill();

    GlobalReference<TKopie, Kopie> reference_{this};
};
