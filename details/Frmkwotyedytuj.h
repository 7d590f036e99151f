#pragma once

#include "details/Rowdialog.h"

// The dialog of one cost or fee changed.
class TKwotyEdytuj : public TDatedRowDialog {
    Q_OBJECT
public:
    TKwotyEdytuj(QWidget *owner, const QString &kind);
};
