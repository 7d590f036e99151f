#include "Newcasesession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

NewCaseSession::NewCaseSession()
    : tDodajSprawe_(DM->NewTransaction()),
      qDodajSprawe_(std::make_unique<sql::Query>(&DM->Connection(), tDodajSprawe_.get())),
      qPobierzLp_(std::make_unique<sql::Query>(&DM->Connection(), tDodajSprawe_.get()))
{
}

NewCaseSession::~NewCaseSession()
{
    if (!DM)
        return;
    try {
        TDM::CloseQuery(qPobierzLp_.get());
        TDM::CloseQuery(qDodajSprawe_.get());
        if (tDodajSprawe_->active())
            tDodajSprawe_->rollback();
    } catch (const std::exception &) {
        // Nothing is left to report to (a server lost meanwhile included);
        // the connection ends the transaction.
    }
}

bool NewCaseSession::OnServer() const
{
    return DM->OnServer();
}

} // namespace store
