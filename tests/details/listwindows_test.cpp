// The persons, dated-entries and amounts windows opened from a real details
// window: their flows, the amount check and sum, the display text of the
// parties, the failures, and the bracket of the details window around them.

#include "details/Frmdaty.h"
#include "details/Frmkwoty.h"
#include "details/Frmkwotydodaj.h"
#include "details/Frmosoba.h"
#include "details/Frmszczegoly.h"

#include "store/Datamodule.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "platform/text/formats.h"
#include "detailsdriver.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/gridchecks.h"
#include "widgets/Entrygrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using testsupport::Beeps;
using testsupport::Messages;

namespace {

using namespace detailsdriver;

// Each test first gets the database set up by DbTest. The application clock is then pinned to
// 2006-11-27 09:30, so anything that reads the current date or time gives the same result on every
// run.
class Lists : public testsupport::DbTest {
public:
    void SetUp() override
    {
        DbTest::SetUp();
        // This runs after DbTest::SetUp, so the pinned time is in place before the test builds its
        // case and windows.
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(9, 30)));
    }
};

// Collects the Notka field of every record in the window's rowsGrid query, in record order, joined
// with commas. The tests use it to check sort order: three rows dated 12-01, 12-10 and 12-20 give
// "a,b,c". An empty list gives an empty string.
QString notes(const TListWindow &w)
{
    QStringList out;
    // The grid's query holds the records in the order the grid shows them, so index r is the r-th
    // visible row.
    const auto *q = control<VelmoGrid>(w, u"rowsGrid")->query();
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->text(r, q->fieldIndex(QStringLiteral("Notka")));
    return out.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// The flows, the same in every dated and amounts window

struct Kind {
    // Used only to label failure messages, so a failure shows which kind broke.
    const char *name; // as the window is given it
    // When true, runFlows types an amount of "1" into each added row. When false the amount is
    // empty, and typeRow leaves it out because the dialog has no eKwota field.
    bool amounts;
    // The table checked after the bracket: empty while the details window is open, holding the
    // committed rows after "OK".
    const char *table;
    // UTF-8 text that both the window title and its caption panel must show.
    const char *caption;
};

// Runs one scripted session on a freshly opened, empty window and leaves exactly two rows, notes
// "B" (2006-11-01) then "a" (2006-12-01). The caller relies on that end state for its pending-row
// and committed-row checks. Every row index below assumes the window starts with no rows.
void runFlows(TListWindow &w, const Kind &kind)
{
    // Dated windows get an empty amount, which typeRow skips because they have no eKwota field.
    const QString amount = kind.amounts ? QStringLiteral("1") : QString();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(kind.caption));
    EXPECT_EQ(control<QLabel>(w, u"captionPanel")->text(), QString::fromUtf8(kind.caption));
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(control<QLabel>(w, u"countPanel")->text(), QStringLiteral("Pozycji: 0"));

    // Edit and delete on the empty list only warn.
    for (QAction *a : {action(w, u"Edytuj"), action(w, u"Usun")}) {
        // The reset comes before each trigger, so seen() counts only the messages of that one
        // action.
        Messages::reset();
        Messages::expect();
        a->trigger();
        ASSERT_EQ(Messages::seen().size(), 1u) << kind.name;
        EXPECT_EQ(Messages::last().text, QStringLiteral("Brak pozycji w tabeli"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Uwaga"));
    }

    // Added rows become current wherever their date sorts them.
    addRow(w, QStringLiteral("2006-12-10"), QStringLiteral("b"), amount);
    // 2006-12-01 sorts before the earlier-added 2006-12-10 row, so the new row lands at index 0
    // and must become current there.
    addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("a"), amount);
    EXPECT_EQ(w.CurrentRow(), 0) << kind.name;
    EXPECT_EQ(w.CurrentField(QStringLiteral("Notka")), QStringLiteral("a"));
    // 2006-12-20 sorts last, so the row added here becomes current at index 2.
    addRow(w, QStringLiteral("2006-12-20"), QStringLiteral("c"), amount);
    EXPECT_EQ(w.CurrentRow(), 2);
    EXPECT_EQ(notes(w), QStringLiteral("a,b,c"));
    EXPECT_EQ(control<QLabel>(w, u"countPanel")->text(), QStringLiteral("Pozycji: 3"));

    // Cancelling keeps the current row.
    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::Prior);
    inDialog(action(w, u"Dodaj"),
             [](TRowDialog &d) { QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton); });
    EXPECT_EQ(w.CurrentRow(), 1);
    EXPECT_EQ(w.RowCount(), 3);

    // The edit dialog shows the row; the changed row stays current.
    inDialog(action(w, u"Edytuj"), [&](TRowDialog &dialog) {
        auto &d = static_cast<TDatedRowDialog &>(dialog);
        EXPECT_EQ(text::dateText(control<DatePicker>(d, u"dtData")->date()), QStringLiteral("2006-12-10"));
        EXPECT_EQ(control<QLineEdit>(d, u"eNotka")->text(), QStringLiteral("b"));
        if (auto *eKwota = d.findChild<QLineEdit *>(QStringLiteral("eKwota"))) {
            EXPECT_EQ(eKwota->text(), QStringLiteral("1.00"));
        }
        // Moving the date to 2006-11-01 makes the edited row sort first. After OK the notes read
        // "B,a,c" and the row is current at index 0.
        control<DatePicker>(d, u"dtData")->setDate(QDate(2006, 11, 1));
        control<QLineEdit>(d, u"eNotka")->setText(QStringLiteral("B"));
        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
    });
    EXPECT_EQ(notes(w), QStringLiteral("B,a,c"));
    EXPECT_EQ(w.CurrentRow(), 0);

    // Deleting asks first; afterwards the first row is current.
    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::Last);
    Messages::reset();
    // The first confirmation is answered No, so the row count stays at 3 and the question's text
    // and icon can be checked.
    Messages::expect(ui::No);
    action(w, u"Usun")->trigger();
    EXPECT_EQ(Messages::last().text, QStringLiteral("Czy na pewno chcesz usunąć pozycję?"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Question);
    EXPECT_EQ(w.RowCount(), 3);
    // The second confirmation is answered Yes, which removes "c". Current then goes to the first
    // row, not to a neighbour of the deleted one.
    Messages::expect(ui::Yes);
    action(w, u"Usun")->trigger();
    EXPECT_EQ(notes(w), QStringLiteral("B,a"));
    EXPECT_EQ(w.CurrentRow(), 0);
    EXPECT_EQ(control<QLabel>(w, u"countPanel")->text(), QStringLiteral("Pozycji: 2"));
}

