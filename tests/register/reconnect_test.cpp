// The register on an office's server that is restarted (killed at once and
// started again) while the desk is idle or saving: the next action says the
// connection was lost and asks whether to connect again; "Tak" brings the
// register back as it was, "Nie" leaves it as last shown with the writing
// commands disabled until a reconnection; a save the server lost is not
// half stored and is saved exactly once after reconnecting.

#include "app/Startup.h"
#include "newcase/Frmnowa.h"
#include "register/Frmmain.h"
#include "register/Frmkonflikt.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmterminyprocesowe.h"
#include "register/Frmwokanda.h"
#include "cases/Deadlines.h"
#include "platform/ui/clock.h"
#include "store/Datamodule.h"
#include "widgets/Reconnect.h"
#include "widgets/Statuspanel.h"
#include "widgets/Velmogrid.h"

#include "platform/sql/sql.h"
#include "platform/ui/errors.h"
#include "platform/ui/filedialogs.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

using testsupport::FirebirdServer;
using testsupport::Messages;

class Reconnect : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        FaultyOfficeTest::SetUp();
        // Four cases, two of them in a region (the ADM view shows those).
        const QStringList names = {QStringLiteral("Zieliński Adam"), QStringLiteral("Adamski Piotr"),
                                   QStringLiteral("Nowicka Ewa"), QStringLiteral("Bąk Olga")};
        for (int i = 0; i < names.size(); ++i) {
            lps << otherDeskAddsCase(QStringLiteral("%1/06").arg(i + 1), names[i]);
            if (i % 2 == 0)
                commit(connect(), {QStringLiteral("UPDATE Sprawy SET Rejon = 3 WHERE Lp = ") + lps.back()});
        }
        main = std::make_unique<TMain>();
        Main = main.get();
        main->LoadCaseList();
    }
    void TearDown() override
    {
        reconnect::SetPasswordPrompt({});
        sql::setStatementObserver({});
        main.reset();
        Main = nullptr;
        FaultyOfficeTest::TearDown();
    }
    void activate() { testsupport::activateWindow(main.get()); }
    int columnOf(const QString &field) { return testsupport::columnOf(control<VelmoGrid>(*main, u"casesGrid"), field); }
    QStringList shownLps() const
    {
        QStringList l;
        for (int r = 0; r < DM->CaseList()->recordCount(); ++r)
            l << DM->CaseList()->text(r, DM->CaseList()->fieldIndex(QStringLiteral("Lp")));
        return l;
    }
    QString lostText() const
    {
        return QStringLiteral("Utracono połączenie z serwerem baz danych 127.0.0.1, port %1.").arg(server().port());
    }
    QString count(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    static void fill(TNowa &n, const QString &zo)
    {
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PowodEntries = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")}};
        });
        n.findChild<QLineEdit *>(QStringLiteral("ePowod"))->setText(QStringLiteral("Kowalski Jan"));
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PozwanyEntries = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Anna")}};
        });
        n.findChild<QLineEdit *>(QStringLiteral("ePozwany"))->setText(QStringLiteral("Nowak Anna"));
        n.findChild<QLineEdit *>(QStringLiteral("eZO"))->setText(zo);
        n.findChild<QComboBox *>(QStringLiteral("cbRodzaj"))->setEditText(QStringLiteral("Eksmisja"));
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.TerminyEntries = {{QStringLiteral("2007-03-02"), QStringLiteral("sala 12")}};
        });
    }
    bool writingEnabled() const { return control<QAction>(*main, u"ActionNowa")->isEnabled(); }
    QStringList lps;
    std::unique_ptr<TMain> main;
};

