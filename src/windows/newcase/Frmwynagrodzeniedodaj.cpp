/*
 * Sets up the amount dialog for counsel's fees, passing true as its third argument, and records it
 * in the global pointer.
 */
#include "Frmwynagrodzeniedodaj.h"

TWynagrodzenieDodaj *WynagrodzenieDodaj = nullptr;

TWynagrodzenieDodaj::TWynagrodzenieDodaj(QWidget *owner)
    : TAmountDialog(owner, QStringLiteral("Wynagrodzenie radcy prawnego"), true)
{
    setObjectName(QStringLiteral("WynagrodzenieDodaj"));
    WynagrodzenieDodaj = this;
}