// All four dated and amount kinds go through one details window, each opened by its own button
// handler. The bracket is closed with "OK" (the trailing true), so the rows from every runFlows
// are committed together.
TEST_F(Lists, FlowsOfEveryKindThroughTheDetailsWindow)
{
    const QString lp = insertCase({});
    // The first two kinds are dated-only and the last two carry amounts. The table names are the
    // ones the committed-row check below queries.
    const Kind kinds[] = {
        {"TERMINY", false, "Terminy", "Terminy rozpraw"},
        {"HISTORIA", false, "Historia_akt", "Historia akt"},
        {"KOSZTY", true, "Koszty", "Koszt prowadzenia sprawy"},
        {"WYNAGRODZENIE", true, "Wynagrodzenie", "Wynagrodzenie radcy prawnego"},
    };
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            // inWindow opens the sub-window through the handler, runs the flows in it, then closes
            // it with its Zamknij action.
            inWindow<TDaty>([&] { s.btnTerminyClick(); }, [&](TDaty &w) { runFlows(w, kinds[0]); });
            inWindow<TDaty>([&] { s.btnHistoriaClick(); }, [&](TDaty &w) { runFlows(w, kinds[1]); });
            inWindow<TKwoty>([&] { s.btnKosztClick(); }, [&](TKwoty &w) { runFlows(w, kinds[2]); });
            inWindow<TKwoty>([&] { s.btnWynagrodzenieClick(); }, [&](TKwoty &w) { runFlows(w, kinds[3]); });
            // The details window's lists show the pending rows.
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->rowCount(), 2);
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgHistoria")->model()->rowCount(), 2);
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgKoszty")->model()->rowCount(), 2);
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgWynagrodzenie")->model()->rowCount(), 2);
            // The rows are still pending in the session's transactions, so a count outside them
            // sees none.
            for (const Kind &k : kinds)
                EXPECT_EQ(count(QString::fromLatin1(k.table)), 0) << "nothing committed while open";
        },
        true);
    // After "OK" every table holds exactly the two rows runFlows left. Ordered by Data, that is
    // "B" (2006-11-01) then "a" (2006-12-01).
    for (const Kind &k : kinds)
        EXPECT_EQ(column(QStringLiteral("select Notka from %1 order by Data").arg(QString::fromLatin1(k.table))),
                  QStringList({QStringLiteral("B"), QStringLiteral("a")}))
            << k.table;
    // Once the bracket is over, the Daty and Kwoty pointers must be null, so no sub-window is left
    // referenced.
    EXPECT_EQ(Daty, nullptr);
    EXPECT_EQ(Kwoty, nullptr);
}

// A window made directly for a kind shows its caption and writes its table.
TEST_F(Lists, WindowsMadeForAKindWriteItsTable)
{
    const QString lp = insertCase({});
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            // The window is built directly on the session inDetails opened. openSession() is
            // non-null only inside body, so this must stay within the lambda. ListKind::Historia
            // selects the caption and, as checked after the bracket, the Historia_akt table.
            TDaty d(&s, *openSession(), lp, ListKind::Historia);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Historia akt"));
            addRow(d, QStringLiteral("2006-12-01"), QStringLiteral("akta"));
            EXPECT_EQ(d.RowCount(), 1);
            TKwoty k(&s, *openSession(), lp, ListKind::Koszty);
            EXPECT_EQ(k.windowTitle(), QStringLiteral("Koszt prowadzenia sprawy"));
            // An amount window needs the amount field, here "30".
            addRow(k, QStringLiteral("2006-12-01"), QStringLiteral("opłata"), QStringLiteral("30"));
            EXPECT_EQ(k.RowCount(), 1);
            // The Pozwany kind writes the Pozwani table, as the count after the bracket checks.
            TOsoba o(&s, *openSession(), false, lp, ListKind::Pozwany);
            EXPECT_EQ(o.windowTitle(), QStringLiteral("Pozwany"));
            // The company is left empty, and the surname and given name are filled.
            addParty(o, {}, QStringLiteral("Nowak"), QStringLiteral("Anna"));
            EXPECT_EQ(o.RowCount(), 1);
        },
        true);
    // inDetails was given true, so the three rows written by the directly made windows are
    // committed.
    EXPECT_EQ(count(QStringLiteral("Historia_akt")), 1);
    EXPECT_EQ(count(QStringLiteral("Koszty")), 1);
    EXPECT_EQ(count(QStringLiteral("Pozwani")), 1);
}

// ---------------------------------------------------------------------------
// Amounts

