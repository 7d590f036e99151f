/*
 * Shows why the database failed to open, under the default cursor. A rights fault shows only its
 * reason and never offers a retry; otherwise the result is true only when "Ponów" was chosen.
 */
#include "Openfailure.h"

#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"

bool ShowOpenFailure(const store::DatabaseCheck &check, bool offerRetry)
{
    ui::setDefaultCursor();
    // Missing rights will not change by trying again, so this box has only OK.
    if (check.fault == store::DatabaseFault::NoRights) {
        ui::showMessage({check.reason, QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, nullptr});
        return false;
    }
    const ui::Buttons buttons = offerRetry ? ui::Retry | ui::Ok : ui::Ok;
    return ui::showMessage({QStringLiteral("Błąd otwarcia bazy danych"), QStringLiteral("Błąd"), ui::Icon::Error,
                            buttons, nullptr, check.reason, check.details, offerRetry ? ui::Retry : ui::NoButton}) ==
        ui::Retry;
}
