/*
 * Sets up the party dialog for the defendants of a new case and records it in the global pointer.
 */
#include "Frmpozwanydodaj.h"

TPozwanyDodaj *PozwanyDodaj = nullptr;

TPozwanyDodaj::TPozwanyDodaj(QWidget *owner)
    : TPartyDialog(owner, QStringLiteral("Pozwany"), QStringLiteral("Szczegóły:"))
{
    setObjectName(QStringLiteral("PozwanyDodaj"));
    PozwanyDodaj = this;
}
