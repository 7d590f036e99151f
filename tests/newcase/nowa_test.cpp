// The new-case window: its controls, the suggestion lists, the nine checks
// of ValidateNewCase, the key filter of "WPS" and the save of a case with all
// its rows in one transaction.

#include "newcase/Frmnowa.h"

#include "store/Datamodule.h"
#include "newcase/Frmhistoriadodaj.h"
#include "newcase/Frmkosztdodaj.h"
#include "newcase/Frmpowoddodaj.h"
#include "newcase/Frmpozwanydodaj.h"
#include "newcase/Frmterminydodaj.h"
#include "newcase/Frmwynagrodzeniedodaj.h"
#include "register/Frmmain.h"
#include "support/controls.h"
#include "support/dbfixture.h"

#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

using testsupport::Messages;

namespace {

// Exercises the new-case dialog TNowa against a test database. Each test opens a fresh window,
// fills its fields directly or edits the collected rows through ChangeRows, then calls
// ValidateNewCase or okButtonClick. It then checks the captured messages, the focus, the busy
// cursor and the rows stored. The fixture pins the clock so that date defaults are fixed. snapshot
// and storedRows, which sums the eight tables listed here, let a test prove that a refused or
// failed save changed neither the window nor the database. Failures are produced inside the test
// database itself, with triggers raising a custom exception and with a dropped generator.
const QString kTables[] = {QStringLiteral("Sprawy"),  QStringLiteral("Terminy"),       QStringLiteral("Historia_akt"),
                           QStringLiteral("Koszty"),  QStringLiteral("Wynagrodzenie"), QStringLiteral("Powods"),
                           QStringLiteral("Pozwani"), QStringLiteral("Szczegoly")};

// Gives each test a database prepared by DbTest and at most one live window in w. Each call to
// open() destroys the window opened before it.
class NowaTest : public testsupport::DbTest {
protected:
    // The clock is set after the base setup so that every window created by the test reads the
    // same "today", as the bailiff-date default checked in FieldsStartEmptyWithTheirLimits shows.
    void SetUp() override
    {
        DbTest::SetUp();
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(9, 30)));
    }

    // The statement observer is cleared first so that a lambda capturing a finished test's local
    // list is never called again. The window is then destroyed before the base fixture's teardown
    // runs.
    void TearDown() override
    {
        sql::setStatementObserver({});
        w.reset();
        DbTest::TearDown();
    }

    // Resetting w deletes any earlier window, so a reference returned by a previous open() must
    // not be used after the next call.
    TNowa &open()
    {
        w = std::make_unique<TNowa>(nullptr);
        w->show();
        testsupport::pump();
        return *w;
    }

    // A case that passes every check: one plaintiff, one defendant, a number
    // and a kind.
    static void fillValid(TNowa &n)
    {
        // The party list and its display text are set separately because step 1 of ValidateNewCase
        // refuses the plaintiff when either of them is empty, as the two extra cases after the
        // step loop show.
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PowodEntries = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")}};
        });
        control<QLineEdit>(n, u"ePowod")->setText(QStringLiteral("Kowalski Jan"));
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.PozwanyEntries = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Anna")}};
        });
        control<QLineEdit>(n, u"ePozwany")->setText(QStringLiteral("Nowak Anna"));
        // "12/06" has the digits, slash and two-digit year that CaseNumberShapes accepts, and its
        // sort key is 206 * 10000 + 12 = 2060012.
        control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("12/06"));
        control<QComboBox>(n, u"cbRodzaj")->setEditText(QStringLiteral("Eksmisja"));
    }

    // Every column of the first row of a select, NULL as "<NULL>".
    QStringList row(const QString &select)
    {
        // With no row selected an empty list is returned, so a comparison with an expected row
        // fails cleanly instead of reading past the end.
        const QList<QStringList> r = rows(select);
        return r.isEmpty() ? QStringList() : r.first();
    }

    // Sums the row counts of all eight tables in kTables; zero after a failed save shows that
    // nothing of the case or its child rows was left behind.
    int storedRows()
    {
        int total = 0;
        for (const QString &t : kTables)
            total += count(t);
        return total;
    }

    // What the user sees and entered, to prove that a refusal changes nothing.
    static QStringList snapshot(const TNowa &n)
    {
        // The first fifteen entries are the visible fields and both documents, with the "WPS" text
        // at index 4. The step loop relies on that index when it excludes the completed amount.
        QStringList s = {control<QLineEdit>(n, u"ePowod")->text(),
                         control<QLineEdit>(n, u"ePozwany")->text(),
                         control<QLineEdit>(n, u"eZO")->text(),
                         control<QComboBox>(n, u"cbRodzaj")->currentText(),
                         control<QLineEdit>(n, u"eWartosc")->text(),
                         control<QLineEdit>(n, u"eAdres")->text(),
                         control<QLineEdit>(n, u"eRejon")->text(),
                         control<QComboBox>(n, u"cbMiejscowosc")->currentText(),
                         control<QLineEdit>(n, u"eSygnatura1")->text(),
                         control<QLineEdit>(n, u"eSygnatura2")->text(),
                         control<QLineEdit>(n, u"eSygnatura3")->text(),
                         control<QCheckBox>(n, u"cbKomornik")->isChecked() ? QStringLiteral("T") : QStringLiteral("N"),
                         control<QDateEdit>(n, u"dtDataKomornika")->date().toString(Qt::ISODate),
                         QString::fromLatin1(n.Rows().NotatkiDoc),
                         QString::fromLatin1(n.Rows().OrzeczeniaDoc)};
        // The six list sizes catch a refusal that would add or drop collected rows without
        // touching any visible field.
        s << QString::number(n.Rows().PowodEntries.size()) << QString::number(n.Rows().PozwanyEntries.size())
          << QString::number(n.Rows().TerminyEntries.size()) << QString::number(n.Rows().HistoriaEntries.size())
          << QString::number(n.Rows().KosztyEntries.size()) << QString::number(n.Rows().WynagrodzenieEntries.size());
        return s;
    }

    // Owns the window under test; TearDown resets it before the database fixture is torn down.
    std::unique_ptr<TNowa> w;
};

// ---------------------------------------------------------------------------
// The screen

