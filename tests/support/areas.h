#pragma once

// The areas of work of the windows are the transactions their sessions own:
// a test reaches them through the session a window holds (its Session()).
// Once a session has gone, what it left behind is read from the server's
// own record of the register's connection.

#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "store/Newcasesession.h"
#include "support/dbfixture.h"

namespace testsupport::areas {

// The transactions active on the register's connection, the register's own
// transaction not counted: none once every window's session has ended.
inline int activeBesideRegister()
{
    const QList<QStringList> found = rows(DM->Connection(),
                                          QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE "
                                                         "MON$ATTACHMENT_ID = CURRENT_CONNECTION AND "
                                                         "MON$TRANSACTION_ID <> CURRENT_TRANSACTION"));
    return found.value(0).value(0).toInt() - (DM->RegisterTransaction()->active() ? 1 : 0);
}

} // namespace testsupport::areas
