/*
 * Opens the party dialog in edit mode, with or without the company row.
 */
#include "Frmosobaedytuj.h"

TOsobaEdytuj::TOsobaEdytuj(QWidget *owner, const QString &kind, bool firma) : TOsobaRowDialog(owner, Mode::Edit, kind, firma)
{
    setObjectName(QStringLiteral("OsobaEdytuj"));
}
