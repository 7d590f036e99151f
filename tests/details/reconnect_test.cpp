// The details window open while the office's server is restarted: its area
// transactions are gone with the connection. Its next apply says the save
// did not happen and asks to reconnect; the window keeps what was typed,
// reads its lists anew, and the next apply writes the change, unless
// another desk changed the case meanwhile.

#include "platform/sql/sql.h"
#include "store/Datamodule.h"

#include "detailsdriver.h"
#include "support/controls.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"
#include "widgets/Reconnect.h"

namespace {

using namespace detailsdriver;
using testsupport::Messages;

// Fixture for the reconnect tests. SetUp leaves a case, keyed by lp, with exactly one row (key 11)
// in each of the three lists, so every round can expect a list window to open showing one row.
class DetailsReconnect : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the case and its rows are written through connect() to
        // the server that it starts.
        FaultyOfficeTest::SetUp();
        // The key must be known before the loop below, since seedRow puts it into each INSERT.
        lp = otherDeskAddsCase(QStringLiteral("7/06"));
        // Each list's row is committed on its own, so the window reads all three lists as stored
        // on the server.
        for (const char *table : {"Terminy", "Powods", "Koszty"})
            commit(connect(), {seedRow(QString::fromLatin1(table))});
    }
    // Reads a single value in a transaction of its own rather than the window's, so work the
    // window has not committed is not counted. This lets a test show that the server holds nothing
    // of a failed write.
    QString stored(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    // The one row of a list the case begins with (key 11).
    QString seedRow(const QString &table) const
    {
        // Any name other than the first two falls through to the costs INSERT. Callers only pass
        // the three tables seeded in SetUp.
        if (table == QStringLiteral("Terminy"))
            return QStringLiteral(
                       "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (11, %1, '2006-12-04', 'sala 12')")
                .arg(lp);
        if (table == QStringLiteral("Powods"))
            return QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (11, %1, '', "
                                  "'Kowalski', 'Jan')")
                .arg(lp);
        return QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka) VALUES (11, %1, 120.5, "
                              "'2006-12-01', 'wpis')")
            .arg(lp);
    }
    // The port is the running server's, so the expected text holds whichever port the fixture was
    // given.
    QString lostText() const
    {
        return QStringLiteral("Utracono połączenie z serwerem baz danych 127.0.0.1, port %1.").arg(server().port());
    }
    // The case key as text, put straight into SQL by the helpers and tests.
    QString lp;
};

