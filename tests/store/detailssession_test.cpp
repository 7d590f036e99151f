// The sessions' own transactions: the eight area transactions of the details
// of one case as one object, and the new-case session's one.

#include "store/Datamodule.h"
#include "store/Detailssession.h"

#include "support/areas.h"
#include "support/dbfixture.h"

#include <optional>
#include <set>

namespace areas = testsupport::areas;

namespace {

class Session : public testsupport::DbTest {
protected:
    // A hearing date written in the session's tTerminy (the area of the
    // dated-entries window), not committed.
    void pendingHearing(const store::DetailsSession &session, int lp)
    {
        sql::Query q(&DM->Connection(), session.Dated(false).area);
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
    EXPECT_EQ(session.Areas(), expected);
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
            for (sql::Transaction *t : session.Areas())
                EXPECT_TRUE(t->active());
            EXPECT_EQ(areas::activeBesideRegister(), 8);
            pendingHearing(session, ++lp);
            if (c.commit)
                session.Commit();
        }
        EXPECT_EQ(areas::activeBesideRegister(), 0);
        EXPECT_EQ(count(QStringLiteral("Terminy")), c.kept);
    }
}

// Each session works in areas of its own: work of another window's session
// is neither committed nor rolled back with this one's, and is not lost.
TEST_F(Session, WorkOfAnotherSessionNeverMixesWithThisOne)
{
    std::optional<store::DetailsSession> earlier;
    earlier.emplace();
    pendingHearing(*earlier, 1);
    {
        store::DetailsSession session;
        for (sql::Transaction *t : session.Areas())
            for (sql::Transaction *other : earlier->Areas())
                EXPECT_NE(t, other);
        pendingHearing(session, 2);
        session.Commit();
        EXPECT_TRUE(earlier->Dated(false).area->active());
    }
    EXPECT_EQ(column(QStringLiteral("SELECT Lp FROM Terminy")), QStringList{QStringLiteral("2")});
    earlier->Commit();
    earlier.reset();
    EXPECT_EQ(count(QStringLiteral("Terminy")), 2);
}

// The new-case session: its rows are written in its own transaction, kept
// when committed, and rolled back when the session goes with them pending.
TEST_F(Session, ANewCaseSessionEndsWhatItLeftWhenItGoes)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "left pending");
        exec(QStringLiteral("DELETE FROM Terminy"));
        {
            const store::NewCaseSession session;
            sql::Query *q = session.qDodajSprawe();
            EXPECT_EQ(q->transaction(), session.tDodajSprawe());
            EXPECT_EQ(session.qPobierzLp()->transaction(), session.tDodajSprawe());
            q->setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (1, 1, '2006-12-01')")});
            q->execute();
            EXPECT_EQ(areas::activeBesideRegister(), 1);
            if (commit)
                session.tDodajSprawe()->commit();
        }
        EXPECT_EQ(areas::activeBesideRegister(), 0);
        EXPECT_EQ(count(QStringLiteral("Terminy")), commit ? 1 : 0);
    }
}

} // namespace
