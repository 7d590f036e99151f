/*
 * Drives the register's filter window through the main window against a test database, checking
 * its layout, the WHERE text each criterion builds, the refusals of bad input, and how a filter
 * works with the saved view, cancelling, going back and searching. The Filter fixture pins the UI
 * clock, builds a TMain and records every SQL text sent through the statement observer. Its
 * helpers open the window through its action, fill it, click OK and read back the list's WHERE
 * text. Most tests seed six cases with parties and hearing dates, load the list, then compare both
 * the WHERE text and the ZO column of the rows shown. The global SprawyFiltruj pointer tells
 * whether the window exists: it must be null after a successful OK or any cancel, and TearDown
 * checks this once the main window is gone.
 */
#include "register/Frmmain.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmsprawywyszukaj.h"

#include "store/Datamodule.h"
#include "widgets/Entrygrid.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// Each test gets the database prepared by DbTest, a fixed clock and its own main window, and
// statements collects every SQL text sent while the observer is set.
class Filter : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fixed clock makes the date picker's starting value predictable; WindowAsCreated
        // expects the picker to show this very day.
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(10, 0)));
        main = std::make_unique<TMain>();
        // The global Main is set to the same object, so code that reaches the main window through
        // that global sees this instance.
        Main = main.get();
        // Switched off before any test runs; WindowAsCreated checks that opening the filter window
        // leaves the flag off.
        main->SetReloadOnActivate(false);
        // The observer appends each statement text. Tests clear the list just before the step they
        // inspect, and LoadFailureShowsTheErrorAndKeepsTheWindowOpen swaps in an observer that
        // throws.
        sql::setStatementObserver([this](const QString &text) { statements << text; });
    }
    void TearDown() override
    {
        // The observer is cleared before the main window is destroyed, so no statement sent during
        // teardown reaches the lambda that captures this fixture.
        sql::setStatementObserver({});
        main.reset();
        // Destroying the main window must also clear the global filter window pointer; a non-null
        // value here means a window was left registered.
        EXPECT_EQ(SprawyFiltruj, nullptr);
        // An invalid QDateTime resets the clock setting made in SetUp.
        ui::setNow(QDateTime());
        DbTest::TearDown();
    }

    // The data module's case list query; every check on the listed cases goes through it.
    sql::Query &list() { return *DM->CaseList(); }
    // Gives an empty QString when no row is current (currentRow below zero), otherwise the ZO text
    // of the current row.
    QString currentZO() { return list().currentRow() < 0 ? QString() : list().fieldText(QStringLiteral("ZO")); }
    // Reads ZO from each loaded record by index, in the list's order, which is the order the
    // expected lists in the tests are written in.
    QStringList shownZO()
    {
        QStringList out;
        for (int r = 0; r < list().recordCount(); ++r)
            out << list().text(r, list().fieldIndex(QStringLiteral("ZO")));
        return out;
    }
    // Builds three characters for the view menu items all, ADM and other, 'x' for checked and '-'
    // for not; "-x-" means only the ADM view is checked and "---" that none is, as while a filter
    // is in force.
    QString checks()
    {
        QString s;
        for (QAction *a : {control<QAction>(*main, u"miWszystkieSprawy"), control<QAction>(*main, u"miSprawyADM"),
                           control<QAction>(*main, u"miSprawyInne")})
            s += a->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
        return s;
    }
    // Status panel 1 names what is shown, such as "Wyświetlanie: filtrowane" while a filter is in
    // force.
    QString panel() { return main->StatusPanelText(1); }

    // Triggers the filter action and pumps events so the window is created before the global
    // pointer is read; the result is null when no window appeared.
    TSprawyFiltruj *open()
    {
        control<QAction>(*main, u"ActionFiltruj")->trigger();
        testsupport::pump();
        return SprawyFiltruj;
    }
    // Clicking OK and then pumping lets validation, the list statement and the window's closing
    // finish before the test looks at any state.
    void ok(TSprawyFiltruj *w)
    {
        QTest::mouseClick(control<QPushButton>(*w, u"okButton"), Qt::LeftButton);
        testsupport::pump();
    }
    // Applies a filter set up by `fill` and returns the WHERE text.
    QString apply(const std::function<void(TSprawyFiltruj *)> &fill)
    {
        TSprawyFiltruj *w = open();
        // A marker string instead of a crash lets a table test report the failing row through its
        // mismatch.
        if (!w)
            return QStringLiteral("<no window>");
        fill(w);
        ok(w);
        // After OK the window must be gone; the streamed text explains the failure when it stays.
        EXPECT_EQ(SprawyFiltruj, nullptr) << "the window stays open";
        return main->List().WhereText();
    }
    void addParty(const char *table, const QString &caseLp, const QString &nazwa, const QString &nazwisko,
                  const QString &imie)
    {
        // A function-local static, so numbering carries on across calls and across tests: the
        // first call uses 1, the next 2, whichever table it writes.
        static int lp = 0;
        sql::Transaction t(&DM->Connection());
        // The query runs inside a transaction using the data module's parameters, and the commit
        // at the end makes the row visible to the list statements that follow.
        t.setParams(TDM::TransactionParams());
        sql::Query q(&DM->Connection(), &t);
        // The table name is spliced in with arg because an identifier cannot be a bound parameter;
        // every value goes in as a named parameter.
        q.setSql({QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) "
                                 "VALUES (:Lp, :Sprawa, :Nazwa, :Nazwisko, :Imie)")
                      .arg(QLatin1String(table))});
        q.setParam(QStringLiteral("Lp"), QString::number(++lp));
        q.setParam(QStringLiteral("Sprawa"), caseLp);
        q.setParam(QStringLiteral("Nazwa"), nazwa);
        q.setParam(QStringLiteral("Nazwisko"), nazwisko);
        q.setParam(QStringLiteral("Imie"), imie);
        q.execute();
        t.commit();
    }

    // Six cases, ordered by ZOLp as listed; 2/06 and 4/06 are ADM cases,
    // 3/06 and 4/06 are with the bailiff.
    void insertFilterCases()
    {
        // Every field is a UTF-8 literal, and an empty string leaves that field empty; the tests
        // expect an empty region and bailiff date to count as NULL, so 1/06, 3/06 and 5/06 fall
        // under "Rejon IS NULL".
        struct Row {
            const char *zo, *rejon, *adres, *miejscowosc, *rodzaj, *s1, *s2, *s3, *komornik;
        };
        // The expected lists elsewhere follow from these rows: region 5 in 2/06 and 15/06, bailiff
        // dates in 3/06 and 4/06, the empty kind only in 4/06, no town in 5/06, and "Długa" with a
        // capital letter only in 1/06 and 3/06, since 5/06 is lower-case and 15/06 reads "Długi".
        const Row rows[] = {
            {"1/06", "", "ul. Długa 1", "Gdańsk", "Eksmisja", "I C 1/06", "", "", ""},
            {"2/06", "5", "ul. Krótka 2", "Sopot", "Najem", "I C 2/06", "II Ca 7/06", "", ""},
            {"3/06", "", "Al. Długa 3", "Gdynia", "Eksmisja", "", "", "III C 3/06", "2006-05-01"},
            {"4/06", "12", "ul. Morska 4", "Gdańsk", "", "I C 4/06", "", "", "2006-06-01"},
            {"5/06", "", "ul. długa 5", "", "Zapłata", "", "", "", ""},
            {"15/06", "5", "pl. Długi 6", "Gdańsk", "Najem", "", "", "", ""},
        };
        for (const Row &r : rows) {
            CaseRow c;
            c.zo = QString::fromUtf8(r.zo);
            c.rejon = QString::fromUtf8(r.rejon);
            c.adres = QString::fromUtf8(r.adres);
            c.miejscowosc = QString::fromUtf8(r.miejscowosc);
            c.rodzaj = QString::fromUtf8(r.rodzaj);
            c.sygnatura1 = QString::fromUtf8(r.s1);
            c.sygnatura2 = QString::fromUtf8(r.s2);
            c.sygnatura3 = QString::fromUtf8(r.s3);
            c.dataKomornika = QString::fromUtf8(r.komornik);
            // lps holds the keys insertCase returns, in row order, so lps[i] is the case of
            // rows[i], and the parties and hearings below hang on those keys.
            lps << insertCase(c);
        }
        // Parties: a surname as plaintiff of one case and defendant of
        // another; case 1/06 has two plaintiffs that match.
        addParty("Powods", lps[0], {}, QStringLiteral("Kowalski"), QStringLiteral("Jan"));
        addParty("Powods", lps[0], {}, QStringLiteral("Kowalska"), QStringLiteral("Anna"));
        addParty("Pozwani", lps[0], QStringLiteral("Spółdzielnia Mieszkaniowa"), {}, {});
        // The first-name prefix used in WhereTextTable matches a plaintiff of 1/06 and a defendant
        // of 3/06, and the company prefix only this plaintiff of 3/06.
        addParty("Powods", lps[2], QStringLiteral("Gmina Miasta Gdańska"), {}, {});
        addParty("Pozwani", lps[2], {}, QStringLiteral("Nowak"), QStringLiteral("Jan"));
        addParty("Pozwani", lps[4], {}, QStringLiteral("Kowalczyk"), QStringLiteral("Łucja"));
        // This surname starts with the filter's prefix only if letter case is ignored;
        // WhereTextTable expects 15/06 to stay out, and 1/06 to be listed once though both its
        // plaintiffs match.
        addParty("Powods", lps[5], {}, QStringLiteral("kowal"), QStringLiteral("Jerzy"));
        // Hearings: 2/06 and 4/06 share one day and 5/06 has a later one, so the hearing-date
        // filter lists exactly those two.
        exec({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (1, %1, '2006-12-24')").arg(lps[1]),
              QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (2, %1, '2006-12-24')").arg(lps[3]),
              QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data) VALUES (3, %1, '2006-12-27')").arg(lps[4])});
    }

    // Owns the main window; TearDown resets it before checking the filter window pointer.
    std::unique_ptr<TMain> main;
    QStringList statements;
    // Case keys as strings, in the order insertFilterCases inserted them.
    QStringList lps;
};

} // namespace

