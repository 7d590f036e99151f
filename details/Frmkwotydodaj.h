#pragma once

#include "details/Rowdialog.h"

// The dialog of one cost or fee added.
class TKwotyDodaj : public TDatedRowDialog {
    Q_OBJECT
public:
    TKwotyDodaj(QWidget *owner, const QString &lp, const QString &kind);
    QString CaseLp;   // the case the new row belongs to
};