TEST_F(NowaTest, WindowHasItsCaptionSizeAndTitleBar)
{
    TNowa &n = open();
    EXPECT_EQ(n.windowTitle(), QStringLiteral("Nowa sprawa"));
    EXPECT_EQ(n.size(), QSize(760, 555));
    // Equal minimum and maximum sizes mean the window has a fixed size and cannot be resized by
    // the user.
    EXPECT_EQ(n.minimumSize(), n.maximumSize());
    const Qt::WindowFlags f = n.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowContextHelpButtonHint);

    QStringList boxes;
    for (QGroupBox *b : n.findChildren<QGroupBox *>())
        boxes << b->title();
    // Titles are checked by membership, not position, so group-box order and nesting do not
    // matter; streaming the caption names the missing one in a failure.
    for (const char *caption :
         {"Powód", "Pozwany", "Szczegóły", "Dane sprawy", "Sygnatury", "Terminy rozpraw", "Koszt prowadzenia sprawy",
          "Wynagrodzenie radcy prawnego", "Orzeczenia sądu", "Notatki", "Historia akt"})
        EXPECT_TRUE(boxes.contains(QString::fromUtf8(caption))) << caption;
    QStringList labels;
    for (QLabel *l : n.findChildren<QLabel *>())
        labels << l->text();
    for (const char *caption : {"ZO:", "Rodzaj sprawy:", "WPS:", "Adres lokalu:", "Rejon:", "Miejscowość:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(control<QCheckBox>(n, u"cbKomornik")->text(), QStringLiteral("Oddano do komornika:"));

    for (QPushButton *b : {control<QPushButton>(n, u"btnPowod"), control<QPushButton>(n, u"btnPozwany"),
                           control<QPushButton>(n, u"btnTerminy"), control<QPushButton>(n, u"btnKoszt"),
                           control<QPushButton>(n, u"btnWynagrodzenie"), control<QPushButton>(n, u"btnOrzeczenia"),
                           control<QPushButton>(n, u"btnNotatki"), control<QPushButton>(n, u"btnHistoria")})
        EXPECT_EQ(b->text(), QStringLiteral("Zmień"));
    EXPECT_EQ(control<QPushButton>(n, u"okButton")->text(), QStringLiteral("OK"));
    EXPECT_EQ(control<QPushButton>(n, u"cancelButton")->text(), QStringLiteral("Anuluj"));
    // The splitter holds the plaintiffs' and the defendants' boxes.
    ASSERT_EQ(control<QSplitter>(n, u"Splitter")->count(), 2);
    EXPECT_EQ(control<QSplitter>(n, u"Splitter")->widget(0), control<QGroupBox>(n, u"gbPowod"));
    EXPECT_EQ(control<QSplitter>(n, u"Splitter")->widget(1), control<QGroupBox>(n, u"gbPozwany"));
}

TEST_F(NowaTest, FieldsStartEmptyWithTheirLimits)
{
    TNowa &n = open();
    struct Limit {
        QLineEdit *edit;
        int max;
    };
    // The kind and town boxes are editable combo boxes, so their length limits are read from the
    // embedded line edit.
    for (const Limit &l :
         {Limit{control<QLineEdit>(n, u"eZO"), 8}, Limit{control<QComboBox>(n, u"cbRodzaj")->lineEdit(), 30},
          Limit{control<QLineEdit>(n, u"eWartosc"), 12}, Limit{control<QLineEdit>(n, u"eAdres"), 40},
          Limit{control<QLineEdit>(n, u"eRejon"), 2}, Limit{control<QComboBox>(n, u"cbMiejscowosc")->lineEdit(), 20},
          Limit{control<QLineEdit>(n, u"eSygnatura1"), 20}, Limit{control<QLineEdit>(n, u"eSygnatura2"), 20},
          Limit{control<QLineEdit>(n, u"eSygnatura3"), 20}}) {
        EXPECT_EQ(l.edit->maxLength(), l.max);
        EXPECT_TRUE(l.edit->text().isEmpty());
    }
    EXPECT_TRUE(control<QComboBox>(n, u"cbRodzaj")->isEditable());
    EXPECT_TRUE(control<QComboBox>(n, u"cbMiejscowosc")->isEditable());
    // The party texts are read-only and skipped by Tab; they are filled only from the party
    // dialogs, which PartyDialogsHandOverAndTakeBack opens.
    for (QLineEdit *e : {control<QLineEdit>(n, u"ePowod"), control<QLineEdit>(n, u"ePozwany")}) {
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_FALSE(e->focusPolicy() & Qt::TabFocus);
    }
    for (QTextEdit *re : {control<QTextEdit>(n, u"reOrzeczenie"), control<QTextEdit>(n, u"reNotatki")}) {
        EXPECT_TRUE(re->isReadOnly());
        EXPECT_EQ(re->lineWrapMode(), QTextEdit::NoWrap);
        EXPECT_FALSE(re->focusPolicy() & Qt::TabFocus);
    }

    // The bailiff date: today, disabled until the box is ticked.
    EXPECT_FALSE(control<QCheckBox>(n, u"cbKomornik")->isChecked());
    // The default equals the date pinned in SetUp, not the real date, which is why the clock is
    // fixed before the window is created.
    EXPECT_EQ(control<QDateEdit>(n, u"dtDataKomornika")->date(), QDate(2006, 11, 27));
    EXPECT_TRUE(control<QDateEdit>(n, u"dtDataKomornika")->calendarPopup());
    EXPECT_FALSE(control<QDateEdit>(n, u"dtDataKomornika")->isEnabled());
    // Each click toggles the box, and the date edit follows it both ways.
    control<QCheckBox>(n, u"cbKomornik")->click();
    EXPECT_TRUE(control<QDateEdit>(n, u"dtDataKomornika")->isEnabled());
    control<QCheckBox>(n, u"cbKomornik")->click();
    EXPECT_FALSE(control<QDateEdit>(n, u"dtDataKomornika")->isEnabled());

    // Before any save, the new key and the sort key are empty, no company flag or ruling
    // confirmation is set, and no dialog position has been remembered.
    EXPECT_TRUE(n.NewCaseLp().isEmpty());
    EXPECT_TRUE(n.ZOLpText().isEmpty());
    EXPECT_FALSE(n.Rows().PowodFirma);
    EXPECT_FALSE(n.Rows().OrzeczeniaConfirmed);
    EXPECT_FALSE(n.PowodBounds().has_value());
}

TEST_F(NowaTest, SummaryGridsShowTitlesEmptyRowsAndEntries)
{
    TNowa &n = open();
    struct Grid {
        QTableWidget *grid;
        QStringList titles;
        int rows;
    };
    const QStringList dated = {QStringLiteral("Data"), QStringLiteral("Uwagi")};
    const QStringList amounts = {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")};
    // The dated grids start with nine placeholder rows and the amount grids with four, each 20
    // pixels high; none of them can be edited or tabbed into.
    for (const Grid &g :
         {Grid{control<SummaryGrid>(n, u"sgTerminy"), dated, 9}, Grid{control<SummaryGrid>(n, u"sgKoszt"), amounts, 4},
          Grid{control<SummaryGrid>(n, u"sgWynagrodzenie"), amounts, 4},
          Grid{control<SummaryGrid>(n, u"sgHistoria"), dated, 9}}) {
        ASSERT_EQ(g.grid->columnCount(), g.titles.size());
        for (int c = 0; c < g.titles.size(); ++c)
            EXPECT_EQ(g.grid->horizontalHeaderItem(c)->text(), g.titles[c]);
        EXPECT_TRUE(g.grid->horizontalHeader()->font().bold());
        EXPECT_EQ(g.grid->rowCount(), g.rows);
        for (int r = 0; r < g.rows; ++r)
            EXPECT_EQ(g.grid->rowHeight(r), 20);
        EXPECT_EQ(g.grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(g.grid->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_FALSE(g.grid->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(g.grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }

    // ChangeRows edits the collected entries; the test then calls ShowTerminy to rebuild the grid
    // from them.
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.TerminyEntries = {{QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
                                    {QStringLiteral("2007-01-15"), QStringLiteral("")}};
    });
    n.ShowTerminy();
    // Two entries give exactly two rows, so the nine placeholder rows are replaced rather than
    // filled in.
    ASSERT_EQ(control<SummaryGrid>(n, u"sgTerminy")->rowCount(), 2);
    EXPECT_EQ(control<SummaryGrid>(n, u"sgTerminy")->item(0, 0)->text(), QStringLiteral("2006-12-04"));
    EXPECT_EQ(control<SummaryGrid>(n, u"sgTerminy")->item(0, 1)->text(), QStringLiteral("sala 12"));
    EXPECT_EQ(control<SummaryGrid>(n, u"sgTerminy")->item(1, 0)->text(), QStringLiteral("2007-01-15"));
    // Dates are centred, while amounts are right-aligned, as the cost grid below shows.
    EXPECT_EQ(control<SummaryGrid>(n, u"sgTerminy")->item(0, 0)->textAlignment(), int(Qt::AlignCenter));

    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.KosztyEntries = {
            {QStringLiteral("2006-11-30"), QStringLiteral("120.50"), QStringLiteral("opłata sądowa")}};
    });
    n.ShowKoszty();
    ASSERT_EQ(control<SummaryGrid>(n, u"sgKoszt")->rowCount(), 1);
    EXPECT_EQ(control<SummaryGrid>(n, u"sgKoszt")->item(0, 1)->text(), QStringLiteral("120.50"));
    EXPECT_EQ(control<SummaryGrid>(n, u"sgKoszt")->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(control<SummaryGrid>(n, u"sgKoszt")->item(0, 2)->text(), QStringLiteral("opłata sądowa"));
    // Cells carry no editable flag, matching the grid's NoEditTriggers, so entries change only
    // through their dialog.
    EXPECT_FALSE(control<SummaryGrid>(n, u"sgKoszt")->item(0, 2)->flags() & Qt::ItemIsEditable);
}

TEST_F(NowaTest, SuggestionListsComeFromTheRegisterAndStartEmpty)
{
    // Each call stores one register case with a number, a kind and a town; the window reads its
    // suggestion lists from these rows when it opens.
    auto add = [this](const char *zo, const char *kind, const char *town) {
        CaseRow r;
        r.zo = QString::fromUtf8(zo);
        r.rodzaj = QString::fromUtf8(kind);
        r.miejscowosc = QString::fromUtf8(town);
        insertCase(r);
    };
    add("1/06", "Zapłata", "Sopot");
    add("2/06", "Eksmisja", "Gdańsk");
    // A case with a blank kind and a blank town, used to see how blanks show up in the lists.
    add("3/06", "", "");
    add("4/06", "Zapłata", "Łódź");
    add("5/06", "Eksmisja", "Lublin");

    TNowa &n = open();
    QStringList kinds, towns;
    for (int i = 0; i < control<QComboBox>(n, u"cbRodzaj")->count(); ++i)
        kinds << control<QComboBox>(n, u"cbRodzaj")->itemText(i);
    for (int i = 0; i < control<QComboBox>(n, u"cbMiejscowosc")->count(); ++i)
        towns << control<QComboBox>(n, u"cbMiejscowosc")->itemText(i);
    // Both lists hold distinct values in sorted order. The kind list starts with one empty item
    // while the town list has none. The town order is alphabetical with Polish letters in place,
    // so "Łódź" falls between "Lublin" and "Sopot".
    EXPECT_EQ(kinds, (QStringList{QString(), QStringLiteral("Eksmisja"), QStringLiteral("Zapłata")}));
    EXPECT_EQ(towns,
              (QStringList{QStringLiteral("Gdańsk"), QStringLiteral("Lublin"), QStringLiteral("Łódź"),
                           QStringLiteral("Sopot")}));
    // Nothing is preselected, so an untouched combo box reads as empty for the kind check.
    EXPECT_EQ(control<QComboBox>(n, u"cbRodzaj")->currentIndex(), -1);
    EXPECT_TRUE(control<QComboBox>(n, u"cbRodzaj")->currentText().isEmpty());
    EXPECT_EQ(control<QComboBox>(n, u"cbMiejscowosc")->currentIndex(), -1);
    EXPECT_TRUE(control<QComboBox>(n, u"cbMiejscowosc")->currentText().isEmpty());
    // Loading the suggestions leaves the insert query neither open nor prepared, and the busy
    // cursor is gone once the window is shown.
    EXPECT_FALSE(n.Session().qDodajSprawe()->isOpen());
    EXPECT_FALSE(n.Session().qDodajSprawe()->prepared());
    EXPECT_FALSE(ui::isBusyCursor());
}

// ---------------------------------------------------------------------------
// ValidateNewCase

struct Refusal {
    const char *text;
    const char *caption;
    ui::Icon icon;
    const char *focus;
};

// One expected refusal per check, indexed by step minus one. Entries 3 and 4 share a text: step 4
// refuses a number already in the register, and step 5 refuses a malformed one. So the uniqueness
// lookup runs before the shape check. The two "WPS" checks are errors and the rest are warnings.
const Refusal kStep[] = {
    {"Powod nie został określony", "Uwaga", ui::Icon::Warning, "btnPowod"},
    {"Pozwany nie został określony", "Uwaga", ui::Icon::Warning, "btnPozwany"},
    {"Pole \"ZO\" nie może być puste", "Uwaga", ui::Icon::Warning, "eZO"},
    {"Podany numer ZO jest nieprawidłowy", "Uwaga", ui::Icon::Warning, "eZO"},
    {"Podany numer ZO jest nieprawidłowy", "Uwaga", ui::Icon::Warning, "eZO"},
    {"Pole \"Rodzaj sprawy\" nie może być puste", "Uwaga", ui::Icon::Warning, "cbRodzaj"},
    {"Pola \"WPS\" zawiera niepoprawną wartość", "Błąd", ui::Icon::Error, "eWartosc"},
    {"Przekroczono zakres w polu \"WPS\"", "Błąd", ui::Icon::Error, "eWartosc"},
    {"Podany rejon jest nieprawidłowy", "Uwaga", ui::Icon::Warning, "eRejon"},
};

// Resolves an object name from the tables in this file to the widget that should hold focus.
QWidget *namedFocus(TNowa &n, const char *name)
{
    return control<QWidget>(n, QString::fromLatin1(name));
}

// A widget holds the focus for the window when it is the window's focus
// widget, or a child of it (the line edit of a combo box).
bool hasFocusIn(TNowa &n, QWidget *target)
{
    QWidget *f = n.focusWidget();
    // The ancestor test lets a combo box count as focused when its embedded line edit has the
    // focus.
    return f && (f == target || target->isAncestorOf(f));
}

// Checks the last captured message, so callers assert the message count themselves where it
// matters. Every refusal offers only an OK button and leaves the normal cursor.
void expectRefusal(TNowa &n, const Refusal &r)
{
    ASSERT_FALSE(Messages::seen().empty());
    const ui::Message &m = Messages::last();
    EXPECT_EQ(m.text, QString::fromUtf8(r.text));
    EXPECT_EQ(m.caption, QString::fromUtf8(r.caption));
    EXPECT_EQ(m.icon, r.icon);
    EXPECT_EQ(m.buttons, ui::Buttons(ui::Ok));
    EXPECT_TRUE(hasFocusIn(n, namedFocus(n, r.focus))) << "focus expected on " << r.focus;
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(NowaTest, ValidateNewCaseRunsItsNineStepsInOrder)
{
    // An existing 7/05 lets step 4, the uniqueness check, fail when breaker 4 types that number.
    insertCase({.zo = QStringLiteral("7/05")});

    // What breaks each step; a case for step k breaks step k and every later
    // step that concerns another field, so that only the order decides which
    // message comes.
    struct Breaker {
        const char *field;
        std::function<void(TNowa &)> apply;
    };
    // Listed in step order. Steps 3 to 5 all break "zo" and steps 7 and 8 both break "wps", so at
    // most one breaker per field is applied in a run.
    const Breaker breakers[] = {
        {"powod", [](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.PowodEntries.clear(); }); }},
        {"pozwany", [](TNowa &n) { control<QLineEdit>(n, u"ePozwany")->clear(); }},
        {"zo", [](TNowa &n) { control<QLineEdit>(n, u"eZO")->clear(); }},
        {"zo", [](TNowa &n) { control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("7/05")); }},
        {"zo", [](TNowa &n) { control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("7/5")); }},
        {"rodzaj", [](TNowa &n) { control<QComboBox>(n, u"cbRodzaj")->setEditText(QString()); }},
        {"wps", [](TNowa &n) { control<QLineEdit>(n, u"eWartosc")->setText(QStringLiteral("1.234")); }},
        {"wps", [](TNowa &n) { control<QLineEdit>(n, u"eWartosc")->setText(QStringLiteral("1000000000")); }},
        {"rejon", [](TNowa &n) { control<QLineEdit>(n, u"eRejon")->setText(QStringLiteral("16")); }},
    };

    // For step k the loop applies breaker k, then each later breaker whose field is still
    // untouched. For example, step 3 clears ZO, skips the two later ZO breakers, then empties the
    // kind, types 1.234 and sets region 16. Only the empty-ZO message may then appear, which
    // proves that ZO is checked before kind, "WPS" and region.
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step + 1);
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        // A valid "WPS" value, so that at step 9 only the region is wrong and the amount check
        // passes first.
        control<QLineEdit>(n, u"eWartosc")->setText(QStringLiteral("7"));
        QStringList touched;
        for (int later = step; later < 9; ++later) {
            if (later > step && touched.contains(QString::fromLatin1(breakers[later].field)))
                continue;
            touched << QString::fromLatin1(breakers[later].field);
            breakers[later].apply(n);
        }
        const QStringList before = snapshot(n);
        // Precedes every call that must show a message; the overload taking a button also chooses
        // the reply, as the party-conflict test shows.
        Messages::expect();
        EXPECT_FALSE(n.ValidateNewCase());
        // Exactly one message: the first failing check stops the validation.
        EXPECT_EQ(Messages::seen().size(), 1u);
        expectRefusal(n, kStep[step]);
        // Nothing changes, except that a valid "WPS" checked before the
        // failing step has been completed to two decimals.
        QStringList after = snapshot(n);
        // At step 9 the amount check has already passed and rewritten "7" as "7.00", so that entry
        // is checked on its own and then excluded from the comparison.
        if (step == 8) {
            EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("7.00"));
            after[4] = before[4];
        }
        EXPECT_EQ(after, before);
    }

    // Step 1 also fails when the list is filled but the display text is empty.
    {
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        control<QLineEdit>(n, u"ePowod")->clear();
        Messages::expect();
        EXPECT_FALSE(n.ValidateNewCase());
        expectRefusal(n, kStep[0]);
    }
    // Step 2: the defendants' list empty, their text set.
    {
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        n.ChangeRows([&](TNowa::Collected &collected) { collected.PozwanyEntries.clear(); });
        Messages::expect();
        EXPECT_FALSE(n.ValidateNewCase());
        expectRefusal(n, kStep[1]);
    }

    // All pass.
    Messages::reset();
    TNowa &n = open();
    fillValid(n);
    control<QLineEdit>(n, u"eWartosc")->setText(QStringLiteral("1500"));
    control<QLineEdit>(n, u"eRejon")->setText(QStringLiteral("3"));
    EXPECT_TRUE(n.ValidateNewCase());
    EXPECT_TRUE(Messages::seen().empty());
    // An accepted "WPS" is completed to two decimals in the field, and the sort key for 12/06 is
    // 206 * 10000 + 12.
    EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(n.ZOLpText(), QString::number(206 * 10000 + 12));
    // Sprawy still holds only the 7/05 row inserted at the start: validating stores nothing.
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 1);
}

