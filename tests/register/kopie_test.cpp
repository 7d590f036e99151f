// The list of safety copies and the restore of one through the import.

#include "register/Frmkopie.h"
#include "register/Frmmain.h"

#include "cases/Safetycopies.h"
#include "store/Datamodule.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/serverfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <map>

using testsupport::Messages;

namespace {

// Parses an ISO date; text in any other form gives an invalid QDate.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

class SafetyCopyList : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The main window exists before the copies are made, and Main points at it for the code
        // that reaches the register through that global.
        main = std::make_unique<TMain>();
        Main = main.get();
        // A copy of two cases on the 10th, of three on the 11th, and a copy
        // of the 12th that a failing disk cut short.
        for (int i = 1; i <= 3; ++i) {
            CaseRow r;
            r.lp = QString::number(i);
            r.zo = QStringLiteral("%1/06").arg(i);
            insertCase(r);
            if (i >= 2) {
                ASSERT_EQ(cases::MakeDailyCopy(*DM, day(i == 2 ? "2026-12-10" : "2026-12-11")).kind,
                          cases::SafetyCopyOutcome::Made);
            }
        }
        // The copy of the 12th is made whole with three cases and then cut to 3 × 8192 = 24,576
        // bytes, which the list must show as a damaged copy.
        ASSERT_EQ(cases::MakeDailyCopy(*DM, day("2026-12-12")).kind, cases::SafetyCopyOutcome::Made);
        damaged = cases::SafetyCopiesFolder(DM->DatabasePath()) + QStringLiteral("/WokandorDB-2026-12-12.gdb");
        QFile(damaged).resize(3 * 8192);
        CaseRow r;
        r.lp = QStringLiteral("4");
        r.zo = QStringLiteral("4/06");
        // A fourth case, added after every copy, makes the live register hold 4 cases while no
        // copy does, so the case count after a restore tells which copy was imported.
        insertCase(r);
        main->LoadCaseList();
    }
    void TearDown() override
    {
        // The main window is destroyed before Main is cleared and before the base fixture closes
        // the database it works on.
        main.reset();
        Main = nullptr;
        DbTest::TearDown();
    }
    // Opens the list; `action` runs on it while it is open.
    void withList(const std::function<void(TKopie &)> &action)
    {
        // withModal's result says whether a modal window opened at all; the action closes the list
        // itself only when it is still visible, as after a "No" to the restore question.
        EXPECT_TRUE(testsupport::withModal([this] { control<QAction>(*main, u"ActionKopie")->trigger(); },
                                           [&action](QWidget *w) {
                                               auto *list = qobject_cast<TKopie *>(w);
                                               ASSERT_NE(list, nullptr);
                                               action(*list);
                                               if (list->isVisible())
                                                   list->reject();
                                           }));
    }
    static QStringList row(const QTreeWidget *tree, int i)
    {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        // Texts of the date, size and case-count columns of the i-th row, or an empty list when
        // there is no such row.
        return item ? QStringList{item->text(0), item->text(1), item->text(2)} : QStringList();
    }
    std::unique_ptr<TMain> main;
    QString damaged;
};

TEST_F(SafetyCopyList, ListsTheCopiesNewestFirstWithTheirCases)
{
    EXPECT_EQ(control<QAction>(*main, u"miKopie")->text(), QStringLiteral("&Kopie bezpieczeństwa..."));
    EXPECT_TRUE(control<QMenu>(*main, u"MenuBaza")->actions().contains(control<QAction>(*main, u"miKopie")));
    // The warning set on the main window must show in the list's lblUwaga label.
    main->SetSafetyCopyWarning(QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy:\nBrak miejsca na dysku"));
    withList([](TKopie &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Kopie bezpieczeństwa"));
        ASSERT_EQ(control<QTreeWidget>(w, u"lvKopie")->topLevelItemCount(), 3);
        // Newest first: row 0 is the damaged copy of the 12th, row 1 the 11th with 3 cases, row 2
        // the 10th with 2; the size is given in kB or MB.
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 0)[0], QStringLiteral("2026-12-12"));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 0)[2], QStringLiteral("błędna kopia"));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 1)[0], QStringLiteral("2026-12-11"));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 1)[2], QStringLiteral("3"));
        EXPECT_TRUE(row(control<QTreeWidget>(w, u"lvKopie"), 1)[1].endsWith(QStringLiteral(" kB")) ||
                    row(control<QTreeWidget>(w, u"lvKopie"), 1)[1].endsWith(QStringLiteral(" MB")));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 2)[2], QStringLiteral("2"));
        EXPECT_FALSE(control<QLabel>(w, u"lblUwaga")->isHidden());
        EXPECT_TRUE(control<QLabel>(w, u"lblUwaga")->text().contains(QStringLiteral("Brak miejsca na dysku")));
        EXPECT_EQ(control<QTreeWidget>(w, u"lvKopie")->currentItem(),
                  control<QTreeWidget>(w, u"lvKopie")->topLevelItem(0));
    });
    // Only listing the copies leaves the live register's four cases as they were.
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 4);
}

