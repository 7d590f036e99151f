/*
 * Add-mode dated dialog for TDaty, keeping the case number for the new row.
 */
#include "Frmdatydodaj.h"

TDatyDodaj::TDatyDodaj(QWidget *owner, const QString &lp, ListKind kind)
    : TDatedRowDialog(owner, Mode::Add, kind, false)
{
    setObjectName(QStringLiteral("DatyDodaj"));
    caseLp_ = lp;
}
