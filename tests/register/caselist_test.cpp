// The register's list without any window: what it tells its observers, in
// what order, and what a failed filter leaves.

#include "register/Caselist.h"

#include "store/Datamodule.h"
#include "platform/sql/sql.h"

#include "support/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Writes down every notice, with the state the list shows at that moment.
struct Recorder : CaseListObserver {
    explicit Recorder(CaseList &l) : list(l) { }
    void notifyLoading() override { seen << QStringLiteral("loading"); }
    void notifyFetched() override { seen << QStringLiteral("fetched %1").arg(DM->CaseList()->recordCount()); }
    void notifyLoaded(int rows) override { seen << QStringLiteral("loaded %1").arg(rows); }
    void notifyViewChanged() override
    {
        seen
            << QStringLiteral("view %1%2").arg(int(list.CurrentView())).arg(list.FilterActive() ? u" filter"_s : u""_s);
    }
    void notifyFilterApplied() override { seen << QStringLiteral("filtered"); }
    void notifyDetailsRequested(const QString &lp) override { seen << QStringLiteral("details ") + lp; }
    void notifyRegisterWanted() override { seen << QStringLiteral("register"); }
    CaseList &list;
    QStringList seen;
};

class CaseListTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char *zo : {"1/06", "2/06", "3/06"}) {
            CaseRow c;
            c.zo = QString::fromLatin1(zo);
            c.rejon = zo[0] == '2' ? QStringLiteral("5") : QString();
            lps << insertCase(c);
        }
    }
    QStringList lps;
};

TEST_F(CaseListTest, ObserversAreToldOfEachStepInOrder)
{
    CaseList list;
    Recorder a(list), b(list);
    list.AddObserver(&a);
    list.AddObserver(&b);
    list.AddObserver(&a); // once only

    list.Load();
    EXPECT_EQ(a.seen, (QStringList{u"loading"_s, u"fetched 3"_s, u"loaded 3"_s}));
    EXPECT_EQ(b.seen, a.seen);

    // A view command: the view told before its load, the current case kept.
    DM->CaseList()->moveTo(1);
    a.seen.clear();
    list.ShowView(CaseList::View::ADM);
    EXPECT_EQ(a.seen, (QStringList{u"view 1"_s, u"loading"_s, u"fetched 1"_s, u"loaded 1"_s}));
    EXPECT_EQ(list.CurrentRowLp(), lps[1]);

    // A filter: loaded, then applied, then the view (the filter's) told.
    list.SaveViewForFilter();
    a.seen.clear();
    TFilterCriteria criteria;
    criteria.ZO = QStringLiteral("3");
    list.ApplyFilter(QStringLiteral("WHERE ZO like '%3%'"), criteria);
    EXPECT_EQ(a.seen, (QStringList{u"loading"_s, u"fetched 1"_s, u"loaded 1"_s, u"filtered"_s, u"view 3 filter"_s}));
    EXPECT_EQ(list.FilterCriteria(), criteria);

    // "Wróć": the filter ends before the saved view is told and loaded.
    a.seen.clear();
    list.EndFilter();
    EXPECT_EQ(a.seen, (QStringList{u"view 1"_s, u"loading"_s, u"fetched 1"_s, u"loaded 1"_s}));
    EXPECT_EQ(list.WhereText(), QStringLiteral("WHERE Rejon IS NOT NULL"));

    // Requests from other windows, and an observer that left.
    list.RemoveObserver(&b);
    b.seen.clear();
    a.seen.clear();
    list.RequestDetails(lps[2]);
    list.RequestRegister();
    EXPECT_EQ(a.seen, (QStringList{u"details "_s + lps[2], u"register"_s}));
    EXPECT_TRUE(b.seen.isEmpty());
}

// An observer that leaves while it is told is not told again; the others are.
TEST_F(CaseListTest, AnObserverMayLeaveWhileItIsTold)
{
    CaseList list;
    struct Leaver : Recorder {
        using Recorder::Recorder;
        void notifyLoading() override
        {
            Recorder::notifyLoading();
            list.RemoveObserver(this);
        }
    } leaver(list);
    Recorder stays(list);
    list.AddObserver(&leaver);
    list.AddObserver(&stays);
    list.Load();
    EXPECT_EQ(leaver.seen, QStringList{u"loading"_s});
    EXPECT_EQ(stays.seen, (QStringList{u"loading"_s, u"fetched 3"_s, u"loaded 3"_s}));
}

// A filter whose list fails to load leaves the list as it was: its text,
// no filter remembered, nothing but the loads told; the error goes on.
TEST_F(CaseListTest, AFilterThatFailsToLoadLeavesTheListAsItWas)
{
    CaseList list;
    Recorder a(list);
    list.AddObserver(&a);
    list.ShowView(CaseList::View::Inne);
    list.SaveViewForFilter();
    a.seen.clear();
    EXPECT_THROW(list.ApplyFilter(QStringLiteral("WHERE Nieznana = 1"), TFilterCriteria()), sql::Error);
    EXPECT_EQ(list.WhereText(), QStringLiteral("WHERE Rejon IS NULL"));
    EXPECT_FALSE(list.FilterActive());
    EXPECT_EQ(list.CurrentView(), CaseList::View::Inne);
    EXPECT_EQ(list.FilterCriteria(), TFilterCriteria());
    EXPECT_FALSE(list.Loading());
    EXPECT_FALSE(a.seen.contains(QStringLiteral("filtered")));
    EXPECT_EQ(a.seen.last(), QStringLiteral("loaded 2"));
    EXPECT_EQ(list.SavedViewName(), QStringLiteral("Inne"));
}

} // namespace
