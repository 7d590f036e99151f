/*
 * Builds the file-history dialog and points the HistoriaDodaj global at it.
 */
#include "Frmhistoriadodaj.h"

THistoriaDodaj *HistoriaDodaj = nullptr;

THistoriaDodaj::THistoriaDodaj(QWidget *owner) : TDatedDialog(owner, QStringLiteral("Historia akt"))
{
    setObjectName(QStringLiteral("HistoriaDodaj"));
    HistoriaDodaj = this;
}
