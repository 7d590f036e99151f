/*
 * Creates the notes editor and publishes it through the global NotatkiDodaj pointer.
 */
#include "Frmnotatkidodaj.h"

TNotatkiDodaj *NotatkiDodaj = nullptr;

TNotatkiDodaj::TNotatkiDodaj(QWidget *parent) : TRichTextEditor(QStringLiteral("Notatki"), parent)
{
    setObjectName(QStringLiteral("NotatkiDodaj"));
    NotatkiDodaj = this;
}