TEST_F(Lists, CheckAmountTable)
{
    // Each case pairs what is typed into eKwota with the outcome. A null message means accepted,
    // and the field must then read `completed`. The value "range" expects the range message, and
    // any other non-null value expects the invalid-value message.
    struct Case {
        QString typed;
        const char *message; // null: accepted
        QString completed;
    };
    const QString invalid = QStringLiteral("Pola \"Kwota\" zawiera niepoprawną wartość");
    // Accepted amounts are padded to two decimals ("12.5" becomes "12.50", "100" becomes
    // "100.00"). Refused are: more than two decimals, a point with no digit on one side, empty
    // text, letters and a minus sign inside the number. 999999999.99 still fits, while 1000000000
    // is out of range.
    const Case cases[] = {
        {QStringLiteral("12.5"), nullptr, QStringLiteral("12.50")},
        {QStringLiteral("100"), nullptr, QStringLiteral("100.00")},
        {QStringLiteral("-50"), nullptr, QStringLiteral("-50.00")},
        {QStringLiteral("0.05"), nullptr, QStringLiteral("0.05")},
        {QStringLiteral("999999999.99"), nullptr, QStringLiteral("999999999.99")},
        {QStringLiteral("12.345"), "invalid", {}},
        {QStringLiteral(".5"), "invalid", {}},
        {QStringLiteral("7."), "invalid", {}},
        {QStringLiteral(""), "invalid", {}},
        {QStringLiteral("abc"), "invalid", {}},
        {QStringLiteral("1-2"), "invalid", {}},
        {QStringLiteral("1000000000"), "range", {}},
    };
    for (const Case &c : cases) {
        // A fresh dialog for each case, so no text or state carries over from the previous input.
        TKwotyDodaj d(nullptr, QStringLiteral("1"), ListKind::Koszty);
        control<QLineEdit>(d, u"eKwota")->setText(c.typed);
        Messages::reset();
        // A message is expected only for input that is refused.
        if (c.message)
            Messages::expect();
        // CheckAmount returns whether the amount is accepted, and on acceptance it rewrites the
        // field in its completed form.
        const bool passed = d.CheckAmount();
        EXPECT_EQ(passed, c.message == nullptr) << c.typed.toStdString();
        if (c.message) {
            ASSERT_EQ(Messages::seen().size(), 1u) << c.typed.toStdString();
            EXPECT_EQ(Messages::last().text,
                      QString::fromLatin1(c.message) == QLatin1String("range")
                          ? QStringLiteral("Przekroczono zakres w polu \"Kwota\"")
                          : invalid)
                << c.typed.toStdString();
            EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
            // Refused input is left in the field exactly as typed.
            EXPECT_EQ(control<QLineEdit>(d, u"eKwota")->text(), c.typed);
        } else {
            EXPECT_EQ(control<QLineEdit>(d, u"eKwota")->text(), c.completed);
        }
    }
}

// Typing into the amount field: a comma becomes a decimal point, and a letter is refused with a
// beep.
TEST_F(Lists, AmountKeyFilterTurnsACommaIntoAPointAndRefusesLetters)
{
    TKwotyDodaj d(nullptr, QStringLiteral("1"), ListKind::Wynagrodzenie);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Wynagrodzenie radcy: Dodaj pozycję"));
    // The dialog has a fixed size of 292 by 200.
    EXPECT_EQ(d.size(), QSize(292, 200));
    // The dialog must be shown and active before key clicks, so focus moves and key events behave
    // as they do for a user.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Tab leaves the date picker for the next field.
    control<DatePicker>(d, u"dtData")->setFocus();
    QTest::keyClick(control<DatePicker>(d, u"dtData"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(d, u"eKwota"));
    // The beep counter is reset so that only the beeps from the typing below are counted.
    Beeps::reset();
    // Typing "-12,5x" gives "-12.5": the comma is turned into a point and the "x" is dropped with
    // exactly one beep.
    QTest::keyClicks(control<QLineEdit>(d, u"eKwota"), QStringLiteral("-12,5x"));
    EXPECT_EQ(control<QLineEdit>(d, u"eKwota")->text(), QStringLiteral("-12.5"));
    EXPECT_EQ(Beeps::count(), 1);
    // Input is capped at 12 characters for the amount and 30 for the note.
    EXPECT_EQ(control<QLineEdit>(d, u"eKwota")->maxLength(), 12);
    EXPECT_EQ(control<QLineEdit>(d, u"eNotka")->maxLength(), 30);
}

// Traced sum: 10.50 + 2 = 12.50. Editing the 2 to -50 gives 10.50 - 50 = -39.50. Deleting the
// 10.50 row leaves -50.00. The bracket is cancelled (ok defaults to false), so the table ends up
// empty.
TEST_F(Lists, SumPanelAndNegativeRows)
{
    const QString lp = insertCase({});
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TKwoty>(
            [&] { s.btnWynagrodzenieClick(); },
            [&](TKwoty &w) {
                // With no rows the panel shows "Suma: 0", not "0.00".
                EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: 0"));
                addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("zaliczka"), QStringLiteral("10.5"));
                EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: 10.50"));
                addRow(w, QStringLiteral("2006-12-02"), QStringLiteral("reszta"), QStringLiteral("2"));
                EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: 12.50"));
                // Edit acts on the current row, which is the last added ("reszta", 2006-12-02, at
                // index 1). Its amount is shown as "2.00".
                inDialog(action(w, u"Edytuj"), [](TRowDialog &dialog) {
                    auto &d = static_cast<TDatedRowDialog &>(dialog);
                    EXPECT_EQ(control<QLineEdit>(d, u"eKwota")->text(), QStringLiteral("2.00"));
                    control<QLineEdit>(d, u"eKwota")->setText(QStringLiteral("-50"));
                    QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                });
                EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: -39.50"));

                // The negative row (current) is gray; made not current, silver.
                auto pixel = [&](int row) {
                    control<VelmoGrid>(w, u"rowsGrid")->viewport()->repaint();
                    const QRect cell = control<VelmoGrid>(w, u"rowsGrid")
                                           ->visualRect(control<VelmoGrid>(w, u"rowsGrid")->model()->index(row, 0));
                    return control<VelmoGrid>(w, u"rowsGrid")
                        ->viewport()
                        ->grab()
                        .toImage()
                        .pixelColor(cell.left() + 2, cell.center().y());
                };
                EXPECT_EQ(w.CurrentRow(), 1);
                // A negative current row is drawn gray (128,128,128). Once it is not current, it
                // is drawn silver (192,192,192). The positive row 0 must not be silver.
                EXPECT_EQ(pixel(1), QColor(128, 128, 128));
                control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::First);
                EXPECT_EQ(pixel(1), QColor(192, 192, 192));
                EXPECT_NE(pixel(0), QColor(192, 192, 192));

                // First was moved to row 0 ("zaliczka", 10.50). Deleting it with Yes leaves only
                // the -50 row.
                Messages::expect(ui::Yes);
                action(w, u"Usun")->trigger();
                EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: -50.00"));
            });
    });
    // The bracket was closed with "Anuluj", so nothing written in the window reaches the table.
    EXPECT_EQ(count(QStringLiteral("Wynagrodzenie")), 0);
}

