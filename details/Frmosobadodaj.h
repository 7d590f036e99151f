#pragma once

#include "details/Rowdialog.h"

// The dialog of one party added.
class TOsobaDodaj : public TOsobaRowDialog {
    Q_OBJECT
public:
    TOsobaDodaj(QWidget *owner, const QString &kind, bool firma);
};
