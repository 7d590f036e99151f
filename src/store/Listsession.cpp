#include "Listsession.h"

#include "store/Datamodule.h"

#include "platform/sql/sql.h"

namespace store {

ListSession::ListSession()
{
    if (!DM)
        return;
    query_ = std::make_unique<sql::Query>(&DM->Connection(), DM->RegisterTransaction());
    source_ = std::make_unique<sql::DataSource>(query_.get());
}

ListSession::~ListSession()
{
    // The source goes before the query it shows; the rows go with the query.
    source_.reset();
}

sql::Transaction *ListSession::transaction() const
{
    return query_ ? query_->transaction() : nullptr;
}

} // namespace store
