// The record of changes seen from the windows: a change made in the details
// window is recorded field by field, "Historia zmian..." lists the case's
// record newest first, the register's record is filtered by person and
// days, and a register without the record says why the list is empty.

#include "cases/Changehistory.h"
#include "details/Frmszczegoly.h"
#include "store/Locallogin.h"
#include "store/Datamodule.h"
#include "widgets/Changehistorywindow.h"
#include "widgets/Velmogrid.h"

#include "detailsdriver.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/seams.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The grid's rows, each as its cells joined by "|".
QStringList shown(const ChangeHistoryWindow &w)
{
    // Walks the model behind the grid named "historyGrid" row by row in model order and joins each
    // row's display texts with "|". An empty cell leaves nothing between two bars, so a row with
    // no "Po" value ends in "|". Tests compare these strings with expected rows.
    const QAbstractItemModel *m = control<VelmoGrid>(w, u"historyGrid")->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return out;
}

// Reads the horizontal header text of each column of the same grid, left to right, so the column
// set and its order can be checked.
QStringList titles(const ChangeHistoryWindow &w)
{
    const QAbstractItemModel *m = control<VelmoGrid>(w, u"historyGrid")->model();
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Fixture for the per-case and register windows: the base SetUp runs first because
// PrepareChangeHistory needs DM's connection. The case and its hearing are inserted only
// afterwards, which is why the first test finds their "dodanie" rows in the record.
class HistoryWindows : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams());
        lp_ = insertCase({.zo = u"5/24"_s, .sygnatura1 = u"I C 1/24"_s});
        // The hearing gets the fixed Lp 1 so the first test can delete it by that key, leaving one
        // "usunięcie" row for each of its recorded fields, Data and Notka.
        exec(u"INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, %1, '2024-05-06', 'rozprawa')"_s.arg(lp_));
    }
    QString lp_;
    // The login is uppercased because the "Kto" column and the person box are compared against it
    // in that form.
    QString login_ = store::SystemLogin().toUpper();
};

// A change typed in the details window and applied with "OK": the fields it
// changed, each once, before and after; "Historia zmian..." (also its
// shortcut, written on the button) then lists it first.
TEST_F(HistoryWindows, ADetailsChangeIsRecordedAndListedNewestFirst)
{
    // Table rows are checked only after this call returns; inside it, the typed values are not yet
    // applied.
    detailsdriver::inDetails(
        lp_,
        [&](TSzczegoly &s) {
            control<QLineEdit>(s, u"eSygnatura1")->setText(u"I C 9/24"_s);
            control<QLineEdit>(s, u"eAdres")->setText(u"ul. Żytnia 3"_s);
            auto *button = control<QPushButton>(s, u"historyButton");
            EXPECT_EQ(button->text(), u"Historia zmian... (Ctrl+Shift+H)"_s);
            // Not applied yet: the list holds what the register holds.
            EXPECT_TRUE(testsupport::withModal([&] { QTest::mouseClick(button, Qt::LeftButton); },
                                               [](QWidget *m) {
                                                   auto *h = qobject_cast<ChangeHistoryWindow *>(m);
                                                   ASSERT_NE(h, nullptr);
                                                   // The window is opened before OK, so the new
                                                   // signature must not appear yet.
                                                   EXPECT_FALSE(shown(*h).join(u'\n').contains(u"I C 9/24"_s));
                                                   m->close();
                                               }));
        },
        true);
    // Ordering by Pole puts Adres before Sygnatura1. Exactly these two rows are expected, so
    // untouched fields leave no "zmiana" rows and each changed field is recorded once.
    EXPECT_EQ(rows(u"SELECT Rodzaj, Pole, Przed, Po FROM Historia_zmian WHERE Rodzaj = 'zmiana' ORDER BY Pole"_s),
              QList<QStringList>({{u"zmiana"_s, u"Adres"_s, u"ul. Długa 1"_s, u"ul. Żytnia 3"_s},
                                  {u"zmiana"_s, u"Sygnatura1"_s, u"I C 1/24"_s, u"I C 9/24"_s}}));

    // The hearing is deleted with plain SQL, outside any window, and that deletion still reaches
    // the record.
    exec(u"DELETE FROM Terminy WHERE Lp = 1"_s);
    detailsdriver::inDetails(lp_, [&](TSzczegoly &s) {
        // The shortcut works with the focus in a field of the case.
        s.activateWindow();
        // The window must really be active before the key click, or the shortcut would not reach
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
        control<QLineEdit>(s, u"eZO")->setFocus();
        EXPECT_TRUE(testsupport::withModal(
            [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier); },
            [&](QWidget *m) {
                auto *h = qobject_cast<ChangeHistoryWindow *>(m);
                ASSERT_NE(h, nullptr);
                // Checks the grid's model for consistency while the window is open, reporting
                // problems as warnings instead of aborting the test.
                QAbstractItemModelTester tester(control<VelmoGrid>(*h, u"historyGrid")->model(),
                                                QAbstractItemModelTester::FailureReportingMode::Warning);
                EXPECT_EQ(h->windowTitle(), u"Historia zmian sprawy 5/24"_s);
                EXPECT_EQ(titles(*h),
                          QStringList({u"Kiedy"_s, u"Kto"_s, u"Skąd"_s, u"Obszar"_s, u"Rodzaj"_s, u"Pole"_s, u"Przed"_s,
                                       u"Po"_s}));
                const QStringList list = shown(*h);
                // At least six rows: two deletions, two changes and the additions made in SetUp.
                ASSERT_GE(list.size(), 6);
                // Newest first: the deleted hearing, the two changes, then the additions.
                auto tail = [](const QString &row) { return row.section(u'|', 1); };
                EXPECT_EQ(tail(list[0]), u"%1|ten komputer|Terminy rozpraw|usunięcie|Notka|rozprawa|"_s.arg(login_));
                EXPECT_EQ(tail(list[1]), u"%1|ten komputer|Terminy rozpraw|usunięcie|Data|2024-05-06|"_s.arg(login_));
                // The two changes may share a timestamp, so their order is not fixed; they are
                // checked as a set.
                const QStringList changes = {tail(list[2]), tail(list[3])};
                EXPECT_TRUE(
                    changes.contains(u"%1|ten komputer|Sprawa|zmiana|Sygnatura1|I C 1/24|I C 9/24"_s.arg(login_)))
                    << list.join(u'\n').toStdString();
                EXPECT_TRUE(
                    changes.contains(u"%1|ten komputer|Sprawa|zmiana|Adres|ul. Długa 1|ul. Żytnia 3"_s.arg(login_)));
                EXPECT_TRUE(list.last().contains(u"|dodanie|"_s));
                EXPECT_EQ(list[0].section(u'|', 0, 0).size(), 19); // yyyy-mm-dd hh:mm:ss
                // The gap label stays hidden when the register has the record.
                EXPECT_FALSE(control<QLabel>(*h, u"gapLabel")->isVisible());
                QTest::mouseClick(control<QPushButton>(*h, u"closeButton"), Qt::LeftButton);
            }));
    });
}