// Checks the window as first opened: its size, its flags, the captions, the length limits, the tab
// order, the value lists and the date picker.
TEST_F(Filter, WindowAsCreated)
{
    insertFilterCases();
    main->LoadCaseList();
    TSprawyFiltruj *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Określ kryteria wyświetlania"));
    // Minimum and maximum equal the size, so the window cannot be resized.
    EXPECT_EQ(w->size(), QSize(521, 406));
    EXPECT_EQ(w->minimumSize(), QSize(521, 406));
    EXPECT_EQ(w->maximumSize(), QSize(521, 406));
    // A non-modal window parented to the main window, so the register stays usable behind it.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->parent(), main.get());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(main->ReloadOnActivate());
    // Focus is checked only once the window is active, because hasFocus is false for a widget in
    // an inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(control<QLineEdit>(*w, u"eZO")->hasFocus());

    struct Radio {
        QRadioButton *button;
        const char *caption;
        bool checked;
    };
    // Both groups start on their "Wszystkie" radio: the fixture shows all cases and no stage is
    // chosen.
    const Radio radios[] = {
        {control<QRadioButton>(*w, u"rbTypADM"), "Tylko sprawy ADM", false},
        {control<QRadioButton>(*w, u"rbTypInne"), "Tylko sprawy inne", false},
        {control<QRadioButton>(*w, u"rbTypWszystkie"), "Wszystkie sprawy", true}, // the view in force
        {control<QRadioButton>(*w, u"rbEtapPrzekazane"), "Przekazane do komornika", false},
        {control<QRadioButton>(*w, u"rbEtapNie"), "Nie przekazane do komornika", false},
        {control<QRadioButton>(*w, u"rbEtapWszystkie"), "Wszystkie sprawy", true},
    };
    for (const Radio &r : radios) {
        EXPECT_EQ(r.button->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(r.button->isChecked(), r.checked) << r.caption;
    }
    struct Field {
        const char *name;
        int maxLength;
    };
    // The fields in their expected tab order, each with its length limit; combo boxes are checked
    // through their line edit.
    const Field fields[] = {{"eZO", 8},     {"cbRodzaj", 30}, {"eNazwisko", 30},     {"eImie", 25},     {"eNazwa", 50},
                            {"eAdres", 40}, {"eRejon", 2},    {"cbMiejscowosc", 20}, {"eSygnatura", 20}};
    QWidget *previous = nullptr;
    for (const Field &f : fields) {
        SCOPED_TRACE(f.name);
        QWidget *widget = w->findChild<QWidget *>(QString::fromLatin1(f.name));
        ASSERT_NE(widget, nullptr);
        auto *edit = qobject_cast<QLineEdit *>(widget);
        // An editable combo box keeps its length limit on its line edit, so the check switches to
        // that edit; a non-editable box gives null and fails the assertion below.
        if (auto *box = qobject_cast<QComboBox *>(widget))
            edit = box->lineEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), f.maxLength);
        EXPECT_EQ(widget->font().pixelSize(), 13);
        if (previous) {
            // Tab order: each field follows the one before it.
            QWidget *next = previous->nextInFocusChain();
            // Walks the focus chain from the previous field, skipping widgets that take no focus
            // and the previous field's own children, such as a combo box's line edit, to the next
            // real tab stop.
            while (next && (next->focusPolicy() == Qt::NoFocus || previous->isAncestorOf(next)))
                next = next->nextInFocusChain();
            // That stop must be this field or a widget inside it.
            EXPECT_TRUE(next == widget || widget->isAncestorOf(next));
        }
        previous = widget;
    }
    EXPECT_EQ(control<QCheckBox>(*w, u"cbTermin")->text(), QStringLiteral("Termin rozprawy:"));
    EXPECT_EQ(control<QPushButton>(*w, u"okButton")->text(), QStringLiteral("OK"));
    EXPECT_EQ(control<QPushButton>(*w, u"cancelButton")->text(), QStringLiteral("Anuluj"));
    for (const char *name : {"rbTypADM", "rbTypInne", "rbTypWszystkie", "rbEtapPrzekazane", "rbEtapNie",
                             "rbEtapWszystkie", "cbTermin", "dtTermin", "okButton", "cancelButton"})
        EXPECT_NE(w->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;

    // The value lists: kinds with the empty one, towns without it, each once,
    // in the server's order; nothing selected.
    auto entries = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    // These lists follow from the seeded rows: four kinds counting the empty kind of 4/06, and
    // three towns although 5/06 has none.
    EXPECT_EQ(entries(control<QComboBox>(*w, u"cbRodzaj")),
              (QStringList{u""_s, u"Eksmisja"_s, u"Najem"_s, u"Zapłata"_s}));
    EXPECT_EQ(entries(control<QComboBox>(*w, u"cbMiejscowosc")), (QStringList{u"Gdańsk"_s, u"Gdynia"_s, u"Sopot"_s}));
    // Index -1 and empty text mean no entry is preselected, so an untouched box adds no condition,
    // as the "nothing" row of WhereTextTable shows.
    EXPECT_EQ(control<QComboBox>(*w, u"cbRodzaj")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(*w, u"cbRodzaj")->currentText(), QString());
    EXPECT_EQ(control<QComboBox>(*w, u"cbMiejscowosc")->currentIndex(), -1);
    // The exact statements that fill the two boxes, as the observer recorded them while the window
    // opened.
    EXPECT_TRUE(
        statements.contains(QStringLiteral("Select Distinct Rodzaj_Sprawy from Sprawy order by Rodzaj_Sprawy")));
    EXPECT_TRUE(statements.contains(QStringLiteral("Select Distinct Miejscowosc from Sprawy order by Miejscowosc")));

    // The date: today, disabled until the box is ticked; long form.
    EXPECT_FALSE(control<QCheckBox>(*w, u"cbTermin")->isChecked());
    EXPECT_EQ(control<DatePicker>(*w, u"dtTermin")->date(), QDate(2006, 11, 27));
    EXPECT_FALSE(control<DatePicker>(*w, u"dtTermin")->isEnabled());
    EXPECT_TRUE(control<DatePicker>(*w, u"dtTermin")->calendarPopup());
    EXPECT_EQ(control<DatePicker>(*w, u"dtTermin")->text(), QStringLiteral("27 listopada 2006"));
    // A click 5 pixels from the left at half height hits the check indicator rather than the
    // label; the second click unticks the box, so the picker's enabled state is seen to follow the
    // box both ways.
    QTest::mouseClick(control<QCheckBox>(*w, u"cbTermin"), Qt::LeftButton, {},
                      QPoint(5, control<QCheckBox>(*w, u"cbTermin")->height() / 2));
    EXPECT_TRUE(control<DatePicker>(*w, u"dtTermin")->isEnabled());
    QTest::mouseClick(control<QCheckBox>(*w, u"cbTermin"), Qt::LeftButton, {},
                      QPoint(5, control<QCheckBox>(*w, u"cbTermin")->height() / 2));
    EXPECT_FALSE(control<DatePicker>(*w, u"dtTermin")->isEnabled());

    // Closing and pumping destroys the window and clears the global pointer before TearDown checks
    // it.
    w->close();
    testsupport::pump();
}

