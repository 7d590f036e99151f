#pragma once

#include "details/Listwindow.h"

// The hearing dates ("TERMINY") or the file history ("HISTORIA") of a case.
class TDaty : public TListWindow {
    Q_OBJECT
public:
    TDaty(QWidget *owner, const store::DetailsSession &session, const QString &lp, ListKind kind);

    bool IsHistoria() const;        // the captions: anything else is hearing dates
    QString Table() const override; // Terminy or Historia_akt

protected:
    QString Caption() const override;
    TRowDialog *CreateDialog(TRowDialog::Mode mode) override;
    void FillDialog(TRowDialog &dialog) override;
    QString Generator() const override;
    QStringList InsertLines() const override;
    QStringList UpdateLines() const override;
};

extern TDaty *Daty;
