#include "Frmosobadodaj.h"

#include <QLineEdit>

TOsobaDodaj::TOsobaDodaj(QWidget *owner, ListKind kind, bool firma) : TOsobaRowDialog(owner, Mode::Add, kind, firma)
{
    setObjectName(QStringLiteral("OsobaDodaj"));
    // In person mode a new party has no company name.
    if (!firma)
        eFirma->clear();
}