// A list of the details window (parties, hearings, costs) adding, changing
// or removing a row while the server is restarted: with the desk idle
// before "OK", or killed as the statement goes. The message says the
// change did not happen and asks to reconnect; the dialog keeps what was
// typed and the server holds nothing of it; after "Tak" the same "OK" (or
// "Usuń") does it once, and the details' "OK" stores it once.
TEST_F(DetailsReconnect, AListsChangeTheServerLostIsDoneOnceAfterReconnecting)
{
    // The trace line prints these as numbers: Add 0, Edit 1, Delete 2.
    enum class Op { Add, Edit, Delete };
    struct List {
        const char *name;
        // Member function of the details window that opens this list's window.
        void (TSzczegoly::*more)();
        const char *table;
        const char *column;     // the column the test types into
        // Only Edit uses this. A failed Add shows one sentence shared by all three lists.
        const char *notChanged; // what a change that did not happen says
    };
    // Three lists times six faults gives eighteen rounds, each one starting from the seeded case.
    const List lists[] = {
        {"Powod", &TSzczegoly::btnPowodClick, "Powods", "Nazwisko", "Wystąpił błąd podczas edycji wpisu w bazie."},
        {"Terminy", &TSzczegoly::btnTerminyClick, "Terminy", "Notka",
         "Wystąpił błąd podczas edytowania wpisu w bazie."},
        {"Koszty", &TSzczegoly::btnKosztClick, "Koszty", "Notka", "Wystąpił błąd podczas edytowania wpisu w bazie."},
    };
    struct Fault {
        Op op;
        const char *killAt; // null: restarted while idle, before the command
    };
    // Each operation runs twice. In one round the server restarts while the desk is idle. In the
    // other it restarts as the first statement starting with the given keyword goes out.
    const Fault faults[] = {{Op::Add, nullptr},   {Op::Add, "INSERT"},   {Op::Edit, nullptr},
                            {Op::Edit, "UPDATE"}, {Op::Delete, nullptr}, {Op::Delete, "DELETE"}};
    // Numbers the typed text per round, "Zmiana 1" to "Zmiana 18", so counting rows that hold it
    // finds only this round's write.
    int n = 0;
    for (const List &l : lists) {
        for (const Fault &f : faults) {
            const QString typed = QStringLiteral("Zmiana %1").arg(++n);
            // For example "Terminy 1 UPDATE" names the list, the operation and how the fault was
            // raised.
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(int(f.op)) + " " + (f.killAt ? f.killAt : "idle"));
            const QString table = QString::fromLatin1(l.table);
            const QString column = QString::fromLatin1(l.column);
            // Counts this case's rows in the list's table that match where. It returns the count
            // as text, for comparing with strings.
            auto rows = [&](const QString &where) {
                return stored(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Lp_Sprawy = %2 AND %3").arg(table, lp, where));
            };
            // For example "Notka = 'Zmiana 8'", used to find the row this round wrote.
            const QString withTyped = column + QStringLiteral(" = '") + typed + QLatin1Char('\'');
            // The count before the fault. After each round's reset it is back to the one seeded
            // row.
            const QString all = rows(QStringLiteral("1 = 1"));
            // These are static because arm and the observer it installs capture nothing, so they
            // can reach no locals. Both are set again at the start of each round.
            static QString killAt;
            static bool killed;
            killAt = f.killAt ? QString::fromLatin1(f.killAt) : QString();
            killed = false;
            // Arms the fault for the command that follows.
            auto arm = [] {
                // Idle fault: the server restarts now, before the command, and the round counts as
                // killed at once.
                if (killAt.isEmpty()) {
                    restartServer();
                    killed = true;
                    return;
                }
                // The killed guard restarts the server only for the first matching statement. The
                // compare ignores case and leading whitespace.
                sql::setStatementObserver([](const QString &text) {
                    if (!killed && text.trimmed().startsWith(killAt, Qt::CaseInsensitive)) {
                        killed = true;
                        restartServer();
                    }
                });
            };
            // The parties dialog has a surname field. The other dialogs take a date, an amount and
            // a note through typeRow.
            auto type = [&](TRowDialog &d) {
                if (auto *surname = d.findChild<QLineEdit *>(QStringLiteral("eNazwisko")))
                    surname->setText(typed);
                else
                    typeRow(d, QStringLiteral("2007-01-15"), QStringLiteral("10"), typed);
            };
            // Reads back the field that type wrote into, so the check fits each dialog.
            auto typedInDialog = [&](TRowDialog &d) {
                auto *surname = d.findChild<QLineEdit *>(QStringLiteral("eNazwisko"));
                return (surname ? surname : control<QLineEdit>(d, u"eNotka"))->text();
            };
            // Clears the observer first, so the retry and the counting queries do not restart the
            // server again. Asserting killed proves the fault actually fired. DM->Lost stays false
            // because the reconnect question was answered Yes.
            auto askedOnce = [&](std::size_t boxes, const QString &sentence) {
                sql::setStatementObserver({});
                ASSERT_TRUE(killed);
                ASSERT_EQ(Messages::seen().size(), boxes);
                EXPECT_EQ(Messages::last().text, sentence + QLatin1Char('\n') + lostText());
                EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
                EXPECT_FALSE(DM->Lost());
            };
            // Box counts below start from zero in each round.
            Messages::reset();
            inDetails(
                lp,
                [&](TSzczegoly &s) {
                    inWindow<TListWindow>(
                        [&] { (s.*l.more)(); },
                        [&](TListWindow &w) {
                            // Fixed by SetUp's seed row.
                            const int before = w.RowCount();
                            ASSERT_EQ(before, 1);
                            // Two answers are queued: the first confirms the deletion, the second
                            // says Yes to reconnecting. That is why two boxes are seen once it
                            // fails.
                            if (f.op == Op::Delete) {
                                Messages::expect(ui::Yes);
                                Messages::expect(ui::Yes);
                                arm();
                                action(w, u"Usun")->trigger();
                                askedOnce(2, QStringLiteral("Wystąpił błąd podczas usuwania wybranej pozycji."));
                                // After the failure the window still lists the row, and the server
                                // still has it.
                                EXPECT_EQ(w.RowCount(), before);
                                EXPECT_EQ(rows(QStringLiteral("1 = 1")), all);
                                // The retry asks only the confirmation again. A total of three
                                // boxes shows that no new failure was reported.
                                Messages::expect(ui::Yes);
                                action(w, u"Usun")->trigger();
                                EXPECT_EQ(Messages::seen().size(), 3u);
                                EXPECT_EQ(w.RowCount(), before - 1);
                                // Delete is finished here. The checks after the details window
                                // closes cover what was stored.
                                return;
                            }
                            inDialog(action(w, f.op == Op::Add ? u"Dodaj" : u"Edytuj"), [&](TRowDialog &d) {
                                type(d);
                                // Armed after the typing and just before OK, so the fault hits the
                                // dialog's write.
                                arm();
                                // Answers the reconnect question.
                                Messages::expect(ui::Yes);
                                QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                askedOnce(1,
                                          f.op == Op::Add
                                              ? QStringLiteral("Wystąpił błąd podczas dodawania wpisu do bazy.")
                                              : QString::fromUtf8(l.notChanged));
                                EXPECT_TRUE(d.isVisible());
                                EXPECT_EQ(typedInDialog(d), typed);
                                EXPECT_EQ(rows(withTyped), QStringLiteral("0"));
                                // The same OK on the new connection. The box count stays at 1 and
                                // the dialog closes, so the write went through without a new
                                // failure.
                                QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                EXPECT_EQ(Messages::seen().size(), 1u);
                                EXPECT_FALSE(d.isVisible());
                            });
                            // Only an Add changes how many rows the list shows.
                            EXPECT_EQ(w.RowCount(), f.op == Op::Add ? before + 1 : before);
                        });
                },
                true);
            // Cleared again so no observer outlives the round, whichever path ran.
            sql::setStatementObserver({});
            // Stored once with the details' "OK", the row the change was
            // about and no other.
            switch (f.op) {
            case Op::Add:
                EXPECT_EQ(rows(withTyped), QStringLiteral("1"));
                // One row more than before, for example "1" becomes 2.
                EXPECT_EQ(rows(QStringLiteral("1 = 1")), QString::number(all.toInt() + 1));
                break;
            case Op::Edit:
                // The typed text sits on the seeded row (key 11), and the row count is unchanged.
                EXPECT_EQ(rows(withTyped + QStringLiteral(" AND Lp = 11")), QStringLiteral("1"));
                EXPECT_EQ(rows(QStringLiteral("1 = 1")), all);
                break;
            // The single seeded row is gone.
            case Op::Delete: EXPECT_EQ(rows(QStringLiteral("1 = 1")), QStringLiteral("0")); break;
            }
            // The case as it began, for the next fault.
            commit(connect(),
                   {QStringLiteral("DELETE FROM %1 WHERE Lp_Sprawy = %2").arg(table, lp), seedRow(table),
                    QStringLiteral("UPDATE Sprawy SET Powod = 'Kowalski Jan' WHERE Lp = ") + lp});
        }
    }
    // A server-side check run after all rounds. Its report is printed if it fails.
    QString output;
    EXPECT_TRUE(validatesOnServer(&output)) << output.toStdString();
}

