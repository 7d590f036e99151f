// The conflict-of-interest window: the register's parties listed as the user
// types, the cases opened from the list, the list printed.

#include "register/Frmkonflikt.h"

#include "details/Frmszczegoly.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "register/Frmmain.h"
#include "reports/Frmraportkonflikt.h"
#include "store/Datamodule.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "support/sheetcheck.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// The window works alike with the register's word index (each search reads
// what it may find) and without it (every party read at once): the
// parameter says whether the index is made when the window opens, so that
// parties written before have their keys and parties changed later are
// noted.
class Conflict : public DbTest, public ::testing::WithParamInterface<bool> {
protected:
    // Main may point at a TMain that lived on the test body's stack and is gone by now, so it is
    // cleared before the base fixture tears the database down; delete on a null Konflikt does
    // nothing for tests that never opened the window.
    void TearDown() override
    {
        delete Konflikt;
        Main = nullptr;
        DbTest::TearDown();
    }

    // A case with its parties, each "Company|Surname|First name".
    QString addCase(const QString &zo, const QStringList &powody, const QStringList &pozwani,
                    const QString &sygnatura = QString())
    {
        // Builds the text the case row itself shows for one side: each party is split on "|" with
        // empty pieces dropped and rejoined with spaces, so "|Surname|First name" becomes "Surname
        // First name" and "Company||" becomes "Company", and several parties are joined by ", ".
        auto display = [](const QStringList &parties) {
            QStringList pieces;
            for (const QString &p : parties)
                pieces << p.split(QLatin1Char('|'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
            return pieces.join(QStringLiteral(", "));
        };
        // The case row carries the joined party text in its own columns, while the separate party
        // rows added below carry the pieces; insertCase returns the Lp that those party rows point
        // to through Lp_Sprawy.
        CaseRow r;
        r.zo = zo;
        r.powod = display(powody);
        r.pozwany = display(pozwani);
        r.sygnatura1 = sygnatura;
        const QString lp = insertCase(r);
        // Here the split keeps empty pieces, so the positions stay company, surname, first name,
        // and value() turns a missing piece into an empty string; each row takes its key from the
        // generator named for its table via GEN_ID(generator, 1).
        auto add = [&](const char *table, const char *generator, const QString &party) {
            const QStringList p = party.split(QLatin1Char('|'));
            exec(QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (GEN_ID(%2, 1), %3, "
                                "'%4', '%5', '%6')")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(generator), lp, p.value(0), p.value(1),
                          p.value(2)));
        };
        // Plaintiffs go to Powods and defendants to Pozwani; the window's "Strona" column tells
        // the two tables apart as "Powód" and "Pozwany".
        for (const QString &p : powody)
            add("Powods", "G_Powods", p);
        for (const QString &p : pozwani)
            add("Pozwani", "G_Pozwani", p);
        return lp;
    }

    // Nowak on both sides, a compound surname, a company.
    void addParties()
    {
        // Case A has a company plaintiff and a signature, B a hyphenated compound surname, and C a
        // company whose name has Polish letters, so that searches can be checked for word prefixes
        // inside compounds and for matching without diacritics.
        lpA = addCase(QStringLiteral("1/06"), {QStringLiteral("Budimex S.A.||")}, {QStringLiteral("|Nowak|Jan")},
                      QStringLiteral("I C 1/06"));
        lpB = addCase(QStringLiteral("2/06"), {QStringLiteral("|Kowalska-Nowak|Anna")}, {QStringLiteral("|Lis|Ewa")});
        lpC = addCase(QStringLiteral("3/06"), {QStringLiteral("|Zieliński|Adam")},
                      {QStringLiteral("Łódzkie Młyny Sp. z o.o.||")});
    }

    // Shows the window and waits until it is the active one.
    static void activate(QWidget *w)
    {
        // activateWindow alone may not take effect at once, so events are pumped in 10 ms steps
        // for up to 200 rounds (about 2 s); if the window never becomes active, the ASSERT ends
        // only this helper, and the failure is recorded for the test.
        w->show();
        w->activateWindow();
        for (int i = 0; i < 200 && QApplication::activeWindow() != w; ++i)
            testsupport::pump(10);
        ASSERT_EQ(QApplication::activeWindow(), w);
    }

    // `list`: the register's list the window opens cases through.
    TKonflikt &open(CaseList *list = nullptr)
    {
        // The window is created once per test and every later call returns it; with the parameter
        // true the word index is built before construction, because the window decides at creation
        // whether it searches through the index, and the EXPECT checks that it chose as asked.
        if (!Konflikt) {
            if (GetParam())
                cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams());
            // A null list is enough for tests that never open a case from the window.
            Konflikt = new TKonflikt(nullptr, list);
            EXPECT_EQ(Konflikt->Parties().Indexed(), GetParam());
        }
        return *Konflikt;
    }