TEST_F(SafetyCopyList, RestoreAsksNamingTheDayAndImportsTheCopy)
{
    // "No" at the question: nothing happens.
    withList([](TKopie &w) {
        // Row 2 is the oldest copy, the one of the 10th, whose date the question must name.
        control<QTreeWidget>(w, u"lvKopie")->setCurrentItem(control<QTreeWidget>(w, u"lvKopie")->topLevelItem(2));
        // The queued "No" answers the question; the list stays open and the register keeps its 4
        // cases.
        Messages::expect(ui::No);
        control<QPushButton>(w, u"btnPrzywroc")->click();
        EXPECT_EQ(Messages::last().text,
                  QStringLiteral(
                      "Przywrócić kopię bezpieczeństwa z dnia 2026-12-10?\nObecna baza zostanie zastąpiona tą kopią."));
        EXPECT_EQ(Messages::last().buttons, ui::Buttons(ui::Yes | ui::No));
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 4);

    // Clears the messages seen and queued by the first part, so the count checked below covers the
    // restore alone.
    Messages::reset();
    withList([](TKopie &w) {
        control<QTreeWidget>(w, u"lvKopie")->setCurrentItem(control<QTreeWidget>(w, u"lvKopie")->topLevelItem(2));
        // "Yes" answers the question, and the second expectation takes the message that follows
        // the import.
        Messages::expect(ui::Yes);
        Messages::expect();
        control<QPushButton>(w, u"btnPrzywroc")->click();
    });
    // The import completes only after the list has closed, so events are pumped before the result
    // is checked.
    testsupport::pump();
    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    // The register now holds the copy's 2 cases, and the status panel's count follows.
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 2);
    EXPECT_EQ(main->StatusPanelText(2), QStringLiteral("Pozycji: 2"));
    // The copy stays where it was.
    EXPECT_EQ(cases::ListSafetyCopies(cases::SafetyCopiesFolder(DM->DatabasePath())).size(), 3u);
}

TEST_F(SafetyCopyList, ADamagedCopyIsRefusedAndTheRegisterStays)
{
    withList([](TKopie &w) {
        // Row 0 is the truncated copy: its import fails with the copy's path at the end of the
        // informative text, and the register keeps its 4 cases and its open connection.
        control<QTreeWidget>(w, u"lvKopie")->setCurrentItem(control<QTreeWidget>(w, u"lvKopie")->topLevelItem(0));
        Messages::expect(ui::Yes);
        Messages::expect();
        control<QPushButton>(w, u"btnPrzywroc")->click();
    });
    testsupport::pump();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza nie została poprawnie zaimportowana"));
    EXPECT_TRUE(Messages::last().informativeText.endsWith(damaged)) << Messages::last().informativeText.toStdString();
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 4);
    EXPECT_TRUE(DM->Connection().connected());
}

// The sum of every file in the folder of copies, by name.
std::map<QString, QByteArray> checksums(const QString &folder)
{
    // Hidden files are included and the SHA-256 of each file is keyed by name, so comparing two
    // maps checks both which files exist and their bytes.
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QCryptographicHash sum(QCryptographicHash::Sha256);
        sum.addData(&f);
        out[name] = sum.result();
    }
    return out;
}

