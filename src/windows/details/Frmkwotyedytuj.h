#pragma once

#include "details/Rowdialog.h"

// Changes the current cost or fee of TKwoty.
class TKwotyEdytuj : public TDatedRowDialog {
    Q_OBJECT
public:
    TKwotyEdytuj(QWidget *owner, ListKind kind);
};