// After a restart while idle, each kind of action that reads the register
// asks once; "Tak" shows the register again, as the action asked for.
TEST_F(Reconnect, EachActionAfterARestartAsksAndTakGoesOn)
{
    struct Action {
        const char *name;
        std::function<void()> run;
        int rows;
    };
    const Action actions[] = {
        {"F1", [&] { control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger(); }, 4},
        {"F2", [&] { control<QAction>(*main, u"ActionWyswietlanieADM")->trigger(); }, 2},
        {"F3", [&] { control<QAction>(*main, u"ActionWyswietlanieInne")->trigger(); }, 2},
        // A click on a title reaches the window through the event loop, whose
        // handler shows what a command throws; the test calls it directly.
        {"title click", [&] { ui::guarded([&] { main->casesGridTitleClick(columnOf(QStringLiteral("Powod"))); }); }, 2},
        {"activation", [&] { activate(); }, 2},
    };
    for (const Action &a : actions) {
        SCOPED_TRACE(a.name);
        restartServer();
        Messages::reset();
        Messages::expect(ui::Yes);
        a.run();
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, lostText());
        EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
        EXPECT_EQ(Messages::last().buttons, ui::Yes | ui::No);
        EXPECT_FALSE(DM->Lost());
        EXPECT_TRUE(writingEnabled());
        EXPECT_EQ(DM->CaseList()->recordCount(), a.rows);
        EXPECT_FALSE(control<StatusPanel>(*main, u"StatusConnection")->isVisibleTo(main.get()));
    }
}

// "Tak" reads the register again with its view, order, filter and current
// case as they were.
TEST_F(Reconnect, TakKeepsViewOrderFilterAndCurrentCase)
{
    struct State {
        const char *name;
        std::function<void()> set;
    };
    const State states[] = {
        {"view and order",
         [&] {
             control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
             main->casesGridTitleClick(columnOf(QStringLiteral("Powod")));
         }},
        {"filter",
         [&] {
             control<QAction>(*main, u"ActionFiltruj")->trigger();
             testsupport::pump();
             ASSERT_NE(SprawyFiltruj, nullptr);
             control<QLineEdit>(*SprawyFiltruj, u"eRejon")->setText(QStringLiteral("3"));
             QTest::mouseClick(control<QPushButton>(*SprawyFiltruj, u"okButton"), Qt::LeftButton);
             testsupport::pump();
             ASSERT_TRUE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
         }},
    };
    for (const State &s : states) {
        SCOPED_TRACE(s.name);
        s.set();
        const QStringList before = shownLps();
        ASSERT_GE(before.size(), 2);
        DM->CaseList()->moveTo(1);
        const QString current = main->CurrentRowLp();
        const QString view = main->StatusPanelText(1);
        restartServer();
        Messages::reset();
        Messages::expect(ui::Yes);
        // Back from another program: the register reads anew.
        main->SetReloadOnActivate(true);
        activate();
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(shownLps(), before);
        EXPECT_EQ(main->CurrentRowLp(), current);
        EXPECT_EQ(main->StatusPanelText(1), view);
        // The box closing gives the window back: no second question.
        activate();
        EXPECT_EQ(Messages::seen().size(), 1u);
    }
}

// "Nie" leaves the register as last shown and every writing command
// disabled, saying why; "Baza" / "Połącz ponownie" brings it back.
TEST_F(Reconnect, NieLeavesTheRegisterAsShownUntilAReconnection)
{
    const QStringList before = shownLps();
    restartServer();
    Messages::expect(ui::No);
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(shownLps(), before);
    EXPECT_TRUE(DM->Lost());
    EXPECT_FALSE(writingEnabled());
    EXPECT_FALSE(control<QAction>(*main, u"ActionImportBazy")->isEnabled());
    EXPECT_TRUE(control<QAction>(*main, u"ActionNowa")->toolTip().contains(QStringLiteral("Połącz ponownie")));
    EXPECT_TRUE(control<QAction>(*main, u"miPolaczPonownie")->isVisible());
    auto *panel = control<StatusPanel>(*main, u"StatusConnection");
    EXPECT_TRUE(panel->isVisibleTo(main.get()));
    EXPECT_FALSE(panel->text().isEmpty());
    // Read whole in the window as it opens, whatever else the bar shows.
    main->ShowMorningHearings(QStringLiteral("Dziś: 2 rozprawy, jutro: 3 rozprawy"), QDate(2026, 3, 11),
                              QDate(2026, 3, 12));
    main->ShowMorningDeadlines(QStringLiteral("terminy: 1 po terminie, 2 w tym tygodniu"), true);
    main->show();
    testsupport::pump();
    EXPECT_EQ(panel->shownText(), panel->text());
    // "Baza" / "Połącz ponownie" by the keyboard alone: every item of the
    // menu a desk on a server sees has a letter of its own.
    QSet<QChar> letters;
    for (QAction *item : control<QMenu>(*main, u"MenuBaza")->actions()) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        const QString text = item->text().section(QLatin1Char('\t'), 0, 0);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << text.toStdString();
        EXPECT_FALSE(letters.contains(text.at(amp + 1).toLower())) << text.toStdString();
        letters.insert(text.at(amp + 1).toLower());
    }
    EXPECT_TRUE(letters.contains(QLatin1Char('p')));
    // Activating the window asks nothing more and keeps the list.
    activate();
    EXPECT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(shownLps(), before);

    control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
    EXPECT_EQ(Messages::seen().size(), 1u);
    EXPECT_FALSE(DM->Lost());
    EXPECT_TRUE(writingEnabled());
    EXPECT_FALSE(control<QAction>(*main, u"miPolaczPonownie")->isVisible());
    EXPECT_FALSE(panel->isVisibleTo(main.get()));
    // The view asked for before the loss (F2) is the one shown now.
    EXPECT_EQ(DM->CaseList()->recordCount(), 2);
}