    // The listed rows, each as its shown columns joined by "|".
    QStringList shown(const QList<int> &columns = {0, 1, 2})
    {
        QStringList out;
        // Reads the grid's model and not its painted cells, taking each cell's display text; the
        // default columns 0, 1 and 2 are side, ZO and party.
        QAbstractItemModel *m = control<VelmoGrid>(*Konflikt, u"casesGrid")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c : columns)
                cells << m->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    void type(const QString &text)
    {
        // Select-all and Delete empty the box first, so each call searches for exactly `text` and
        // never for what was typed before plus `text`.
        control<QLineEdit>(*Konflikt, u"eSzukaj")->setFocus();
        control<QLineEdit>(*Konflikt, u"eSzukaj")->selectAll();
        QTest::keyClick(control<QLineEdit>(*Konflikt, u"eSzukaj"), Qt::Key_Delete);
        // Keys for what a keyboard types; the rest as an input method or a
        // paste puts it in.
        bool ascii = true;
        // Only printable ASCII (0x20 to 0x7E) goes through key clicks; a string like "'%_\\" is
        // sent as keys, while Polish letters or "王" are inserted whole.
        for (QChar c : text)
            ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        if (ascii)
            QTest::keyClicks(control<QLineEdit>(*Konflikt, u"eSzukaj"), text);
        else
            control<QLineEdit>(*Konflikt, u"eSzukaj")->insert(text);
    }

    // The Lp of each case addParties adds, compared with CurrentCaseLp to tell which row is
    // current.
    QString lpA, lpB, lpC;
};

// Names the two instances of every TEST_P: ::testing::Bool() yields false and then true, so each
// test runs once without the word index and once with it.
std::string wordIndexName(const ::testing::TestParamInfo<bool> &param)
{
    return param.param ? "WithIndex" : "WithoutIndex";
}

INSTANTIATE_TEST_SUITE_P(WordIndex, Conflict, ::testing::Bool(), wordIndexName);

