// The case-details window: its screen, the loading of a case, the check of
// its fields, the write-back with "Zastosuj" and "OK", its failures, and the
// bracket of eight transactions that the main window puts around it.

#include "details/Frmszczegoly.h"

#include "store/Datamodule.h"
#include "widgets/Richtexteditor.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "register/Frmmain.h"
#include "store/Detailssession.h"
#include "reports/Frmqrszczegoly.h"
#include "reports/Frmqrszczegolypodglad.h"
#include "support/areas.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "support/previewchecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace areas = testsupport::areas;

using testsupport::Beeps;
using testsupport::Messages;

namespace {

// Encodes plain text as RTF through the rtf module. This is the form the Szczegoly blobs hold, and
// storedDoc decodes it back.
QByteArray rtfOf(const QString &text)
{
    QTextDocument d;
    d.setPlainText(text);
    return rtf::write(d);
}

// Fixture for the details window. It holds the window, the main window and the session of area
// transactions the window is built on.
class Details : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The clock is fixed so the date editors' defaults are known. The "bailiff date NULL" case
        // expects this day.
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(9, 30)));
    }
    void TearDown() override
    {
        // The window goes first because it was built on *session. Main is cleared so the global
        // does not point at the freed main window. The session ends last, before the database
        // fixture tears down.
        w.reset();
        main.reset();
        Main = nullptr;
        session.reset();
        DbTest::TearDown();
    }

    // Starts them as the opener does (work left in them committed first).
    void startSeven()
    {
        if (session)
            session->Commit();
        // emplace destroys the old session. The Commit above keeps its work rather than leaving it
        // to that destruction.
        session.emplace();
    }

    // The window on a case, built and filled as the opener does.
    TSzczegoly &open(const QString &lp)
    {
        startSeven();
        const std::optional<cases::CaseRecord> row = cases::ReadCaseRow(*session, lp);
        EXPECT_TRUE(row.has_value());
        // The window is built on the session and the row read in it, then filled from the same
        // row.
        w = std::make_unique<TSzczegoly>(nullptr, *session, lp, *row);
        w->FillFromRow(*row);
        w->show();
        // Lets pending events run, so the window is shown and its lists are loaded before the
        // checks.
        testsupport::pump();
        return *w;
    }

    // Inserts a Szczegoly row in its own committed transaction. A null string leaves its blob
    // parameter unset; the "NULL rulings and notes" case relies on that leaving the column NULL.
    void detailsRow(const QString &lp, const QString &orzeczenia, const QString &notatki)
    {
        sql::Connection &c = DM->Connection();
        sql::Transaction t(&c);
        t.start();
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia, Notatki) VALUES (:L, :O, :N)")});
        q.setParam(QStringLiteral("L"), lp);
        // Checked with isNull, not isEmpty, so an empty but non-null string would still be
        // written.
        if (!orzeczenia.isNull())
            q.setParamBlob(QStringLiteral("O"), rtfOf(orzeczenia));
        if (!notatki.isNull())
            q.setParamBlob(QStringLiteral("N"), rtfOf(notatki));
        q.execute();
        t.commit();
    }

    QString stored(const QString &column, const QString &lp)
    {
        return value(QStringLiteral("select %1 from Sprawy where Lp = %2").arg(column, lp));
    }

    // The plain text of a stored rich text, "<NULL>" when NULL or missing.
    QString storedDoc(const QString &column, const QString &lp)
    {
        // Reads in its own transaction, so only committed texts are seen.
        sql::Connection &c = DM->Connection();
        sql::Transaction t(&c);
        t.start();
        sql::Query q(&c, &t);
        q.setSql({QStringLiteral("select ") + column + QStringLiteral(" from Szczegoly where Lp_Sprawy = ") + lp});
        q.open();
        QString out = QStringLiteral("<NULL>");
        // A missing row and a NULL column both give "<NULL>".
        if (!q.eof() && !q.isNull(column)) {
            QTextDocument d;
            rtf::read(q.fieldBytes(column), d);
            out = d.toPlainText();
        }
        q.close();
        t.commit();
        return out;
    }

    // Edits a rich text in its editor and leaves it with OK or "Anuluj".
    void editDocument(QPushButton *button, const QString &text, bool ok)
    {
        // The first lambda opens the modal editor. The second acts on it while it is open and
        // closes it.
        testsupport::withModal([&] { QTest::mouseClick(button, Qt::LeftButton); },
                               [&](QWidget *window) {
                                   auto *e = qobject_cast<TRichTextEditor *>(window);
                                   ASSERT_NE(e, nullptr);
                                   control<QTextEdit>(*e, u"textEdit")->setPlainText(text);
                                   QTest::mouseClick(ok ? control<QPushButton>(*e, u"okButton")
                                                        : control<QPushButton>(*e, u"cancelButton"),
                                                     Qt::LeftButton);
                               });
    }

    // A row added in the window's hearing-dates area, as the dated-entries
    // window does.
    void addHearing(const TSzczegoly &s, const QString &lp, const QString &date)
    {
        // Runs in the window's own dated area transaction, so the row is part of the window's
        // uncommitted work until an apply. The key comes from the G_TERMINY generator.
        sql::Query q(&DM->Connection(), s.Session().Dated(false).area);
        q.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) "
                                 "VALUES (GEN_ID(G_TERMINY, 1), :L, :D, 'sala 5')")});
        q.setParam(QStringLiteral("L"), lp);
        q.setParam(QStringLiteral("D"), date);
        q.execute();
    }

    // Declared after nothing they depend on; TearDown resets them explicitly in the needed order.
    std::unique_ptr<TSzczegoly> w;
    std::unique_ptr<TMain> main;
    std::optional<store::DetailsSession> session;
};

// ---------------------------------------------------------------------------
// The screen