// The amounts window's cells tell screen readers the amounts they show.
TEST_F(Lists, AmountCellsSayWhatTheyShow)
{
    const QString lp = insertCase({});
    // Three rows are written straight to the table before the window opens. One has both a NULL
    // date and a NULL amount.
    exec(
        {QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (1, %1, '2006-11-01', 409, 'a')")
             .arg(lp),
         QStringLiteral(
             "INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (2, %1, '2006-11-02', 12.5, 'b')")
             .arg(lp),
         QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (3, %1, NULL, NULL, 'c')")
             .arg(lp)});
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TKwoty>([&] { s.btnKosztClick(); },
                         [&](TKwoty &w) {
                             // The grid sorts by date with NULL first: c, then a (11-01), then b
                             // (11-02). Amounts are shown with two decimals, and a NULL amount is
                             // shown blank.
                             const QStringList shown{QString(), QStringLiteral("409.00"),
                                                     QStringLiteral("12.50")}; // by date, NULL first
                             // Column 1, the amount, must be both drawn and announced to screen
                             // readers with the same text. Column 2, the note, is announced in the
                             // same row order.
                             EXPECT_EQ(testsupport::drawnColumn(control<VelmoGrid>(w, u"rowsGrid"), 1), shown);
                             EXPECT_EQ(testsupport::heardColumn(control<VelmoGrid>(w, u"rowsGrid"), 1), shown);
                             EXPECT_EQ(testsupport::heardColumn(control<VelmoGrid>(w, u"rowsGrid"), 2),
                                       (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
                         });
    });
}

// NegativeLook returns whether the amount text is negative, and then sets the background: silver
// for a row that is not selected, gray for a selected one. "0.00" does not count as negative. The
// background is checked only for negative amounts.
TEST_F(Lists, NegativeLookTable)
{
    struct Case {
        QString kwota;
        bool selected;
        bool negative;
        QColor background;
    };
    const Case cases[] = {
        {QStringLiteral("-50.00"), false, true, QColor(192, 192, 192)},
        {QStringLiteral("-0.01"), true, true, QColor(128, 128, 128)},
        {QStringLiteral("0.00"), false, false, {}},
        {QStringLiteral("12.50"), true, false, {}},
    };
    for (const Case &c : cases) {
        // A fresh, invalid QColor for each case, so a background left over from an earlier case
        // cannot pass the check.
        QColor background;
        EXPECT_EQ(TKwoty::NegativeLook(c.kwota, c.selected, background), c.negative) << c.kwota.toStdString();
        if (c.negative) {
            EXPECT_EQ(background, c.background) << c.kwota.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// Persons

TEST_F(Lists, FirmaSwitchMovesTheColumnWidths)
{
    const QString lp = insertCase({});
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TOsoba>([&] { s.btnPowodClick(); },
                         [&](TOsoba &w) {
                             // Column 0 is the company column. It is reported as -1 while hidden,
                             // to tell a hidden column from a zero width.
                             auto widths = [&] {
                                 return QList<int>{control<VelmoGrid>(w, u"rowsGrid")->isColumnHidden(0)
                                                       ? -1
                                                       : control<VelmoGrid>(w, u"rowsGrid")->columnWidth(0),
                                                   control<VelmoGrid>(w, u"rowsGrid")->columnWidth(1),
                                                   control<VelmoGrid>(w, u"rowsGrid")->columnWidth(2)};
                             };
                             // Person mode hides the company column and gives the other two 268
                             // each. Checking cbFirma shows the company at 268 and halves the
                             // others to 134. Unchecking restores the first layout, and checking
                             // again repeats the second.
                             EXPECT_EQ(widths(), QList<int>({-1, 268, 268}));
                             QTest::mouseClick(control<QCheckBox>(w, u"cbFirma"), Qt::LeftButton);
                             EXPECT_EQ(widths(), QList<int>({268, 134, 134}));
                             QTest::mouseClick(control<QCheckBox>(w, u"cbFirma"), Qt::LeftButton);
                             EXPECT_EQ(widths(), QList<int>({-1, 268, 268}));
                             QTest::mouseClick(control<QCheckBox>(w, u"cbFirma"), Qt::LeftButton);
                             EXPECT_EQ(widths(), QList<int>({268, 134, 134}));
                             // A reload keeps them.
                             addParty(w, QStringLiteral("Firma"), {}, {});
                             EXPECT_EQ(widths(), QList<int>({268, 134, 134}));
                         });
        // cbFirma was left checked (clicked three times), and the details window takes the flag
        // back when the sub-window closes.
        EXPECT_TRUE(s.PowodFirma());
    });
}

TEST_F(Lists, PartiesKeepTheDisplayTextInStep)
{
    // The display text "A, B, C" and three rows with surnames A, B and C correspond piece by piece
    // in row order. The steps below check that edits and deletions keep the text in step.
    const QString lp = insertCase({.powod = QStringLiteral("A, B, C")});
    for (const char *n : {"A", "B", "C"})
        exec(QStringLiteral("insert into Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) "
                            "values (gen_id(G_Powods, 1), %1, '', '%2', '')")
                 .arg(lp, QString::fromLatin1(n)));
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TOsoba>(
                [&] { s.btnPowodClick(); },
                [&](TOsoba &w) {
                    // The window title here is the plain "Powod", while the dialog titles below
                    // use "Powód".
                    EXPECT_EQ(w.windowTitle(), QStringLiteral("Powod"));
                    EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("A, B, C"));
                    EXPECT_EQ(w.RowCount(), 3);

                    // "OK" with nothing typed is refused; the dialog is sized for person mode.
                    inDialog(action(w, u"Dodaj"), [](TRowDialog &dialog) {
                        auto &d = static_cast<TOsobaRowDialog &>(dialog);
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Powód: Dodaj pozycję"));
                        EXPECT_EQ(d.height(), 167);
                        EXPECT_FALSE(control<QLineEdit>(d, u"eFirma")->isVisible());
                        Messages::expect();
                        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                        EXPECT_EQ(Messages::last().text, QStringLiteral("Należy uzupełnić przynajmniej jedno pole"));
                        EXPECT_TRUE(d.isVisible());
                        QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                    });

                    // Change the 2nd: its piece replaced, the row current.
                    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::Next);
                    inDialog(action(w, u"Edytuj"), [](TRowDialog &dialog) {
                        auto &d = static_cast<TOsobaRowDialog &>(dialog);
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Powód: Edytuj pozycję"));
                        EXPECT_EQ(control<QLineEdit>(d, u"eNazwisko")->text(), QStringLiteral("B"));
                        control<QLineEdit>(d, u"eNazwisko")->setText(QStringLiteral("X"));
                        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                    });
                    // Only the second piece of the text is replaced; the row stays current at
                    // index 1.
                    EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("A, X, C"));
                    EXPECT_EQ(w.CurrentRow(), 1);

                    // Remove the 1st: its piece gone, the first row current.
                    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::First);
                    Messages::expect(ui::Yes);
                    action(w, u"Usun")->trigger();
                    EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("X, C"));

                    // A company name with a comma: appended, then the commas no longer match.
                    QTest::mouseClick(control<QCheckBox>(w, u"cbFirma"), Qt::LeftButton);
                    inDialog(action(w, u"Dodaj"), [](TRowDialog &dialog) {
                        auto &d = static_cast<TOsobaRowDialog &>(dialog);
                        EXPECT_EQ(d.height(), 202);
                        EXPECT_TRUE(control<QLineEdit>(d, u"eFirma")->isVisible());
                        control<QLineEdit>(d, u"eFirma")->setText(QStringLiteral("Budex, S.A."));
                        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                    });
                    // The new company name is appended to the text. Because the name itself
                    // contains a comma, the text now has four comma-separated pieces for three
                    // rows.
                    EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("X, C, Budex, S.A."));
                    EXPECT_EQ(w.CurrentRow(), 2);
                    // Two replies are queued: Yes for the delete confirmation, then the warning
                    // that follows. The row is removed (two rows remain), but the text is left
                    // unchanged and the user is told it cannot be corrected.
                    Messages::reset();
                    Messages::expect(ui::Yes);
                    Messages::expect();
                    action(w, u"Usun")->trigger();
                    EXPECT_EQ(Messages::last().text, QStringLiteral("Nie potrafię poprawić wyświetlania"));
                    EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("X, C, Budex, S.A."));
                    EXPECT_EQ(w.RowCount(), 2);
                    // The text is corrected by hand, and the details window must take it back as
                    // it stands.
                    control<QLineEdit>(w, u"eWyswietlanie")->setText(QStringLiteral("X, C"));
                });
            // The details window takes back the text and the flag.
            EXPECT_EQ(control<QLineEdit>(s, u"ePowod")->text(), QStringLiteral("X, C"));
            EXPECT_TRUE(s.PowodFirma());
        },
        true);
    // After "OK" the case stores the text, and the company flag is stored as "T".
    EXPECT_EQ(rows(QStringLiteral("select Powod, PowodFirma from Sprawy where Lp = ") + lp),
              QList<QStringList>({{QStringLiteral("X, C"), QStringLiteral("T")}}));
    // Row A was deleted, B was edited to X, and the Budex row was deleted, so X and C remain in
    // key order.
    EXPECT_EQ(column(QStringLiteral("select Nazwisko from Powods order by Lp")),
              QStringList({QStringLiteral("X"), QStringLiteral("C")}));
}

