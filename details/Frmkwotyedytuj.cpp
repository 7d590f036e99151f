/*
 * Opens the dated-row dialog in edit mode, with the amount field shown.
 */
#include "Frmkwotyedytuj.h"

TKwotyEdytuj::TKwotyEdytuj(QWidget *owner, const QString &kind) : TDatedRowDialog(owner, Mode::Edit, kind, true)
{
    setObjectName(QStringLiteral("KwotyEdytuj"));
}
