#pragma once

#include "details/Listwindow.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

// The plaintiffs ("POWOD") or the defendants ("POZWANY") of a case. Besides
// the rows it keeps the side's display text and company flag in step; the
// details window takes both back when the window closes.
class TOsoba : public TListWindow {
    Q_OBJECT
public:
    TOsoba(QWidget *owner, const store::DetailsSession &session, bool firma, const QString &lp, ListKind kind);

    bool IsPowod() const;
    QString Table() const override; // Powods or Pozwani
    bool Firma() const;

    // The details window's hand-over before showing.
    void SetDisplayText(const QString &current, const QString &initial);
    // The display text as it stands; the details window takes it back.
    QString DisplayText() const;

    // "Firma" clicked: the company column shown or hidden, its width taken
    // from or given to the other two.
    void cbFirmaClick();

protected:
    QString Caption() const override;
    TRowDialog *CreateDialog(TRowDialog::Mode mode) override;
    void FillDialog(TRowDialog &dialog) override;
    QString Generator() const override;
    QStringList InsertLines() const override;
    QStringList UpdateLines() const override;
    QString UpdateSentence() const override;
    void DialogClosed(TRowDialog &dialog, int result) override;
    void Deleted(int position, bool failed) override;

private:
    void Mismatch();

    QString initialText_; // the display text when the details window opened

    QGroupBox *displayBox_ = nullptr; // "Wyświetlanie"
    QLineEdit *eWyswietlanie = nullptr;
    QGroupBox *companyBox_ = nullptr;
    QCheckBox *cbFirma = nullptr; // "Firma": company mode
};

extern TOsoba *Osoba;
