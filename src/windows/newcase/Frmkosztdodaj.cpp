/*
 * Builds the cost dialog, which refuses negative amounts, and points the KosztDodaj global at it.
 */
#include "Frmkosztdodaj.h"

TKosztDodaj *KosztDodaj = nullptr;

TKosztDodaj::TKosztDodaj(QWidget *owner) : TAmountDialog(owner, QStringLiteral("Koszt prowadzenia sprawy"), false)
{
    setObjectName(QStringLiteral("KosztDodaj"));
    KosztDodaj = this;
}