// A view command answered "Nie": the status bar and the menu's check mark
// name the rows still shown, not the view asked for; once connected again
// the view asked for is shown and named.
TEST_F(Reconnect, AfterNieTheStatusBarNamesTheRowsShown)
{
    struct Command {
        const char *command;
        const char *item;
        QString view;
        int rows;
    };
    const Command commands[] = {
        {"ActionWyswietlanieADM", "miSprawyADM", QStringLiteral("Wyświetlanie: sprawy ADM"), 2},
        {"ActionWyswietlanieInne", "miSprawyInne", QStringLiteral("Wyświetlanie: sprawy inne"), 2},
    };
    const QString all = QStringLiteral("Wyświetlanie: wszystkie sprawy");
    auto checked = [&](const char *item) { return control<QAction>(*main, QString::fromLatin1(item))->isChecked(); };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.command);
        control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
        ASSERT_EQ(DM->CaseList()->recordCount(), 4);
        restartServer();
        Messages::reset();
        Messages::expect(ui::No);
        control<QAction>(*main, QString::fromLatin1(c.command))->trigger();
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(DM->CaseList()->recordCount(), 4);
        EXPECT_EQ(main->StatusPanelText(1), all);
        EXPECT_TRUE(checked("miWszystkieSprawy"));
        EXPECT_FALSE(checked(c.item));

        control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
        EXPECT_EQ(DM->CaseList()->recordCount(), c.rows);
        EXPECT_EQ(main->StatusPanelText(1), c.view);
        EXPECT_TRUE(checked(c.item));
        EXPECT_FALSE(checked("miWszystkieSprawy"));
    }
}

// Where no password is kept the login window asks again; a password the
// server now refuses ends cleanly: said so, still lost, the program goes on.
TEST_F(Reconnect, ARefusedLoginLeavesTheDeskLostAndUsable)
{
    DM->ForgetPassword();
    QString typed = QStringLiteral("niewłaściwe");
    int asked = 0;
    reconnect::SetPasswordPrompt([&] {
        ++asked;
        return std::optional<QString>(typed);
    });
    restartServer();
    Messages::expect(ui::Yes);
    Messages::expect(ui::Ok);
    control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Nie udało się połączyć ponownie."));
    EXPECT_TRUE(DM->Lost());
    EXPECT_FALSE(writingEnabled());
    EXPECT_EQ(DM->CaseList()->recordCount(), 4);

    typed = server().sysdbaPassword();
    control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Messages::seen().size(), 2u);
    EXPECT_FALSE(DM->Lost());
    EXPECT_TRUE(writingEnabled());
    // The password typed went to the connection and no further.
    EXPECT_TRUE(DM->Choice().password.isEmpty());
}

