#pragma once

// The data module's areas of work, reached the way the program reaches
// them: through the sessions that work in them. Tests check what a window
// left in an area (started, committed, its statement closed), or write rows
// in one as a window would.

#include "store/Detailssession.h"
#include "store/Newcasesession.h"

namespace testsupport::areas {

// The details window's eight, in the order DetailsSession::Areas gives them.
inline sql::Transaction *tSzczegoly()
{
    return store::DetailsSession::Areas()[0];
}
inline sql::Transaction *tPowod()
{
    return store::DetailsSession::Areas()[1];
}
inline sql::Transaction *tPozwany()
{
    return store::DetailsSession::Areas()[2];
}
inline sql::Transaction *tTerminy()
{
    return store::DetailsSession::Areas()[3];
}
inline sql::Transaction *tHistoria()
{
    return store::DetailsSession::Areas()[4];
}
inline sql::Transaction *tKoszty()
{
    return store::DetailsSession::Areas()[5];
}
inline sql::Transaction *tWynagrodzenie()
{
    return store::DetailsSession::Areas()[6];
}
inline sql::Transaction *tTerminyProcesowe()
{
    return store::DetailsSession::Areas()[7];
}

// The new case's area and the two queries that write and number its rows.
inline sql::Transaction *tDodajSprawe()
{
    return store::NewCaseSession().tDodajSprawe();
}
inline sql::Query *qDodajSprawe()
{
    return store::NewCaseSession().qDodajSprawe();
}
inline sql::Query *qPobierzLp()
{
    return store::NewCaseSession().qPobierzLp();
}

} // namespace testsupport::areas
