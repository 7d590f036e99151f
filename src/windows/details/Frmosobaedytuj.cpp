/*
 * Builds the shared row dialog in edit mode, for either list kind.
 */
#include "Frmosobaedytuj.h"

TOsobaEdytuj::TOsobaEdytuj(QWidget *owner, ListKind kind, bool firma) : TOsobaRowDialog(owner, Mode::Edit, kind, firma)
{
    setObjectName(QStringLiteral("OsobaEdytuj"));
}