// The server killed in the middle of a new case's save, at several
// statements before the commit: the window stays open with what was typed,
// the message says the save did not happen, nothing of it is stored; after
// reconnecting the same "OK" saves it exactly once, and the database is
// sound.
TEST_F(Reconnect, ASaveTheServerLostIsStoredOnceAfterReconnecting)
{
    const char *points[] = {"INSERT INTO Sprawy", "INSERT INTO Terminy", "INSERT INTO Szczegoly"};
    int n = 0;
    for (const char *point : points) {
        SCOPED_TRACE(point);
        const QString zo = QStringLiteral("%1/07").arg(++n);
        static QString killAt;
        static bool killed;
        killAt = QString::fromLatin1(point);
        killed = false;
        sql::setStatementObserver([](const QString &text) {
            if (!killed && text.startsWith(killAt)) {
                killed = true;
                restartServer();
            }
        });
        TNowa window;
        fill(window, zo);
        Messages::reset();
        Messages::expect(ui::Yes);
        window.okButtonClick();
        sql::setStatementObserver({});
        ASSERT_TRUE(killed);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Dodanie do bazy danych nie powiodło się.\n")));
        EXPECT_TRUE(Messages::last().text.endsWith(lostText()));
        EXPECT_NE(window.result(), QDialog::Accepted);
        EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("eZO"))->text(), zo);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '%1'").arg(zo)), QStringLiteral("0"));

        window.okButtonClick();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '%1'").arg(zo)), QStringLiteral("1"));
        const QString lp = count(QStringLiteral("SELECT Lp FROM Sprawy WHERE ZO = '%1'").arg(zo));
        EXPECT_EQ(lp, window.NewCaseLp());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Terminy WHERE Lp_Sprawy = ") + lp), QStringLiteral("1"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Szczegoly WHERE Lp_Sprawy = ") + lp), QStringLiteral("1"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Powods WHERE Lp_Sprawy = ") + lp), QStringLiteral("1"));
    }
    // No case without its first rows, no rows without their case.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy s WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Szczegoly d WHERE d.Lp_Sprawy = s.Lp)")),
              QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Terminy t WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Sprawy s WHERE s.Lp = t.Lp_Sprawy)")),
              QStringLiteral("0"));
    QString output;
    EXPECT_TRUE(validatesOnServer(&output)) << output.toStdString();
}

// The server killed right after a save was committed: the case is there
// once, and the desk's next action asks to reconnect as after any loss.
TEST_F(Reconnect, AServerKilledAfterTheCommitKeepsTheCaseOnce)
{
    {
        TNowa window;
        fill(window, QStringLiteral("9/07"));
        window.okButtonClick();
        ASSERT_EQ(window.result(), QDialog::Accepted);
    }
    restartServer();
    Messages::expect(ui::Yes);
    activate();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '9/07'")), QStringLiteral("1"));
    EXPECT_EQ(DM->CaseList()->recordCount(), 5);
    QString output;
    EXPECT_TRUE(validatesOnServer(&output)) << output.toStdString();
}

// A widget that counts its paintings: the window goes on painting while
// the desk waits for a server.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A clock on the window's thread that asks the counter to paint every
// 50 ms, and remembers the longest time between two of its ticks.
class RepaintWatch {
public:
    RepaintWatch()
    {
        counter.resize(40, 40);
        counter.show();
        QObject::connect(&clock, &QTimer::timeout, &clock, [this] { tick(); });
        clock.setInterval(50);
    }
    void start()
    {
        since.start();
        last = 0;
        clock.start();
    }
    // The wait is over (the message is shown): the clock stops.
    void stop()
    {
        tick();
        clock.stop();
    }
    PaintCounter counter;
    QTimer clock;
    QElapsedTimer since;
    qint64 last = 0;
    qint64 longestGap = 0;

private:
    void tick()
    {
        const qint64 now = since.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        counter.update();
    }
};