TEST_F(Details, ScreenCaptionsNamesAndLimits)
{
    const QString lp = insertCase({});
    TSzczegoly &s = open(lp);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Szczegóły"));
    EXPECT_EQ(s.size(), QSize(760, 555));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(s.minimumSize(), s.maximumSize());
    for (const char *name : {"btnPowod", "btnPozwany", "btnTerminy", "btnHistoria", "btnKoszt", "btnWynagrodzenie",
                             "btnOrzeczenia", "btnNotatki"}) {
        auto *b = s.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QStringLiteral("Więcej")) << name;
    }
    const std::pair<const char *, const char *> buttons[] = {
        {"applyButton", "Zastosuj"}, {"printButton", "Drukuj..."}, {"okButton", "OK"}, {"cancelButton", "Anuluj"}};
    // Starts at -1 so the first button passes at x 0. Each later button must lie right of the one
    // before.
    int left = -1;
    for (const auto &[name, caption] : buttons) { // left to right
        auto *b = s.findChild<QPushButton *>(QLatin1String(name));
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
        EXPECT_GT(b->x(), left) << name;
        left = b->x();
    }
    // Each line edit's maxLength. This is how long a value the window lets the user type.
    const std::pair<const char *, int> limits[] = {{"eZO", 8},         {"eWartosc", 12},    {"eAdres", 40},
                                                   {"eRejon", 2},      {"eSygnatura1", 20}, {"eSygnatura2", 20},
                                                   {"eSygnatura3", 20}};
    for (const auto &[name, limit] : limits)
        EXPECT_EQ(s.findChild<QLineEdit *>(QLatin1String(name))->maxLength(), limit) << name;
    // The editable combos limit their line edits the same way.
    EXPECT_EQ(control<QComboBox>(s, u"cbRodzaj")->lineEdit()->maxLength(), 30);
    EXPECT_EQ(control<QComboBox>(s, u"cbMiejscowosc")->lineEdit()->maxLength(), 20);
    EXPECT_TRUE(control<QLineEdit>(s, u"ePowod")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(s, u"ePozwany")->isReadOnly());
    EXPECT_NE(s.findChild<QTextEdit *>(QStringLiteral("reOrzeczenia")), nullptr);
    EXPECT_NE(s.findChild<QTextEdit *>(QStringLiteral("reNotatki")), nullptr);

    // The four lists: columns, titles and widths as set up.
    struct List {
        VelmoGrid *grid;
        QStringList fields, titles;
        QList<int> widths;
    };
    const List lists[] = {
        {control<VelmoGrid>(s, u"dbgTerminy"),
         {QStringLiteral("Data"), QStringLiteral("Notka")},
         {QStringLiteral("Data"), QStringLiteral("Uwagi")},
         {70, 124}},
        {control<VelmoGrid>(s, u"dbgHistoria"),
         {QStringLiteral("Data"), QStringLiteral("Notka")},
         {QStringLiteral("Data"), QStringLiteral("Uwagi")},
         {70, 130}},
        {control<VelmoGrid>(s, u"dbgKoszty"),
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Notka")},
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")},
         {70, 55, 75}},
        {control<VelmoGrid>(s, u"dbgWynagrodzenie"),
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Notka")},
         {QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")},
         {70, 55, 73}},
    };
    // Every list has no indicator column, bold titles and fixed-width sections, with field, title
    // and width per column.
    for (const List &l : lists) {
        ASSERT_EQ(l.grid->columnCount(), l.fields.size());
        EXPECT_FALSE(l.grid->indicator());
        EXPECT_FALSE(l.grid->selectionWithoutFocus());
        EXPECT_TRUE(l.grid->titleFont().bold());
        for (int c = 0; c < l.grid->columnCount(); ++c) {
            EXPECT_EQ(l.grid->column(c).field, l.fields[c]);
            EXPECT_EQ(l.grid->column(c).title, l.titles[c]);
            EXPECT_EQ(l.grid->column(c).width, l.widths[c]);
            EXPECT_EQ(l.grid->horizontalHeader()->sectionResizeMode(c), QHeaderView::Fixed);
        }
    }
}

// The four lists take the keys as soon as the user reaches them, and each
// cell tells screen readers what it shows: the amounts with their two
// decimals. The titles of a list without rows have their names too.
TEST_F(Details, ListsTakeTheKeysAndSayWhatTheyShow)
{
    const QString lp = insertCase({});
    const QString empty = insertCase({});
    // An integer, one decimal and a negative with two decimals. The lists show them as 409.00,
    // 12.50 and -3.75.
    const char *amounts[] = {"409", "12.5", "-3.75"};
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        const QString amount = QString::fromLatin1(amounts[i - 1]);
        // %1 fills both the key and the day digit. With i at most 3 the date stays valid, and date
        // order equals insertion order.
        exec({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (%1, %2, '2006-12-0%1', 't%1')")
                  .arg(n, lp),
              QStringLiteral(
                  "INSERT INTO Historia_akt (Lp, Lp_Sprawy, Data, Notka) VALUES (%1, %2, '2006-10-0%1', 'h%1')")
                  .arg(n, lp),
              QStringLiteral(
                  "INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (%1, %2, '2006-11-0%1', %3, 'k')")
                  .arg(n, lp, amount),
              QStringLiteral("INSERT INTO Wynagrodzenie (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (%1, %2, "
                             "'2006-09-0%1', %3, 'w')")
                  .arg(n, lp, amount)});
    }
    TSzczegoly &s = open(lp);
    for (VelmoGrid *g : {control<VelmoGrid>(s, u"dbgTerminy"), control<VelmoGrid>(s, u"dbgHistoria"),
                         control<VelmoGrid>(s, u"dbgKoszty"), control<VelmoGrid>(s, u"dbgWynagrodzenie")}) {
        SCOPED_TRACE(g->objectName().toStdString());
        // Focus arrives as by Tab, the way a user reaches the list.
        g->setFocus(Qt::TabFocusReason);
        testsupport::expectKeysMoveTheRecord(g);
    }

    const QStringList shown{QStringLiteral("409.00"), QStringLiteral("12.50"), QStringLiteral("-3.75")};
    for (VelmoGrid *g : {control<VelmoGrid>(s, u"dbgKoszty"), control<VelmoGrid>(s, u"dbgWynagrodzenie")}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_EQ(testsupport::drawnColumn(g, 1), shown); // by date, as inserted
        // The text read to screen readers matches the painted text.
        EXPECT_EQ(testsupport::heardColumn(g, 1), shown);
    }

    // A case without rows: the titles keep their names.
    w.reset();
    TSzczegoly &e = open(empty);
    for (VelmoGrid *g : {control<VelmoGrid>(e, u"dbgTerminy"), control<VelmoGrid>(e, u"dbgKoszty")}) {
        QStringList titles;
        for (int c = 0; c < g->columnCount(); ++c)
            titles << g->column(c).title;
        // With no rows, the accessible titles still equal the column titles.
        EXPECT_EQ(testsupport::heardTitles(g), titles) << g->objectName().toStdString();
    }
}