TEST_F(NowaTest, CaseNumberShapes)
{
    struct Shape {
        const char *zo;
        bool accepted;
    };
    // Accepted: digits, a slash, exactly two year digits, and an optional single "i" in either
    // case. Refused: a one- or three-digit year, any other suffix, a missing slash, number or
    // year, letters, and spaces anywhere, so no trimming is done.
    for (const Shape &s : {Shape{"12/06", true}, Shape{"12/06i", true}, Shape{"12/06I", true}, Shape{"12/6", false},
                           Shape{"12/066", false}, Shape{"12/06x", false}, Shape{"1206", false}, Shape{"/06", false},
                           Shape{"12/ab", false}, Shape{"ab/06", false}, Shape{"12", false}, Shape{"12i", false},
                           Shape{"1 /06", false}, Shape{"12/6 ", false}, Shape{" 1/06", false}, Shape{"1/ 6", false}}) {
        SCOPED_TRACE(s.zo);
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        control<QLineEdit>(n, u"eZO")->setText(QString::fromLatin1(s.zo));
        if (!s.accepted)
            Messages::expect();
        EXPECT_EQ(n.ValidateNewCase(), s.accepted);
        if (!s.accepted)
            expectRefusal(n, kStep[4]);
        // Whether accepted or refused, the number is never rewritten in the field.
        EXPECT_EQ(control<QLineEdit>(n, u"eZO")->text(), QString::fromLatin1(s.zo));
    }
}

TEST_F(NowaTest, SortKeyOfTheCaseNumber)
{
    struct Key {
        const char *zo;
        int zolp;
    };
    // The key is the number plus 10000 times a year code. As these cases show, years 91 to 99 map
    // to 191 to 199 and years 00 to 90 map to 200 to 290. For example, 45/95 gives 1950045 and
    // 5/90 gives 2900005. The "i" suffix is ignored, so 7/06i and 7/06 share 2060007.
    for (const Key &k :
         {Key{"123/06", 206 * 10000 + 123}, Key{"45/95", 195 * 10000 + 45}, Key{"7/06i", 206 * 10000 + 7},
          Key{"7/06", 206 * 10000 + 7}, Key{"5/91", 191 * 10000 + 5}, Key{"5/00", 200 * 10000 + 5},
          Key{"5/90", 290 * 10000 + 5}, Key{"99999/99", 199 * 10000 + 99999}}) {
        SCOPED_TRACE(k.zo);
        TNowa &n = open();
        fillValid(n);
        control<QLineEdit>(n, u"eZO")->setText(QString::fromLatin1(k.zo));
        ASSERT_TRUE(n.ValidateNewCase());
        EXPECT_EQ(n.ZOLpText(), QString::number(k.zolp));
    }
}

TEST_F(NowaTest, CaseNumberMustBeUniqueAsTyped)
{
    insertCase({.zo = QStringLiteral("12/06")});
    TNowa &n = open();
    fillValid(n);
    control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("12/06i"));
    // Uniqueness is checked on the text as typed, so 12/06i passes next to 12/06 although both
    // have the same sort key.
    EXPECT_TRUE(n.ValidateNewCase());

    control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("12/06"));
    Messages::expect();
    EXPECT_FALSE(n.ValidateNewCase());
    expectRefusal(n, kStep[3]);
    // The lookup leaves the query closed.
    EXPECT_FALSE(n.Session().qDodajSprawe()->isOpen());
    EXPECT_FALSE(n.Session().qDodajSprawe()->prepared());
}

TEST_F(NowaTest, ClaimValueChecksAndCompletion)
{
    struct Wps {
        const char *typed;
        int failingStep;   // 0: accepted
        const char *after; // the field after an accepted check
    };
    // Step 7 refuses a missing digit before or after the point, more than two decimals, a second
    // point, a sign, an exponent or a leading space. Step 8 refuses 1000000000, which is above the
    // accepted 999999999.99. An empty field passes and stays empty. Accepted values are padded to
    // two decimals with leading zeros kept, so 0012.5 becomes 0012.50.
    for (const Wps &v : {Wps{"", 0, ""}, Wps{".5", 7, ""}, Wps{"5.", 7, ""}, Wps{"1.234", 7, ""}, Wps{"1.2.3", 7, ""},
                         Wps{"1000000000", 8, ""}, Wps{"999999999.99", 0, "999999999.99"}, Wps{"7", 0, "7.00"},
                         Wps{"12.5", 0, "12.50"}, Wps{"0012.5", 0, "0012.50"}, Wps{"1500", 0, "1500.00"},
                         Wps{"-5", 7, ""}, Wps{"1e5", 7, ""}, Wps{" 5", 7, ""}}) {
        SCOPED_TRACE(v.typed);
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        control<QLineEdit>(n, u"eWartosc")->setText(QString::fromLatin1(v.typed));
        if (v.failingStep)
            Messages::expect();
        EXPECT_EQ(n.ValidateNewCase(), v.failingStep == 0);
        if (v.failingStep) {
            expectRefusal(n, kStep[v.failingStep - 1]);
            // A refused value is left exactly as typed; only an accepted one is completed.
            EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QString::fromLatin1(v.typed));
        } else {
            EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QString::fromLatin1(v.after));
        }
    }
}

