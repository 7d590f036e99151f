// The statement runner and the key drawing of the case layer, on a real
// database.

#include "cases/Statements.h"

#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "support/dbfixture.h"

#include <gtest/gtest.h>

namespace {

// No setup of its own: each test works on the base fixture's database through DM.
class Statements : public testsupport::DbTest { };

TEST_F(Statements, FailureIsTheSentenceALineBreakAndTheDatabaseText)
{
    const store::NewCaseSession session;
    // The session supplies the transaction and the queries. The transaction is started explicitly
    // before RunStatement uses it.
    sql::Transaction *t = session.tDodajSprawe();
    t->start();
    // A date that does not exist is refused by the database.
    const std::optional<QString> failure =
        cases::RunStatement(session.qDodajSprawe(), t,
                            {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka)"),
                             QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Data, :Notka)")},
                            {{QStringLiteral("Lp"), QStringLiteral("1")},
                             {QStringLiteral("Lp_Sprawy"), QStringLiteral("1")},
                             {QStringLiteral("Data"), QStringLiteral("2006-13-45")},
                             {QStringLiteral("Notka"), QString()}},
                            QStringLiteral("Dodanie terminu nr 0 do bazy nie powiodło się."));
    // RunStatement gives nullopt on success. On failure it gives the caller's sentence, a line
    // break, then the database's text, here for the month 13 and day 45.
    ASSERT_TRUE(failure.has_value());
    const QString prefix = QStringLiteral("Dodanie terminu nr 0 do bazy nie powiodło się.\n");
    EXPECT_TRUE(failure->startsWith(prefix)) << failure->toStdString();
    EXPECT_GT(failure->size(), prefix.size()) << "the database's own text follows the line break";
    // Rolling back leaves the fixture's database without the failed hearing.
    t->rollback();
}

TEST_F(Statements, SuccessWritesInTheGivenTransaction)
{
    const store::NewCaseSession session;
    sql::Transaction *t = session.tDodajSprawe();
    t->start();
    // Two draws of G_TERMINY in the same transaction come one apart, so each key is drawn once and
    // none is reused.
    const QString lp = cases::NextKey(session.qPobierzLp(), t, QStringLiteral("G_TERMINY"));
    const QString next = cases::NextKey(session.qPobierzLp(), t, QStringLiteral("G_TERMINY"));
    EXPECT_EQ(next.toLongLong(), lp.toLongLong() + 1);
    // The statement fills its :Lp, :Lp_Sprawy, :Data and :Notka parameters by name from the map.
    // The sentence "unused" appears only in the result on failure.
    const std::optional<QString> failure =
        cases::RunStatement(session.qDodajSprawe(), t,
                            {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka)"),
                             QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Data, :Notka)")},
                            {{QStringLiteral("Lp"), lp},
                             {QStringLiteral("Lp_Sprawy"), QStringLiteral("3")},
                             {QStringLiteral("Data"), QStringLiteral("2006-11-27")},
                             {QStringLiteral("Notka"), QString()}},
                            QStringLiteral("unused"));
    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    // count reads through the fixture's own connection, which does not see t's uncommitted insert.
    EXPECT_EQ(count(QStringLiteral("Terminy")), 0) << "not committed yet";
    DM->CloseQuery(session.qPobierzLp());
    DM->CloseQuery(session.qDodajSprawe());
    t->commit();
    // After the commit the row reads back with the drawn key, and the NULL Notka as an empty text.
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Data, Notka from Terminy")),
              (QList<QStringList>{{lp, QStringLiteral("3"), QStringLiteral("2006-11-27"), QString()}}));
}

} // namespace