// ---------------------------------------------------------------------------
// The bracket and the failures

TEST_F(Lists, BracketDropsOrKeepsTheSubWindowsWork)
{
    // The same case is run twice. The cancelled pass must leave nothing behind, so the second
    // pass, closed with "OK", starts from the same state.
    const QString lp = insertCase({});
    for (const bool ok : {false, true}) {
        inDetails(
            lp,
            [&](TSzczegoly &s) {
                inWindow<TDaty>([&] { s.btnTerminyClick(); },
                                [](TDaty &w) { addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("sala 5")); });
                inWindow<TKwoty>([&] { s.btnKosztClick(); },
                                 [](TKwoty &w) {
                                     addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("wpis"),
                                            QStringLiteral("-50"));
                                 });
                inWindow<TOsoba>([&] { s.btnPowodClick(); },
                                 [](TOsoba &w) { addParty(w, {}, QStringLiteral("Nowy"), QStringLiteral("Piotr")); });
                // Without given text, insertCase yields a case whose plaintiff text is "Kowalski
                // Jan". The new party is appended as surname then given name.
                EXPECT_EQ(control<QLineEdit>(s, u"ePowod")->text(), QStringLiteral("Kowalski Jan, Nowy Piotr"));
                EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminy")->model()->rowCount(), 1);
                EXPECT_EQ(control<VelmoGrid>(s, u"dbgKoszty")->model()->rowCount(), 1);
            },
            ok);
        // After "Anuluj" the tables are empty. After "OK" each holds one row, and the case's
        // stored Powod changes with it.
        EXPECT_EQ(count(QStringLiteral("Terminy")), ok ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("Koszty")), ok ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("Powods")), ok ? 1 : 0);
        EXPECT_EQ(value(QStringLiteral("select Powod from Sprawy where Lp = ") + lp),
                  ok ? QStringLiteral("Kowalski Jan, Nowy Piotr") : QStringLiteral("Kowalski Jan"));
    }
    // Only the committed pass wrote a cost, and its -50 is stored with two decimals.
    EXPECT_EQ(value(QStringLiteral("select cast(Kwota as varchar(24)) from Koszty")), QStringLiteral("-50.00"));
}

