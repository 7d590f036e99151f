#pragma once

#include "details/Rowdialog.h"

// Changes the current hearing date or file-history entry of TDaty.
class TDatyEdytuj : public TDatedRowDialog {
    Q_OBJECT
public:
    TDatyEdytuj(QWidget *owner, ListKind kind);
};
