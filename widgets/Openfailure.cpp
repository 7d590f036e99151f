#include "Openfailure.h"

#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

void ShowOpenFailure(const store::DatabaseCheck &check)
{
    ui::setDefaultCursor();
    if (check.fault == store::DatabaseFault::NoRights) {
        ui::showMessage({check.reason, QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, nullptr});
        return;
    }
    ui::showMessage({QStringLiteral("Błąd otwarcia bazy danych"), QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, nullptr,
                     check.reason, check.details});
}