TEST_F(Lists, FailedThirdInsertKeepsTheFirstTwo)
{
    const QString lp = insertCase({});
    const QString other = insertCase({.zo = QStringLiteral("2/06")});
    // The third key drawn is already taken by another case's hearing date.
    const long long next = value(QStringLiteral("select gen_id(G_Terminy, 0) from rdb$database")).toLongLong();
    // The clashing row belongs to the other case, so it never appears in lp's list or in the final
    // per-case query.
    exec(QStringLiteral("insert into Terminy (Lp, Lp_Sprawy, Data) values (%1, %2, '2006-01-01')")
             .arg(next + 3)
             .arg(other));
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TDaty>([&] { s.btnTerminyClick(); },
                            [](TDaty &w) {
                                addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("1"));
                                addRow(w, QStringLiteral("2006-12-02"), QStringLiteral("2"));
                                Messages::reset();
                                // The third add must produce exactly one error message, caption
                                // "Błąd".
                                Messages::expect();
                                addRow(w, QStringLiteral("2006-12-03"), QStringLiteral("3"));
                                ASSERT_EQ(Messages::seen().size(), 1u);
                                EXPECT_TRUE(Messages::last().text.startsWith(
                                    QStringLiteral("Wystąpił błąd podczas dodawania wpisu do bazy.\n")));
                                // The fixed first line must be followed by further text, making
                                // the whole message longer than 50 characters.
                                EXPECT_GT(Messages::last().text.size(), 50);
                                EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
                                // The row that failed is absent, and the two added before it are
                                // kept.
                                EXPECT_EQ(notes(w), QStringLiteral("1,2"));
                                // The fourth works.
                                addRow(w, QStringLiteral("2006-12-04"), QStringLiteral("4"));
                                EXPECT_EQ(notes(w), QStringLiteral("1,2,4"));
                            });
        },
        true);
    // After "OK" only 1, 2 and 4 are stored for this case. The filter on Lp_Sprawy leaves out the
    // other case's row.
    EXPECT_EQ(column(QStringLiteral("select Notka from Terminy where Lp_Sprawy = %1 order by Data").arg(lp)),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
}

TEST_F(Lists, LockedRowFailsAndTheOtherPendingWorkStays)
{
    const QString lp = insertCase({.powod = QStringLiteral("Kowalski Jan")});
    exec(QStringLiteral("insert into Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka) values (gen_id(G_Koszty, 1), %1, 5, "
                        "'2006-01-01', 'stary')")
             .arg(lp));
    exec(QStringLiteral("insert into Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) values (gen_id(G_Powods, 1), %1, "
                        "'', 'Kowalski', 'Jan')")
             .arg(lp));
    // A second connection with the application's own connection and transaction parameters updates
    // every Koszty and Powods row. Its transaction stays open until the rollback after the
    // bracket, so those rows stay locked while the details window works.
    sql::Connection otherConnection;
    otherConnection.setDatabaseName(DM->Connection().databaseName());
    otherConnection.setParams(TDM::ConnectionParams());
    otherConnection.open();
    sql::Transaction t(&otherConnection);
    t.setParams(TDM::TransactionParams());
    t.start();
    sql::Query q(&otherConnection, &t);
    q.setSql({QStringLiteral("update Koszty set Notka = 'obcy'")});
    q.execute();
    q.setSql({QStringLiteral("update Powods set Imie = 'Obcy'")});
    q.execute();

    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TKwoty>([&] { s.btnKosztClick(); },
                             [](TKwoty &w) {
                                 // Adding a new cost still works, because only the rows that
                                 // already existed are locked.
                                 addRow(w, QStringLiteral("2006-12-01"), QStringLiteral("nowy"), QStringLiteral("7"));
                                 // First selects "stary" (2006-01-01), the locked row.
                                 control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::First);
                                 Messages::reset();
                                 Messages::expect();
                                 // Saving the edit of the locked row fails. The dialog is closed
                                 // with Rejected rather than left open, and one error message is
                                 // shown.
                                 inDialog(action(w, u"Edytuj"), [](TRowDialog &d) {
                                     control<QLineEdit>(d, u"eNotka")->setText(QStringLiteral("zmiana"));
                                     QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                     EXPECT_FALSE(d.isVisible());
                                     EXPECT_EQ(d.result(), QDialog::Rejected);
                                 });
                                 ASSERT_EQ(Messages::seen().size(), 1u);
                                 EXPECT_TRUE(Messages::last().text.startsWith(
                                     QStringLiteral("Wystąpił błąd podczas edytowania wpisu w bazie.\n")));
                                 // The locked row keeps its note, the new row stays, and the sum
                                 // counts both: 5 + 7 = 12.00.
                                 EXPECT_EQ(notes(w), QStringLiteral("stary,nowy"));
                                 EXPECT_EQ(control<QLabel>(w, u"sumPanel")->text(), QStringLiteral("Suma: 12.00"));
                             });
            // The persons window: the display text returns to the initial one.
            inWindow<TOsoba>([&] { s.btnPowodClick(); },
                             [](TOsoba &w) {
                                 addParty(w, {}, QStringLiteral("Nowy"), QStringLiteral("Piotr"));
                                 EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(),
                                           QStringLiteral("Kowalski Jan, Nowy Piotr"));
                                 Messages::reset();
                                 // Two replies are queued: Yes to the delete confirmation, then
                                 // the error message. The locked "Kowalski Jan" row cannot be
                                 // deleted.
                                 Messages::expect(ui::Yes);
                                 Messages::expect();
                                 control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::First);
                                 action(w, u"Usun")->trigger();
                                 EXPECT_TRUE(Messages::last().text.startsWith(
                                     QStringLiteral("Wystąpił błąd podczas usuwania wybranej pozycji.\n")));
                                 // After the failed delete, the text reads "Kowalski Jan" again
                                 // while both rows are still listed.
                                 EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(),
                                           QStringLiteral("Kowalski Jan"));
                                 EXPECT_EQ(w.RowCount(), 2);
                             });
        },
        true);
    // The other transaction is undone only after the details window has committed. Its uncommitted
    // "obcy" and "Obcy" updates are therefore gone, and the committed new rows remain.
    t.rollback();
    otherConnection.close();
    EXPECT_EQ(column(QStringLiteral("select Notka from Koszty order by Data")),
              QStringList({QStringLiteral("stary"), QStringLiteral("nowy")}));
    // The original person and the one added in the window.
    EXPECT_EQ(count(QStringLiteral("Powods")), 2);
}

