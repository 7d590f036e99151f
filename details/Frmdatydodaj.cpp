/*
 * Opens the dated-row dialog in add mode, without an amount field, and remembers the case.
 */
#include "Frmdatydodaj.h"

TDatyDodaj::TDatyDodaj(QWidget *owner, const QString &lp, const QString &kind) : TDatedRowDialog(owner, Mode::Add, kind, false)
{
    setObjectName(QStringLiteral("DatyDodaj"));
    CaseLp = lp;
}
