// The register on an office's server, beside another desk working on the
// same database (a connection of its own): what the other desk adds, the
// same case number saved at once, and the export and import of the office's
// register.

#include "newcase/Frmnowa.h"
#include "register/Frmmain.h"
#include "register/Frmsprawyfiltruj.h"
#include "store/Datamodule.h"

#include "platform/ui/filedialogs.h"
#include "platform/sql/server.h"

#include "support/controls.h"
#include "support/gridchecks.h"
#include "support/dbfixture.h"
#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace {

using testsupport::Messages;

class OfficeRegister : public testsupport::OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        main = std::make_unique<TMain>();
        Main = main.get();
    }
    void TearDown() override
    {
        main.reset();
        Main = nullptr;
        OfficeTest::TearDown();
    }
    void activate() { testsupport::activateWindow(main.get()); }
    int columnOf(const QString &field) { return testsupport::columnOf(control<VelmoGrid>(*main, u"casesGrid"), field); }
    // The new-case window filled with a valid case of this number.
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
    }
    QString count(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    std::unique_ptr<TMain> main;
};

// A case another desk adds shows in the register at its next reload, of
// whatever kind, and not before.
TEST_F(OfficeRegister, AnotherDesksNewCaseAppearsAtTheNextReload)
{
    // A filter that every case of this test passes (each is in region 3),
    // so that "Wróć" is there to press.
    auto filterRegion3 = [&] {
        control<QAction>(*main, u"ActionFiltruj")->trigger();
        testsupport::pump();
        ASSERT_NE(SprawyFiltruj, nullptr);
        control<QLineEdit>(*SprawyFiltruj, u"eRejon")->setText(QStringLiteral("3"));
        QTest::mouseClick(control<QPushButton>(*SprawyFiltruj, u"okButton"), Qt::LeftButton);
        testsupport::pump();
        ASSERT_TRUE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    };
    struct Reload {
        const char *how;
        std::function<void()> before, reload;
    };
    const Reload reloads[] = {
        {"activation", [] {}, [&] { activate(); }},
        {"view change", [] {}, [&] { control<QAction>(*main, u"ActionWyswietlanieADM")->trigger(); }},
        {"sort", [] {}, [&] { main->casesGridTitleClick(columnOf(QStringLiteral("Powod"))); }},
        {"Wróć", filterRegion3, [&] { control<QAction>(*main, u"ActionKoniecFiltrowania")->trigger(); }},
    };
    main->LoadCaseList();
    int cases = 0;
    EXPECT_EQ(DM->CaseList()->recordCount(), 0);
    for (const Reload &r : reloads) {
        SCOPED_TRACE(r.how);
        control<QAction>(*main, u"ActionWyswietlanieWszystkie")->trigger();
        r.before();
        // A case in region 3, so that the ADM view and the filter show it too.
        const QString lp = otherDeskAddsCase(QStringLiteral("%1/06").arg(++cases));
        commit(connect(), {QStringLiteral("UPDATE Sprawy SET Rejon = 3 WHERE Lp = ") + lp});
        EXPECT_EQ(DM->CaseList()->recordCount(), cases - 1);
        r.reload();
        EXPECT_EQ(DM->CaseList()->recordCount(), cases);
        EXPECT_TRUE(DM->CaseList()->locate(QStringLiteral("Lp"), lp));
    }
}