TEST_F(NowaTest, ClaimValueKeyFilter)
{
    struct Typing {
        const char *keys;
        const char *text;
        int beeps;
    };
    // Digits and the point pass, and a comma becomes a point. Any other character is dropped with
    // one beep, so "1a2-3 4" keeps 1234 and beeps three times, for a, the minus and the space. The
    // 12-character limit drops extra keys silently: 14 digits keep 12 with no beep. A comma typed
    // as the 12th character still becomes a point, while as the 13th it is dropped without a beep.
    for (const Typing &t :
         {Typing{"1500", "1500", 0}, Typing{"12,5", "12.5", 0}, Typing{"12.5", "12.5", 0}, Typing{"a", "", 1},
          Typing{"-", "", 1}, Typing{"1a2-3 4", "1234", 3}, Typing{"12345678901234", "123456789012", 0},
          Typing{"12345678901,", "12345678901.", 0}, Typing{"123456789012,", "123456789012", 0}}) {
        SCOPED_TRACE(t.keys);
        testsupport::Beeps::reset();
        TNowa &n = open();
        QTest::keyClicks(control<QLineEdit>(n, u"eWartosc"), QString::fromLatin1(t.keys));
        EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QString::fromLatin1(t.text));
        EXPECT_EQ(testsupport::Beeps::count(), t.beeps);
    }

    // Backspace and Enter pass without a beep; a Polish letter beeps.
    testsupport::Beeps::reset();
    TNowa &n = open();
    QTest::keyClicks(control<QLineEdit>(n, u"eWartosc"), QStringLiteral("12"));
    // Backspace removes the 2, and Return passes the filter without beeping and without closing
    // the window.
    QTest::keyClick(control<QLineEdit>(n, u"eWartosc"), Qt::Key_Backspace);
    QTest::keyClick(control<QLineEdit>(n, u"eWartosc"), Qt::Key_Return);
    EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("1"));
    EXPECT_EQ(testsupport::Beeps::count(), 0);
    EXPECT_TRUE(n.isVisible());
    // The event carries an unknown key code but a Polish letter as its text, so it exercises the
    // filter by character rather than by key code.
    QTest::sendKeyEvent(QTest::Click, control<QLineEdit>(n, u"eWartosc"), Qt::Key_unknown, QStringLiteral("ą"),
                        Qt::NoModifier);
    EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("1"));
    EXPECT_EQ(testsupport::Beeps::count(), 1);
}

TEST_F(NowaTest, RegionChecks)
{
    struct Region {
        const char *typed;
        bool accepted;
    };
    // Empty and the whole numbers 0 to 15 pass. 16, negative numbers and letters are refused at
    // step 9, and the field is never rewritten.
    for (const Region &r : {Region{"0", true}, Region{"15", true}, Region{"7", true}, Region{"", true},
                            Region{"16", false}, Region{"-1", false}, Region{"a", false}, Region{"99", false}}) {
        SCOPED_TRACE(r.typed);
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        control<QLineEdit>(n, u"eRejon")->setText(QString::fromLatin1(r.typed));
        if (!r.accepted)
            Messages::expect();
        EXPECT_EQ(n.ValidateNewCase(), r.accepted);
        if (!r.accepted)
            expectRefusal(n, kStep[8]);
        EXPECT_EQ(control<QLineEdit>(n, u"eRejon")->text(), QString::fromLatin1(r.typed));
    }
}

// What the checks let through is also what the save can store.
TEST_F(NowaTest, AcceptedRegionsAndAmountsAreStored)
{
    struct Case {
        const char *rejon;
        const char *rejonStored;
        const char *fee;
        const char *feeStored;
    };
    // The region check lets a plus sign, a leading space and a leading zero through, and the save
    // stores the number they stand for, 5. On the fee side, "-.5" passed through
    // NormalizeAmountText is stored as -0.5, and negative amounts are kept.
    const Case cases[] = {
        {"+5", "5", "-.5", "-0.5"},
        {" 5", "5", "7", "7"},
        {"05", "5", "-250", "-250"},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rejon);
        TNowa &n = open();
        fillValid(n);
        // Each case gets its own number, 1/06 to 3/06, so the uniqueness check never refuses one
        // of them.
        control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("%1/06").arg(++i));
        control<QLineEdit>(n, u"eRejon")->setText(QString::fromLatin1(c.rejon));
        n.ChangeRows([&](TNowa::Collected &collected) {
            collected.WynagrodzenieEntries = {
                {QStringLiteral("2006-12-01"), NormalizeAmountText(QString::fromLatin1(c.fee)), QString()}};
        });
        n.okButtonClick();
        // Streaming the last message text names the refusal if one does appear.
        EXPECT_TRUE(Messages::seen().empty()) << Messages::last().text.toStdString();
        EXPECT_EQ(value(QStringLiteral("select Rejon from Sprawy where ZO = '%1/06'").arg(i)),
                  QString::fromLatin1(c.rejonStored));
        EXPECT_EQ(
            value(QStringLiteral(
                      "select w.Kwota from Wynagrodzenie w join Sprawy s on s.Lp = w.Lp_Sprawy where s.ZO = '%1/06'")
                      .arg(i)),
            QString::fromLatin1(c.feeStored));
    }
}

// ---------------------------------------------------------------------------
// The save