// A persons window whose key statement fails.
class BrokenKeyOsoba : public TOsoba {
public:
    using TOsoba::TOsoba;

protected:
    // Returns a generator name the database does not have, so drawing a key for a new row fails.
    QString Generator() const override { return QStringLiteral("G_Nie_Ma"); }
};

// The add fails while drawing the key, before any row is written. The dialog stays open with the
// typed surname, and nothing reaches the table, even with "OK".
TEST_F(Lists, FailedKeyKeepsTheDialogOpenAndChangesNothing)
{
    const QString lp = insertCase({});
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            BrokenKeyOsoba w(&s, *openSession(), false, lp, ListKind::Powod);
            // A display text is set up front, so the check after the failed add can show that the
            // text is left untouched.
            w.SetDisplayText(QStringLiteral("Kowalski Jan"), QStringLiteral("Kowalski Jan"));
            inDialog(action(w, u"Dodaj"), [](TRowDialog &dialog) {
                auto &d = static_cast<TOsobaRowDialog &>(dialog);
                control<QLineEdit>(d, u"eNazwisko")->setText(QStringLiteral("Nowy"));
                Messages::expect();
                // Exactly one error message with the caption "Błąd", and the dialog must still be
                // open afterwards.
                QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                ASSERT_EQ(Messages::seen().size(), 1u);
                EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(control<QLineEdit>(d, u"eNazwisko")->text(), QStringLiteral("Nowy"));
                QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
            });
            EXPECT_EQ(w.RowCount(), 0);
            EXPECT_EQ(control<QLineEdit>(w, u"eWyswietlanie")->text(), QStringLiteral("Kowalski Jan"));
        },
        true);
    EXPECT_EQ(count(QStringLiteral("Powods")), 0);
}

TEST_F(Lists, TextTheDatabaseCannotHoldIsRefusedBeforeWriting)
{
    const QString lp = insertCase({});
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TDaty>([&] { s.btnTerminyClick(); },
                            [](TDaty &w) {
                                inDialog(action(w, u"Dodaj"), [](TRowDialog &dialog) {
                                    auto &d = static_cast<TDatedRowDialog &>(dialog);
                                    // The check mark cannot be written in Windows-1250. The text
                                    // is refused before anything is written, with a message naming
                                    // that encoding, and the dialog stays open.
                                    control<QLineEdit>(d, u"eNotka")->setText(QStringLiteral("sala ✓"));
                                    Messages::expect();
                                    QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                    EXPECT_TRUE(d.isVisible());
                                    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("Windows-1250")));
                                    QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                                });
                                EXPECT_EQ(w.RowCount(), 0);
                            });
        },
        true);
    EXPECT_EQ(count(QStringLiteral("Terminy")), 0);
}

// The "Akcja" menu of every sub-window shows the shortcuts of its items, and
// a screen reader hears them with the captions, as in the main window.
TEST_F(Lists, AkcjaMenusShowAndSayTheirShortcuts)
{
    const QString lp = insertCase({});
    // For each item, the menu must show the caption, a tab, then the shortcut. What a screen
    // reader hears must include the shortcut, the part after the tab (e.g. "Ctrl+D").
    auto check = [](TListWindow &w) {
        const std::pair<QAction *, const char *> items[] = {{action(w, u"Dodaj"), "&Dodaj pozycję\tCtrl+D"},
                                                            {action(w, u"Edytuj"), "&Edytuj pozycję\tCtrl+E"},
                                                            {action(w, u"Usun"), "&Usuń pozycję\tCtrl+U"},
                                                            {action(w, u"Zamknij"), "&Zamknij okno\tCtrl+Z"}};
        for (const auto &[item, shown] : items) {
            SCOPED_TRACE(shown);
            EXPECT_EQ(testsupport::shownMenuItem(control<QMenu>(w, u"Akcja"), item), QString::fromUtf8(shown));
            const QString heard = testsupport::heardMenuItem(control<QMenu>(w, u"Akcja"), item);
            EXPECT_TRUE(heard.contains(QString::fromUtf8(shown).section(QLatin1Char('\t'), 1))) << heard.toStdString();
        }
    };
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TOsoba>([&] { s.btnPowodClick(); }, check);
        inWindow<TDaty>([&] { s.btnTerminyClick(); }, check);
        inWindow<TKwoty>([&] { s.btnKosztClick(); }, check);
    });
}

TEST_F(Lists, ScreenNamesShortcutsAndSnapBack)
{
    const QString lp = insertCase({});
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TDaty>([&] { s.btnTerminyClick(); },
                        [](TDaty &w) {
                            // Action object names are "Action" followed by the window's name and
                            // the command; this window's name is "Daty".
                            EXPECT_EQ(action(w, u"Dodaj")->objectName(), QStringLiteral("ActionDatyDodaj"));
                            EXPECT_EQ(action(w, u"Usun")->objectName(), QStringLiteral("ActionDatyUsun"));
                            EXPECT_EQ(action(w, u"Zamknij")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
                            EXPECT_EQ(action(w, u"Edytuj")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
                            // The dated window is 542 by 379, and the amounts window (checked
                            // below) is 564 by 405.
                            EXPECT_EQ(w.size(), QSize(542, 379));
                            QStringList menu;
                            // Separators are listed as "-", and items by their text before the
                            // tab, so shortcuts are not compared here.
                            for (QAction *a : control<QMenu>(w, u"Akcja")->actions())
                                menu << (a->isSeparator() ? QStringLiteral("-")
                                                          : a->text().section(QLatin1Char('\t'), 0, 0));
                            EXPECT_EQ(menu,
                                      QStringList({QStringLiteral("&Dodaj pozycję"), QStringLiteral("&Edytuj pozycję"),
                                                   QStringLiteral("&Usuń pozycję"), QStringLiteral("-"),
                                                   QStringLiteral("&Zamknij okno")}));
                            EXPECT_EQ(control<QToolButton>(w, u"deleteButton")->text(), QStringLiteral("Usuń"));
                            QHeaderView *h = control<VelmoGrid>(w, u"rowsGrid")->horizontalHeader();
                            // An attempt to drag column 1 in front of column 0. The visual order
                            // must snap back, leaving both columns where they were.
                            h->moveSection(1, 0);
                            EXPECT_EQ(h->visualIndex(0), 0);
                            EXPECT_EQ(h->visualIndex(1), 1);
                        });
        inWindow<TOsoba>([&] { s.btnPozwanyClick(); },
                         [](TOsoba &w) {
                             EXPECT_EQ(action(w, u"Edytuj")->objectName(), QStringLiteral("ActionOsobaEdytuj"));
                             EXPECT_EQ(w.windowTitle(), QStringLiteral("Pozwany"));
                         });
        inWindow<TKwoty>([&] { s.btnKosztClick(); },
                         [](TKwoty &w) {
                             EXPECT_EQ(action(w, u"Usun")->objectName(), QStringLiteral("ActionKwotyUsun"));
                             EXPECT_EQ(w.size(), QSize(564, 405));
                         });
    });
}

