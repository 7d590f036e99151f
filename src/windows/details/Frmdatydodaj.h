#pragma once

#include "details/Rowdialog.h"

// Adds a hearing date or a file-history entry to the list of TDaty.
class TDatyDodaj : public TDatedRowDialog {
    Q_OBJECT
public:
    TDatyDodaj(QWidget *owner, const QString &lp, ListKind kind);

private:
    QString caseLp_; // the case the new row belongs to
};