// A copy is never written once it is placed: listing the copies (their
// cases counted when they were made, or for a copy without that count, in a
// private copy of it) and restoring one leave every copy's bytes as they
// were. A copy of an earlier version, without its count, gets one.
TEST_F(SafetyCopyList, ListingAndRestoringLeaveEveryCopyAsItWas)
{
    const QString folder = cases::SafetyCopiesFolder(DM->DatabasePath());
    // Removing the count file of the copy of the 11th makes it look like a copy made before counts
    // were kept.
    const QString withoutCount = folder + QStringLiteral("/WokandorDB-2026-12-11.gdb");
    ASSERT_TRUE(QFile::remove(cases::CaseCountFile(withoutCount)));
    const std::map<QString, QByteArray> before = checksums(folder);
    ASSERT_EQ(before.size(), 5u); // three copies, the counts of two

    withList([](TKopie &w) {
        // The copy without its count still shows 3 cases, counted from a private copy of it.
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 0)[2], QStringLiteral("błędna kopia"));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 1)[2], QStringLiteral("3"));
        EXPECT_EQ(row(control<QTreeWidget>(w, u"lvKopie"), 2)[2], QStringLiteral("2"));
    });
    std::map<QString, QByteArray> after = checksums(folder);
    // Listing wrote exactly one file, the missing count; it is left out so that every other file
    // can be compared byte for byte with before.
    ASSERT_EQ(after.count(QFileInfo(cases::CaseCountFile(withoutCount)).fileName()), 1u);
    after.erase(QFileInfo(cases::CaseCountFile(withoutCount)).fileName());
    EXPECT_EQ(after, before);

    withList([](TKopie &w) {
        // Restoring row 1, the copy of the 11th, gives the register its 3 cases, and the copies'
        // bytes stay the same afterwards.
        control<QTreeWidget>(w, u"lvKopie")->setCurrentItem(control<QTreeWidget>(w, u"lvKopie")->topLevelItem(1));
        Messages::expect(ui::Yes);
        Messages::expect();
        control<QPushButton>(w, u"btnPrzywroc")->click();
    });
    testsupport::pump();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Baza została zaimportowana"));
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 3);
    after = checksums(folder);
    after.erase(QFileInfo(cases::CaseCountFile(withoutCount)).fileName());
    EXPECT_EQ(after, before);
}

// On an office's server the copies are the server administrator's: no
// merge, no copy, and the list says so.
class OfficeSafetyCopies : public testsupport::OfficeTest { };

TEST_F(OfficeSafetyCopies, NothingIsMergedOrCopiedAndTheListSaysWhy)
{
    // On the server the register is not held by this desk alone, there is no leftover merge to
    // report, and the daily copy says NotHere with no note.
    ASSERT_TRUE(DM->OnServer());
    EXPECT_FALSE(cases::RegisterHeldAlone(*DM));
    EXPECT_TRUE(cases::MergeLeftoverFreeze(*DM).text.isEmpty());
    const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(*DM, day("2026-12-14"));
    EXPECT_EQ(out.kind, cases::SafetyCopyOutcome::NotHere);
    EXPECT_TRUE(out.note.isEmpty());
    TMain main;
    Main = &main;
    // The list explains that the server administrator makes the copies, shows none, and keeps the
    // restore button disabled.
    EXPECT_TRUE(testsupport::withModal([&main] { control<QAction>(main, u"ActionKopie")->trigger(); },
                                       [](QWidget *w) {
                                           auto *list = qobject_cast<TKopie *>(w);
                                           ASSERT_NE(list, nullptr);
                                           EXPECT_EQ(control<QLabel>(*list, u"lblFolder")->text(),
                                                     QStringLiteral("Program pracuje na bazie na serwerze: jej kopie "
                                                                    "bezpieczeństwa wykonuje administrator serwera."));
                                           EXPECT_FALSE(control<QPushButton>(*list, u"btnPrzywroc")->isEnabled());
                                           EXPECT_EQ(control<QTreeWidget>(*list, u"lvKopie")->topLevelItemCount(), 0);
                                           list->reject();
                                       }));
    // Main is cleared before `main` is destroyed at the end of the scope, so the global never
    // points at a destroyed window.
    Main = nullptr;
}

} // namespace