// The keys move the row from the moment a sub-window opens, in every kind
// and in both modes of the persons window (person mode hides the company
// column); Ctrl+E then edits the row the keys chose.
TEST_F(Lists, KeysMoveTheRowAsSoonAsASubWindowOpens)
{
    // pozwanyFirma "T" makes the defendants window open in company mode, while the plaintiffs
    // window stays in person mode.
    CaseRow row;
    row.pozwanyFirma = QStringLiteral("T");
    const QString lp = insertCase(row);
    // Three rows per table with keys 1 to 3 and dates on days 1 to 3. In every list, row i-1 holds
    // the values numbered i, so the second row ends in "2".
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        exec({QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (%1, %2, '', "
                             "'Nazwisko%1', 'Imię%1')")
                  .arg(n, lp),
              QStringLiteral(
                  "INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (%1, %2, 'Firma%1', '', '')")
                  .arg(n, lp),
              QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (%1, %2, '2006-12-0%1', 't%1')")
                  .arg(n, lp),
              QStringLiteral(
                  "INSERT INTO Historia_akt (Lp, Lp_Sprawy, Data, Notka) VALUES (%1, %2, '2006-10-0%1', 'h%1')")
                  .arg(n, lp),
              QStringLiteral(
                  "INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (%1, %2, '2006-11-0%1', %1, 'k%1')")
                  .arg(n, lp),
              QStringLiteral("INSERT INTO Wynagrodzenie (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (%1, %2, "
                             "'2006-09-0%1', %1, 'w%1')")
                  .arg(n, lp)});
    }
    // Keys as the user presses them, once the window is the active one; then
    // Ctrl+E opens the edit dialog of the second row.
    auto keys = [](TListWindow &w, const std::function<QString(TRowDialog &)> &shown, const QString &second) {
        // Waits up to 200 × 10 ms for the sub-window to become active, so the keys reach it as
        // they would reach a user's window.
        for (int i = 0; i < 200 && QApplication::activeWindow() != &w; ++i)
            testsupport::pump(10);
        // The helper's key presses are expected to leave the second row current, which is what the
        // Ctrl+E check below relies on.
        testsupport::expectKeysMoveTheRecord(control<VelmoGrid>(w, u"rowsGrid"));
        // Ctrl+E goes to whichever widget has focus, as a real keystroke would.
        testsupport::withModal([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier); },
                               [&](QWidget *m) {
                                   auto *d = qobject_cast<TRowDialog *>(m);
                                   ASSERT_NE(d, nullptr);
                                   EXPECT_EQ(d->mode(), TRowDialog::Mode::Edit);
                                   EXPECT_EQ(shown(*d), second);
                                   // The edit dialog is closed without saving, so the rows stay as
                                   // inserted.
                                   m->close();
                               });
    };
    // Which field identifies the row: the surname in person mode, the company in company mode, and
    // the note in dated and amount windows.
    auto surname = [](TRowDialog &d) { return control<QLineEdit>(d, u"eNazwisko")->text(); };
    auto company = [](TRowDialog &d) { return control<QLineEdit>(d, u"eFirma")->text(); };
    auto note = [](TRowDialog &d) { return control<QLineEdit>(d, u"eNotka")->text(); };
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TOsoba>([&] { s.btnPowodClick(); },
                         [&](TOsoba &w) {
                             SCOPED_TRACE("plaintiffs, person mode");
                             // Person mode hides column 0, the company column, while the keys
                             // still move the row.
                             EXPECT_TRUE(control<VelmoGrid>(w, u"rowsGrid")->isColumnHidden(0));
                             keys(w, surname, QStringLiteral("Nazwisko2"));
                         });
        inWindow<TOsoba>([&] { s.btnPozwanyClick(); },
                         [&](TOsoba &w) {
                             SCOPED_TRACE("defendants, company mode");
                             // Company mode shows column 0, and the keys must work just as well
                             // with it visible.
                             EXPECT_FALSE(control<VelmoGrid>(w, u"rowsGrid")->isColumnHidden(0));
                             keys(w, company, QStringLiteral("Firma2"));
                         });
        inWindow<TDaty>([&] { s.btnTerminyClick(); },
                        [&](TDaty &w) {
                            SCOPED_TRACE("hearing dates");
                            keys(w, note, QStringLiteral("t2"));
                        });
        inWindow<TDaty>([&] { s.btnHistoriaClick(); },
                        [&](TDaty &w) {
                            SCOPED_TRACE("file history");
                            keys(w, note, QStringLiteral("h2"));
                        });
        inWindow<TKwoty>([&] { s.btnKosztClick(); },
                         [&](TKwoty &w) {
                             SCOPED_TRACE("costs");
                             keys(w, note, QStringLiteral("k2"));
                         });
        inWindow<TKwoty>([&] { s.btnWynagrodzenieClick(); },
                         [&](TKwoty &w) {
                             SCOPED_TRACE("fees");
                             keys(w, note, QStringLiteral("w2"));
                         });
    });
}

} // namespace