TEST_F(Filter, TypeFollowsTheViewInForce)
{
    insertFilterCases();
    main->LoadCaseList();
    // Each view action paired with the type radio the window must preselect while that view is
    // shown.
    const std::pair<QStringView, QStringView> views[] = {
        {u"ActionWyswietlanieADM", u"rbTypADM"},
        {u"ActionWyswietlanieInne", u"rbTypInne"},
        {u"ActionWyswietlanieWszystkie", u"rbTypWszystkie"},
    };
    for (const auto &[action, radio] : views) {
        control<QAction>(*main, action)->trigger();
        // The view's WHERE text is read before opening; opening must store it as the saved view so
        // a filter can later return to it.
        const QString where = main->List().WhereText();
        TSprawyFiltruj *w = open();
        EXPECT_TRUE(control<QRadioButton>(*w, radio)->isChecked());
        EXPECT_EQ(main->List().SavedViewWhere(), where);
        // Cancelling must close the window without applying anything, so the next view action
        // starts from an unfiltered list.
        QTest::mouseClick(control<QPushButton>(*w, u"cancelButton"), Qt::LeftButton); // "Anuluj"
        testsupport::pump();
        EXPECT_EQ(SprawyFiltruj, nullptr);
    }
    // After the last pair the saved view is the all-cases one, and no filter was left in force by
    // the cancels.
    EXPECT_EQ(main->List().SavedViewName(), QStringLiteral("Wszystkie"));
    EXPECT_FALSE(main->List().FilterActive());
}

