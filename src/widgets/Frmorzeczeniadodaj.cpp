/*
 * Creates the court rulings editor, titled "Orzeczenia sądu", and publishes it through the global
 * OrzeczeniaDodaj pointer.
 */
#include "Frmorzeczeniadodaj.h"

TOrzeczeniaDodaj *OrzeczeniaDodaj = nullptr;

TOrzeczeniaDodaj::TOrzeczeniaDodaj(QWidget *parent) : TRichTextEditor(QStringLiteral("Orzeczenia sądu"), parent)
{
    setObjectName(QStringLiteral("OrzeczeniaDodaj"));
    OrzeczeniaDodaj = this;
}
