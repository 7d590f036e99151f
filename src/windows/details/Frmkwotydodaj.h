#pragma once

#include "details/Rowdialog.h"

// Adds a cost or a fee to the list of TKwoty.
class TKwotyDodaj : public TDatedRowDialog {
    Q_OBJECT
public:
    TKwotyDodaj(QWidget *owner, const QString &lp, ListKind kind);

private:
    QString caseLp_; // the case the new row belongs to
};