// A server that stops answering in the middle of a load (its process
// stopped) and stays stopped for 90 s, with the program's own bound: the
// window paints throughout the wait, within a minute of the request the
// person is asked as after any loss, with a line saying the server did not
// answer; "Nie" leaves the register as shown, and once the server answers
// again "Połącz ponownie" brings it back.
TEST_F(Reconnect, AServerStoppedForNinetySecondsDuringALoadIsToldWithinAMinute)
{
    ASSERT_EQ(sql::answerBound(), sql::defaultAnswerBound);
    const QStringList before = shownLps();
    RepaintWatch watch;
    qint64 toldAfter = -1;
    int paintsBeforeTold = 0;
    Messages::expect(ui::No, [&] {
        watch.stop();
        toldAfter = watch.since.elapsed();
        paintsBeforeTold = watch.counter.paints;
    });
    QElapsedTimer stopped;
    ownServer().pause();
    stopped.start();
    watch.start();
    // F1: the whole register, read anew.
    control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, lostText() + QStringLiteral("\nSerwer nie odpowiedział w ciągu 55 s."));
    EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
    EXPECT_EQ(Messages::last().buttons, ui::Yes | ui::No);
    EXPECT_GE(toldAfter, sql::defaultAnswerBound.count());
    EXPECT_LT(toldAfter, 60000);
    EXPECT_LT(watch.longestGap, 1000);
    EXPECT_GT(paintsBeforeTold, int(toldAfter / 1000));
    EXPECT_EQ(shownLps(), before);
    EXPECT_TRUE(DM->Lost());
    EXPECT_FALSE(writingEnabled());

    while (stopped.elapsed() < 90000)
        testsupport::pump(200);
    ownServer().resume();
    control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
    EXPECT_EQ(Messages::seen().size(), 1u);
    EXPECT_FALSE(DM->Lost());
    EXPECT_TRUE(writingEnabled());
    // The view asked for before the wait (F1) is the one shown now.
    EXPECT_EQ(DM->CaseList()->recordCount(), 4);
}

// The same with a bound of 2 s (and the window activated during the
// wait): "Tak" while the server is still stopped
// gives up on connecting after the bound and leaves the desk lost and
// usable; once the server answers again "Połącz ponownie" shows the
// register as asked.
TEST_F(Reconnect, TakWhileTheServerStillDoesNotAnswerGivesUpAfterTheBound)
{
    sql::setAnswerBound(std::chrono::milliseconds(2000));
    RepaintWatch watch;
    ownServer().pause();
    Messages::expect(ui::Yes, [&] { watch.stop(); });
    Messages::expect(ui::Ok);
    // Back from another program during the wait: the register does not
    // read anew on the connection the waiting call holds.
    main->SetReloadOnActivate(true);
    QTimer::singleShot(500, main.get(), [&] { activate(); });
    watch.start();
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::seen()[0].text, lostText() + QStringLiteral("\nSerwer nie odpowiedział w ciągu 2 s."));
    EXPECT_EQ(Messages::last().text, QStringLiteral("Nie udało się połączyć ponownie."));
    EXPECT_TRUE(Messages::last().informativeText.startsWith(QStringLiteral("Serwer baz danych nie odpowiada")))
        << Messages::last().informativeText.toStdString();
    EXPECT_LT(watch.longestGap, 1000);
    EXPECT_TRUE(DM->Lost());
    EXPECT_EQ(DM->CaseList()->recordCount(), 4);

    ownServer().resume();
    control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
    EXPECT_EQ(Messages::seen().size(), 2u);
    EXPECT_FALSE(DM->Lost());
    // The view asked for before the wait (F2) is the one shown now.
    EXPECT_EQ(DM->CaseList()->recordCount(), 2);
}

