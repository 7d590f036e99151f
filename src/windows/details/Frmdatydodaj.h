#pragma once

#include "details/Rowdialog.h"

// Adds a hearing date or a file-history entry to the list of TDaty.
class TDatyDodaj : public TDatedRowDialog {
    Q_OBJECT
public:
    TDatyDodaj(QWidget *owner, const QString &lp, ListKind kind);
    QString CaseLp; // the case the new row belongs to
};