TEST_F(Details, ClaimValueKeyFilterAndBailiffBox)
{
    TSzczegoly &s = open(insertCase({}));
    // The window must be active so the key clicks reach the focused field.
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    control<QLineEdit>(s, u"eWartosc")->setFocus();
    // '-' and 'a' are refused with a beep each, which accounts for the two beeps. The comma is
    // shown as a point, giving "12.5".
    QTest::keyClicks(control<QLineEdit>(s, u"eWartosc"), QStringLiteral("12-a,5"));
    EXPECT_EQ(control<QLineEdit>(s, u"eWartosc")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Beeps::count(), 2);

    // The date editor is enabled only while the bailiff box is ticked.
    EXPECT_FALSE(control<QDateEdit>(s, u"dtDataKomornika")->isEnabled());
    control<QCheckBox>(s, u"cbKomornik")->setChecked(true);
    EXPECT_TRUE(control<QDateEdit>(s, u"dtDataKomornika")->isEnabled());
    control<QCheckBox>(s, u"cbKomornik")->setChecked(false);
    EXPECT_FALSE(control<QDateEdit>(s, u"dtDataKomornika")->isEnabled());
}

TEST_F(Details, PrintShowsTheCaseAsLastAppliedInThePreviewOwnedByTheWindow)
{
    const QString lp = insertCase({});
    TSzczegoly &s = open(lp);
    // A hearing date added in the window's area transaction, not yet applied.
    addHearing(s, lp, QStringLiteral("2006-12-01"));
    // Read again in the area, so the grid shows the row that has not yet been applied.
    s.ReloadTerminy();
    ASSERT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->rowCount(), 1);
    // "Drukuj...": the preview opens owned by the window; the command
    // returns once it has closed. Whether the preview showed the hearing date.
    auto print = [&] {
        bool seen = false;
        bool printed = false;
        testsupport::whenReady(
            &s, [] { return qrSzczegolyPodglad && qrSzczegoly && qrSzczegoly->Pages()->complete(); },
            [&] {
                seen = true;
                testsupport::expectOpenPreview(qrSzczegolyPodglad, QStringLiteral("qrSzczegolyPodglad"), false, &s);
                EXPECT_EQ(qrSzczegoly->parentWidget(), &s);
                EXPECT_EQ(qrSzczegoly->Lp(), lp);
                printed = qrSzczegoly->Pages()->count() > 0 &&
                    qrSzczegoly->Pages()->page(0)->allTexts().contains(QStringLiteral("2006-12-01"));
                control<QToolButton>(*qrSzczegolyPodglad, u"btnZamknij")->click();
            });
        QTest::mouseClick(control<QPushButton>(s, u"printButton"), Qt::LeftButton);
        EXPECT_TRUE(seen);
        EXPECT_EQ(qrSzczegolyPodglad, nullptr);
        EXPECT_TRUE(s.isVisible());
        return printed;
    };
    // Before the apply the printout lacks the hearing date, so it shows the case as last applied,
    // not the window's uncommitted rows.
    EXPECT_FALSE(print());
    QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton); // "Zastosuj"
    // QPointer becomes null once the report it tracks is deleted, which shows the next print freed
    // it.
    QPointer<TqrSzczegoly> previous = qrSzczegoly;
    EXPECT_TRUE(print());
    EXPECT_TRUE(previous.isNull()); // each print frees the previous printout
    EXPECT_TRUE(Messages::seen().empty());
    // The printout goes with the window.
    w.reset();
    EXPECT_EQ(qrSzczegoly, nullptr);
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(Details, LoadingTable)
{
    struct Case {
        const char *name;
        std::function<void(const QString &lp)> prepare;
        std::function<void(TSzczegoly &)> check;
    };
    // Each case starts from a fresh case row. prepare adds its data before the window opens, and
    // check looks at the window.
    const Case cases[] = {
        {"NULL rulings and notes", [this](const QString &lp) { detailsRow(lp, QString(), QString()); },
         [](TSzczegoly &s) {
             EXPECT_TRUE(s.OrzeczeniaDoc().isEmpty());
             EXPECT_TRUE(s.NotatkiDoc().isEmpty());
             EXPECT_TRUE(control<QTextEdit>(s, u"reOrzeczenia")->toPlainText().isEmpty());
             EXPECT_TRUE(control<QTextEdit>(s, u"reNotatki")->toPlainText().isEmpty());
         }},
        {"no details row", [](const QString &) {},
         [](TSzczegoly &s) {
             EXPECT_TRUE(s.OrzeczeniaDoc().isEmpty());
             EXPECT_TRUE(control<QTextEdit>(s, u"reNotatki")->toPlainText().isEmpty());
         }},
        {"rulings and notes shown",
         [this](const QString &lp) { detailsRow(lp, QStringLiteral("Wyrok zaoczny"), QStringLiteral("Zadzwonić")); },
         [](TSzczegoly &s) {
             EXPECT_EQ(control<QTextEdit>(s, u"reOrzeczenia")->toPlainText(), QStringLiteral("Wyrok zaoczny"));
             EXPECT_EQ(control<QTextEdit>(s, u"reNotatki")->toPlainText(), QStringLiteral("Zadzwonić"));
             EXPECT_FALSE(s.OrzeczeniaDoc().isEmpty());
         }},
        {"no hearing dates", [](const QString &) {},
         [](TSzczegoly &s) {
             EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->rowCount(), 0);
             EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->headerData(0, Qt::Horizontal).toString(),
                       QStringLiteral("Data"));
             EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->headerData(1, Qt::Horizontal).toString(),
                       QStringLiteral("Uwagi"));
         }},
        {"costs and dates in order",
         [this](const QString &lp) {
             exec({QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (1, %1, "
                                  "'2006-11-14', 1500, 'opłata')")
                       .arg(lp),
                   QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (2, %1, "
                                  "'2006-10-02', 12.5, 'znaczki')")
                       .arg(lp)});
         },
         [](TSzczegoly &s) {
             QAbstractItemModel *m = control<VelmoGrid>(s, u"dbgKoszty")->model();
             ASSERT_EQ(m->rowCount(), 2);
             // The costs come ordered by date: the second insert, dated earlier, comes first.
             EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("2006-10-02"));
             // For Kwota, ListCellText formats to two decimals: "12.5" gives "12.50" and "1500"
             // gives "1500.00".
             EXPECT_EQ(TSzczegoly::ListCellText(QStringLiteral("Kwota"), m->index(0, 1).data().toString(), true),
                       QStringLiteral("12.50"));
             EXPECT_EQ(TSzczegoly::ListCellText(QStringLiteral("Kwota"), m->index(1, 1).data().toString(), true),
                       QStringLiteral("1500.00"));
             EXPECT_EQ(control<VelmoGrid>(s, u"dbgKoszty")->query()->currentRow(), 0);
         }},
        {"bailiff date NULL", [](const QString &) {},
         [](TSzczegoly &s) {
             EXPECT_FALSE(control<QCheckBox>(s, u"cbKomornik")->isChecked());
             EXPECT_FALSE(control<QDateEdit>(s, u"dtDataKomornika")->isEnabled());
             // A NULL bailiff date leaves the box unticked and the editor disabled, showing the
             // fixed today.
             EXPECT_EQ(control<QDateEdit>(s, u"dtDataKomornika")->date(), QDate(2006, 11, 27));
         }},
        {"bailiff date set",
         [this](const QString &lp) {
             exec(QStringLiteral("update Sprawy set Data_komornika = '2005-03-04' where Lp = ") + lp);
         },
         [](TSzczegoly &s) {
             EXPECT_TRUE(control<QCheckBox>(s, u"cbKomornik")->isChecked());
             EXPECT_TRUE(control<QDateEdit>(s, u"dtDataKomornika")->isEnabled());
             EXPECT_EQ(control<QDateEdit>(s, u"dtDataKomornika")->date(), QDate(2005, 3, 4));
         }},
        {"claim value and company flags",
         [this](const QString &lp) {
             // 'T' marks a company. Lower-case 't' does not, so PozwanyFirma stays false.
             exec(QStringLiteral("update Sprawy set Wartosc_Sprawy = 2500, PowodFirma = 'T', PozwanyFirma = 't' "
                                 "where Lp = ") +
                  lp);
         },
         [](TSzczegoly &s) {
             // The stored 2500 is shown with two decimals.
             EXPECT_EQ(control<QLineEdit>(s, u"eWartosc")->text(), QStringLiteral("2500.00"));
             EXPECT_TRUE(s.PowodFirma());
             EXPECT_FALSE(s.PozwanyFirma());
         }},
        {"fields from the row", [](const QString &) {},
         [](TSzczegoly &s) {
             EXPECT_EQ(control<QLineEdit>(s, u"ePowod")->text(), QStringLiteral("Kowalski Jan"));
             EXPECT_EQ(s.InitialPowod(), QStringLiteral("Kowalski Jan"));
             EXPECT_EQ(s.InitialPozwany(), QStringLiteral("Nowak Anna"));
             EXPECT_EQ(control<QLineEdit>(s, u"eZO")->text(), QStringLiteral("1/06"));
             EXPECT_EQ(control<QComboBox>(s, u"cbRodzaj")->currentText(), QStringLiteral("Eksmisja"));
             EXPECT_EQ(control<QComboBox>(s, u"cbMiejscowosc")->currentText(), QStringLiteral("Gdańsk"));
             // The default case has no claim value, so the field is empty.
             EXPECT_TRUE(control<QLineEdit>(s, u"eWartosc")->text().isEmpty());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous window is dropped before its tables are emptied under it.
        w.reset();
        exec({QStringLiteral("delete from Koszty"), QStringLiteral("delete from Szczegoly"),
              QStringLiteral("delete from Sprawy")});
        const QString lp = insertCase({});
        c.prepare(lp);
        c.check(open(lp));
        // No loading case may raise a message box.
        EXPECT_TRUE(Messages::seen().empty());
    }
}