// The register's other windows after a restart while the desk is idle: the
// calendar, the deadlines and the conflict check, each open with its rows
// when the server goes. The window's next reading asks once; "Tak" shows the
// rows read anew, "Nie" keeps them as last shown with the writing commands
// disabled, and "Połącz ponownie" reads them again.
class ReconnectWindows : public Reconnect {
protected:
    void SetUp() override
    {
        Reconnect::SetUp();
        ui::setNow(QDateTime(kToday, QTime(9, 30)));
        cases::PrepareDeadlines(DM->Connection());
        commit(connect(),
               {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, %1, '%2', 'sala 12')")
                    .arg(lps[3], kToday.toString(Qt::ISODate)),
                QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES "
                               "(GEN_ID(G_Powods, 1), %1, '', 'Bąk', 'Olga')")
                    .arg(lps[3]),
                QStringLiteral("INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, "
                               "Uplywa) VALUES (1, %1, 'Apelacja', '%2', 2, 'T', '%3')")
                    .arg(lps[3], kToday.addDays(-13).toString(Qt::ISODate), kToday.addDays(1).toString(Qt::ISODate))});
    }
    static inline const QDate kToday{2026, 3, 11};

    // One window of the table: `open` runs `body` with the window open and
    // its rows read; `read` is the window's own command that reads them
    // anew; `rows` how many it shows; `writes` whether its writing command
    // is enabled (true for a window that writes nothing).
    struct Window {
        const char *name;
        std::function<void(const std::function<void()> &body)> open;
        std::function<void()> read;
        std::function<int()> rows;
        std::function<bool()> writes;
        int expected;
    };
    std::vector<Window> windows()
    {
        auto modeless = [this](QAction *command) {
            return [this, command](const std::function<void()> &body) {
                command->trigger();
                testsupport::pump();
                body();
            };
        };
        return {
            {"Wokanda", modeless(control<QAction>(*main, u"ActionWokanda")),
             [] { QTest::mouseClick(control<QPushButton>(*Wokanda, u"btnDzis"), Qt::LeftButton); },
             [] { return Wokanda ? control<VelmoGrid>(*Wokanda, u"casesGrid")->query()->recordCount() : -1; },
             [] { return true; }, 1},
            {"Terminy procesowe", modeless(control<QAction>(*main, u"ActionTerminy")),
             [] { control<QCheckBox>(*TerminyProcesowe, u"cbPoTerminie")->click(); },
             [] { return TerminyProcesowe ? TerminyProcesowe->Deadlines().Count() : -1; },
             [] { return control<QPushButton>(*TerminyProcesowe, u"btnWykonano")->isEnabled(); }, 1},
            {"Sprawdź konflikt",
             [this](const std::function<void()> &body) {
                 EXPECT_TRUE(
                     testsupport::withModal([&] { control<QAction>(*main, u"ActionKonflikt")->trigger(); },
                                            [&](QWidget *w) {
                                                control<QLineEdit>(*w, u"eSzukaj")->setText(QStringLiteral("Bąk"));
                                                body();
                                                w->close();
                                            }));
             },
             // What was read is read anew after a case opened from the list
             // has closed.
             [] { ui::guarded([] { Konflikt->LoadParties(); }); }, [] { return Konflikt ? Konflikt->RowCount() : -1; },
             [] { return true; }, 1},
        };
    }
};

TEST_F(ReconnectWindows, TakReadsTheWindowAnew)
{
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        w.open([&] {
            ASSERT_EQ(w.rows(), w.expected);
            restartServer();
            Messages::reset();
            Messages::expect(ui::Yes);
            w.read();
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text, lostText());
            EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
            EXPECT_FALSE(DM->Lost());
            EXPECT_EQ(w.rows(), w.expected);
            EXPECT_TRUE(w.writes());
            // Read once more: no second question.
            w.read();
            EXPECT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(w.rows(), w.expected);
        });
    }
}

TEST_F(ReconnectWindows, NieKeepsTheRowsShownUntilAReconnection)
{
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        w.open([&] {
            ASSERT_EQ(w.rows(), w.expected);
            restartServer();
            Messages::reset();
            Messages::expect(ui::No);
            w.read();
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text, lostText());
            EXPECT_TRUE(DM->Lost());
            EXPECT_EQ(w.rows(), w.expected);
            EXPECT_FALSE(writingEnabled());
            if (w.name == std::string("Terminy procesowe")) {
                EXPECT_FALSE(w.writes());
            }
            // Reading again while lost asks again.
            Messages::expect(ui::No);
            w.read();
            EXPECT_EQ(Messages::seen().size(), 2u);
            EXPECT_EQ(w.rows(), w.expected);

            control<QAction>(*main, u"ActionPolaczPonownie")->trigger();
            EXPECT_EQ(Messages::seen().size(), 2u);
            EXPECT_FALSE(DM->Lost());
            EXPECT_EQ(w.rows(), w.expected);
            EXPECT_TRUE(w.writes());
        });
    }
}