// Each criterion alone, then together: the exact WHERE text and the cases
// it lists.
TEST_F(Filter, WhereTextTable)
{
    insertFilterCases();
    main->LoadCaseList();
    // One row of the table: a label for the trace, how to fill the window, the exact WHERE text,
    // and the ZO values listed in ZOLp order.
    struct Case {
        const char *what;
        std::function<void(TSprawyFiltruj *)> fill;
        const char *where;
        QStringList shown;
    };
    // Builds a fill that selects a kind by its text; with "" findText finds the empty entry at
    // index 0, which gives the condition "Rodzaj_Sprawy = ''".
    auto kind = [](const char *text) {
        return [=](TSprawyFiltruj *w) {
            control<QComboBox>(*w, u"cbRodzaj")
                ->setCurrentIndex(control<QComboBox>(*w, u"cbRodzaj")->findText(QString::fromUtf8(text)));
        };
    };
    // Conditions are joined with " AND\n"; the region is compared unquoted, keeping a sign; a kind
    // typed in other letter case takes the entry's own text; address, signature and ZO match
    // anywhere with '%…%', names and companies by prefix; the surname becomes a JOIN ahead of the
    // WHERE, while first name and company use two IN subqueries; the hearing date counts only when
    // ticked.
    const Case cases[] = {
        {"nothing", [](TSprawyFiltruj *) {}, "", {u"1/06"_s, u"2/06"_s, u"3/06"_s, u"4/06"_s, u"5/06"_s, u"15/06"_s}},
        {"ADM",
         [](TSprawyFiltruj *w) { control<QRadioButton>(*w, u"rbTypADM")->setChecked(true); },
         "WHERE Rejon IS NOT NULL",
         {u"2/06"_s, u"4/06"_s, u"15/06"_s}},
        {"other",
         [](TSprawyFiltruj *w) { control<QRadioButton>(*w, u"rbTypInne")->setChecked(true); },
         "WHERE Rejon IS NULL",
         {u"1/06"_s, u"3/06"_s, u"5/06"_s}},
        {"with the bailiff",
         [](TSprawyFiltruj *w) { control<QRadioButton>(*w, u"rbEtapPrzekazane")->setChecked(true); },
         "WHERE Data_komornika IS NOT NULL",
         {u"3/06"_s, u"4/06"_s}},
        {"not with the bailiff",
         [](TSprawyFiltruj *w) { control<QRadioButton>(*w, u"rbEtapNie")->setChecked(true); },
         "WHERE Data_komornika IS NULL",
         {u"1/06"_s, u"2/06"_s, u"5/06"_s, u"15/06"_s}},
        {"ADM and region 5",
         [](TSprawyFiltruj *w) {
             // Both cases with region 5, 2/06 and 15/06, have a region, so adding the ADM type
             // keeps the same two that the region alone lists.
             control<QRadioButton>(*w, u"rbTypADM")->setChecked(true);
             control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("5"));
         },
         "WHERE Rejon IS NOT NULL AND\nRejon = 5",
         {u"2/06"_s, u"15/06"_s}},
        {"region with a sign",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("+5")); },
         "WHERE Rejon = +5",
         {u"2/06"_s, u"15/06"_s}},
        {"kind", kind("Najem"), "WHERE Rodzaj_Sprawy = 'Najem'", {u"2/06"_s, u"15/06"_s}},
        {"the empty kind chosen", kind(""), "WHERE Rodzaj_Sprawy = ''", {u"4/06"_s}},
        {"kind typed as an entry reads",
         [](TSprawyFiltruj *w) { control<QComboBox>(*w, u"cbRodzaj")->setEditText(QStringLiteral("Eksmisja")); },
         "WHERE Rodzaj_Sprawy = 'Eksmisja'",
         {u"1/06"_s, u"3/06"_s}},
        {"kind typed in other letter case: the entry's text",
         [](TSprawyFiltruj *w) { control<QComboBox>(*w, u"cbRodzaj")->setEditText(QStringLiteral("eksmisja")); },
         "WHERE Rodzaj_Sprawy = 'Eksmisja'",
         {u"1/06"_s, u"3/06"_s}},
        {"town",
         [](TSprawyFiltruj *w) {
             // Gdańsk is the town of 1/06, 4/06 and 15/06.
             control<QComboBox>(*w, u"cbMiejscowosc")
                 ->setCurrentIndex(control<QComboBox>(*w, u"cbMiejscowosc")->findText(QStringLiteral("Gdańsk")));
         },
         "WHERE Miejscowosc = 'Gdańsk'",
         {u"1/06"_s, u"4/06"_s, u"15/06"_s}},
        {"hearing date",
         [](TSprawyFiltruj *w) {
             // The box is ticked through setChecked and the date appears in the subquery as ISO
             // text; the "not ticked" row below shows that the date alone adds nothing.
             control<QCheckBox>(*w, u"cbTermin")->setChecked(true);
             control<DatePicker>(*w, u"dtTermin")->setDate(QDate(2006, 12, 24));
         },
         "WHERE Lp IN (Select Lp_Sprawy FROM Terminy WHERE Data = '2006-12-24')",
         {u"2/06"_s, u"4/06"_s}},
        {"hearing date not ticked",
         [](TSprawyFiltruj *w) { control<DatePicker>(*w, u"dtTermin")->setDate(QDate(2006, 12, 24)); },
         "",
         {u"1/06"_s, u"2/06"_s, u"3/06"_s, u"4/06"_s, u"5/06"_s, u"15/06"_s}},
        {"address anywhere, letter case significant",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("Długa")); },
         "WHERE Adres like '%Długa%'",
         {u"1/06"_s, u"3/06"_s}},
        {"signature in any of the three",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eSygnatura")->setText(QStringLiteral("C 3")); },
         "WHERE ( Sygnatura1 like '%C 3%' OR Sygnatura2 like '%C 3%' OR Sygnatura3 like '%C 3%')",
         {u"3/06"_s}},
        {"signature in the second",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eSygnatura")->setText(QStringLiteral("Ca")); },
         "WHERE ( Sygnatura1 like '%Ca%' OR Sygnatura2 like '%Ca%' OR Sygnatura3 like '%Ca%')",
         {u"2/06"_s}},
        {"case number anywhere",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eZO")->setText(QStringLiteral("5/")); },
         "WHERE ZO like '%5/%'",
         {u"5/06"_s, u"15/06"_s}},
        {"surname of a plaintiff of one case, a defendant of another, listed once",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("Kowal")); },
         "JOIN (SELECT Lp_Sprawy from Powods WHERE Nazwisko like 'Kowal%' "
         "UNION SELECT Lp_Sprawy from Pozwani WHERE Nazwisko like 'Kowal%') Nazwiska ON Nazwiska.Lp_Sprawy = Sprawy.Lp",
         {u"1/06"_s, u"5/06"_s}},
        {"first name",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eImie")->setText(QStringLiteral("Jan")); },
         "WHERE ( Lp IN (SELECT Lp_Sprawy from Powods WHERE Imie like 'Jan%') OR "
         "Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Imie like 'Jan%') )",
         {u"1/06"_s, u"3/06"_s}},
        {"company",
         [](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eNazwa")->setText(QStringLiteral("Gmina")); },
         "WHERE ( Lp IN (SELECT Lp_Sprawy from Powods WHERE Nazwa like 'Gmina%') OR "
         "Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Nazwa like 'Gmina%') )",
         {u"3/06"_s}},
        {"every criterion, in its order",
         [](TSprawyFiltruj *w) {
             // Fills every criterion, giving the full order: surname join, then type, stage,
             // region, kind, town, hearing date, address, signature, ZO, first name and company.
             // No case is listed, since "Rejon IS NULL" and "Rejon = 7" can never hold together.
             control<QRadioButton>(*w, u"rbTypInne")->setChecked(true);
             control<QRadioButton>(*w, u"rbEtapNie")->setChecked(true);
             control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("7"));
             control<QComboBox>(*w, u"cbRodzaj")
                 ->setCurrentIndex(control<QComboBox>(*w, u"cbRodzaj")->findText(QStringLiteral("Eksmisja")));
             control<QComboBox>(*w, u"cbMiejscowosc")
                 ->setCurrentIndex(control<QComboBox>(*w, u"cbMiejscowosc")->findText(QStringLiteral("Gdańsk")));
             control<QCheckBox>(*w, u"cbTermin")->setChecked(true);
             control<DatePicker>(*w, u"dtTermin")->setDate(QDate(2006, 12, 24));
             control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("a"));
             control<QLineEdit>(*w, u"eSygnatura")->setText(QStringLiteral("b"));
             control<QLineEdit>(*w, u"eZO")->setText(QStringLiteral("c"));
             control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("d"));
             control<QLineEdit>(*w, u"eImie")->setText(QStringLiteral("e"));
             control<QLineEdit>(*w, u"eNazwa")->setText(QStringLiteral("f"));
         },
         "JOIN (SELECT Lp_Sprawy from Powods WHERE Nazwisko like 'd%' "
         "UNION SELECT Lp_Sprawy from Pozwani WHERE Nazwisko like 'd%') Nazwiska ON Nazwiska.Lp_Sprawy = Sprawy.Lp\n"
         "WHERE Rejon IS NULL AND\n"
         "Data_komornika IS NULL AND\n"
         "Rejon = 7 AND\n"
         "Rodzaj_Sprawy = 'Eksmisja' AND\n"
         "Miejscowosc = 'Gdańsk' AND\n"
         "Lp IN (Select Lp_Sprawy FROM Terminy WHERE Data = '2006-12-24') AND\n"
         "Adres like '%a%' AND\n"
         "( Sygnatura1 like '%b%' OR Sygnatura2 like '%b%' OR Sygnatura3 like '%b%') AND\n"
         "ZO like '%c%' AND\n"
         "( Lp IN (SELECT Lp_Sprawy from Powods WHERE Imie like 'e%') OR "
         "Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Imie like 'e%') ) AND\n"
         "( Lp IN (SELECT Lp_Sprawy from Powods WHERE Nazwa like 'f%') OR "
         "Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Nazwa like 'f%') )",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every filter starts from the view, with no filter in force.
        if (main->List().FilterActive())
            control<QAction>(*main, u"ActionKoniecFiltrowania")->trigger();
        // Makes the second row current, which is 2/06 in the all-cases view, so the check further
        // down can see whether the current case survives the filter.
        list().moveTo(1);
        // Cleared so that statements.last() below is the statement this filter sent.
        statements.clear();
        EXPECT_EQ(apply(c.fill), QString::fromUtf8(c.where));
        EXPECT_EQ(shownZO(), c.shown);
        // The statement sent: the eight lines with this WHERE text.
        ASSERT_FALSE(statements.isEmpty());
        // The WHERE text must sit between "from Sprawy" and "order by ZOLp"; for an empty WHERE
        // that leaves a blank line, "from Sprawy\n\norder by ZOLp".
        EXPECT_TRUE(statements.last().contains(QStringLiteral("from Sprawy\n") + QString::fromUtf8(c.where) +
                                               QStringLiteral("\norder by ZOLp")));
        EXPECT_TRUE(main->List().FilterActive());
        // While a filter is in force none of the three view items is checked and the panel reports
        // a filtered display.
        EXPECT_EQ(checks(), QStringLiteral("---"));
        EXPECT_EQ(panel(), QStringLiteral("Wyświetlanie: filtrowane"));
        EXPECT_TRUE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
        EXPECT_TRUE(control<QToolButton>(*main, u"backButton")->isEnabled());
        EXPECT_TRUE(control<QAction>(*main, u"miWroc")->isEnabled());
        // The case current before stays current when the filter lists it.
        if (c.shown.contains(QStringLiteral("2/06"))) {
            EXPECT_EQ(currentZO(), QStringLiteral("2/06"));
        } else if (!c.shown.isEmpty()) {
            EXPECT_EQ(list().currentRow(), 0);
        }
        // Status panel 2 counts the rows listed, such as "Pozycji: 0" for the row with every
        // criterion.
        EXPECT_EQ(main->StatusPanelText(2), QStringLiteral("Pozycji: ") + QString::number(c.shown.size()));
    }
}