TEST_F(Details, KindOrTownMissingFromTheListsIsReportedThenTheWindowOpens)
{
    const QString lp = insertCase({});
    // Second case with empty kind and town, for the last row of the table.
    insertCase({.zo = QStringLiteral("2/06"), .miejscowosc = QString(), .rodzaj = QString()});
    // The session is started without the opener, since the window is built by hand below.
    startSeven();
    struct Case {
        const char *rodzaj, *miejscowosc, *message;
    };
    const Case cases[] = {
        {"Najem", "Gdańsk", "ERROR: RODZAJ SPRAWY NIEDOSTĘPNY"},
        {"Eksmisja", "Sopot", "ERROR: MIEJSCOWOŚĆ NIEDOSTĘPNA"},
        {"", "", nullptr}, // an empty kind exists, an empty town needs no item
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rodzaj);
        Messages::reset();
        // A real row is read, then its kind and town are replaced. The window is filled from the
        // altered row.
        cases::CaseRecord row = *cases::ReadCaseRow(*session, lp);
        row.Rodzaj_Sprawy = QString::fromUtf8(c.rodzaj);
        row.Miejscowosc = QString::fromUtf8(c.miejscowosc);
        TSzczegoly s(nullptr, *session, lp, row);
        // Queued before FillFromRow because the box is shown while filling.
        if (c.message)
            Messages::expect();
        s.FillFromRow(row);
        if (!c.message) {
            EXPECT_TRUE(Messages::seen().empty());
            // An empty kind selects the first item, with no message.
            EXPECT_EQ(control<QComboBox>(s, u"cbRodzaj")->currentIndex(), 0);
            continue;
        }
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text,
                  QStringLiteral("Wystąpiła niespójność w danych - skontaktuj się z producentem\n") +
                      QString::fromUtf8(c.message));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    }
}

TEST_F(Details, ListCellPlacement)
{
    const QRect cell(10, 20, 70, 18);
    // Not right-aligned, the text is centred: x = 10 + (70 - 50) / 2 = 20, y = 20 + (18 - 12) / 2
    // = 23.
    EXPECT_EQ(TSzczegoly::ListCellOrigin(QStringLiteral("Data"), cell, QSize(50, 12), false), QPoint(20, 23));
    // Text larger than the cell starts at the cell's top-left corner, (10, 20).
    EXPECT_EQ(TSzczegoly::ListCellOrigin(QStringLiteral("Data"), cell, QSize(90, 30), false), QPoint(10, 20));
    // Kwota is right-aligned: 10 + 70 - 40 - 2 = 38, a two-pixel margin on the right.
    EXPECT_EQ(TSzczegoly::ListCellOrigin(QStringLiteral("Kwota"), cell, QSize(40, 12), true), QPoint(38, 23));
    // Notka sits left with a two-pixel margin: 10 + 2 = 12.
    EXPECT_EQ(TSzczegoly::ListCellOrigin(QStringLiteral("Notka"), cell, QSize(40, 12), true), QPoint(12, 23));
    // A value that already has two decimals is unchanged. An empty one stays empty, and Notka is
    // not formatted.
    EXPECT_EQ(TSzczegoly::ListCellText(QStringLiteral("Kwota"), QStringLiteral("3.25"), true), QStringLiteral("3.25"));
    EXPECT_EQ(TSzczegoly::ListCellText(QStringLiteral("Kwota"), QString(), true), QString());
    EXPECT_EQ(TSzczegoly::ListCellText(QStringLiteral("Notka"), QStringLiteral("7"), true), QStringLiteral("7"));
}

