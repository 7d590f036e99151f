/*
 * Sets up the party dialog for the plaintiffs of a new case and records it in the global pointer.
 */
#include "Frmpowoddodaj.h"

TPowodDodaj *PowodDodaj = nullptr;

TPowodDodaj::TPowodDodaj(QWidget *owner) : TPartyDialog(owner, QStringLiteral("Powód"), QStringLiteral("Szczegóły"))
{
    setObjectName(QStringLiteral("PowodDodaj"));
    PowodDodaj = this;
}
