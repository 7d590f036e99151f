/*
 * Opens the dated-row dialog in edit mode, without an amount field.
 */
#include "Frmdatyedytuj.h"

TDatyEdytuj::TDatyEdytuj(QWidget *owner, const QString &kind) : TDatedRowDialog(owner, Mode::Edit, kind, false)
{
    setObjectName(QStringLiteral("DatyEdytuj"));
}