TEST_F(DetailsReconnect, AnApplyAfterARestartKeepsTheInputAndWritesItOnceReconnected)
{
    inDetails(lp, [&](TSzczegoly &s) {
        // Typed before the restart, so the window holds unsaved input when the connection goes.
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        restartServer();
        Messages::expect(ui::Yes);
        // Yes answers the reconnect question asked by the failed apply.
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisanie danych nie powiodło się.\n") + lostText());
        EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Moja 1"));
        // The server still holds the old address, because the failed apply wrote nothing.
        EXPECT_EQ(stored(QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = ") + lp), QStringLiteral("ul. Długa 1"));
        // The lists are read anew on the new connection.
        EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->query()->recordCount(), 1);

        // The second apply runs on the new connection. No box appears, and the typed address is
        // stored.
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        EXPECT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(stored(QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = ") + lp), QStringLiteral("ul. Moja 1"));
    });
    QString output;
    EXPECT_TRUE(validatesOnServer(&output)) << output.toStdString();
}

TEST_F(DetailsReconnect, AnotherDesksChangeMeanwhileIsNotWrittenOver)
{
    inDetails(lp, [&](TSzczegoly &s) {
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        restartServer();
        // Another desk commits a change to the case between the restart and this window's apply.
        commit(connect(), {QStringLiteral("UPDATE Sprawy SET Sygnatura1 = 'I C 5/06' WHERE Lp = ") + lp});
        Messages::expect(ui::Yes);
        // The first apply fails on the lost connection, and Yes reconnects.
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        // A second box is expected with no answer queued. The second apply finds the case changed
        // and refuses.
        Messages::expect();
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 2u);
        EXPECT_EQ(Messages::last().text,
                  QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n"
                                 "Sprawa została zmieniona przez innego użytkownika."));
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Moja 1"));
    });
    // Both columns are joined with '|' so one value shows it all: the window's address was not
    // written, and the other desk's signature is kept.
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres || '|' || Sygnatura1 FROM Sprawy WHERE Lp = ") + lp),
              QStringLiteral("ul. Długa 1|I C 5/06"));
}

