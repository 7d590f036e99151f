#pragma once

#include "details/Rowdialog.h"

// The dialog of one hearing date or file-history entry added.
class TDatyDodaj : public TDatedRowDialog {
    Q_OBJECT
public:
    TDatyDodaj(QWidget *owner, const QString &lp, const QString &kind);
    QString CaseLp;   // the case the new row belongs to
};