TEST_P(Conflict, WindowControlsAndCaption)
{
    TKonflikt &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sprawdzenie konfliktu interesów"));
    EXPECT_EQ(w.objectName(), QStringLiteral("Konflikt"));
    for (const char *name : {"lbSzukaj", "eSzukaj", "casesGrid", "lbLiczba", "btnDrukuj", "btnArkusz", "btnZamknij"})
        EXPECT_NE(w.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    QStringList titles;
    for (int c = 0; c < control<VelmoGrid>(w, u"casesGrid")->columnCount(); ++c)
        titles << control<VelmoGrid>(w, u"casesGrid")->column(c).title;
    EXPECT_EQ(titles,
              (QStringList{u"Strona"_s, u"ZO"_s, u"Osoba lub firma"_s, u"Sygnatury"_s, u"Druga strona"_s,
                           u"Rodzaj sprawy"_s, u"Komornik"_s}));
    // The box's own length limit is the register's limit for typed text, so typing can never pass
    // the register a longer search.
    EXPECT_EQ(control<QLineEdit>(w, u"eSzukaj")->maxLength(), cases::ConflictRegister::TypedLimit);
    // Nothing typed, nothing listed; nothing to print or export.
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(w.CountText(), QStringLiteral("Pozycji: 0"));
    EXPECT_FALSE(control<QPushButton>(w, u"btnDrukuj")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(w, u"btnArkusz")->isEnabled());
}

TEST_P(Conflict, ListFollowsTyping)
{
    addParties();
    TKonflikt &w = open();
    w.show();
    // In Warning mode the tester reports a broken model contract as a warning while the list is
    // rebuilt step by step, instead of stopping the test.
    QAbstractItemModelTester tester(control<VelmoGrid>(w, u"casesGrid")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // The table expects a match on the start of a surname, of a part of a compound surname or of a
    // company name, ignoring case and diacritics; a first name alone lists nothing, and quote,
    // wildcard and backslash characters, or a character absent from every name, list nothing and
    // raise no message.
    const struct {
        const char *typed;
        QStringList rows; // side|ZO|party
    } steps[] = {
        {"n", {u"Pozwany|1/06|Nowak Jan"_s, u"Powód|2/06|Kowalska-Nowak Anna"_s}},
        {"nowak", {u"Pozwany|1/06|Nowak Jan"_s, u"Powód|2/06|Kowalska-Nowak Anna"_s}},
        {"nowak jan", {u"Pozwany|1/06|Nowak Jan"_s}},
        {"jan", {}},
        {"LODZKIE sp. z o.o.", {u"Pozwany|3/06|Łódzkie Młyny Sp. z o.o."_s}},
        {"budimex", {u"Powód|1/06|Budimex S.A."_s}},
        {"zielinski", {u"Powód|3/06|Zieliński Adam"_s}},
        {"'%_\\", {}},
        {"王", {}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.typed);
        type(QString::fromUtf8(s.typed));
        EXPECT_EQ(shown(), s.rows);
        // The count label and the print button follow each step: "Pozycji: 0" and a disabled
        // button when nothing matches.
        EXPECT_EQ(w.CountText(), QStringLiteral("Pozycji: %1").arg(s.rows.size()));
        EXPECT_EQ(control<QPushButton>(w, u"btnDrukuj")->isEnabled(), !s.rows.isEmpty());
    }
    // The whole row of a case: its signatures, the other side, the kind, the bailiff.
    type(QStringLiteral("Nowak Jan"));
    // Columns 3 to 6 come from the case row: the signature given to case A, the other side's
    // joined text, and a kind and bailiff column that addCase does not set, so they show what
    // insertCase stores; "nie" is the bailiff text when no bailiff date is set.
    EXPECT_EQ(shown({3, 4, 5, 6}), QStringList({u"I C 1/06|Budimex S.A.|Eksmisja|nie"_s}));
    // After a search the first listed row is the current one.
    EXPECT_EQ(w.CurrentCaseLp(), lpA);
    // 1,000 characters are cut at the box's length.
    type(QString(1000, u'x'));
    // The box keeps only TypedLimit characters of the 1,000, matches nothing, and no message box
    // appears along the way.
    EXPECT_EQ(control<QLineEdit>(w, u"eSzukaj")->text().size(), cases::ConflictRegister::TypedLimit);
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(Messages::seen().size(), 0u);
}

TEST_P(Conflict, KeysMoveThroughTheListAndEnterOpensTheCase)
{
    addParties();
    TMain main;
    Main = &main;
    // Passing the register's list is what lets Enter and double-click open a case's details.
    TKonflikt &w = open(&main.List());
    // Key events go to the focused widget of the active window only, so the window must be active
    // before keys are sent.
    activate(&w);
    type(QStringLiteral("nowak"));
    EXPECT_EQ(w.CurrentCaseLp(), lpA);
    // Down from the box moves to the next row.
    QTest::keyClick(control<QLineEdit>(w, u"eSzukaj"), Qt::Key_Down);
    EXPECT_EQ(w.CurrentCaseLp(), lpB);
    EXPECT_TRUE(control<VelmoGrid>(w, u"casesGrid")->hasFocus());
    QTest::keyClick(control<VelmoGrid>(w, u"casesGrid"), Qt::Key_Up);
    EXPECT_EQ(w.CurrentCaseLp(), lpA);
    // End goes to the last of the two listed rows, which is B.
    QTest::keyClick(control<VelmoGrid>(w, u"casesGrid"), Qt::Key_End);
    EXPECT_EQ(w.CurrentCaseLp(), lpB);
    // The wheel moves through the listed rows only.
    testsupport::turnWheel(control<VelmoGrid>(w, u"casesGrid"), 120);
    EXPECT_EQ(w.CurrentCaseLp(), lpA);

    // Enter opens the details of the current case, the way the register does;
    // a party changed there is listed as it is now.
    bool opened = false;
    // withModal performs the first action and hands the modal window that opens to the second;
    // that handler must close the window, or the modal loop, and with it the test, does not
    // return.
    testsupport::withModal([&] { QTest::keyClick(control<VelmoGrid>(w, u"casesGrid"), Qt::Key_Return); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               opened = true;
                               EXPECT_EQ(s->CaseLp(), lpA);
                               QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
                           });
    EXPECT_TRUE(opened);
    // The surname is changed in the database between the two openings; after the second details
    // window closes, the list must show the new surname, which still starts with the typed text.
    exec(QStringLiteral("UPDATE Pozwani SET Nazwisko = 'Nowakowski' WHERE Lp_Sprawy = ") + lpA);
    opened = false;
    testsupport::withModal([&] { QTest::keyClick(control<QLineEdit>(w, u"eSzukaj"), Qt::Key_Return); },
                           [&](QWidget *window) {
                               opened = qobject_cast<TSzczegoly *>(window) != nullptr;
                               // Escape may leave the dialog open, so it is rejected explicitly to
                               // make sure the modal loop ends.
                               QTest::keyClick(window, Qt::Key_Escape);
                               if (window->isVisible())
                                   static_cast<QDialog *>(window)->reject();
                           });
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown(), QStringList({u"Pozwany|1/06|Nowakowski Jan"_s, u"Powód|2/06|Kowalska-Nowak Anna"_s}));
    // The row that was current stays current.
    EXPECT_EQ(w.CurrentCaseLp(), lpA);
}

TEST_P(Conflict, DoubleClickOnARowOpensItsCaseAndOnATitleNothing)
{
    addParties();
    TMain main;
    Main = &main;
    TKonflikt &w = open(&main.List());
    w.show();
    type(QStringLiteral("nowak"));
    QWidget *cells = control<VelmoGrid>(w, u"casesGrid")->viewport();
    // The centre of the party cell in the second row: the single click makes B current, and the
    // double-click on the same point opens B, not A.
    const QPoint second = control<VelmoGrid>(w, u"casesGrid")
                              ->visualRect(control<VelmoGrid>(w, u"casesGrid")->model()->index(1, 2))
                              .center();
    QTest::mouseClick(cells, Qt::LeftButton, {}, second);
    bool opened = false;
    testsupport::withModal([&] { QTest::mouseDClick(cells, Qt::LeftButton, {}, second); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               opened = true;
                               EXPECT_EQ(s->CaseLp(), lpB);
                               QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
                           });
    EXPECT_TRUE(opened);
    // On a title: nothing opens.
    QWidget *titles = control<VelmoGrid>(w, u"casesGrid")->horizontalHeader()->viewport();
    // (20, 5) lies on the first column's title in the header's viewport; after 50 ms of events no
    // modal window may be open.
    QTest::mouseClick(titles, Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseDClick(titles, Qt::LeftButton, {}, QPoint(20, 5));
    testsupport::pump(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(Conflict, MenuItemAndToolButtonOpenTheWindowModally)
{
    addParties();
    // Here the window is created by the main window, not by open(), so the index is built directly
    // beforehand for the main window's window to find it.
    if (GetParam())
        cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams());
    TMain main;
    Main = &main;
    activate(&main);
    EXPECT_EQ(control<QAction>(main, u"ActionKonflikt")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // The shortcut is no other command's.
    for (QAction *a : main.findChildren<QAction *>())
        if (a != control<QAction>(main, u"ActionKonflikt") && a != control<QAction>(main, u"miKonflikt")) {
            EXPECT_NE(a->shortcut(), control<QAction>(main, u"ActionKonflikt")->shortcut())
                << a->objectName().toStdString();
        }
    EXPECT_EQ(control<QToolButton>(main, u"btnKonflikt")->text(), QStringLiteral("Konflikt"));
    // Three routes to the window, each run in turn: the menu item, the tool button, and the
    // shortcut, before which the main window is made active again so the key sequence reaches it.
    for (const auto &run : std::vector<std::function<void()>>{
             [&] { control<QAction>(main, u"miKonflikt")->trigger(); },
             [&] { control<QToolButton>(main, u"btnKonflikt")->click(); },
             [&] {
                 activate(&main);
                 QTest::keySequence(&main, control<QAction>(main, u"ActionKonflikt")->shortcut());
             }}) {
        bool opened = false;
        testsupport::withModal(run, [&](QWidget *window) {
            EXPECT_EQ(Konflikt->Parties().Indexed(), GetParam());
            opened = window == Konflikt && Konflikt->isModal();
            // A window opened from the main window is given the register's list, so cases open
            // from it the same way as from the register.
            EXPECT_EQ(Konflikt->List(), &main.List()); // the register's own route to a case
            QTest::keyClicks(control<QLineEdit>(*Konflikt, u"eSzukaj"), QStringLiteral("nowak"));
            EXPECT_EQ(Konflikt->RowCount(), 2);
            QTest::mouseClick(control<QPushButton>(*Konflikt, u"btnZamknij"), Qt::LeftButton);
        });
        EXPECT_TRUE(opened);
        // Closing the window leaves the global pointer null, so the next route creates a fresh
        // window and TearDown's delete finds nothing.
        EXPECT_EQ(Konflikt, nullptr);
    }
}

// The printout: the rows the window lists, what was searched for and how many.
TEST_P(Conflict, PrintsTheListedRows)
{
    addParties();
    TKonflikt &w = open();
    w.show();
    type(QStringLiteral("Nowak"));
    bool seen = false;
    // whenReady is armed before the click, because the click shows the preview modally; the check
    // runs once the preview and the report exist and every page is laid out, and closing the
    // preview lets the click return.
    testsupport::whenReady(
        &w, [] { return RaportKonfliktPodglad && RaportKonflikt && RaportKonflikt->Pages()->complete(); },
        [&] {
            seen = true;
            EXPECT_EQ(RaportKonfliktPodglad->windowTitle(), QStringLiteral("Konflikt interesów"));
            // By the time the pages are complete the busy cursor set for the printout must be
            // gone.
            EXPECT_FALSE(ui::isBusyCursor());
            const report::PageStore &store = *RaportKonflikt->Pages();
            ASSERT_EQ(store.count(), 1);
            const QStringList texts = store.page(0)->allTexts();
            for (const char *text :
                 {"Wokandor: Konflikt interesów", "Szukano: „Nowak”", "Pozycji:", "2", "Strona", "Osoba lub firma",
                  "Druga strona", "Nowak Jan", "Kowalska-Nowak Anna", "I C 1/06", "Budimex S.A.", "Lis Ewa"})
                EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
            // The printout holds the listed rows only: the third case, which "Nowak" does not
            // match, is absent.
            EXPECT_FALSE(texts.contains(QStringLiteral("Zieliński Adam")));
            control<QToolButton>(*RaportKonfliktPodglad, u"btnZamknij")->click();
        });
    control<QPushButton>(w, u"btnDrukuj")->click();
    EXPECT_TRUE(seen);
    // Closing the preview clears its global pointer.
    EXPECT_EQ(RaportKonfliktPodglad, nullptr);
    // The window's list stays as it was.
    EXPECT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.CurrentCaseLp(), lpA);
}

// The listed rows to a workbook, each cell the text the list shows.
TEST_P(Conflict, ListedRowsGoToAWorkbookAsShown)
{
    addParties();
    // A bailiff date on case B makes its "Komornik" cell "tak, 2006-12-24" instead of "nie", which
    // the last check finds in the workbook.
    exec(QStringLiteral("UPDATE Sprawy SET Data_komornika = '2006-12-24' WHERE Lp = %1").arg(lpB));
    TKonflikt &w = open();
    type(QStringLiteral("nowak"));
    ASSERT_EQ(w.RowCount(), 2);
    QTemporaryDir out;
    // The save dialog is answered in advance with a path in the temporary folder, so no file
    // dialog waits for a user.
    ui::queueFileAnswer(out.filePath(QStringLiteral("konflikt.xlsx")));
    // One message box is expected: the count of rows written.
    Messages::expect();
    control<QPushButton>(w, u"btnArkusz")->click();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisano pozycji: 2"));
    const testsupport::SheetRead r = testsupport::readXlsx(out.filePath(QStringLiteral("konflikt.xlsx")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheets, QStringList{u"Konflikt"_s});
    QStringList rows;
    for (const auto &row : r.rows) {
        QStringList cells;
        for (const testsupport::SheetCell &c : row) {
            // Every cell is stored as a string ("s") or without a type, so a ZO such as "1/06" or
            // a date is not turned into a number or a date by the spreadsheet.
            EXPECT_TRUE(c.type == u"s"_s || c.type.isEmpty()) << c.value.toStdString();
            cells << c.value;
        }
        rows << cells.join(u'|');
    }
    // The first sheet row holds the column titles, and each following row equals the text the grid
    // shows in all seven columns.
    QStringList listed = {u"Strona|ZO|Osoba lub firma|Sygnatury|Druga strona|Rodzaj sprawy|Komornik"_s};
    for (const QString &row : shown({0, 1, 2, 3, 4, 5, 6}))
        listed << row;
    EXPECT_EQ(rows, listed);
    EXPECT_TRUE(rows.join(u'\n').contains(u"tak, 2006-12-24"_s));
}

} // namespace
