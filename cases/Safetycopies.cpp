#include "Safetycopies.h"

#include "platform/sql/filecopy.h"
#include "store/Datamodule.h"

namespace cases {

bool RegisterHeldAlone(const TDM &dm)
{
    // The program opens its register with the embedded engine only.
    return dm.Baza->connected();
}

StartupNote MergeLeftoverFreeze(TDM &dm)
{
    if (!RegisterHeldAlone(dm))
        return {};
    try {
        if (sql::endLeftoverFreeze(*dm.Baza))
            return {QStringLiteral("Baza scalona po przerwanym kopiowaniu"), QString(), false};
    } catch (const sql::Error &e) {
        return {QStringLiteral("Nie można scalić bazy po przerwanym kopiowaniu"), e.message(), true};
    }
    return {};
}

} // namespace cases