// The windows opened from the register after a restart: the command asks,
// and after "Tak" the window shows its rows.
TEST_F(ReconnectWindows, OpeningAWindowAfterARestartAsksAndTakShowsItsRows)
{
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        restartServer();
        Messages::reset();
        Messages::expect(ui::Yes);
        w.open([&] {
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text, lostText());
            EXPECT_FALSE(DM->Lost());
            EXPECT_EQ(w.rows(), w.expected);
        });
        EXPECT_EQ(Messages::seen().size(), 1u);
    }
}

// "Nie" to the question of a command that opens a window: no window opens,
// rather than one whose empty list would read as "no hearings", "no
// deadlines" or "no conflict".
TEST_F(ReconnectWindows, OpeningAWindowAfterARestartAnsweredNieOpensNone)
{
    struct Command {
        const char *command;
        std::function<QWidget *()> window;
    };
    const Command commands[] = {
        {"ActionWokanda", [] { return static_cast<QWidget *>(Wokanda); }},
        {"ActionTerminy", [] { return static_cast<QWidget *>(TerminyProcesowe); }},
        {"ActionKonflikt", [] { return static_cast<QWidget *>(Konflikt); }},
    };
    restartServer();
    for (const Command &c : commands) {
        SCOPED_TRACE(c.command);
        Messages::reset();
        Messages::expect(ui::No);
        control<QAction>(*main, QString::fromLatin1(c.command))->trigger();
        testsupport::pump();
        EXPECT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(c.window(), nullptr);
        EXPECT_TRUE(DM->Lost());
    }
}

// "Wykonano" in the deadlines window with the server restarted while the
// desk was idle, or killed as the deadline is written: the message says the
// deadline was not marked and asks to reconnect; the server holds nothing of
// it and the deadline stays listed; after "Tak" the same command marks it
// once. After "Nie" it stays listed and "Wykonano" waits for the connection.
TEST_F(ReconnectWindows, WykonanoTheServerLostIsStoredOnceAfterReconnecting)
{
    const char *points[] = {nullptr, "UPDATE Terminy_procesowe"};
    const QString met = QStringLiteral("SELECT COUNT(*) FROM Terminy_procesowe WHERE Wykonano IS NOT NULL");
    control<QAction>(*main, u"ActionTerminy")->trigger();
    ASSERT_NE(TerminyProcesowe, nullptr);
    auto *wykonano = control<QPushButton>(*TerminyProcesowe, u"btnWykonano");
    for (const char *point : points) {
        SCOPED_TRACE(point ? point : "idle");
        commit(connect(), {QStringLiteral("UPDATE Terminy_procesowe SET Wykonano = NULL")});
        TerminyProcesowe->LoadTerminy();
        ASSERT_EQ(TerminyProcesowe->Deadlines().Count(), 1);
        static QString killAt;
        static bool killed;
        killAt = point ? QString::fromLatin1(point) : QString();
        killed = false;
        if (!point) {
            restartServer();
            killed = true;
        }
        sql::setStatementObserver([](const QString &text) {
            if (!killed && text.startsWith(killAt, Qt::CaseInsensitive)) {
                killed = true;
                restartServer();
            }
        });
        Messages::reset();
        Messages::expect(ui::Yes);
        Messages::expect(ui::Yes);
        QTest::mouseClick(wykonano, Qt::LeftButton);
        sql::setStatementObserver({});
        ASSERT_TRUE(killed);
        ASSERT_EQ(Messages::seen().size(), 2u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Termin nie został oznaczony jako wykonany.\n") + lostText());
        EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
        EXPECT_EQ(count(met), QStringLiteral("0"));
        EXPECT_EQ(TerminyProcesowe->Deadlines().Count(), 1);
        EXPECT_TRUE(wykonano->isEnabled());

        Messages::expect(ui::Yes);
        QTest::mouseClick(wykonano, Qt::LeftButton);
        EXPECT_EQ(Messages::seen().size(), 3u);
        EXPECT_EQ(count(met), QStringLiteral("1"));
        EXPECT_EQ(TerminyProcesowe->Deadlines().Count(), 0);
    }

    commit(connect(), {QStringLiteral("UPDATE Terminy_procesowe SET Wykonano = NULL")});
    TerminyProcesowe->LoadTerminy();
    restartServer();
    Messages::reset();
    Messages::expect(ui::Yes);
    Messages::expect(ui::No);
    QTest::mouseClick(wykonano, Qt::LeftButton);
    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(TerminyProcesowe->Deadlines().Count(), 1);
    EXPECT_FALSE(wykonano->isEnabled());
    EXPECT_TRUE(wykonano->toolTip().contains(QStringLiteral("Połącz ponownie")));
    QString output;
    EXPECT_TRUE(validatesOnServer(&output)) << output.toStdString();
}

// The exports after a restart while the desk is idle. The list's exports
// write the rows on screen, which need no server; the register's export
// asks the server's backup service, which logs in anew: each is done at
// once, with nothing to reconnect and nothing asked.
TEST_F(Reconnect, ExportsAfterARestartWriteWithoutTheLostConnection)
{
    struct Export {
        const char *name;
        const char *command;
        QString file;
        QString done;
    };
    const Export exports[] = {
        {"CSV", "ActionEksportCSV", QStringLiteral("sprawy.csv"), QStringLiteral("Zapisano pozycji: 4")},
        {"arkusz", "ActionEksportXLSX", QStringLiteral("sprawy.xlsx"), QStringLiteral("Zapisano pozycji: 4")},
        {"baza", "ActionEksportBazy", QStringLiteral("kopia.gdb"), QStringLiteral("Baza została wyeksportowana")},
    };
    QTemporaryDir out;
    for (const Export &e : exports) {
        SCOPED_TRACE(e.name);
        restartServer();
        Messages::reset();
        const QString target = out.filePath(e.file);
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QAction>(*main, QString::fromLatin1(e.command))->trigger();
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, e.done);
        EXPECT_GT(QFileInfo(target).size(), 0);
    }
    const QString select = QStringLiteral("SELECT Lp, ZO, Powod FROM Sprawy ORDER BY Lp");
    EXPECT_EQ(testsupport::fileRows(out.filePath(QStringLiteral("kopia.gdb")), select),
              testsupport::rows(connect(), select));
    // The desk's own connection is still the lost one: its next reading asks.
    Messages::reset();
    Messages::expect(ui::Yes);
    control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
    EXPECT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(DM->CaseList()->recordCount(), 4);
}

