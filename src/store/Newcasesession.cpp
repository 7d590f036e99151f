#include "Newcasesession.h"

#include "store/Datamodule.h"

namespace store {

sql::Transaction *NewCaseSession::tDodajSprawe() const
{
    return DM->tDodajSprawe_;
}

sql::Query *NewCaseSession::qDodajSprawe() const
{
    return DM->qDodajSprawe_;
}

sql::Query *NewCaseSession::qPobierzLp() const
{
    return DM->qPobierzLp_;
}

bool NewCaseSession::OnServer() const
{
    return DM->OnServer();
}

} // namespace store