TEST_F(NowaTest, MinimalCaseStoresFourRows)
{
    TNowa &n = open();
    fillValid(n);
    n.okButtonClick();

    EXPECT_TRUE(Messages::seen().empty());
    // A successful save accepts and hides the dialog.
    EXPECT_EQ(n.result(), int(QDialog::Accepted));
    EXPECT_FALSE(n.isVisible());
    // The first key drawn from the case generator in a fresh database is 1.
    EXPECT_EQ(n.NewCaseLp(), QStringLiteral("1"));
    EXPECT_FALSE(ui::isBusyCursor());
    // The save's transaction is no longer active once the window has closed.
    EXPECT_FALSE(n.Session().tDodajSprawe()->active());

    // Four rows: the case, one plaintiff, one defendant, and the details row, which is written
    // even with no notes or rulings.
    EXPECT_EQ(storedRows(), 4);
    // Empty optional fields are stored in two ways: region, "WPS" and bailiff date as NULL, but
    // address, town and the three signatures as empty strings. Unset company flags are stored as
    // N, and the sort key is 2060012.
    EXPECT_EQ(row(QStringLiteral("select Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"
                                 " Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma,"
                                 " Data_komornika from Sprawy")),
              (QStringList{QStringLiteral("1"), QStringLiteral("12/06"), QStringLiteral("2060012"),
                           QStringLiteral("<NULL>"), QStringLiteral("Kowalski Jan"), QStringLiteral("Nowak Anna"),
                           QStringLiteral(""), QStringLiteral(""), QStringLiteral("Eksmisja"), QStringLiteral("<NULL>"),
                           QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("N"),
                           QStringLiteral("N"), QStringLiteral("<NULL>")}));
    EXPECT_EQ(row(QStringLiteral("select Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie from Powods")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral(""), QStringLiteral("Kowalski"),
                           QStringLiteral("Jan")}));
    EXPECT_EQ(row(QStringLiteral("select Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie from Pozwani")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral(""), QStringLiteral("Nowak"),
                           QStringLiteral("Anna")}));
    // Neither document is confirmed, so both columns are NULL.
    EXPECT_EQ(row(QStringLiteral("select Lp_Sprawy, Orzeczenia, Notatki from Szczegoly")),
              (QStringList{QStringLiteral("1"), QStringLiteral("<NULL>"), QStringLiteral("<NULL>")}));

    // The next case takes the next key.
    TNowa &second = open();
    fillValid(second);
    control<QLineEdit>(second, u"eZO")->setText(QStringLiteral("13/06"));
    second.okButtonClick();
    EXPECT_EQ(second.NewCaseLp(), QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("select Lp from Sprawy order by Lp")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(NowaTest, FullCaseStoresEveryRowWithTheExactStatements)
{
    TNowa &n = open();
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PowodEntries = {
            {QStringLiteral("Spółdzielnia Mieszkaniowa „Żak”"), QStringLiteral("Wiśniewski"), QStringLiteral("Łukasz")},
            {QStringLiteral("Zarząd Budynków"), QString(), QString()}};
    });
    // Only the plaintiffs are flagged as a company, so PowodFirma is stored as T and PozwanyFirma
    // as N.
    n.ChangeRows([&](TNowa::Collected &collected) { collected.PowodFirma = true; });
    control<QLineEdit>(n, u"ePowod")->setText(QStringLiteral("Spółdzielnia Mieszkaniowa „Żak”, Zarząd Budynków"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PozwanyEntries = {{QString(), QStringLiteral("Żółkiewska"), QStringLiteral("Grażyna")}};
    });
    control<QLineEdit>(n, u"ePozwany")->setText(QStringLiteral("Żółkiewska Grażyna"));
    control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("123/06i"));
    control<QComboBox>(n, u"cbRodzaj")->setEditText(QStringLiteral("Zapłata czynszu"));
    control<QLineEdit>(n, u"eWartosc")->setText(QStringLiteral("1500"));
    control<QLineEdit>(n, u"eAdres")->setText(QStringLiteral("ul. Świętojańska 5/12"));
    control<QLineEdit>(n, u"eRejon")->setText(QStringLiteral("7"));
    control<QComboBox>(n, u"cbMiejscowosc")->setEditText(QStringLiteral("Gdańsk"));
    control<QCheckBox>(n, u"cbKomornik")->setChecked(true);
    control<QDateEdit>(n, u"dtDataKomornika")->setDate(QDate(2006, 11, 20));
    control<QLineEdit>(n, u"eSygnatura1")->setText(QStringLiteral("I C 123/06"));
    control<QLineEdit>(n, u"eSygnatura2")->setText(QString());
    control<QLineEdit>(n, u"eSygnatura3")->setText(QStringLiteral("II Ca 7/07"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.TerminyEntries = {{QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
                                    {QStringLiteral("2007-01-15"), QString()},
                                    {QStringLiteral("2007-02-26"), QStringLiteral("ogłoszenie wyroku")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.HistoriaEntries = {{QStringLiteral("2006-11-28"), QStringLiteral("pozew złożony")}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.KosztyEntries = {{QStringLiteral("2006-11-28"), QStringLiteral("75.00"), QStringLiteral("opłata")},
                                   {QStringLiteral("2006-12-01"), QStringLiteral("12.50"), QString()}};
    });
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.WynagrodzenieEntries = {
            {QStringLiteral("2006-12-05"), QStringLiteral("-50.00"), QStringLiteral("korekta")}};
    });
    n.ChangeRows(
        [&](TNowa::Collected &collected) { collected.NotatkiDoc = QByteArrayLiteral("{\\rtf1\\ansi notatki}"); });
    // Only the notes are confirmed; the rulings document stays unset and is stored as NULL.
    n.ChangeRows([&](TNowa::Collected &collected) { collected.NotatkiConfirmed = true; });

    QStringList sent;
    // Records the text of every statement sent while okButtonClick runs; it is removed right after
    // so the checks that follow are not recorded.
    sql::setStatementObserver([&](const QString &text) { sent << text; });
    n.okButtonClick();
    sql::setStatementObserver({});

    EXPECT_TRUE(Messages::seen().empty());
    ASSERT_EQ(n.result(), int(QDialog::Accepted));
    EXPECT_EQ(control<QLineEdit>(n, u"eWartosc")->text(), QStringLiteral("1500.00"));

    const QString gen = QStringLiteral("SELECT GEN_ID(%1, 1) AS MyVar FROM RDB$DATABASE");
    // Each row draws its own key from its table's generator just before it is inserted, while each
    // insert text is sent only once per table, before that table's first row. For example, three
    // hearings give a draw, the insert and then two more draws. The tables are written in this
    // order: case, hearings, history, costs, fees, plaintiffs, defendants, details. The details
    // row draws no key.
    const QStringList expected = {
        QStringLiteral("Select count(*) As Ilosc from Sprawy where ZO = ?"),
        gen.arg(QStringLiteral("G_SPRAWY")),
        QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rejon, Powod, Pozwany,\n"
                       "Adres, Miejscowosc, Rodzaj_sprawy, Wartosc_sprawy,\n"
                       "Sygnatura1, Sygnatura2, Sygnatura3,\n"
                       "PowodFirma, PozwanyFirma, Data_komornika)\n"
                       "VALUES (?, ?, ?, ?, ?, ?,\n"
                       "?, ?, ?, ?,\n"
                       "?, ?, ?,\n"
                       "?, ?, ?)"),
        gen.arg(QStringLiteral("G_TERMINY")),
        QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka)\nVALUES (?, ?, ?, ?)"),
        gen.arg(QStringLiteral("G_TERMINY")),
        gen.arg(QStringLiteral("G_TERMINY")),
        gen.arg(QStringLiteral("G_Historia_akt")),
        QStringLiteral("INSERT INTO Historia_akt\n(Lp, Lp_Sprawy, Data, Notka)\nVALUES (?, ?, ?, ?)"),
        gen.arg(QStringLiteral("G_Koszty")),
        QStringLiteral("INSERT INTO Koszty\n(Lp, Lp_Sprawy, Kwota, Data, Notka)\nVALUES (?, ?, ?, ?, ?)"),
        gen.arg(QStringLiteral("G_Koszty")),
        gen.arg(QStringLiteral("G_Wynagrodzenie")),
        QStringLiteral("INSERT INTO Wynagrodzenie\n(Lp, Lp_Sprawy, Kwota, Data, Notka)\nVALUES (?, ?, ?, ?, ?)"),
        gen.arg(QStringLiteral("G_Powods")),
        QStringLiteral("INSERT INTO Powods\n(Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie)\nVALUES (?, ?, ?, ?,\n?)"),
        gen.arg(QStringLiteral("G_Powods")),
        gen.arg(QStringLiteral("G_Pozwani")),
        QStringLiteral("INSERT INTO Pozwani\n(Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie)\nVALUES (?, ?, ?, ?,\n?)"),
        QStringLiteral("INSERT INTO Szczegoly\n(Lp_Sprawy,\nNotatki, Orzeczenia)\nVALUES (?, \n?, ?)"),
    };
    // After the checks, before the save: whether the file has the parties'
    // word index (this one has not), then the register's defendants read for
    // the new plaintiffs, its plaintiffs for the new defendants.
    ASSERT_GE(sent.size(), 4);
    EXPECT_TRUE(sent[1].contains(QStringLiteral("RDB$TRIGGERS"))) << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("Select P.Lp, P.Lp_Sprawy, P.Nazwa, P.Nazwisko, P.Imie from Pozwani P"));
    EXPECT_EQ(sent[3], QStringLiteral("Select P.Lp, P.Lp_Sprawy, P.Nazwa, P.Nazwisko, P.Imie from Powods P"));
    // Drops the three reads made before the save, at positions 1 to 3, so the remaining statements
    // can be compared with the fixed list.
    sent.remove(1, 3);
    EXPECT_EQ(sent, expected);

    // The sort key for 123/06i is 2060123, and the "i" is kept only in ZO. "WPS" 1500.00 comes
    // back as 1500, the empty second signature is kept as an empty string, and the bailiff date is
    // stored because the box is ticked.
    EXPECT_EQ(row(QStringLiteral("select Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"
                                 " Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma,"
                                 " Data_komornika from Sprawy")),
              (QStringList{QStringLiteral("1"), QStringLiteral("123/06i"), QStringLiteral("2060123"),
                           QStringLiteral("7"), QStringLiteral("Spółdzielnia Mieszkaniowa „Żak”, Zarząd Budynków"),
                           QStringLiteral("Żółkiewska Grażyna"), QStringLiteral("ul. Świętojańska 5/12"),
                           QStringLiteral("Gdańsk"), QStringLiteral("Zapłata czynszu"), QStringLiteral("1500"),
                           QStringLiteral("I C 123/06"), QStringLiteral(""), QStringLiteral("II Ca 7/07"),
                           QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("2006-11-20")}));
    // Keys in each table start at 1, and the rows keep the order of the entries.
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Data, Notka from Terminy order by Lp")),
              (QList<QStringList>{
                  {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
                  {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2007-01-15"), QStringLiteral("")},
                  {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2007-02-26"),
                   QStringLiteral("ogłoszenie wyroku")}}));
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Data, Notka from Historia_akt")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2006-11-28"),
                                   QStringLiteral("pozew złożony")}}));
    // Amounts come back without trailing zeros: 75.00 as 75 and 12.50 as 12.5.
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Kwota, Data, Notka from Koszty order by Lp")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("75"),
                                   QStringLiteral("2006-11-28"), QStringLiteral("opłata")},
                                  {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("12.5"),
                                   QStringLiteral("2006-12-01"), QStringLiteral("")}}));
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Kwota, Data, Notka from Wynagrodzenie")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("-50"),
                                   QStringLiteral("2006-12-05"), QStringLiteral("korekta")}}));
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie from Powods order by Lp")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"),
                                   QStringLiteral("Spółdzielnia Mieszkaniowa „Żak”"), QStringLiteral("Wiśniewski"),
                                   QStringLiteral("Łukasz")},
                                  {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("Zarząd Budynków"),
                                   QStringLiteral(""), QStringLiteral("")}}));
    EXPECT_EQ(rows(QStringLiteral("select Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie from Pozwani")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral(""),
                                   QStringLiteral("Żółkiewska"), QStringLiteral("Grażyna")}}));
    EXPECT_EQ(row(QStringLiteral("select Lp_Sprawy, Notatki, Orzeczenia from Szczegoly")),
              (QStringList{QStringLiteral("1"), QStringLiteral("{\\rtf1\\ansi notatki}"), QStringLiteral("<NULL>")}));
}

TEST_F(NowaTest, ConfirmedRulingsStoreTheirDocument)
{
    TNowa &n = open();
    fillValid(n);
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.OrzeczeniaDoc = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1250 \\par }");
    });
    // With the rulings confirmed, their document is stored, while the unconfirmed notes stay NULL.
    n.ChangeRows([&](TNowa::Collected &collected) { collected.OrzeczeniaConfirmed = true; });
    n.okButtonClick();
    ASSERT_EQ(n.result(), int(QDialog::Accepted));
    EXPECT_EQ(row(QStringLiteral("select Orzeczenia, Notatki from Szczegoly")),
              (QStringList{QStringLiteral("{\\rtf1\\ansi\\ansicpg1250 \\par }"), QStringLiteral("<NULL>")}));
}

