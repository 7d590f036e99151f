/*
 * Edit-mode dated dialog; TKwoty fills in its date, amount and note.
 */
#include "Frmkwotyedytuj.h"

TKwotyEdytuj::TKwotyEdytuj(QWidget *owner, ListKind kind) : TDatedRowDialog(owner, Mode::Edit, kind, true)
{
    setObjectName(QStringLiteral("KwotyEdytuj"));
}