TEST_F(Filter, KindAndTownEntriesWithApostrophes)
{
    // One case whose kind and town contain apostrophes, and a second with neither, which the
    // filter must leave out.
    CaseRow a;
    a.zo = QStringLiteral("1/06");
    a.rodzaj = QStringLiteral("Najem 'lokalu'");
    a.miejscowosc = QStringLiteral("O'Hara");
    insertCase(a);
    CaseRow b;
    b.zo = QStringLiteral("2/06");
    insertCase(b);
    main->LoadCaseList();
    EXPECT_EQ(apply([](TSprawyFiltruj *w) {
                  control<QComboBox>(*w, u"cbRodzaj")
                      ->setCurrentIndex(
                          control<QComboBox>(*w, u"cbRodzaj")->findText(QStringLiteral("Najem 'lokalu'")));
                  control<QComboBox>(*w, u"cbMiejscowosc")
                      ->setCurrentIndex(control<QComboBox>(*w, u"cbMiejscowosc")->findText(QStringLiteral("O'Hara")));
              }),
              QStringLiteral("WHERE Rodzaj_Sprawy = 'Najem ''lokalu''' AND\nMiejscowosc = 'O''Hara'"));
    EXPECT_EQ(shownZO(), QStringList{QStringLiteral("1/06")});
}

// The three refusals, in the order region, kind, town; each leaves
// everything as it was, with the focus on its field.
TEST_F(Filter, RefusalsInOrderWithFocus)
{
    insertFilterCases();
    // The ADM view is in force with its second row current; every refusal must leave exactly that
    // in place.
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    list().moveTo(1);
    TSprawyFiltruj *w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // All three fields are made invalid at once: letters in the region, and a kind and a town that
    // match no entry.
    control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("a"));
    control<QComboBox>(*w, u"cbRodzaj")->setEditText(QStringLiteral("Najemm"));
    control<QComboBox>(*w, u"cbMiejscowosc")->setEditText(QStringLiteral("Gdańskk"));
    // Snapshots of the list taken before any OK, for comparison after each refusal.
    const QString before = main->List().WhereText();
    const QStringList listed = shownZO();
    struct Step {
        const char *message;
        QWidget *focus;
        std::function<void()> fix;
    };
    // The steps follow the order in which the refusals come. Each fix makes its own field valid so
    // the next OK reports the next field; the town's fix empties it, which counts as no town.
    const Step steps[] = {
        {"Podany rejon jest nieprawidłowy", control<QLineEdit>(*w, u"eRejon"),
         [w] { control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("5")); }},
        {"Rodzaj sprawy jest nieprawidłowy", control<QComboBox>(*w, u"cbRodzaj"),
         [w] { control<QComboBox>(*w, u"cbRodzaj")->setEditText(QStringLiteral("Najem")); }},
        {"Miejscowość jest nieprawidłowa", control<QComboBox>(*w, u"cbMiejscowosc"),
         [w] { control<QComboBox>(*w, u"cbMiejscowosc")->setEditText(QString()); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.message);
        statements.clear();
        Messages::expect();
        ok(w);
        // One message per click: checking stops at the first invalid field.
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QString::fromUtf8(s.message));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Warning);
        Messages::reset();
        EXPECT_EQ(SprawyFiltruj, w);
        EXPECT_TRUE(w->isVisible());
        // The focus is on the field itself or on a widget inside it, such as a combo box's line
        // edit.
        EXPECT_TRUE(s.focus->hasFocus() || s.focus->isAncestorOf(QApplication::focusWidget()));
        // No statement is sent for a refused filter.
        EXPECT_TRUE(statements.isEmpty());
        EXPECT_EQ(main->List().WhereText(), before);
        EXPECT_EQ(shownZO(), listed);
        EXPECT_FALSE(main->List().FilterActive());
        // The ADM view item stays checked, since no filter came into force.
        EXPECT_EQ(checks(), QStringLiteral("-x-"));
        EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
        s.fix();
    }
    // With every field fixed, OK applies the ADM type, region 5 and the kind Najem, and no town.
    ok(w);
    EXPECT_EQ(main->List().WhereText(),
              QStringLiteral("WHERE Rejon IS NOT NULL AND\nRejon = 5 AND\nRodzaj_Sprawy = 'Najem'"));
}