// A trigger on one table refuses one row; the message names the failing
// row, nothing stays stored, and a second "OK" after the correction draws
// new keys.
TEST_F(NowaTest, FailedInsertRollsBackEverything)
{
    // One exception serves every trigger created below, and its text must reach the message.
    exec(QStringLiteral("CREATE EXCEPTION E_FAIL 'injected failure'"));
    struct Failure {
        const char *table;
        const char *condition;
        std::function<void(TNowa &)> spoil;
        std::function<void(TNowa &)> mend;
        const char *message;
        const char *focus;
    };
    // One good and one bad entry of each kind; "zly" in a note or a surname is what the triggers
    // refuse.
    const DatedEntry ok{QStringLiteral("2006-12-04"), QStringLiteral("dobry")};
    const DatedEntry bad{QStringLiteral("2006-12-05"), QStringLiteral("zly")};
    const AmountEntry okAmount{QStringLiteral("2006-12-04"), QStringLiteral("10.00"), QStringLiteral("dobry")};
    const AmountEntry badAmount{QStringLiteral("2006-12-05"), QStringLiteral("20.00"), QStringLiteral("zly")};
    const PartyEntry okParty{QString(), QStringLiteral("Dobry"), QStringLiteral("Jan")};
    const PartyEntry badParty{QString(), QStringLiteral("zly"), QStringLiteral("Jan")};
    // The number in each message is the zero-based index of the refused row, so the third hearing
    // of four is "nr 2". The focus goes to the button of the box holding the list, or to eZO when
    // the case row fails. A failing notes document focuses the rulings button.
    const Failure failures[] = {
        {"Sprawy", "NEW.Adres = 'zly'",
         [](TNowa &n) { control<QLineEdit>(n, u"eAdres")->setText(QStringLiteral("zly")); },
         [](TNowa &n) { control<QLineEdit>(n, u"eAdres")->setText(QStringLiteral("ul. Dobra 1")); },
         "Dodanie nowej sprawy do bazy nie powiodło się.", "eZO"},
        {"Terminy", "NEW.Notka = 'zly'",
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) { collected.TerminyEntries = {ok, ok, bad, ok}; });
         },
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) {
                 collected.TerminyEntries[2].Notka = QStringLiteral("poprawiony");
             });
         },
         "Dodanie terminu nr 2 do bazy nie powiodło się.", "btnTerminy"},
        {"Historia_akt", "NEW.Notka = 'zly'",
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) {
                             collected.HistoriaEntries = {ok, bad};
                         }); },
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.HistoriaEntries[1] = ok; }); },
         "Dodanie wpisu nr 1 do Historii akt w bazie nie powiodło się.", "btnHistoria"},
        {"Koszty", "NEW.Notka = 'zly'",
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.KosztyEntries = {badAmount}; }); },
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.KosztyEntries[0] = okAmount; }); },
         "Dodanie wpisu nr 0 do kosztów nie powiodło się.", "btnKoszt"},
        {"Wynagrodzenie", "NEW.Notka = 'zly'",
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) {
                 collected.WynagrodzenieEntries = {okAmount, okAmount, badAmount};
             });
         },
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) { collected.WynagrodzenieEntries[2] = okAmount; });
         },
         "Dodanie wpisu nr 2 do wynagrodzenia nie powiodło się.", "btnWynagrodzenie"},
        {"Powods", "NEW.Nazwisko = 'zly'",
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) { collected.PowodEntries = {okParty, badParty}; });
         },
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.PowodEntries[1] = okParty; }); },
         "Dodanie wpisu nr 1 do Powód nie powiodło się.", "btnPowod"},
        {"Pozwani", "NEW.Nazwisko = 'zly'",
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.PozwanyEntries = {badParty}; }); },
         [&](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.PozwanyEntries[0] = okParty; }); },
         "Dodanie wpisu nr 0 do Pozwany nie powiodło się.", "btnPozwany"},
        {"Szczegoly", "NEW.Notatki IS NOT NULL",
         [](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) { collected.NotatkiDoc = QByteArrayLiteral("{\\rtf1 x}"); });
             n.ChangeRows([&](TNowa::Collected &collected) { collected.NotatkiConfirmed = true; });
         },
         [](TNowa &n) { n.ChangeRows([&](TNowa::Collected &collected) { collected.NotatkiDoc.clear(); }); },
         "Dodanie danych szczegółowych sprawy do bazy nie powiodło się.", "btnOrzeczenia"},
    };

    // Counts the case keys drawn so far in this test. The deletes do not reset the generator, so
    // each failed attempt takes lastKey + 1 and its retry lastKey + 2.
    int lastKey = 0;
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.table);
        // A BEFORE INSERT trigger refuses the matching row before it is written; it is dropped at
        // the end of each iteration, so only one table fails at a time.
        exec(QStringLiteral("CREATE TRIGGER T_FAIL FOR %1 BEFORE INSERT AS BEGIN IF (%2) THEN EXCEPTION E_FAIL; END")
                 .arg(QString::fromLatin1(f.table), QString::fromLatin1(f.condition)));
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        f.spoil(n);
        const QStringList before = snapshot(n);

        Messages::expect();
        n.okButtonClick();
        ASSERT_EQ(Messages::seen().size(), 1u);
        const ui::Message &m = Messages::last();
        // The message starts with the line for the failing table, then a newline and the
        // database's error text.
        const QString prefix = QString::fromUtf8(f.message) + QLatin1Char('\n');
        EXPECT_TRUE(m.text.startsWith(prefix)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("injected failure"))) << m.text.toStdString();
        EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(m.icon, ui::Icon::Error);
        EXPECT_TRUE(hasFocusIn(n, namedFocus(n, f.focus)));
        EXPECT_FALSE(ui::isBusyCursor());
        EXPECT_TRUE(n.isVisible());
        EXPECT_NE(n.result(), int(QDialog::Accepted));
        // The failed attempt has already drawn a case key, and the window keeps it although
        // nothing was stored.
        EXPECT_EQ(n.NewCaseLp(), QString::number(lastKey + 1));
        EXPECT_FALSE(n.Session().tDodajSprawe()->active());
        EXPECT_EQ(storedRows(), 0);
        // After the rollback, the window holds exactly what was entered, so the user can correct
        // one entry and confirm again.
        EXPECT_EQ(snapshot(n), before);

        // Corrected and confirmed again: a new case key, everything stored.
        f.mend(n);
        Messages::reset();
        n.okButtonClick();
        EXPECT_TRUE(Messages::seen().empty());
        EXPECT_EQ(n.result(), int(QDialog::Accepted));
        EXPECT_EQ(n.NewCaseLp(), QString::number(lastKey + 2));
        // Only the retried case exists; the failed attempt left no case row behind.
        EXPECT_EQ(column(QStringLiteral("select Lp from Sprawy")), QStringList{n.NewCaseLp()});
        EXPECT_EQ(value(QStringLiteral("select count(*) from Szczegoly")), QStringLiteral("1"));
        lastKey += 2;

        // Empties every table so the next iteration starts with no rows, while the generators keep
        // counting.
        exec({QStringLiteral("DROP TRIGGER T_FAIL"), QStringLiteral("DELETE FROM Terminy"),
              QStringLiteral("DELETE FROM Historia_akt"), QStringLiteral("DELETE FROM Koszty"),
              QStringLiteral("DELETE FROM Wynagrodzenie"), QStringLiteral("DELETE FROM Powods"),
              QStringLiteral("DELETE FROM Pozwani"), QStringLiteral("DELETE FROM Szczegoly"),
              QStringLiteral("DELETE FROM Sprawy")});
    }
}

TEST_F(NowaTest, HearingDateFailureLeavesGapsAndRetryDrawsNewKeys)
{
    exec({QStringLiteral("CREATE EXCEPTION E_FAIL 'injected failure'"),
          QStringLiteral("CREATE TRIGGER T_FAIL FOR Terminy BEFORE INSERT AS BEGIN "
                         "IF (NEW.Notka = 'zly') THEN EXCEPTION E_FAIL; END")});
    TNowa &n = open();
    fillValid(n);
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.TerminyEntries = {{QStringLiteral("2006-12-04"), QStringLiteral("a")},
                                    {QStringLiteral("2006-12-11"), QStringLiteral("b")},
                                    {QStringLiteral("2006-12-18"), QStringLiteral("zly")}};
    });
    Messages::expect();
    n.okButtonClick();
    EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Dodanie terminu nr 2 do bazy nie powiodło się.\n")));
    // The failed attempt drew case key 1 and then stored nothing.
    EXPECT_EQ(n.NewCaseLp(), QStringLiteral("1"));
    EXPECT_EQ(storedRows(), 0);

    n.ChangeRows([&](TNowa::Collected &collected) { collected.TerminyEntries[2].Notka = QStringLiteral("c"); });
    n.okButtonClick();
    EXPECT_EQ(n.result(), int(QDialog::Accepted));
    EXPECT_EQ(n.NewCaseLp(), QStringLiteral("2"));
    // The failed attempt drew hearing keys 1 to 3, and those draws are not undone by the rollback.
    // So the retry's hearings get 4 to 6 and the case gets key 2.
    EXPECT_EQ(column(QStringLiteral("select Lp from Terminy order by Lp")),
              (QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_EQ(column(QStringLiteral("select distinct Lp_Sprawy from Terminy")), QStringList{QStringLiteral("2")});
}

TEST_F(NowaTest, FailedKeyDrawingIsReportedBySaveSequence)
{
    // Without G_Koszty, drawing the key for the cost row fails, and the window reports the general
    // save failure instead of a per-row message.
    exec(QStringLiteral("DROP GENERATOR G_Koszty"));
    TNowa &n = open();
    fillValid(n);
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.KosztyEntries = {{QStringLiteral("2006-11-28"), QStringLiteral("75.00"), QString()}};
    });
    // Focus is put on eAdres to show that this failure leaves the focus where it was.
    control<QLineEdit>(n, u"eAdres")->setFocus();
    Messages::expect();
    n.okButtonClick();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Dodanie do bazy danych nie powiodło się.\n")));
    // Text follows the first line, which is the database's error.
    EXPECT_GT(Messages::last().text.size(), QStringLiteral("Dodanie do bazy danych nie powiodło się.\n").size());
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_EQ(n.focusWidget(), control<QLineEdit>(n, u"eAdres"));
    EXPECT_TRUE(n.isVisible());
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_FALSE(n.Session().tDodajSprawe()->active());
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(NowaTest, TextOutsideWindows1250IsRefusedBeforeTheSave)
{
    // A character Windows-1250 cannot encode; the last case uses an emoji from outside the Basic
    // Multilingual Plane.
    const QString snowman = QStringLiteral("☃");
    struct Paste {
        const char *where;
        std::function<void(TNowa &)> paste;
        const char *field;
        const char *focus;
    };
    // The text is pasted into two visible fields and two collected lists. The focus goes to the
    // field, or to the button of the box whose list holds the text.
    const Paste pastes[] = {
        {"address",
         [&](TNowa &n) { control<QLineEdit>(n, u"eAdres")->setText(QStringLiteral("ul. Zimowa ") + snowman); },
         "Adres lokalu", "eAdres"},
        {"kind",
         [&](TNowa &n) { control<QComboBox>(n, u"cbRodzaj")->setEditText(QStringLiteral("Eksmisja ") + snowman); },
         "Rodzaj sprawy", "cbRodzaj"},
        {"hearing note",
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) {
                 collected.TerminyEntries = {{QStringLiteral("2006-12-04"), QStringLiteral("sala ") + snowman}};
             });
         },
         "Terminy rozpraw", "btnTerminy"},
        {"emoji in a fee note",
         [&](TNowa &n) {
             n.ChangeRows([&](TNowa::Collected &collected) {
                 collected.WynagrodzenieEntries = {
                     {QStringLiteral("2006-12-04"), QStringLiteral("5.00"), QStringLiteral("\U0001F600")}};
             });
         },
         "Wynagrodzenie radcy prawnego", "btnWynagrodzenie"},
    };
    for (const Paste &p : pastes) {
        SCOPED_TRACE(p.where);
        Messages::reset();
        TNowa &n = open();
        fillValid(n);
        p.paste(n);
        const QStringList before = snapshot(n);
        Messages::expect();
        n.okButtonClick();
        ASSERT_EQ(Messages::seen().size(), 1u);
        const ui::Message &m = Messages::last();
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Pole \"%1\" zawiera znak").arg(QString::fromUtf8(p.field))))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("Windows-1250")));
        EXPECT_EQ(m.caption, QStringLiteral("Uwaga"));
        EXPECT_EQ(m.icon, ui::Icon::Warning);
        EXPECT_TRUE(hasFocusIn(n, namedFocus(n, p.focus)));
        EXPECT_TRUE(n.isVisible());
        EXPECT_FALSE(ui::isBusyCursor());
        EXPECT_EQ(snapshot(n), before);
        EXPECT_TRUE(n.NewCaseLp().isEmpty());
        EXPECT_EQ(storedRows(), 0);
        // The encoding check runs before any key is drawn: the case generator still reads 0, and
        // the new key stays empty.
        EXPECT_EQ(value(QStringLiteral("SELECT GEN_ID(G_SPRAWY, 0) FROM RDB$DATABASE")), QStringLiteral("0"));
    }

    // In the case number it is simply not a valid number.
    Messages::reset();
    TNowa &n = open();
    fillValid(n);
    // In ZO the same character only breaks the number's shape, so step 5 refuses it before the
    // encoding check is reached.
    control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("12/0") + snowman);
    Messages::expect();
    n.okButtonClick();
    expectRefusal(n, kStep[4]);
    EXPECT_EQ(storedRows(), 0);
}

