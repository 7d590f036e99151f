/*
 * Edit-mode dated dialog; TDaty fills it from its current row.
 */
#include "Frmdatyedytuj.h"

TDatyEdytuj::TDatyEdytuj(QWidget *owner, ListKind kind) : TDatedRowDialog(owner, Mode::Edit, kind, false)
{
    setObjectName(QStringLiteral("DatyEdytuj"));
}