// ---------------------------------------------------------------------------
// The check of the fields

TEST_F(Details, CheckCaseFieldsTable)
{
    const QString lp = insertCase({.zo = QStringLiteral("12/06")});
    // A second case whose number the first must not take.
    insertCase({.zo = QStringLiteral("13/06")});
    TSzczegoly &s = open(lp);
    struct Case {
        const char *zo, *rodzaj, *wartosc, *rejon;
        const char *message; // nullptr: passes
        const char *caption;
        // Returns the field that should have focus after a refusal.
        QWidget *(*focus)(TSzczegoly &);
    };
    using F = QWidget *(*)(TSzczegoly &);
    const F zo = [](TSzczegoly &d) -> QWidget * { return control<QLineEdit>(d, u"eZO"); };
    const F rodzaj = [](TSzczegoly &d) -> QWidget * { return control<QComboBox>(d, u"cbRodzaj"); };
    const F wartosc = [](TSzczegoly &d) -> QWidget * { return control<QLineEdit>(d, u"eWartosc"); };
    const F rejon = [](TSzczegoly &d) -> QWidget * { return control<QLineEdit>(d, u"eRejon"); };
    // The fields are checked in order, ZO, kind, WPS and region, so each row keeps the earlier
    // fields valid. The last row passes with the largest WPS and region that are accepted.
    const Case cases[] = {
        {"12/06", "Eksmisja", "", "", nullptr, nullptr, nullptr}, // own number passes
        {"", "Eksmisja", "", "", "Pole \"ZO\" nie może być puste", "Uwaga", zo},
        {"13/06", "Eksmisja", "", "", "Podany numer ZO jest nieprawidłowy", "Uwaga", zo},
        {"12/6", "Eksmisja", "", "", "Podany numer ZO jest nieprawidłowy", "Uwaga", zo},
        {"12/06", "", "", "", "Pole \"Rodzaj sprawy\" nie może być puste", "Uwaga", rodzaj},
        {"12/06", "Eksmisja", "1.234", "", "Pola \"WPS\" zawiera niepoprawną wartość", "Błąd", wartosc},
        {"12/06", "Eksmisja", "1000000000", "", "Przekroczono zakres w polu \"WPS\"", "Błąd", wartosc},
        {"12/06", "Eksmisja", "7", "16", "Podany rejon jest nieprawidłowy", "Uwaga", rejon},
        {"14/06i", "Eksmisja", "999999999.99", "15", nullptr, nullptr, nullptr},
    };
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zo + std::string(" ") + c.rodzaj + " " + c.wartosc + " " + c.rejon);
        Messages::reset();
        control<QLineEdit>(s, u"eZO")->setText(QString::fromUtf8(c.zo));
        control<QComboBox>(s, u"cbRodzaj")->setEditText(QString::fromUtf8(c.rodzaj));
        control<QLineEdit>(s, u"eWartosc")->setText(QString::fromUtf8(c.wartosc));
        control<QLineEdit>(s, u"eRejon")->setText(QString::fromUtf8(c.rejon));
        // Focus is moved away first, so finding it on the refused field shows CheckCaseFields put
        // it there.
        control<QPushButton>(s, u"printButton")->setFocus();
        if (c.message)
            Messages::expect();
        EXPECT_EQ(s.CheckCaseFields(), c.message == nullptr);
        // The check must not leave a busy cursor behind.
        EXPECT_FALSE(ui::isBusyCursor());
        if (!c.message) {
            EXPECT_TRUE(Messages::seen().empty());
            continue;
        }
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(Messages::last().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(QApplication::focusWidget(), c.focus(s));
        // "WPS" passed its checks before the region refused: two decimals.
        if (c.focus == rejon) {
            EXPECT_EQ(control<QLineEdit>(s, u"eWartosc")->text(), QStringLiteral("7.00"));
        }
    }
    // Comes from the last row, "14/06i", which passed.
    EXPECT_EQ(s.ZOLpText(), QStringLiteral("2060014"));
}

// ---------------------------------------------------------------------------
// Applying