// A party of the new case who stands on the other side of a case of the
// register: a warning lists those cases; "Nie" keeps the window as it was,
// "Tak" saves. The same side as before is no conflict.
TEST_F(NowaTest, PartyOnTheOtherSideOfAnExistingCaseIsWarnedAbout)
{
    // 1/06: Kowalski Jan against Nowak Anna; 2/06: Łódzkie Młyny S.A. against Wójcik Ewa.
    auto addCase = [&](const char *zo, const char *sygnatura, const QStringList &powod, const QStringList &pozwany) {
        CaseRow r;
        r.zo = QString::fromLatin1(zo);
        r.sygnatura1 = QString::fromLatin1(sygnatura);
        const QString lp = insertCase(r);
        exec(QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (GEN_ID(G_Powods, 1), "
                            "%1, '%2', '%3', '%4')")
                 .arg(lp, powod[0], powod[1], powod[2]));
        exec(QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (GEN_ID(G_Pozwani, 1), "
                            "%1, '%2', '%3', '%4')")
                 .arg(lp, pozwany[0], pozwany[1], pozwany[2]));
    };
    addCase("1/06", "I C 1/06", {QStringLiteral(""), QStringLiteral("Kowalski"), QStringLiteral("Jan")},
            {QStringLiteral(""), QStringLiteral("Nowak"), QStringLiteral("Anna")});
    addCase("2/06", "", {QStringLiteral("Łódzkie Młyny S.A."), QStringLiteral(""), QStringLiteral("")},
            {QStringLiteral(""), QStringLiteral("Wójcik"), QStringLiteral("Ewa")});
    const int before = storedRows();

    // The same sides as in 1/06: saved without a question.
    {
        // The new case repeats the sides of 1/06, so no warning appears: a party counts as a
        // conflict only on the opposite side.
        TNowa &n = open();
        fillValid(n);
        n.okButtonClick();
        EXPECT_TRUE(Messages::seen().empty());
        EXPECT_EQ(n.result(), int(QDialog::Accepted));
        EXPECT_EQ(storedRows(), before + 4);
    }

    // The other sides: Nowak Anna sues KOWALSKI JAN and "Łódzkie Młyny" sp. z o.o.
    TNowa &n = open();
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PowodEntries = {{QString(), QStringLiteral("Nowak"), QStringLiteral("Anna")}};
    });
    control<QLineEdit>(n, u"ePowod")->setText(QStringLiteral("Nowak Anna"));
    n.ChangeRows([&](TNowa::Collected &collected) {
        collected.PozwanyEntries = {{QString(), QStringLiteral("KOWALSKI"), QStringLiteral("JAN")},
                                    {QStringLiteral("\"Lodzkie Mlyny\" sp. z o.o."), QString(), QString()}};
    });
    control<QLineEdit>(n, u"ePozwany")->setText(QStringLiteral("KOWALSKI JAN, \"Lodzkie Mlyny\" sp. z o.o."));
    control<QLineEdit>(n, u"eZO")->setText(QStringLiteral("13/06"));
    control<QComboBox>(n, u"cbRodzaj")->setEditText(QStringLiteral("Eksmisja"));
    control<QLineEdit>(n, u"eSygnatura1")->setText(QStringLiteral("I C 13/06"));
    const QStringList typed = snapshot(n);
    const int saved = storedRows();
    // One line per conflicting party and case, in case-number order with 12/06 after 2/06. Within
    // a case the defendant line comes first, and the signature is added only where the case has
    // one. 12/06, saved at the start of this test, is included.
    const QString warning = QStringLiteral("Strona nowej sprawy występuje po przeciwnej stronie w sprawach:\n"
                                           "ZO 1/06 – Pozwany: Nowak Anna – I C 1/06\n"
                                           "ZO 1/06 – Powód: Kowalski Jan – I C 1/06\n"
                                           "ZO 2/06 – Powód: Łódzkie Młyny S.A.\n"
                                           "ZO 12/06 – Pozwany: Nowak Anna\n"
                                           "ZO 12/06 – Powód: Kowalski Jan\n\n"
                                           "Czy mimo to zapisać sprawę?");

    // The reply to the warning is No.
    Messages::expect(ui::No);
    n.okButtonClick();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, warning);
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
    EXPECT_EQ(Messages::last().buttons, ui::Yes | ui::No);
    EXPECT_EQ(Messages::last().defaultButton, ui::No); // Enter does not save it
    EXPECT_NE(n.result(), int(QDialog::Accepted));
    EXPECT_TRUE(n.isVisible());
    // After No, the window, the entered data and the database are all unchanged, and no key was
    // drawn.
    EXPECT_EQ(snapshot(n), typed);
    EXPECT_TRUE(n.NewCaseLp().isEmpty());
    EXPECT_EQ(storedRows(), saved);
    EXPECT_FALSE(ui::isBusyCursor());

    // The second click asks again and Yes saves five rows: the case, one plaintiff, two defendants
    // and the details row.
    Messages::expect(ui::Yes);
    n.okButtonClick();
    EXPECT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::last().text, warning);
    EXPECT_EQ(n.result(), int(QDialog::Accepted));
    EXPECT_EQ(value(QStringLiteral("select count(*) from Sprawy where ZO = '13/06'")), QStringLiteral("1"));
    EXPECT_EQ(storedRows(), saved + 5);
}

TEST_F(NowaTest, OkAndCancelCloseTheModalWindow)
{
    // "Anuluj" stores nothing.
    {
        TNowa n(nullptr);
        int result = -1;
        // exec blocks, so the second lambda acts on the shown window from inside the modal loop
        // and ends it with the Cancel click.
        testsupport::withModal([&] { result = n.exec(); },
                               [&](QWidget *) {
                                   fillValid(n);
                                   QTest::mouseClick(control<QPushButton>(n, u"cancelButton"), Qt::LeftButton);
                               });
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_TRUE(n.NewCaseLp().isEmpty());
        EXPECT_EQ(storedRows(), 0);
    }
    // Escape keeps the window and all that was typed; the close box cancels.
    {
        TNowa n(nullptr);
        int result = -1;
        bool stillOpen = false;
        testsupport::withModal([&] { result = n.exec(); },
                               [&](QWidget *) {
                                   fillValid(n);
                                   control<QLineEdit>(n, u"eAdres")->setFocus();
                                   // Escape is pressed in a field and on the window itself;
                                   // neither closes it or clears the fields.
                                   QTest::keyClick(control<QLineEdit>(n, u"eAdres"), Qt::Key_Escape);
                                   QTest::keyClick(&n, Qt::Key_Escape);
                                   stillOpen = n.isVisible() && !control<QLineEdit>(n, u"eZO")->text().isEmpty();
                                   // Closing the window ends exec with Rejected, like Cancel.
                                   n.close();
                               });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_EQ(storedRows(), 0);
    }
    // A refused "OK" keeps the window open; a valid one stores and closes it.
    TNowa n(nullptr);
    int result = -1;
    testsupport::withModal([&] { result = n.exec(); },
                           [&](QWidget *) {
                               // The first click is refused at step 1 because nothing has been
                               // filled in yet.
                               Messages::expect();
                               QTest::mouseClick(control<QPushButton>(n, u"okButton"), Qt::LeftButton);
                               EXPECT_TRUE(n.isVisible());
                               EXPECT_EQ(Messages::last().text, QStringLiteral("Powod nie został określony"));
                               fillValid(n);
                               QTest::mouseClick(control<QPushButton>(n, u"okButton"), Qt::LeftButton);
                           });
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(n.NewCaseLp(), QStringLiteral("1"));
    EXPECT_EQ(storedRows(), 4);
}

// ---------------------------------------------------------------------------
// Hand-over with the entry dialogs

TEST_F(NowaTest, PartyDialogsHandOverAndTakeBack)
{
    // Gathers the per-side accessors so that one loop checks plaintiffs and defendants alike.
    struct Side {
        const char *name;
        std::function<void(TNowa &)> open;
        std::function<const QVector<PartyEntry> &(TNowa &)> entries;
        std::function<bool(TNowa &)> firma;
        std::function<QLineEdit *(TNowa &)> display;
        std::function<const DialogBounds &(TNowa &)> bounds;
    };
    const Side sides[] = {
        {"plaintiffs", [](TNowa &n) { n.btnPowodClick(); }, [](TNowa & n) -> auto &{return n.Rows().PowodEntries;
}
, [](TNowa &n) -> bool { return n.Rows().PowodFirma; }, [](TNowa &n) { return control<QLineEdit>(n, u"ePowod"); },
    [](TNowa &n) -> const DialogBounds & { return n.PowodBounds(); }
}
, {"defendants", [](TNowa &n) { n.btnPozwanyClick(); }, [](TNowa &n) -> auto &{return n.Rows().PozwanyEntries;
}
, [](TNowa &n) -> bool { return n.Rows().PozwanyFirma; }, [](TNowa &n) { return control<QLineEdit>(n, u"ePozwany"); },
    [](TNowa &n) -> const DialogBounds & { return n.PozwanyBounds(); }
}
,
}
;
// Each side is opened twice: first to hand rows back with OK, then to see them handed over again
// and discarded with Cancel.
for (const Side &side : sides) {
    SCOPED_TRACE(side.name);
    TNowa &n = open();
    // The first opening: the dialog's own initial state; OK hands the rows back.
    testsupport::withModal([&] { side.open(n); },
                           [&](QWidget *window) {
                               auto *d = qobject_cast<TPartyDialog *>(window);
                               ASSERT_NE(d, nullptr);
                               EXPECT_FALSE(d->Firma());
                               EXPECT_TRUE(d->DisplayText().isEmpty());
                               EXPECT_FALSE(ui::isBusyCursor());
                               d->setFirma(true);
                               d->setCell(0, 0, QStringLiteral("Spółdzielnia „Żak”"));
                               d->setCell(0, 1, QStringLiteral("Wiśniewski"));
                               d->setCell(0, 2, QStringLiteral("Łukasz"));
                               d->setDisplayText(QStringLiteral("SM „Żak”"));
                               // Moving the dialog changes its geometry; the window remembers it
                               // after OK and gives it back at the next opening.
                               d->move(d->pos() + QPoint(7, 5));
                               control<QPushButton>(*d, u"okButton")->click();
                           });
    const QVector<PartyEntry> taken = {
        {QStringLiteral("Spółdzielnia „Żak”"), QStringLiteral("Wiśniewski"), QStringLiteral("Łukasz")}};
    EXPECT_EQ(side.entries(n), taken);
    EXPECT_TRUE(side.firma(n));
    EXPECT_EQ(side.display(n)->text(), QStringLiteral("SM „Żak”"));
    // Bounds are stored only once a dialog has been closed with OK.
    ASSERT_TRUE(side.bounds(n).has_value());
    const QRect bounds = *side.bounds(n);

    // The second opening shows what was taken back; Cancel changes nothing.
    testsupport::withModal([&] { side.open(n); },
                           [&](QWidget *window) {
                               auto *d = qobject_cast<TPartyDialog *>(window);
                               ASSERT_NE(d, nullptr);
                               EXPECT_TRUE(d->Firma());
                               EXPECT_EQ(d->rowCount(), 1);
                               EXPECT_EQ(d->Cell(0, 0), QStringLiteral("Spółdzielnia „Żak”"));
                               EXPECT_EQ(d->Cell(0, 2), QStringLiteral("Łukasz"));
                               EXPECT_EQ(d->DisplayText(), QStringLiteral("SM „Żak”"));
                               EXPECT_EQ(d->Bounds(), bounds);
                               d->setCell(0, 1, QStringLiteral("Inny"));
                               // Cancel throws away the changed surname; the entries, the company
                               // flag and the display text stay as first taken.
                               control<QPushButton>(*d, u"cancelButton")->click();
                           });
    EXPECT_EQ(side.entries(n), taken);
    EXPECT_EQ(side.display(n)->text(), QStringLiteral("SM „Żak”"));
    EXPECT_TRUE(side.firma(n));
}

// A double-click on the display text opens the plaintiff dialog too.
TNowa &n = open();
// The window reacts to a double-click on the read-only text by opening the plaintiff dialog.
testsupport::withModal([&] { QTest::mouseDClick(control<QLineEdit>(n, u"ePowod"), Qt::LeftButton); },
                       [&](QWidget *window) {
                           EXPECT_NE(qobject_cast<TPowodDodaj *>(window), nullptr);
                           qobject_cast<QDialog *>(window)->reject();
                       });
}

