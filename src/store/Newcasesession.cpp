#include "Newcasesession.h"

#include "store/Datamodule.h"

namespace store {

sql::Transaction *NewCaseSession::tDodajSprawe() const
{
    return DM->tDodajSprawe;
}

sql::Query *NewCaseSession::qDodajSprawe() const
{
    return DM->qDodajSprawe;
}

sql::Query *NewCaseSession::qPobierzLp() const
{
    return DM->qPobierzLp;
}

bool NewCaseSession::OnServer() const
{
    return DM->OnServer();
}

} // namespace store