TEST_F(Details, ApplyWritesTheCaseRow)
{
    const QString lp = insertCase({.zo = QStringLiteral("123/06"), .dataKomornika = QStringLiteral("2006-01-02")});
    TSzczegoly &s = open(lp);
    // The year part changes too, and the stored ZOLp follows the new ZO.
    control<QLineEdit>(s, u"eZO")->setText(QStringLiteral("123/95"));
    control<QLineEdit>(s, u"eWartosc")->setText(QStringLiteral("1500"));
    control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Żeglarska 7"));
    control<QLineEdit>(s, u"eRejon")->setText(QStringLiteral("4"));
    control<QComboBox>(s, u"cbMiejscowosc")->setEditText(QStringLiteral("Łódź"));
    control<QLineEdit>(s, u"eSygnatura2")->setText(QStringLiteral("II C 7/06"));
    control<QDateEdit>(s, u"dtDataKomornika")->setDate(QDate(2006, 5, 6));
    QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
    EXPECT_TRUE(Messages::seen().empty());
    // The apply puts two decimals on the field; the server stores 1500.
    EXPECT_EQ(control<QLineEdit>(s, u"eWartosc")->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(rows(QStringLiteral("select ZO, ZOLp, Wartosc_Sprawy, Adres, Rejon, Miejscowosc, Sygnatura2, "
                                  "Data_komornika, PowodFirma, PozwanyFirma from Sprawy where Lp = ") +
                   lp),
              QList<QStringList>({{QStringLiteral("123/95"), QStringLiteral("1950123"), QStringLiteral("1500"),
                                   QStringLiteral("ul. Żeglarska 7"), QStringLiteral("4"), QStringLiteral("Łódź"),
                                   QStringLiteral("II C 7/06"), QStringLiteral("2006-05-06"), QStringLiteral("N"),
                                   QStringLiteral("N")}}));
    // Committed; the four lists reloaded afterwards read in their areas again.
    for (sql::Transaction *t :
         {s.Session().tSzczegoly(), s.Session().Persons(true).area, s.Session().Persons(false).area})
        EXPECT_FALSE(t->active());
    EXPECT_TRUE(s.isVisible());

    // Unticking the bailiff box and emptying WPS and the region store NULL.
    control<QCheckBox>(s, u"cbKomornik")->setChecked(false);
    // Empty WPS and region go to NULL rather than to empty text or zero.
    control<QLineEdit>(s, u"eWartosc")->clear();
    control<QLineEdit>(s, u"eRejon")->clear();
    QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
    // OK applies and closes the window with Accepted.
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(rows(QStringLiteral("select Data_komornika, Wartosc_Sprawy, Rejon from Sprawy where Lp = ") + lp),
              QList<QStringList>({{QStringLiteral("<NULL>"), QStringLiteral("<NULL>"), QStringLiteral("<NULL>")}}));
}

TEST_F(Details, RefusedCheckWritesNothingAndOkStaysOpen)
{
    const QString lp = insertCase({.zo = QStringLiteral("1/06")});
    insertCase({.zo = QStringLiteral("2/06")});
    TSzczegoly &s = open(lp);
    // Another case's number is refused before anything is written, so the address change is not
    // stored either.
    control<QLineEdit>(s, u"eZO")->setText(QStringLiteral("2/06"));
    control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("inny"));
    Messages::expect();
    QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Podany numer ZO jest nieprawidłowy"));
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(stored(QStringLiteral("Adres"), lp), QStringLiteral("ul. Długa 1"));

    // Text the database cannot hold is refused before anything is written.
    control<QLineEdit>(s, u"eZO")->setText(QStringLiteral("1/06"));
    control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. ✓ 1"));
    Messages::expect();
    QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
    EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Pole \"Adres lokalu\" zawiera znak \"✓\"")));
    EXPECT_EQ(stored(QStringLiteral("Adres"), lp), QStringLiteral("ul. Długa 1"));
    EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. ✓ 1"));
}

TEST_F(Details, RulingsEditedWithOkAreRewrittenByEveryApply)
{
    const QString lp = insertCase({});
    detailsRow(lp, QStringLiteral("stare"), QStringLiteral("notatka"));
    TSzczegoly &s = open(lp);

    // An editor left with "Anuluj" changes nothing, and nothing is written.
    editDocument(control<QPushButton>(s, u"btnOrzeczenia"), QStringLiteral("porzucone"), false);
    // The editor left with Anuluj marks nothing as edited, and OrzeczeniaBounds stays empty.
    EXPECT_FALSE(s.OrzeczeniaEdited());
    EXPECT_FALSE(s.OrzeczeniaBounds().has_value());
    EXPECT_EQ(control<QTextEdit>(s, u"reOrzeczenia")->toPlainText(), QStringLiteral("stare"));
    // Rulings cleared behind the window's back. The apply leaves the column alone because the
    // rulings were not edited.
    exec(QStringLiteral("update Szczegoly set Orzeczenia = NULL where Lp_Sprawy = ") + lp);
    QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
    EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("<NULL>"));

    // The window on the rulings as they are now.
    TSzczegoly &r = open(lp);
    editDocument(control<QPushButton>(r, u"btnOrzeczenia"), QStringLiteral("Wyrok z dnia 5 maja"), true);
    EXPECT_TRUE(r.OrzeczeniaEdited());
    EXPECT_TRUE(r.OrzeczeniaBounds().has_value());
    EXPECT_EQ(control<QTextEdit>(r, u"reOrzeczenia")->toPlainText(), QStringLiteral("Wyrok z dnia 5 maja"));
    int rulingsWrites = 0;
    // Counts only the UPDATE statements that write the rulings.
    sql::setStatementObserver([&rulingsWrites](const QString &text) {
        if (text.startsWith(QStringLiteral("Update Szczegoly SET\nOrzeczenia")))
            ++rulingsWrites;
    });
    QTest::mouseClick(control<QPushButton>(r, u"applyButton"), Qt::LeftButton);
    EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("Wyrok z dnia 5 maja"));
    EXPECT_EQ(storedDoc(QStringLiteral("Notatki"), lp), QStringLiteral("notatka"));
    // Every later apply writes them again.
    QTest::mouseClick(control<QPushButton>(r, u"applyButton"), Qt::LeftButton);
    sql::setStatementObserver({});
    // Two applies, two writes: once edited, the rulings are written again on every apply.
    EXPECT_EQ(rulingsWrites, 2);
    EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("Wyrok z dnia 5 maja"));

    // Changed elsewhere in between (another desk): the apply keeps the other
    // change, writes nothing and says so; the window keeps its text.
    exec(QStringLiteral("update Szczegoly set Orzeczenia = NULL where Lp_Sprawy = ") + lp);
    Messages::expect();
    // The apply finds the rulings changed since they were read and refuses rather than overwrite
    // them.
    QTest::mouseClick(control<QPushButton>(r, u"applyButton"), Qt::LeftButton);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text,
              QStringLiteral("Wystąpił błąd podczas zapisywania orzeczenia w bazie.\n"
                             "Sprawa została zmieniona przez innego użytkownika."));
    EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("<NULL>"));
    EXPECT_EQ(control<QTextEdit>(r, u"reOrzeczenia")->toPlainText(), QStringLiteral("Wyrok z dnia 5 maja"));
}

TEST_F(Details, EditedTextsOfACaseWithoutADetailsRowAreKept)
{
    const QString lp = insertCase({});
    TSzczegoly &s = open(lp);
    editDocument(control<QPushButton>(s, u"btnOrzeczenia"), QStringLiteral("Postanowienie"), true);
    editDocument(control<QPushButton>(s, u"btnNotatki"), QStringLiteral("Uwaga na termin"), true);
    // The apply creates the missing details row with both texts.
    QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
    EXPECT_TRUE(Messages::seen().empty());
    // Exactly one row. A second insert for the same case would show here.
    EXPECT_EQ(count(QStringLiteral("Szczegoly")), 1);
    EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("Postanowienie"));
    EXPECT_EQ(storedDoc(QStringLiteral("Notatki"), lp), QStringLiteral("Uwaga na termin"));
}

