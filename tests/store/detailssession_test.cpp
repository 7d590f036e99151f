// The eight area transactions of the details of one case as one object.

#include "store/Datamodule.h"
#include "store/Detailssession.h"

#include "support/dbfixture.h"

namespace {

class Session : public testsupport::DbTest {
protected:
    // A hearing date written in tTerminy (the area of the dated-entries
    // window), not committed.
    void pendingHearing(int lp)
    {
        sql::Query q(DM->Baza, DM->tTerminy);
        q.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (%1, 1, '2006-12-01')").arg(lp)});
        q.execute();
    }
};

TEST_F(Session, TheEightInTheirOrder)
{
    const auto areas = store::DetailsSession::Areas();
    const std::array<sql::Transaction *, 8> expected = {DM->tSzczegoly,     DM->tPowod,           DM->tPozwany,
                                                        DM->tTerminy,       DM->tHistoria,        DM->tKoszty,
                                                        DM->tWynagrodzenie, DM->tTerminyProcesowe};
    EXPECT_EQ(areas, expected);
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
    DM->tTerminy->start();
    pendingHearing(1);
    {
        store::DetailsSession session;
        EXPECT_EQ(count(QStringLiteral("Terminy")), 1);
    }
    EXPECT_EQ(count(QStringLiteral("Terminy")), 1);
}

} // namespace
