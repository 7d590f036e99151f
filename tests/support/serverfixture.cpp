#include "serverfixture.h"

#include "support/dbfixture.h"
#include "support/firebirdserver.h"

#include "store/Datamodule.h"

#include <QFile>

namespace testsupport {

void ServerDbTest::SetUp()
{
    Test::SetUp();
    static int serial = 0;
    file = QStringLiteral("server-%1.gdb").arg(++serial);
    name = createServerDatabase(server(), file);
}

void ServerDbTest::TearDown()
{
    for (auto &c : connections)
        c->close();
    connections.clear();
    QFile::remove(server().databasePath(file));
    Test::TearDown();
}

FirebirdServer &ServerDbTest::server()
{
    return FirebirdServer::shared();
}

sql::Connection &ServerDbTest::connect(const QStringList &params)
{
    connections.push_back(std::make_unique<sql::Connection>());
    sql::Connection &c = *connections.back();
    c.setDatabaseName(name);
    c.setParams(params.isEmpty() ? server().sysdbaParams() : params);
    c.open();
    return c;
}

std::unique_ptr<sql::Transaction> ServerDbTest::transaction(sql::Connection &c)
{
    auto t = std::make_unique<sql::Transaction>(&c);
    t->setParams(TDM::TransactionParams());
    return t;
}

void ServerDbTest::exec(sql::Connection &c, sql::Transaction &t, const QString &statement)
{
    sql::Query q(&c, &t);
    q.setSql({statement});
    q.execute();
}

QString ServerDbTest::value(sql::Connection &c, sql::Transaction &t, const QString &select)
{
    sql::Query q(&c, &t);
    q.setSql({select});
    q.open();
    return q.eof() ? QStringLiteral("<none>") : q.text(0, 0);
}

void ServerDbTest::commit(sql::Connection &c, const QStringList &statements)
{
    if (statements.isEmpty())
        return;
    auto t = transaction(c);
    for (const QString &s : statements)
        exec(c, *t, s);
    t->commit();
}

} // namespace testsupport
