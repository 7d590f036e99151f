#pragma once

// The conflict-of-interest check: which cases of the register a person or a
// company already appears in, and on which side. Its four parts: the rule
// that decides whether two names are the same party (Partynames.h), the
// conflict window's list of the register's parties (Conflictregister.h),
// the index of the parties' names the database keeps (Partywords.h), and
// the check of a new case's parties (Sideconflicts.h).
#include "cases/Conflictregister.h"
#include "cases/Partynames.h"
#include "cases/Partywords.h"
#include "cases/Sideconflicts.h"
