/*
 * Answers the windows' questions about the open register by forwarding each to the global data
 * module DM. Every function tests DM first and, without one, gives false, an empty text, null or
 * an empty check, or does nothing.
 */
#include "Desk.h"

#include "platform/sql/filecopy.h"
#include "platform/sql/server.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include <QDir>

namespace cases {

bool OnServer()
{
    return DM && DM->OnServer();
}

bool ConnectionLost()
{
    return DM && DM->Lost();
}

QString WriteRefusal()
{
    return DM ? DM->WriteRefusal() : QString();
}

QString DatabasePath()
{
    return DM ? DM->DatabasePath() : QString();
}

QString DatabaseText()
{
    return DM ? DM->DatabaseText() : QString();
}

QString UserName()
{
    return DM ? DM->Choice().user : QString();
}

bool Administers()
{
    // OnServer() is false without DM, so the && never reaches DM->Access() then; a register that
    // is a file never counts as administered.
    return OnServer() && DM->Access().rights == store::Rights::Admin;
}

QString ServerText()
{
    return DM ? DM->Choice().serverText() : QString();
}

sql::Query *CaseListQuery()
{
    return DM ? DM->CaseList() : nullptr;
}

sql::DataSource *CaseListSource()
{
    return DM ? DM->CaseListSource() : nullptr;
}

bool LoginTyped()
{
    return DM && DM->Choice().needsLogin();
}

bool ReconnectRegister(const QString &password)
{
    return DM && DM->Reconnect(password);
}

store::DatabaseCheck OpenFailure()
{
    return DM ? DM->OpenCheck() : store::DatabaseCheck{};
}

void CheckServer()
{
    if (DM)
        DM->CheckServer();
}

} // namespace cases
