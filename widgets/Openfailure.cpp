#include "Openfailure.h"

#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

void ShowOpenFailure(const store::DatabaseCheck &check)
{
    ui::setDefaultCursor();
    ui::showMessage({QStringLiteral("Błąd otwarcia bazy danych"), QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, nullptr,
                     check.reason, check.details});
}
