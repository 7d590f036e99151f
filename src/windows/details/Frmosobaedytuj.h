#pragma once

#include "details/Rowdialog.h"

// Changes the current plaintiff or defendant of TOsoba.
class TOsobaEdytuj : public TOsobaRowDialog {
    Q_OBJECT
public:
    TOsobaEdytuj(QWidget *owner, ListKind kind, bool firma);
};