// Another desk's case with the number is committed: the number check says
// the number is taken.
TEST_F(OfficeRegister, ANumberAnotherDeskHasSavedIsTaken)
{
    otherDeskAddsCase(QStringLiteral("12/06"));
    TNowa n;
    fill(n, QStringLiteral("12/06"));
    Messages::expect();
    n.okButtonClick();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Podany numer ZO jest nieprawidłowy"));
    EXPECT_NE(n.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy")), QStringLiteral("1"));
}

// Both desks pass the check at once: the other desk's case with the number is
// being saved (not yet committed). This desk's save fails at once with the
// database's text and stores nothing of the case; the other's is stored.
TEST_F(OfficeRegister, TheSameNumberSavedAtOnceIsStoredOnce)
{
    sql::Connection &other = connect();
    auto t = transaction(other);
    exec(other, *t, QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (GEN_ID(G_SPRAWY, 1), '12/06', 2060012)"));
    TNowa n;
    fill(n, QStringLiteral("12/06"));
    Messages::expect();
    n.okButtonClick();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Dodanie nowej sprawy do bazy nie powiodło się.\n")))
        << Messages::last().text.toStdString();
    EXPECT_NE(n.result(), QDialog::Accepted);
    t->commit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sprawy WHERE ZO = '12/06'")), QStringLiteral("1"));
    for (const char *table : {"Powods", "Pozwani", "Szczegoly"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), QStringLiteral("0")) << table;
}

// "Eksport bazy" in an office: a whole register file on this desk, made by
// the server's backup, that opens with the embedded engine and validates.
TEST_F(OfficeRegister, ExportWritesTheOfficesRegisterAsAFileOfThisDesk)
{
    for (int i = 1; i <= 20; ++i)
        otherDeskAddsCase(QStringLiteral("%1/06").arg(i), QStringLiteral("Żurawski Łukasz %1").arg(i));
    main->LoadCaseList();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("kopia biura.gdb"));
    ui::queueFileAnswer(target);
    Messages::expect();
    main->ActionEksportBazyExecute();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została wyeksportowana"));
    QString output;
    EXPECT_TRUE(testsupport::validatesFully(target, &output)) << output.toStdString();
    const QString select = QStringLiteral("SELECT Lp, ZO, Powod FROM Sprawy ORDER BY Lp");
    EXPECT_EQ(testsupport::fileRows(target, select), testsupport::rows(DM->Connection(), select));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("kopia biura.gdb")});
}

// "Eksport bazy" after a login through the window, which keeps no password:
// the person is asked for theirs in the login window with their name fixed;
// a wrong one is told and writes nothing, "Anuluj" does nothing at all, and
// the password asked is not kept.
TEST_F(OfficeRegister, ExportAfterALoginAsksForThePassword)
{
    otherDeskAddsCase(QStringLiteral("1/06"), QStringLiteral("Żurawski Łukasz"));
    main->LoadCaseList();
    DM->ForgetPassword();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("kopia.gdb"));
    struct Case {
        const char *what;
        std::optional<QString> password; // none: "Anuluj"
        QStringList messages;
        bool written;
    };
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, {}, false},
        {"a wrong password",
         QStringLiteral("nie to hasło"),
         {QStringLiteral("Baza nie została wyeksportowana: nieprawidłowe hasło.")},
         false},
        {"the password", server().sysdbaPassword(), {QStringLiteral("Baza została wyeksportowana")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui::queueFileAnswer(target);
        Messages::reset();
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            Messages::expect();
        QString offeredUser;
        bool userFixed = false;
        EXPECT_TRUE(testsupport::withModal([&] { main->ActionEksportBazyExecute(); },
                                           [&](QWidget *w) {
                                               EXPECT_EQ(w->objectName(), QStringLiteral("Logowanie"));
                                               offeredUser = control<QLineEdit>(*w, u"userEdit")->text();
                                               userFixed = control<QLineEdit>(*w, u"userEdit")->isReadOnly();
                                               if (!c.password) {
                                                   control<QPushButton>(*w, u"cancelButton")->click();
                                                   return;
                                               }
                                               control<QLineEdit>(*w, u"passwordEdit")->setText(*c.password);
                                               control<QPushButton>(*w, u"okButton")->click();
                                           }));
        EXPECT_EQ(offeredUser, testsupport::FirebirdServer::sysdbaUser());
        EXPECT_TRUE(userFixed);
        QStringList seen;
        for (const auto &m : Messages::seen())
            seen << m.text;
        EXPECT_EQ(seen, c.messages);
        EXPECT_EQ(QFileInfo::exists(target), c.written);
        EXPECT_TRUE(sql::paramValue(DM->Connection().params(), QStringLiteral("password")).isEmpty());
    }
    EXPECT_EQ(testsupport::fileRows(target, QStringLiteral("SELECT ZO, Powod FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("1/06"), QStringLiteral("Żurawski Łukasz")}}));
}

// "Import bazy" in an office is refused before anything is chosen or changed.
TEST_F(OfficeRegister, ImportIsRefused)
{
    otherDeskAddsCase(QStringLiteral("1/06"));
    main->LoadCaseList();
    Messages::expect();
    main->ActionImportBazyExecute();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text,
              QStringLiteral("Import bazy nie jest możliwy, gdy program pracuje na wspólnej bazie biura na serwerze.\n"
                             "Bazę biura odtwarza z kopii zapasowej administrator serwera."));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
    EXPECT_TRUE(DM->Connection().connected());
    EXPECT_EQ(DM->CaseList()->recordCount(), 1);
}

} // namespace