TEST_F(Filter, RegionTable)
{
    insertFilterCases();
    main->LoadCaseList();
    TSprawyFiltruj *w = open();
    // The limit is raised to 32 so texts longer than the box normally takes still reach the region
    // check.
    control<QLineEdit>(*w, u"eRejon")->setMaxLength(32); // as if pasted past the box's limit
    struct Case {
        const char *text;
        bool accepted;
    };
    // Refused: letters, decimals, spaces before or after, values past 32767, a bare or doubled
    // sign, trailing characters, a hex prefix and a full-width digit. Accepted: plain digits with
    // an optional single minus, up to 32767; WhereTextTable shows a single plus also passes.
    const Case cases[] = {{"a", false},     {"1.5", false}, {" 5", false},  {"5 ", false},  {"99999999999", false},
                          {"32768", false}, {"-", false},   {"+-5", false}, {"--5", false}, {"5;", false},
                          {"0x5", false},   {"５", false},  {"12", true},   {"-3", true},   {"32767", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        control<QLineEdit>(*w, u"eRejon")->setText(QString::fromUtf8(c.text));
        // A refusal shows the region message and leaves the window open for the next text.
        if (!c.accepted) {
            Messages::expect();
            ok(w);
            EXPECT_EQ(Messages::last().text, QStringLiteral("Podany rejon jest nieprawidłowy"));
            Messages::reset();
            EXPECT_EQ(SprawyFiltruj, w);
        } else {
            // Accepted: the statement runs; the window closes.
            ok(w);
            EXPECT_EQ(SprawyFiltruj, nullptr);
            EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon = ") + QString::fromUtf8(c.text));
            // An accepted region closes the window, so it is opened again and its limit raised
            // again for the next row.
            w = open();
            control<QLineEdit>(*w, u"eRejon")->setMaxLength(32);
        }
    }
    w->close();
    testsupport::pump();
}

TEST_F(Filter, UnencodableTextIsRefusedBeforeAnyStatement)
{
    insertFilterCases();
    main->LoadCaseList();
    TSprawyFiltruj *w = open();
    // The surname is valid; only the address holds a character the filter rejects.
    control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("Kowal"));
    control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("ul. Ωmega"));
    statements.clear();
    Messages::expect();
    ok(w);
    ASSERT_EQ(Messages::seen().size(), 1u);
    // The message names the field's label and the offending character, each in double quotes.
    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("\"Adres lokalu\"")));
    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("\"Ω\"")));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    // The check runs before any statement is sent, including one for the valid surname.
    EXPECT_TRUE(statements.isEmpty());
    EXPECT_EQ(SprawyFiltruj, w);
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_EQ(main->List().WhereText(), QString());
    w->close();
    testsupport::pump();
}

TEST_F(Filter, LoadFailureShowsTheErrorAndKeepsTheWindowOpen)
{
    insertFilterCases();
    // The "other" view with its second row current is what a failed filter must leave showing.
    control<QAction>(*main, u"ActionWyswietlanieInne")->trigger();
    list().moveTo(1);
    const QString current = currentZO();
    TSprawyFiltruj *w = open();
    control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("Długa"));
    // Replaces the recording observer with one that throws only for the filter's statement, which
    // is the only one containing "Adres like", so the view's own statements still run; this also
    // ends the recording into statements.
    sql::setStatementObserver([](const QString &text) {
        if (text.contains(QStringLiteral("Adres like")))
            throw sql::Error(QStringLiteral("connection lost"), 335544726);
    });
    Messages::expect();
    ok(w);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("connection lost"));
    // A failing statement shows the error icon, where the refusals show a warning.
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_EQ(SprawyFiltruj, w);
    EXPECT_TRUE(w->isVisible());
    // The window stays open with its input kept, so the user can try again.
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->text(), QStringLiteral("Długa"));
    // The register shows the view it showed, with the same case current.
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NULL"));
    EXPECT_TRUE(list().isOpen());
    EXPECT_EQ(currentZO(), current);
    EXPECT_EQ(panel(), QStringLiteral("Wyświetlanie: sprawy inne"));
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    // The throwing observer is removed before closing, so no later statement trips it.
    sql::setStatementObserver({});
    w->close();
    testsupport::pump();
}

TEST_F(Filter, ReopeningRestoresEveryCriterionAndThePosition)
{
    insertFilterCases();
    main->LoadCaseList();
    TSprawyFiltruj *w = open();
    // The window's position is stored in the criteria as Left and Top when OK is clicked.
    w->move(123, 77);
    control<QRadioButton>(*w, u"rbTypADM")->setChecked(true);
    control<QRadioButton>(*w, u"rbEtapPrzekazane")->setChecked(true);
    control<QLineEdit>(*w, u"eZO")->setText(QStringLiteral("4"));
    // findText with an empty QString selects the empty kind entry; it is remembered as no kind, so
    // on reopening the box shows index -1.
    control<QComboBox>(*w, u"cbRodzaj")->setCurrentIndex(control<QComboBox>(*w, u"cbRodzaj")->findText(QString()));
    control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("N"));
    control<QLineEdit>(*w, u"eImie")->setText(QStringLiteral("I"));
    control<QLineEdit>(*w, u"eNazwa")->setText(QStringLiteral("F"));
    control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("Morska"));
    control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("12"));
    control<QComboBox>(*w, u"cbMiejscowosc")
        ->setCurrentIndex(control<QComboBox>(*w, u"cbMiejscowosc")->findText(QStringLiteral("Gdańsk")));
    control<QLineEdit>(*w, u"eSygnatura")->setText(QStringLiteral("4/06"));
    control<QCheckBox>(*w, u"cbTermin")->setChecked(true);
    // setChecked emits no clicked signal, so the click handler is called directly to bring the
    // picker's enabled state in line with the box.
    w->cbTerminClick();
    control<DatePicker>(*w, u"dtTermin")->setDate(QDate(2006, 12, 24));
    // The criteria as the window reads them before OK, for comparison after applying and after
    // reopening.
    const TFilterCriteria chosen = w->Criteria();
    ok(w);
    EXPECT_EQ(main->List().FilterCriteria(), chosen);
    EXPECT_EQ(main->List().FilterCriteria().Left, 123);
    EXPECT_EQ(main->List().FilterCriteria().Top, 77);
    EXPECT_EQ(main->List().FilterCriteria().Rodzaj, QString()); // the empty entry: remembered as no kind

    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pos(), QPoint(123, 77));
    EXPECT_TRUE(control<QRadioButton>(*w, u"rbTypADM")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*w, u"rbEtapPrzekazane")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->text(), QStringLiteral("4"));
    EXPECT_EQ(control<QComboBox>(*w, u"cbRodzaj")->currentIndex(), -1);
    EXPECT_EQ(control<QLineEdit>(*w, u"eNazwisko")->text(), QStringLiteral("N"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eImie")->text(), QStringLiteral("I"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eNazwa")->text(), QStringLiteral("F"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->text(), QStringLiteral("Morska"));
    EXPECT_EQ(control<QLineEdit>(*w, u"eRejon")->text(), QStringLiteral("12"));
    EXPECT_EQ(control<QComboBox>(*w, u"cbMiejscowosc")->currentText(), QStringLiteral("Gdańsk"));
    EXPECT_EQ(control<QComboBox>(*w, u"cbMiejscowosc")->currentIndex(),
              control<QComboBox>(*w, u"cbMiejscowosc")->findText(QStringLiteral("Gdańsk")));
    EXPECT_EQ(control<QLineEdit>(*w, u"eSygnatura")->text(), QStringLiteral("4/06"));
    EXPECT_TRUE(control<QCheckBox>(*w, u"cbTermin")->isChecked());
    EXPECT_TRUE(control<DatePicker>(*w, u"dtTermin")->isEnabled());
    EXPECT_EQ(control<DatePicker>(*w, u"dtTermin")->date(), QDate(2006, 12, 24));
    // Reopening must rebuild exactly the criteria that were applied.
    EXPECT_EQ(w->Criteria(), chosen);

    // "OK" again replaces the filter; the saved view stays the one from
    // before the first filter.
    control<QLineEdit>(*w, u"eAdres")->clear();
    control<QCheckBox>(*w, u"cbTermin")->setChecked(false);
    w->cbTerminClick();
    ok(w);
    // The second OK stored the unticked hearing box.
    EXPECT_FALSE(main->List().FilterCriteria().TerminWybrany);
    EXPECT_EQ(main->List().SavedViewName(), QStringLiteral("Wszystkie"));
    // The saved view is still the all-cases one, whose WHERE text is empty.
    EXPECT_EQ(main->List().SavedViewWhere(), QString());

    // Cancelling remembers nothing.
    w = open();
    control<QLineEdit>(*w, u"eZO")->setText(QStringLiteral("zzz"));
    w->move(10, 10);
    // Escape cancels: the window goes away and the stored criteria keep ZO "4" and Left 123.
    QTest::keyClick(control<QLineEdit>(*w, u"eZO"), Qt::Key_Escape);
    testsupport::pump();
    EXPECT_EQ(SprawyFiltruj, nullptr);
    EXPECT_EQ(main->List().FilterCriteria().ZO, QStringLiteral("4"));
    EXPECT_EQ(main->List().FilterCriteria().Left, 123);
    w = open();
    EXPECT_EQ(control<QLineEdit>(*w, u"eZO")->text(), QStringLiteral("4"));
    w->close();
    testsupport::pump();
    EXPECT_EQ(SprawyFiltruj, nullptr);
}