// "Nie" in a list of the details window: the dialog keeps what was typed
// until given up, the rows stay as last shown, and the commands that write
// are disabled, saying why, until the connection is back.
TEST_F(DetailsReconnect, NieInAListKeepsItsRowsAndDisablesWritingUntilAReconnection)
{
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TListWindow>(
                [&] { s.btnTerminyClick(); },
                [&](TListWindow &w) {
                    ASSERT_EQ(w.RowCount(), 1);
                    inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                        // The amount is left empty. The note is what is checked afterwards.
                        typeRow(d, QStringLiteral("2007-01-15"), QString(), QStringLiteral("sala 3"));
                        restartServer();
                        // No declines reconnecting.
                        Messages::expect(ui::No);
                        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                        ASSERT_EQ(Messages::seen().size(), 1u);
                        EXPECT_TRUE(d.isVisible());
                        EXPECT_EQ(control<QLineEdit>(d, u"eNotka")->text(), QStringLiteral("sala 3"));
                        // The dialog is given up after the refused write.
                        QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                    });
                    // Cancelling raises no further box.
                    EXPECT_EQ(Messages::seen().size(), 1u);
                    EXPECT_TRUE(DM->Lost());
                    EXPECT_EQ(w.RowCount(), 1);
                    // All three writing commands are off while the connection is lost, and each
                    // tooltip says to reconnect.
                    for (const char16_t *command : {u"Dodaj", u"Edytuj", u"Usun"}) {
                        EXPECT_FALSE(action(w, command)->isEnabled());
                        EXPECT_TRUE(action(w, command)->toolTip().contains(QStringLiteral("Połącz ponownie")));
                    }
                    // Reconnect returns true on success. The list, read again, still shows the one
                    // seeded row.
                    ASSERT_TRUE(reconnect::Reconnect());
                    EXPECT_EQ(w.RowCount(), 1);
                    for (const char16_t *command : {u"Dodaj", u"Edytuj", u"Usun"}) {
                        EXPECT_TRUE(action(w, command)->isEnabled());
                        EXPECT_FALSE(action(w, command)->toolTip().contains(QStringLiteral("Połącz ponownie")));
                    }
                    // The same hearing, added again on the new connection, now goes through.
                    addRow(w, QStringLiteral("2007-01-15"), QStringLiteral("sala 3"));
                    EXPECT_EQ(w.RowCount(), 2);
                });
        },
        true);
    // The seeded row plus the one added after reconnecting. Nothing of the abandoned dialog is
    // stored.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM Terminy WHERE Lp_Sprawy = ") + lp), QStringLiteral("2"));
}

} // namespace