TEST_F(NowaTest, EntryDialogsHandOverAndFillTheirGrids)
{
    struct Box {
        const char *name;
        std::function<void(TNowa &)> open;
        std::function<QTableWidget *(TNowa &)> grid;
        std::function<const DialogBounds &(TNowa &)> bounds;
        QStringList typed; // Data, [Kwota,] Uwagi as typed in the dialog
        QStringList shown; // the grid row after OK
    };
    const Box boxes[] = {
        {"hearing dates",
         [](TNowa &n) { n.btnTerminyClick(); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgTerminy"); },
         [](TNowa &n) -> const DialogBounds & { return n.TerminyBounds(); },
         {QStringLiteral("2006-12-04"), QStringLiteral("sala 12")},
         {QStringLiteral("2006-12-04"), QStringLiteral("sala 12")}},
        {"file history",
         [](TNowa &n) { n.btnHistoriaClick(); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgHistoria"); },
         [](TNowa &n) -> const DialogBounds & { return n.HistoriaBounds(); },
         {QStringLiteral("2006-11-28"), QStringLiteral("pozew złożony")},
         {QStringLiteral("2006-11-28"), QStringLiteral("pozew złożony")}},
        {"costs",
         [](TNowa &n) { n.btnKosztClick(); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgKoszt"); },
         [](TNowa &n) -> const DialogBounds & { return n.KosztBounds(); },
         {QStringLiteral("2006-11-30"), QStringLiteral("75"), QStringLiteral("opłata")},
         {QStringLiteral("2006-11-30"), QStringLiteral("75.00"), QStringLiteral("opłata")}},
        {"fees",
         [](TNowa &n) { n.btnWynagrodzenieClick(); },
         [](TNowa &n) { return control<SummaryGrid>(n, u"sgWynagrodzenie"); },
         [](TNowa &n) -> const DialogBounds & { return n.WynagrodzenieBounds(); },
         {QStringLiteral("2006-12-05"), QStringLiteral("-50.5"), QStringLiteral("korekta")},
         {QStringLiteral("2006-12-05"), QStringLiteral("-50.50"), QStringLiteral("korekta")}},
    };
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.name);
        TNowa &n = open();
        testsupport::withModal([&] { box.open(n); },
                               [&](QWidget *window) {
                                   auto *d = qobject_cast<TEntryDialog *>(window);
                                   ASSERT_NE(d, nullptr);
                                   EXPECT_FALSE(ui::isBusyCursor());
                                   for (int c = 0; c < box.typed.size(); ++c)
                                       d->setCell(0, c, box.typed[c]);
                                   control<QPushButton>(*d, u"okButton")->click();
                               });
        QTableWidget *g = box.grid(n);
        ASSERT_EQ(g->rowCount(), 1);
        for (int c = 0; c < box.shown.size(); ++c)
            EXPECT_EQ(g->item(0, c)->text(), box.shown[c]);
        // As with the party dialogs, OK leaves the dialog's bounds with the window for the next
        // opening.
        ASSERT_TRUE(box.bounds(n).has_value());

        testsupport::withModal([&] { box.open(n); },
                               [&](QWidget *window) {
                                   auto *d = qobject_cast<TEntryDialog *>(window);
                                   ASSERT_NE(d, nullptr);
                                   EXPECT_EQ(d->rowCount(), 1);
                                   for (int c = 0; c < box.shown.size(); ++c)
                                       EXPECT_EQ(d->Cell(0, c), box.shown[c]);
                                   EXPECT_EQ(d->Bounds(), *box.bounds(n));
                                   // The note column is the second in the dated dialogs and the
                                   // third in the amount dialogs, hence ColUwagi.
                                   d->setCell(0, d->ColUwagi(), QStringLiteral("zmienione"));
                                   control<QPushButton>(*d, u"cancelButton")->click();
                               });
        // After Cancel, the last cell (the note) still shows the value from the first OK.
        EXPECT_EQ(g->item(0, int(box.shown.size()) - 1)->text(), box.shown.last());
    }
    // A double-click on a summary grid opens its dialog; Cancel keeps the list.
    TNowa &n = open();
    // The double-click goes to the grid's viewport, where the mouse events arrive; Cancel leaves
    // the hearing list empty.
    testsupport::withModal(
        [&] { QTest::mouseDClick(control<SummaryGrid>(n, u"sgTerminy")->viewport(), Qt::LeftButton); },
        [&](QWidget *window) {
            EXPECT_NE(qobject_cast<TTerminyDodaj *>(window), nullptr);
            qobject_cast<QDialog *>(window)->reject();
        });
    EXPECT_TRUE(n.Rows().TerminyEntries.isEmpty());
}

// The main window's new-case command: after OK the register is reloaded in
// the view and sort order in force, with the new case current.
TEST_F(NowaTest, MainWindowReloadsWithTheNewCaseCurrent)
{
    // Four cases whose addresses sort in a different order from their numbers; 2/06 has an empty
    // region.
    const struct {
        const char *zo, *rejon, *adres;
    } cases[] = {{"1/06", "4", "ul. Akacjowa 1"},
                 {"2/06", "", "ul. Brzozowa 2"},
                 {"3/06", "7", "ul. Dębowa 4"},
                 {"4/06", "2", "ul. Cisowa 3"}};
    for (const auto &c : cases) {
        CaseRow r;
        r.zo = QString::fromLatin1(c.zo);
        r.rejon = QString::fromLatin1(c.rejon);
        r.adres = QString::fromUtf8(c.adres);
        insertCase(r);
    }
    auto main = std::make_unique<TMain>();
    // Main points to this window while the test runs and is cleared at the end, so no later test
    // sees a destroyed window.
    Main = main.get();
    main->LoadCaseList();
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    int adres = -1;
    // Finds the address column by its field name, ignoring case, so the sort does not depend on
    // the column position.
    for (int c = 0; c < control<VelmoGrid>(*main, u"casesGrid")->columnCount(); ++c)
        if (control<VelmoGrid>(*main, u"casesGrid")
                ->column(c)
                .field.compare(QStringLiteral("Adres"), Qt::CaseInsensitive) == 0)
            adres = c;
    ASSERT_GE(adres, 0);
    // Clicking the column title sorts by address; where and order record the view and sort that
    // must survive the new case.
    main->casesGridTitleClick(adres);
    const QString where = main->List().WhereText();
    const QString order = main->List().OrderText();
    ASSERT_TRUE(where.contains(QStringLiteral("IS NOT NULL")));
    ASSERT_TRUE(order.contains(QStringLiteral("Adres"), Qt::CaseInsensitive));

    testsupport::withModal([&] { main->ActionNowaExecute(); },
                           [&](QWidget *window) {
                               auto *n = qobject_cast<TNowa *>(window);
                               ASSERT_NE(n, nullptr);
                               fillValid(*n);
                               control<QLineEdit>(*n, u"eAdres")->setText(QStringLiteral("ul. Bukowa 9"));
                               control<QLineEdit>(*n, u"eRejon")->setText(QStringLiteral("5"));
                               QTest::mouseClick(control<QPushButton>(*n, u"okButton"), Qt::LeftButton);
                           });
    // The command leaves the global Nowa pointer null once the dialog has closed.
    EXPECT_EQ(Nowa, nullptr);
    EXPECT_EQ(main->List().WhereText(), where);
    EXPECT_EQ(main->List().OrderText(), order);
    sql::Query &list = *DM->CaseList();
    ASSERT_TRUE(list.isOpen());
    // The new case takes key 5, after the four inserted ones, and the reloaded list is positioned
    // on it.
    EXPECT_EQ(list.fieldText(QStringLiteral("Lp")), QStringLiteral("5"));
    EXPECT_EQ(list.fieldText(QStringLiteral("ZO")), QStringLiteral("12/06"));
    EXPECT_EQ(main->CurrentRowLp(), QStringLiteral("5"));
    // ADM cases by address: Akacjowa, Bukowa (new), Cisowa, Dębowa.
    QStringList shown;
    for (int r = 0; r < list.recordCount(); ++r)
        shown << list.text(r, list.fieldIndex(QStringLiteral("ZO")));
    // The view leaves out 2/06, whose region is empty. The rest are in address order: Akacjowa,
    // Bukowa (new), Cisowa, Dębowa.
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("1/06"), QStringLiteral("12/06"), QStringLiteral("4/06"), QStringLiteral("3/06")}));
    // The new case is the second row of that order, so the current row index is 1.
    EXPECT_EQ(list.currentRow(), 1);
    // The main window is destroyed before Main is cleared.
    main.reset();
    Main = nullptr;
}

} // namespace