TEST_F(Filter, CancelAppliesNothing)
{
    insertFilterCases();
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    // The three ways to leave the window without applying: its cancel button, Escape in a field,
    // and the window's close box.
    const std::pair<const char *, std::function<void(TSprawyFiltruj *)>> ways[] = {
        {"Anuluj",
         [](TSprawyFiltruj *w) { QTest::mouseClick(control<QPushButton>(*w, u"cancelButton"), Qt::LeftButton); }},
        {"Escape", [](TSprawyFiltruj *w) { QTest::keyClick(control<QLineEdit>(*w, u"eNazwisko"), Qt::Key_Escape); }},
        {"close box", [](TSprawyFiltruj *w) { w->close(); }},
    };
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        // QPointer becomes null when the window is deleted, so the test can tell deletion from
        // mere hiding.
        QPointer<TSprawyFiltruj> w = open();
        control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("Kowal"));
        statements.clear();
        close(w);
        testsupport::pump();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(SprawyFiltruj, nullptr);
        EXPECT_TRUE(statements.isEmpty());
        EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NOT NULL"));
        EXPECT_FALSE(main->List().FilterActive());
        // The criteria stay at their default, since no filter was applied at any point in this
        // test.
        EXPECT_EQ(main->List().FilterCriteria(), TFilterCriteria());
        EXPECT_EQ(checks(), QStringLiteral("-x-"));
    }
}

TEST_F(Filter, WrocReturnsToTheSavedViewWithTheSameCase)
{
    insertFilterCases();
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    // With no filter in force, neither ending the filter nor going back is available.
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    EXPECT_FALSE(control<QToolButton>(*main, u"backButton")->isEnabled());
    apply([](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("5")); });
    // The filter lists 2/06 and 15/06 (both ADM); make 15/06 current.
    ASSERT_TRUE(list().locate(QStringLiteral("ZO"), QStringLiteral("15/06")));
    statements.clear();
    // Going back restores the saved ADM view with 15/06 still current, in one statement.
    QTest::mouseClick(control<QToolButton>(*main, u"backButton"), Qt::LeftButton); // "Wróć"
    testsupport::pump();
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NOT NULL"));
    EXPECT_EQ(shownZO(), (QStringList{u"2/06"_s, u"4/06"_s, u"15/06"_s}));
    EXPECT_EQ(currentZO(), QStringLiteral("15/06"));
    EXPECT_EQ(checks(), QStringLiteral("-x-"));
    EXPECT_EQ(panel(), QStringLiteral("Wyświetlanie: sprawy ADM"));
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    EXPECT_FALSE(control<QAction>(*main, u"miWroc")->isEnabled());
    EXPECT_EQ(statements.size(), 1);
}

TEST_F(Filter, ViewCommandDuringAFilterKeepsWrocForTheViewFromBefore)
{
    insertFilterCases();
    control<QAction>(*main, u"ActionWyswietlanieInne")->trigger();
    apply([](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("Długa")); });
    // A view action while the filter is in force replaces the list's WHERE text, yet the filter
    // stays active and the saved view stays "other".
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger(); // F2 while the filter is in force
    EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NOT NULL"));
    EXPECT_EQ(checks(), QStringLiteral("-x-"));
    EXPECT_EQ(panel(), QStringLiteral("Wyświetlanie: sprawy ADM"));
    EXPECT_TRUE(main->List().FilterActive());
    EXPECT_TRUE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    // Reopening still shows the filter's criteria.
    TSprawyFiltruj *w = open();
    EXPECT_EQ(control<QLineEdit>(*w, u"eAdres")->text(), QStringLiteral("Długa"));
    EXPECT_TRUE(control<QRadioButton>(*w, u"rbTypInne")->isChecked());
    w->close();
    testsupport::pump();
    // Ending the filter returns to the saved "other" view, not to the ADM view shown last.
    control<QAction>(*main, u"ActionKoniecFiltrowania")->trigger();
    EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NULL"));
    EXPECT_EQ(checks(), QStringLiteral("--x"));
    EXPECT_EQ(panel(), QStringLiteral("Wyświetlanie: sprawy inne"));
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
}

// The statement text of the list holds the whole filter: a copy of it, run
// on its own, lists the same cases.
TEST_F(Filter, CopiedStatementListsTheSameCases)
{
    insertFilterCases();
    main->LoadCaseList();
    apply([](TSprawyFiltruj *w) {
        control<QLineEdit>(*w, u"eNazwisko")->setText(QStringLiteral("Kowal"));
        control<QLineEdit>(*w, u"eAdres")->setText(QStringLiteral("ługa"));
    });
    // The list's statement lines, joined and run through rows(); ZO is column 1 because the select
    // list starts with Lp, ZO.
    const QStringList copy = list().sql();
    QStringList zo;
    for (const QStringList &row : rows(copy.join(QLatin1Char('\n'))))
        zo << row.value(1);
    EXPECT_EQ(zo, shownZO());
    // No parameters: every value sits in the statement text itself, which is why the copy runs
    // alone.
    EXPECT_TRUE(list().paramNames().isEmpty());
}

