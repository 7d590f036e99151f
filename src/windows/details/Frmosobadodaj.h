#pragma once

#include "details/Rowdialog.h"

// Adds a plaintiff or a defendant to the list of TOsoba.
class TOsobaDodaj : public TOsobaRowDialog {
    Q_OBJECT
public:
    TOsobaDodaj(QWidget *owner, ListKind kind, bool firma);
};