// A server that did not answer at start-up and is back while the message
// is open: "Ponów" tries again, and the register opens.
class StartWhileTheServerIsDown : public testsupport::FaultyOfficeTest { };

TEST_F(StartWhileTheServerIsDown, PonowConnectsOnceTheServerIsBack)
{
    QTemporaryDir config;
    const QString ini = config.filePath(QStringLiteral("Wokandor.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Baza]\nSerwer=127.0.0.1/%1\nPlik=%2\nUzytkownik=SYSDBA\nHaslo=%3\n")
                    .arg(server().port())
                    .arg(server().databasePath(file), server().sysdbaPassword())
                    .toUtf8());
        f.close();
        ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    TDM::SetIniLocations({ini});
    ownServer().killNow();
    // Still down at the first "Ponów"; back at the second.
    Messages::expect(ui::Retry);
    Messages::expect(ui::Retry, [] { ownServer().restart(); });
    bool shown = false;
    QObject run;
    testsupport::whenReady(
        &run, [] { return Main && Main->isVisible(); },
        [&] {
            shown = DM && DM->Connection().connected();
            Main->close();
        });
    EXPECT_EQ(app::Run(*qApp, QString()), 0);
    TDM::SetIniLocations({});
    EXPECT_TRUE(shown);
    ASSERT_EQ(Messages::seen().size(), 2u);
    for (const ui::Message &m : Messages::seen()) {
        EXPECT_EQ(m.text, QStringLiteral("Błąd otwarcia bazy danych"));
        EXPECT_TRUE(m.buttons & ui::Retry);
        EXPECT_EQ(m.defaultButton, ui::Retry);
        EXPECT_TRUE(m.informativeText.startsWith(QStringLiteral("Serwer baz danych nie odpowiada")))
            << m.informativeText.toStdString();
    }
}

} // namespace