TEST_F(Filter, EndSearchAndFilterClosesBothWindowsAndEndsTheFilter)
{
    insertFilterCases();
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    apply([](TSprawyFiltruj *w) { control<QLineEdit>(*w, u"eRejon")->setText(QStringLiteral("12")); });
    // Opens the search window and then the filter window, so both exist while the ADM filter on
    // region 12 is in force.
    control<QAction>(*main, u"ActionWyszukaj")->trigger();
    open();
    ASSERT_NE(SprawyWyszukaj, nullptr);
    ASSERT_NE(SprawyFiltruj, nullptr);
    // One call closes both windows and ends the filter, back to the ADM view with its menu item
    // checked.
    main->EndSearchAndFilter();
    EXPECT_EQ(SprawyWyszukaj, nullptr);
    EXPECT_EQ(SprawyFiltruj, nullptr);
    EXPECT_FALSE(main->List().FilterActive());
    EXPECT_EQ(main->List().WhereText(), QStringLiteral("WHERE Rejon IS NOT NULL"));
    EXPECT_EQ(checks(), QStringLiteral("-x-"));
    EXPECT_FALSE(control<QAction>(*main, u"ActionKoniecFiltrowania")->isEnabled());
    // Pumping lets any deferred deletion of the closed windows run before teardown.
    testsupport::pump();
}

// The cases a filter lists take the keys at once, in the register the
// filter window hands back to.
TEST_F(Filter, ArrowKeysMoveThroughTheFilteredCases)
{
    insertFilterCases();
    // The main window is shown so the keys go through a real window.
    main->show();
    main->LoadCaseList();
    apply([](TSprawyFiltruj *w) { control<QRadioButton>(*w, u"rbTypInne")->setChecked(true); });
    EXPECT_EQ(shownZO(), (QStringList{u"1/06"_s, u"3/06"_s, u"5/06"_s}));
    // The window manager gives the closed window's owner the activation.
    main->activateWindow();
    // Waits for activation, pumping for 10 ms at a time, at most 200 times.
    for (int i = 0; i < 200 && QApplication::activeWindow() != main.get(); ++i)
        testsupport::pump(10);
    ASSERT_TRUE(main->List().FilterActive());
    // The shared helper checks that key presses on the cases grid move the current record.
    testsupport::expectKeysMoveTheRecord(control<VelmoGrid>(*main, u"casesGrid"));
}

// The filter by surname lists exactly the cases of the condition it replaces
// (each case whose plaintiff or defendant bears the surname, probed with
// two IN look-ups), in the same order, under every type and every order a
// title click gives, on a demo register. Rows whose order values are equal
// come in an order the engine does not fix for either statement; the
// comparison takes each run of equal values as a set.
TEST_F(Filter, SurnameJoinListsTheRowsOfTheLookUpCondition)
{
    // Generates a demo register of 2000 cases with seed 7 into the test's directory.
    QProcess demo;
    const QString file = dir->filePath(QStringLiteral("demo.gdb"));
    demo.start(
        QStringLiteral(WOKANDOR_BINARY_DIR "/demodata"),
        {QStringLiteral("--cases"), QStringLiteral("2000"), QStringLiteral("--seed"), QStringLiteral("7"), file});
    // Allows up to 300000 ms for the generator, then fails with its error output if it exits
    // nonzero.
    ASSERT_TRUE(demo.waitForFinished(300000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    // A separate connection to the demo file, with the data module's parameters, runs both the
    // filter's statement and the reference statement.
    sql::Connection register_;
    register_.setDatabaseName(file);
    register_.setParams(TDM::ConnectionParams());
    register_.open();
    main->LoadCaseList();

    // The list's select part up to and including "from Sprawy", to which each WHERE and order text
    // is appended.
    const QString select = QStringLiteral(
        "Select Lp, ZO, ZOLp, Rejon,\nPowod, Pozwany, Adres, Miejscowosc,\nRodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,\n"
        "Sygnatura2, Sygnatura3,\nPowodFirma, PozwanyFirma, Data_komornika\nfrom Sprawy\n");
    // Upper-case names of the first thirteen selected columns, used to find the position of the
    // column the list sorts by.
    const QStringList fields = {
        u"LP"_s,         u"ZO"_s,         u"ZOLP"_s,        u"REJON"_s,         u"POWOD"_s,
        u"POZWANY"_s,    u"ADRES"_s,      u"MIEJSCOWOSC"_s, u"RODZAJ_SPRAWY"_s, u"WARTOSC_SPRAWY"_s,
        u"SYGNATURA1"_s, u"SYGNATURA2"_s, u"SYGNATURA3"_s};
    struct Type {
        const char *name;
        QStringView radio;
        const char *line; // the type's line of the WHERE text
    };
    const Type types[] = {{"all", u"rbTypWszystkie", ""},
                          {"ADM", u"rbTypADM", "Rejon IS NOT NULL AND\n"},
                          {"other", u"rbTypInne", "Rejon IS NULL AND\n"}};
    int listed = 0;
    for (const QString &surname : {QStringLiteral("Kowal"), QStringLiteral("W"), QStringLiteral("Zzz")}) {
        for (const Type &type : types) {
            SCOPED_TRACE((surname + QLatin1Char(' ') + QLatin1String(type.name)).toStdString());
            if (main->List().FilterActive())
                control<QAction>(*main, u"ActionKoniecFiltrowania")->trigger();
            const QString where = apply([&](TSprawyFiltruj *w) {
                control<QRadioButton>(*w, type.radio)->setChecked(true);
                control<QLineEdit>(*w, u"eNazwisko")->setText(surname);
            });
            // The reference condition: the same type line, then two IN look-ups with the same
            // prefix pattern the filter uses.
            const QString lookUp = QStringLiteral("WHERE ") + QLatin1String(type.line) +
                QStringLiteral("( Lp IN (SELECT Lp_Sprawy from Powods WHERE Nazwisko like '%1%') OR "
                               "Lp IN (SELECT Lp_Sprawy from Pozwani WHERE Nazwisko like '%1%') )")
                    .arg(surname);
            // The order lines of every title click, ascending and descending.
            for (int c = 0; c < control<VelmoGrid>(*main, u"casesGrid")->columnCount(); ++c) {
                for (int click = 0; click < 2; ++click) {
                    main->casesGridTitleClick(c);
                    SCOPED_TRACE(main->List().OrderText().toStdString());
                    // The sort field is upper-cased and found among the column names; the
                    // assertion fails when the list sorts on a column outside these thirteen.
                    const int keyColumn = int(fields.indexOf(main->List().SortField().toUpper()));
                    ASSERT_GE(keyColumn, 0);
                    // Each run of rows with equal order values, as a set.
                    auto runs = [&](QList<QStringList> rows) {
                        for (qsizetype begin = 0, end = 0; begin < rows.size(); begin = end) {
                            end = begin + 1;
                            while (end < rows.size() && rows[end][keyColumn] == rows[begin][keyColumn])
                                ++end;
                            std::sort(rows.begin() + begin, rows.begin() + end);
                        }
                        return rows;
                    };
                    const QList<QStringList> expected =
                        testsupport::rows(register_, select + lookUp + QLatin1Char('\n') + main->List().OrderText());
                    const QList<QStringList> joined =
                        testsupport::rows(register_, select + where + QLatin1Char('\n') + main->List().OrderText());
                    // Sizes are compared first so a mismatch is reported before the slower
                    // row-by-row comparison.
                    ASSERT_EQ(joined.size(), expected.size());
                    EXPECT_EQ(runs(joined), runs(expected));
                    // Counts the reference rows over every surname, type and order, for the check
                    // after the loops.
                    listed += int(expected.size());
                }
            }
        }
    }
    EXPECT_GT(listed, 10000); // the surnames find cases, not only nothing
    register_.close();
}