TEST_F(Details, WriteFailuresTable)
{
    // The error each trigger raises. Its text has to reach the message.
    exec(QStringLiteral("CREATE EXCEPTION E_TEST 'odmowa testowa'"));
    struct Case {
        const char *name;
        const char *trigger;
        const char *sentence;
    };
    // Each trigger refuses one of the apply's three writes: rulings, notes or the case row.
    const Case cases[] = {
        {"rulings",
         "CREATE TRIGGER T_TEST FOR Szczegoly BEFORE UPDATE AS BEGIN "
         "IF (NEW.Orzeczenia IS DISTINCT FROM OLD.Orzeczenia) THEN EXCEPTION E_TEST; END",
         "Wystąpił błąd podczas zapisywania orzeczenia w bazie.\n"},
        {"notes",
         "CREATE TRIGGER T_TEST FOR Szczegoly BEFORE UPDATE AS BEGIN "
         "IF (NEW.Notatki IS DISTINCT FROM OLD.Notatki) THEN EXCEPTION E_TEST; END",
         "Wystąpił błąd podczas zapisywania notatek w bazie.\n"},
        {"case row", "CREATE TRIGGER T_TEST FOR Sprawy BEFORE UPDATE AS BEGIN EXCEPTION E_TEST; END",
         "Wystąpił błąd podczas zapisywania danych sprawy.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        exec({QStringLiteral("delete from Szczegoly"), QStringLiteral("delete from Sprawy")});
        const QString lp = insertCase({});
        detailsRow(lp, QStringLiteral("stare"), QStringLiteral("notatka"));
        exec(QString::fromUtf8(c.trigger));
        TSzczegoly &s = open(lp);
        // The rulings, the notes and the address are all changed, so the apply reaches the write
        // its trigger refuses.
        editDocument(control<QPushButton>(s, u"btnOrzeczenia"), QStringLiteral("nowe"), true);
        editDocument(control<QPushButton>(s, u"btnNotatki"), QStringLiteral("nowa notatka"), true);
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Krótka 2"));
        Messages::reset();
        Messages::expect();
        QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 1u);
        // The sentence names the write that failed, and the exception text follows it.
        EXPECT_TRUE(Messages::last().text.startsWith(QString::fromUtf8(c.sentence)))
            << Messages::last().text.toStdString();
        EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("odmowa testowa")));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_TRUE(s.isVisible());
        EXPECT_NE(s.result(), QDialog::Accepted);
        EXPECT_TRUE(s.OrzeczeniaEdited());
        EXPECT_TRUE(s.NotatkiEdited());
        // The failed apply's transaction is rolled back, not left active.
        EXPECT_FALSE(s.Session().tSzczegoly()->active());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Krótka 2"));
        // Nothing of this apply is stored, the rulings written before the
        // failure included.
        EXPECT_EQ(storedDoc(QStringLiteral("Orzeczenia"), lp), QStringLiteral("stare"));
        EXPECT_EQ(storedDoc(QStringLiteral("Notatki"), lp), QStringLiteral("notatka"));
        EXPECT_EQ(stored(QStringLiteral("Adres"), lp), QStringLiteral("ul. Długa 1"));
        w.reset();
        // The window's remaining active areas are rolled back before the trigger is dropped, so no
        // transaction of the round stays open.
        for (sql::Transaction *t : session->Areas())
            if (t->active())
                t->rollback();
        exec(QStringLiteral("DROP TRIGGER T_TEST"));
    }
}

TEST_F(Details, LockedRowFailsAtOnceAndALaterApplySucceeds)
{
    const QString lp = insertCase({});
    TSzczegoly &s = open(lp);
    control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Nowa 3"));

    // A second desk: its own connection with the application's connection and transaction
    // parameters. Its uncommitted update holds the case row.
    sql::Connection other;
    other.setDatabaseName(DM->Connection().databaseName());
    other.setParams(TDM::ConnectionParams());
    other.open();
    sql::Transaction t(&other);
    t.setParams(TDM::TransactionParams());
    t.start();
    sql::Query q(&other, &t);
    q.setSql({QStringLiteral("update Sprawy set Sygnatura3 = 'X' where Lp = ") + lp});
    q.execute();

    Messages::expect();
    // The apply fails while the other transaction holds the row. The window stays open with its
    // input.
    QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_TRUE(Messages::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n")));
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Nowa 3"));

    // Once the other desk has committed its change, it is kept: the apply
    // says so and writes nothing; reopening the case shows the other's
    // change, and an apply from there writes the window's fields whole.
    t.commit();
    Messages::expect();
    QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
    ASSERT_EQ(Messages::seen().size(), 2u);
    EXPECT_EQ(Messages::last().text,
              QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n"
                             "Sprawa została zmieniona przez innego użytkownika."));
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(rows(QStringLiteral("select Adres, Sygnatura3 from Sprawy where Lp = ") + lp),
              QList<QStringList>({{QStringLiteral("ul. Długa 1"), QStringLiteral("X")}}));
    // Opened again, the window reads the other's signature, so the full write keeps "X".
    TSzczegoly &again = open(lp);
    EXPECT_EQ(control<QLineEdit>(again, u"eSygnatura3")->text(), QStringLiteral("X"));
    control<QLineEdit>(again, u"eAdres")->setText(QStringLiteral("ul. Nowa 3"));
    QTest::mouseClick(control<QPushButton>(again, u"okButton"), Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(rows(QStringLiteral("select Adres, Sygnatura3 from Sprawy where Lp = ") + lp),
              QList<QStringList>(
                  {{QStringLiteral("ul. Nowa 3"), QStringLiteral("X")}})); // the window's fields are written whole
    // The second desk is closed after its transaction has committed.
    other.close();
}

TEST_F(Details, SubWindowReopensWhereItWasAndClosingReleasesTheQueries)
{
    TSzczegoly &s = open(insertCase({}));
    DialogBounds bounds;
    QRect moved;
    // RunModal records the dialog's geometry in bounds when it closes, and places it there the
    // next time.
    const Modal<QDialog> sub{.create = [&s] { return new QDialog(&s); }, .bounds = &bounds};
    testsupport::withModal([&] { RunModal(sub); },
                           [&](QWidget *window) {
                               // Moved by 13 and 9 pixels, then rejected. The geometry is kept
                               // even on reject.
                               window->setGeometry(window->geometry().translated(13, 9));
                               moved = window->geometry();
                               static_cast<QDialog *>(window)->reject();
                           });
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, moved);
    testsupport::withModal([&] { RunModal(sub); },
                           [&](QWidget *window) {
                               EXPECT_EQ(window->geometry(), moved);
                               static_cast<QDialog *>(window)->accept();
                           });

    auto list = [&s](const char16_t *name) { return control<VelmoGrid>(s, name)->query(); };
    EXPECT_TRUE(list(u"dbgTerminy")->isOpen());
    // Closing the window closes its four list queries and the details query, and empties the
    // rulings document.
    s.reject();
    for (sql::Query *q : {list(u"dbgTerminy"), list(u"dbgHistoria"), list(u"dbgKoszty"), list(u"dbgWynagrodzenie"),
                          session->qSzczegoly()})
        EXPECT_FALSE(q->isOpen());
    EXPECT_TRUE(s.OrzeczeniaDoc().isEmpty());
}

