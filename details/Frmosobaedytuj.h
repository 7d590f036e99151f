#pragma once

#include "details/Rowdialog.h"

// The dialog of one party changed.
class TOsobaEdytuj : public TOsobaRowDialog {
    Q_OBJECT
public:
    TOsobaEdytuj(QWidget *owner, const QString &kind, bool firma);
};
