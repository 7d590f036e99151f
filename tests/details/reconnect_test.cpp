// The details window open while the office's server is restarted: its area
// transactions are gone with the connection. Its next apply says the save
// did not happen and asks to reconnect; the window keeps what was typed,
// reads its lists anew, and the next apply writes the change, unless
// another desk changed the case meanwhile.

#include "store/Datamodule.h"

#include "detailsdriver.h"
#include "support/controls.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

namespace {

using namespace detailsdriver;
using testsupport::Messages;

class DetailsReconnect : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        FaultyOfficeTest::SetUp();
        lp = otherDeskAddsCase(QStringLiteral("7/06"));
        commit(connect(), {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (11, %1, "
                                          "'2006-12-04', 'sala 12')")
                               .arg(lp)});
    }
    QString stored(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    QString lostText() const
    {
        return QStringLiteral("Utracono połączenie z serwerem baz danych 127.0.0.1, port %1.").arg(server().port());
    }
    QString lp;
};

TEST_F(DetailsReconnect, AnApplyAfterARestartKeepsTheInputAndWritesItOnceReconnected)
{
    inDetails(lp, [&](TSzczegoly &s) {
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        restartServer();
        Messages::expect(ui::Yes);
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisanie danych nie powiodło się.\n") + lostText());
        EXPECT_EQ(Messages::last().informativeText, QStringLiteral("Połączyć ponownie?"));
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Moja 1"));
        EXPECT_EQ(stored(QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = ") + lp), QStringLiteral("ul. Długa 1"));
        // The lists are read anew on the new connection.
        EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->query()->recordCount(), 1);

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
        commit(connect(), {QStringLiteral("UPDATE Sprawy SET Sygnatura1 = 'I C 5/06' WHERE Lp = ") + lp});
        Messages::expect(ui::Yes);
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        Messages::expect();
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 2u);
        EXPECT_EQ(Messages::last().text, QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n"
                                                        "Sprawa została zmieniona przez innego użytkownika."));
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Moja 1"));
    });
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres || '|' || Sygnatura1 FROM Sprawy WHERE Lp = ") + lp),
              QStringLiteral("ul. Długa 1|I C 5/06"));
}

} // namespace