// ---------------------------------------------------------------------------
// The bracket of the details command

TEST_F(Details, BracketKeepsOrDropsSubWindowWorkTogetherWithTheCase)
{
    insertCase({.zo = QStringLiteral("1/06")});
    const QString lp = insertCase({.zo = QStringLiteral("2/06")});
    // Main is the global through which the command reaches the main window. It is set here and
    // cleared in TearDown.
    main = std::make_unique<TMain>();
    Main = main.get();
    main->LoadCaseList();
    // The second case is made current, so the command opens it.
    ASSERT_TRUE(DM->CaseList()->locate(QStringLiteral("Lp"), lp));

    // Added in a sub-window's area, then "Anuluj": gone.
    testsupport::withModal([&] { control<QAction>(*main, u"ActionSzczegoly")->trigger(); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               EXPECT_EQ(s->CaseLp(), lp);
                               EXPECT_EQ(control<QLineEdit>(*s, u"eZO")->text(), QStringLiteral("2/06"));
                               EXPECT_FALSE(ui::isBusyCursor());
                               // While the window is open, every area transaction of its session
                               // is active.
                               for (sql::Transaction *t : s->Session().Areas())
                                   EXPECT_TRUE(t->active());
                               addHearing(*s, lp, QStringLiteral("2006-12-01"));
                               s->ReloadTerminy();
                               EXPECT_EQ(control<VelmoGrid>(*s, u"dbgTerminy")->model()->rowCount(), 1);
                               // Anuluj rolls everything back: the hearing is gone, no area beside
                               // the register's is active, and the register keeps the same case.
                               QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
                           });
    EXPECT_EQ(Szczegoly, nullptr);
    EXPECT_EQ(count(QStringLiteral("Terminy")), 0);
    EXPECT_EQ(areas::activeBesideRegister(), 0);
    EXPECT_EQ(DM->CaseList()->fieldText(QStringLiteral("Lp")), lp);

    // "Zastosuj" keeps it; a later change and "Anuluj" drop only the later.
    testsupport::withModal([&] { main->OpenCaseDetails(lp); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               addHearing(*s, lp, QStringLiteral("2006-12-01"));
                               // Zastosuj commits the first hearing. The second hearing and the
                               // address come after the apply and are dropped by Anuluj.
                               QTest::mouseClick(control<QPushButton>(*s, u"applyButton"), Qt::LeftButton);
                               EXPECT_EQ(control<VelmoGrid>(*s, u"dbgTerminy")->model()->rowCount(), 1);
                               addHearing(*s, lp, QStringLiteral("2006-12-08"));
                               control<QLineEdit>(*s, u"eAdres")->setText(QStringLiteral("niezapisany"));
                               QTest::mouseClick(control<QPushButton>(*s, u"cancelButton"), Qt::LeftButton);
                           });
    EXPECT_EQ(column(QStringLiteral("select Data from Terminy")), QStringList({QStringLiteral("2006-12-01")}));
    EXPECT_EQ(stored(QStringLiteral("Adres"), lp), QStringLiteral("ul. Długa 1"));

    // "OK": the change shows in the register, the same case current.
    testsupport::withModal([&] { main->OpenCaseDetails(lp); },
                           [&](QWidget *window) {
                               auto *s = qobject_cast<TSzczegoly *>(window);
                               ASSERT_NE(s, nullptr);
                               control<QLineEdit>(*s, u"eAdres")->setText(QStringLiteral("ul. Zmieniona 9"));
                               QTest::mouseClick(control<QPushButton>(*s, u"okButton"), Qt::LeftButton);
                           });
    // OK reloads the register with the same case current, showing the new address.
    EXPECT_EQ(DM->CaseList()->fieldText(QStringLiteral("Lp")), lp);
    EXPECT_EQ(DM->CaseList()->fieldText(QStringLiteral("Adres")), QStringLiteral("ul. Zmieniona 9"));
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(Details, DeletedCaseIsReportedAndTheRegisterReloads)
{
    const QString gone = insertCase({.zo = QStringLiteral("1/06")});
    insertCase({.zo = QStringLiteral("2/06")});
    main = std::make_unique<TMain>();
    Main = main.get();
    main->LoadCaseList();
    // Deleted behind the register's back, after it was loaded.
    exec(QStringLiteral("delete from Sprawy where Lp = ") + gone);
    Messages::expect();
    // Opening the deleted case returns Rejected, says so and reloads the register, which now holds
    // the one remaining case.
    EXPECT_EQ(main->OpenCaseDetails(gone), QDialog::Rejected);
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Wybrana sprawa nie istnieje już w bazie danych."));
    EXPECT_EQ(DM->CaseList()->recordCount(), 1);
    EXPECT_EQ(Szczegoly, nullptr);
    EXPECT_EQ(areas::activeBesideRegister(), 0);
    EXPECT_FALSE(ui::isBusyCursor());
}

TEST_F(Details, LoadingErrorIsShownAndTheSevenAreRolledBack)
{
    const QString lp = insertCase({});
    main = std::make_unique<TMain>();
    Main = main.get();
    main->LoadCaseList();
    // The hearing dates cannot be read: the window is not shown.
    sql::setStatementObserver([](const QString &text) {
        if (text.startsWith(QStringLiteral("Select Data, Notka from Terminy")))
            throw sql::Error(QStringLiteral("brak dostępu do tabeli"));
    });
    Messages::expect();
    // The error is shown with its text, the window is not left behind, and no area beside the
    // register's stays active.
    EXPECT_EQ(main->OpenCaseDetails(lp), QDialog::Rejected);
    sql::setStatementObserver({});
    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("brak dostępu do tabeli")));
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Szczegoly, nullptr);
    EXPECT_EQ(areas::activeBesideRegister(), 0);
    EXPECT_FALSE(ui::isBusyCursor());
}

} // namespace
