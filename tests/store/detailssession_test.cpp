// The eight area transactions of the details of one case as one object.

#include "store/Datamodule.h"
#include "store/Detailssession.h"

#include "support/areas.h"
#include "support/dbfixture.h"

#include <set>

namespace areas = testsupport::areas;

namespace {

class Session : public testsupport::DbTest {
protected:
    // A hearing date written in tTerminy (the area of the dated-entries
    // window), not committed.
    void pendingHearing(int lp)
    {
        sql::Query q(&DM->Connection(), areas::tTerminy());
        q.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (%1, 1, '2006-12-01')").arg(lp)});
        q.execute();
    }
};

// In order: the window's own area, then the one each sub-window's rows are
// worked in; eight different transactions.
TEST_F(Session, TheEightInTheirOrder)
{
    const store::DetailsSession session;
    const std::array<sql::Transaction *, 8> expected = {
        session.tSzczegoly(),     session.Persons(true).area, session.Persons(false).area, session.Dated(false).area,
        session.Dated(true).area, session.Amounts(true).area, session.Amounts(false).area, session.Deadlines().area};
    EXPECT_EQ(store::DetailsSession::Areas(), expected);
    EXPECT_EQ(session.tTerminyProcesowe(), session.Deadlines().area);
    const std::set<sql::Transaction *> distinct(expected.begin(), expected.end());
    EXPECT_EQ(distinct.size(), 8u);
}

TEST_F(Session, StartsTheEightAndEndsThemTogether)
{
    struct Case {
        const char *name;
        bool commit;
        int kept;
    } const cases[] = {{"closed without OK: rolled back", false, 0}, {"OK: committed", true, 1}};
    int lp = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Terminy"));
        {
            store::DetailsSession session;
            for (sql::Transaction *t : store::DetailsSession::Areas())
                EXPECT_TRUE(t->active());
            pendingHearing(++lp);
            if (c.commit)
                session.Commit();
        }
        for (sql::Transaction *t : store::DetailsSession::Areas())
            EXPECT_FALSE(t->active());
        EXPECT_EQ(count(QStringLiteral("Terminy")), c.kept);
    }
}

// Work an earlier window left in an area is committed before a new session
// starts, never mixed into it or lost.
TEST_F(Session, WorkLeftInAnAreaIsCommittedFirst)
{
    areas::tTerminy()->start();
    pendingHearing(1);
    {
        store::DetailsSession session;
        EXPECT_EQ(count(QStringLiteral("Terminy")), 1);
    }
    EXPECT_EQ(count(QStringLiteral("Terminy")), 1);
}

} // namespace
