/*
 * Add-mode dated dialog for TKwoty, keeping the case number for the new row.
 */
#include "Frmkwotydodaj.h"

TKwotyDodaj::TKwotyDodaj(QWidget *owner, const QString &lp, ListKind kind)
    : TDatedRowDialog(owner, Mode::Add, kind, true)
{
    setObjectName(QStringLiteral("KwotyDodaj"));
    caseLp_ = lp;
}
