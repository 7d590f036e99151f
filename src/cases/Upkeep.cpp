#include "Upkeep.h"

#include "cases/Changehistory.h"
#include "cases/Conflict.h"
#include "cases/Deadlines.h"
#include "store/Datamodule.h"
#include "store/Officeaccess.h"
#include "store/Officerights.h"

namespace cases {

std::vector<UpkeepFailure> KeepUpRegister(sql::Connection &connection, bool onServer,
                                          const std::function<void(int percent)> &partyWordsProgress)
{
    struct Step {
        QString part;
        std::function<void()> run;
    };
    std::vector<Step> steps{
        {QStringLiteral("indeks nazw stron"),
         [&] {
             cases::PreparePartyWords(connection, TDM::TransactionParams(), [&](int percent) {
                 if (partyWordsProgress)
                     partyWordsProgress(percent);
             });
         }},
        {QStringLiteral("terminy procesowe"), [&] { cases::PrepareDeadlines(connection); }},
    };
    // The record of changes is made by the owner alone: whoever made its
    // table would own it, and the owner of the table may change its rows.
    steps.push_back({QStringLiteral("historia zmian"), [&] {
                         if (!onServer || store::FindAccess(connection).owner)
                             cases::PrepareChangeHistory(connection, TDM::TransactionParams());
                     }});
    // The roles keep the rights they had when the grants are refused.
    if (onServer) {
        steps.push_back({QStringLiteral("uprawnienia ról"), [&] { store::GrantOfficeRights(connection); }});
        steps.push_back({QStringLiteral("konta nieaktywne"), [&] {
                             if (store::FindAccess(connection).owner)
                                 store::PrepareInactiveLoginCheck(connection);
                         }});
    }
    std::vector<UpkeepFailure> failures;
    for (const Step &step : steps) {
        try {
            step.run();
        } catch (const sql::Error &e) {
            failures.push_back({step.part, e.message()});
        }
    }
    return failures;
}

} // namespace cases
