// The deadlines window on an office's server: two desks marking the same
// deadline met, or one marking it while another changes or removes it.

#include "register/Frmterminyprocesowe.h"

#include "cases/Deadlines.h"
#include "cases/Opendeadlines.h"
#include "platform/ui/clock.h"
#include "store/Datamodule.h"

#include "support/controls.h"
#include "support/serverfixture.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

using testsupport::Messages;

// Wednesday, 11 March 2026.
const QDate kToday(2026, 3, 11);

class OfficeDeadlines : public testsupport::OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        ui::setNow(QDateTime(kToday, QTime(9, 30)));
        cases::PrepareDeadlines(DM->Connection());
        const QString lp = otherDeskAddsCase(u"1/26"_s);
        sql::Connection &c = connect();
        commit(c,
               {u"INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa) "
                "VALUES (1, %1, 'Apelacja', '2026-02-26', 2, 'T', '2026-03-12')"_s.arg(lp),
                u"INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa) "
                "VALUES (2, %1, 'Zażalenie', '2026-03-06', 1, 'T', '2026-03-13')"_s.arg(lp)});
        window = new TTerminyProcesowe();
        window->LoadTerminy();
    }
    void TearDown() override
    {
        delete window;
        OfficeTest::TearDown();
    }
    // What the other desk sees of a deadline: its end and the day it was met.
    QString stored(int lp)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(
            c, *t,
            u"SELECT cast(Uplywa as varchar(10)) || '|' || coalesce(cast(Wykonano as varchar(10)), '-') FROM Terminy_procesowe WHERE Lp = "_s +
                QString::number(lp));
    }
    // "Wykonano" on the first row, answered "Tak"; the refusal shown, if any.
    QString markFirst()
    {
        window->Deadlines().query()->moveTo(0);
        Messages::expect(ui::Yes);
        Messages::expect();
        window->WykonanoExecute();
        const QString shown = Messages::seen().size() > 1 ? Messages::last().text : QString();
        Messages::reset();
        return shown;
    }
    TTerminyProcesowe *window = nullptr;
};

} // namespace

TEST_F(OfficeDeadlines, TwoDesksMarkingTheSameDeadlineMetStoreTheFirstOnly)
{
    // The other desk lists it too and marks it met (on the 10th by its clock).
    sql::Connection &other = connect();
    auto reading = transaction(other);
    cases::OpenDeadlines theirs(other, reading.get());
    theirs.Load(kToday, kToday.addDays(14), true, kToday);
    ASSERT_EQ(theirs.Count(), 2);
    EXPECT_EQ(theirs.MarkMet(0, QDate(2026, 3, 10)), std::nullopt);
    // This desk's list still shows it; its "Wykonano" is refused, nothing
    // written over the other desk's.
    EXPECT_EQ(window->Deadlines().Count(), 2);
    EXPECT_EQ(markFirst(),
              u"Wystąpił błąd podczas edytowania wpisu w bazie.\nWpis został zmieniony przez innego "
              "użytkownika."_s);
    EXPECT_EQ(stored(1), u"2026-03-12|2026-03-10"_s);
    // The list read anew no longer has it; the other one is marked as usual.
    EXPECT_EQ(window->Deadlines().Count(), 1);
    EXPECT_EQ(markFirst(), QString());
    EXPECT_EQ(stored(2), u"2026-03-13|2026-03-11"_s);
    // The other desk, now behind, is refused in turn.
    EXPECT_NE(theirs.MarkMet(1, kToday), std::nullopt);
    EXPECT_EQ(stored(2), u"2026-03-13|2026-03-11"_s);
}

TEST_F(OfficeDeadlines, ADeadlineAnotherDeskIsChangingOrHasRemovedIsNotMarked)
{
    // The other desk is changing it (not yet committed): refused at once
    // with the database's text, nothing waits, nothing is written.
    sql::Connection &other = connect();
    auto changing = transaction(other);
    exec(other, *changing, u"UPDATE Terminy_procesowe SET Uplywa = '2026-03-16' WHERE Lp = 1"_s);
    const QString refusal = markFirst();
    EXPECT_TRUE(refusal.startsWith(u"Wystąpił błąd podczas edytowania wpisu w bazie.\n"_s)) << refusal.toStdString();
    EXPECT_GT(refusal.size(), 60);
    changing->commit();
    EXPECT_EQ(stored(1), u"2026-03-16|-"_s);

    // Read anew, it is marked; the other one removed meanwhile is said so.
    window->LoadTerminy();
    commit(other, {u"DELETE FROM Terminy_procesowe WHERE Lp = 2"_s});
    EXPECT_EQ(window->Deadlines().Text(0, "Lp"), u"2"_s);
    EXPECT_EQ(markFirst(),
              u"Wystąpił błąd podczas edytowania wpisu w bazie.\nWpis został usunięty przez innego "
              "użytkownika."_s);
    EXPECT_EQ(window->Deadlines().Count(), 1);
    EXPECT_EQ(markFirst(), QString());
    EXPECT_EQ(stored(1), u"2026-03-16|2026-03-11"_s);
}
