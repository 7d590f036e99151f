/*
 * Sets up the dated entry dialog for hearing dates and records it in the global pointer.
 */
#include "Frmterminydodaj.h"

TTerminyDodaj *TerminyDodaj = nullptr;

TTerminyDodaj::TTerminyDodaj(QWidget *owner) : TDatedDialog(owner, QStringLiteral("Terminy rozpraw"))
{
    setObjectName(QStringLiteral("TerminyDodaj"));
    TerminyDodaj = this;
}
