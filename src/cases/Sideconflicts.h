#pragma once

#include "cases/Conflictregister.h"
#include "cases/Entries.h"

#include <QString>
#include <QVector>

#include <vector>

namespace store {
class NewCaseSession;
}

// The check of a new case's parties against the other side of every case
// of the register, at its "OK".
namespace cases {

// A case of the register in which a party of a new case stands on the other
// side.
struct SideConflict {
    QString Lp;
    QString ZO;
    Side ExistingSide; // where the party stands in that case
    QString Sygnatura; // the case's signatures, joined by ", "
    QString Party;     // the party as the register holds it
};

// The cases in which one of the new case's plaintiffs is a defendant, or one
// of its defendants a plaintiff, by SameParty; by case number, each case and
// side once. Reads the cases found through the new-case session's
// qDodajSprawe in its tDodajSprawe. Throws on a database error.
std::vector<SideConflict> FindSideConflicts(const store::NewCaseSession &session, const QVector<PartyEntry> &powody,
                                            const QVector<PartyEntry> &pozwani);

// The warning's text: the cases (at most `shown` of them, then the number of the others)
// and the question "Czy mimo to zapisać sprawę?".
QString SideConflictText(const std::vector<SideConflict> &conflicts, int shown = 15);

} // namespace cases
