// The printed list of cases of an office's register whose server stops
// answering while the report reads its rows: the windows keep painting
// during the wait, the preview of the pages read so far closes (a part of
// the list never passes for the printout), and the person is asked as after
// any lost connection, with a line that the report was not made.

#include "register/Frmmain.h"
#include "reports/Frmlistaspraw.h"
#include "store/Datamodule.h"

#include "platform/sql/sql.h"

#include "support/controls.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

using testsupport::Messages;

class PrintStop : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        FaultyOfficeTest::SetUp();
        otherDeskAddsCase(QStringLiteral("1/06"));
        // Far more cases than the client and a batch read ahead hold.
        commit(connect(),
               {QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy, "
                               "PowodFirma, PozwanyFirma) SELECT GEN_ID(G_SPRAWY, 1), 'S' || I || '/06', 2060001, "
                               "'Żurawski Łukasz ' || I, 'Nowak Anna', 'ul. Długa 1', 'Gdańsk', 'Eksmisja', 'N', 'N' "
                               "FROM (SELECT FIRST %1 ROW_NUMBER() OVER () AS I FROM RDB$TYPES a, RDB$TYPES b) r")
                    .arg(kCases),
                QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy) SELECT Lp FROM Sprawy s WHERE NOT EXISTS "
                               "(SELECT 1 FROM Szczegoly d WHERE d.Lp_Sprawy = s.Lp)")});
        main = std::make_unique<TMain>();
        Main = main.get();
        main->LoadCaseList();
    }
    void TearDown() override
    {
        main.reset();
        Main = nullptr;
        FaultyOfficeTest::TearDown();
    }
    static constexpr int kCases = 3000;
    std::unique_ptr<TMain> main;
};

TEST_F(PrintStop, AServerStoppedWhileTheListPrintsClosesThePreviewAndAsks)
{
    sql::setAnswerBound(std::chrono::milliseconds(2000));
    ASSERT_EQ(DM->CaseList()->recordCount(), kCases + 1);
    // The server stops at the first look the report lets the windows take
    // while it lays out its rows; from then on a clock of the windows'
    // thread notes the longest time it stood still.
    QElapsedTimer since;
    qint64 last = 0;
    qint64 longestGap = 0;
    bool stoppedWhileMaking = false;
    QTimer clock;
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, &clock, [&] {
        const qint64 now = since.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, &stopper, [&] {
        if (ListaSpraw && ListaSpraw->isVisible() && Raport1 && Raport1->generating()) {
            stopper.stop();
            stoppedWhileMaking = true;
            ownServer().pause();
            since.start();
            clock.start();
        }
    });
    qint64 askedAfter = -1;
    bool previewOpenWhenAsked = true;
    Messages::expect(ui::No, [&] {
        askedAfter = since.isValid() ? since.elapsed() : -1;
        longestGap = std::max(longestGap, askedAfter - last);
        clock.stop();
        previewOpenWhenAsked = ListaSpraw != nullptr;
    });
    stopper.start();
    // Should the report be made in whole, its preview closes after a while.
    QTimer::singleShot(30000, main.get(), [] {
        if (ListaSpraw)
            ListaSpraw->close();
    });
    control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
    ownServer().resume();

    ASSERT_TRUE(stoppedWhileMaking) << "the report was made before the server was stopped";
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text,
              QStringLiteral("Raportu nie udało się utworzyć.\nUtracono połączenie z serwerem baz danych 127.0.0.1, "
                             "port %1.\nSerwer nie odpowiedział w ciągu 2 s.")
                  .arg(server().port()));
    EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
    EXPECT_GE(askedAfter, 1900);
    EXPECT_LT(longestGap, 1000) << "the windows' thread stood still for " << longestGap << " ms";
    EXPECT_FALSE(previewOpenWhenAsked);
    EXPECT_EQ(ListaSpraw, nullptr);
    EXPECT_TRUE(DM->Lost());
    // The register stays as last shown.
    EXPECT_EQ(DM->CaseList()->recordCount(), kCases + 1);
}

} // namespace