// The register's record: everybody's over the days asked, or one person's.
TEST_F(HistoryWindows, TheRegistersRecordIsFilteredByPersonAndDays)
{
    exec(u"UPDATE Terminy SET Notka = 'odroczona' WHERE Lp = 1"_s);
    // With no case given, the window shows the whole register, so column 3 is "Sprawa" and holds
    // the case's "5/24", followed by the area.
    ChangeHistoryWindow w(nullptr);
    EXPECT_EQ(titles(w).mid(3, 1), QStringList({u"Sprawa"_s}));
    const QStringList people = testsupport::modelColumn(control<QComboBox>(w, u"personBox")->model());
    // The person box starts with "(wszyscy)" and then lists the logins found in the record; here
    // there is only one.
    EXPECT_EQ(people, QStringList({u"(wszyscy)"_s, login_}));
    const int all = w.RowCount();
    EXPECT_GT(all, 3);
    EXPECT_TRUE(shown(w).first().contains(u"|5/24|Terminy rozpraw|zmiana|Notka|rozprawa|odroczona"_s))
        << shown(w).first().toStdString();

    // A null person means no person filter. Every row was written today, so only a range that
    // includes today finds any rows. "the person, today" finding all rows shows that both ends of
    // the range are included.
    const QDate today = QDate::currentDate();
    const struct {
        const char *what;
        QString person;
        QDate from, to;
        int rows;
    } filters[] = {
        {"the person, today", login_, today, today, all},
        {"somebody else", u"KOWALSKA"_s, today.addDays(-30), today, 0},
        {"days before today", QString(), today.addDays(-30), today.addDays(-1), 0},
        {"days after today", QString(), today.addDays(1), today.addDays(3), 0},
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.what);
        w.SetFilter(f.person, f.from, f.to);
        // SetFilter only sets the controls; the row count changes once "showButton" is clicked.
        QTest::mouseClick(control<QPushButton>(w, u"showButton"), Qt::LeftButton);
        EXPECT_EQ(w.RowCount(), f.rows);
    }
}

// Builds its own DM on a fresh temporary database and never calls PrepareChangeHistory, so the
// register has no record tables.
TEST(HistoryWindow, ARegisterWithoutTheRecordSaysWhy)
{
    QTemporaryDir dir;
    DM = new TDM(nullptr, testsupport::createDatabase(dir.path()));
    {
        // The inner scope destroys the window before DM is deleted below.
        ChangeHistoryWindow w(nullptr, u"1"_s, u"1/06"_s);
        auto *gap = control<QLabel>(w, u"gapLabel");
        EXPECT_FALSE(gap->isHidden());
        EXPECT_TRUE(gap->text().startsWith(u"Ta baza nie ma jeszcze historii zmian."_s));
        EXPECT_EQ(w.RowCount(), 0);
        // Even without the record, the grid keeps the eight columns of the per-case window.
        EXPECT_EQ(titles(w).size(), 8);
    }
    delete DM;
    // DM is reset to null so later tests do not see the deleted module.
    DM = nullptr;
}

} // namespace
