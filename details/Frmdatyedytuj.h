#pragma once

#include "details/Rowdialog.h"

// The dialog of one hearing date or file-history entry changed.
class TDatyEdytuj : public TDatedRowDialog {
    Q_OBJECT
public:
    TDatyEdytuj(QWidget *owner, const QString &kind);
};
