// The procedural deadlines of a case in the details window: the list, its
// window and row dialog (counting as things are typed, bad input refused),
// the bracket of the details window around them, a register without the
// deadlines' tables, and the dictionary of kinds.

#include "cases/Deadlines.h"
#include "details/Frmrodzajeterminow.h"
#include "details/Frmterminysprawy.h"
#include "details/Frmszczegoly.h"

#include "detailsdriver.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "store/Datamodule.h"
#include "support/controls.h"
#include "support/dbfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace detailsdriver;
using testsupport::Messages;

// Fixture for the deadlines tests: the clock is fixed so every counted end and default date is
// repeatable. PrepareDeadlines creates the deadlines' tables and the nine-kind dictionary;
// DeadlinesMissing leaves that call out.
class Deadlines : public testsupport::DbTest {
public:
    void SetUp() override
    {
        DbTest::SetUp();
        // A Monday.
        ui::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        cases::PrepareDeadlines(DM->Connection());
    }
};

// Types a deadline counted in a unit.
void typeLength(TRowDialog &d, const QString &czynnosc, const QDate &from, const QString &length, const QString &unit)
{
    // The kind is typed first because typing or picking a kind fills its length and unit. Setting
    // length and unit afterwards makes the given values win.
    control<QComboBox>(d, u"cbCzynnosc")->setEditText(czynnosc);
    control<DatePicker>(d, u"dtOdDnia")->setDate(from);
    control<QRadioButton>(d, u"rbDlugosc")->setChecked(true);
    control<QLineEdit>(d, u"eDlugosc")->setText(length);
    auto *units = control<QComboBox>(d, u"cbJednostka");
    // findText returns -1 for a unit not in the list, which leaves no unit selected.
    units->setCurrentIndex(units->findText(unit));
}

// Clicking OK does not always close the dialog: refused input keeps it open.
void ok(TRowDialog &d)
{
    QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
}

// Reads one column of the list's grid as displayed text, in the grid's row order.
QStringList listColumn(const TListWindow &w, int column)
{
    QStringList out;
    const auto *model = control<VelmoGrid>(w, u"rowsGrid")->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

// Adding, changing and removing deadlines through the details window: a
// kind chosen fills its length, the end is counted as the fields change,
// the list is sorted by the day they end and the row written is current;
// OK of the details window keeps them, "Anuluj" drops them.
TEST_F(Deadlines, AddChangeAndRemoveThroughTheDetailsWindow)
{
    const QString lp = insertCase({});
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            EXPECT_EQ(control<QGroupBox>(s, u"gbTerminyProcesowe")->title(), QStringLiteral("Terminy procesowe"));
            EXPECT_EQ(control<QPushButton>(s, u"btnTerminyProcesowe")->text(), QStringLiteral("Więcej"));
            // True here because the fixture prepared the tables; DeadlinesMissing checks the false
            // case.
            EXPECT_TRUE(s.DeadlinesReady());
            inWindow<TTerminySprawy>(
                [&] { s.btnTerminyProcesoweClick(); },
                [&](TTerminySprawy &w) {
                    EXPECT_EQ(w.windowTitle(), QStringLiteral("Terminy procesowe"));
                    EXPECT_EQ(w.RowCount(), 0);
                    inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Terminy procesowe: Dodaj pozycję"));
                        auto *czynnosc = control<QComboBox>(d, u"cbCzynnosc");
                        // The dictionary's kinds, by name.
                        QStringList names;
                        for (int i = 0; i < czynnosc->count(); ++i)
                            names << czynnosc->itemText(i);
                        EXPECT_EQ(names.size(), 9);
                        EXPECT_EQ(names.value(0), QStringLiteral("Apelacja"));
                        EXPECT_EQ(names.value(1), QStringLiteral("Odpowiedź na pozew"));
                        EXPECT_EQ(czynnosc->currentText(), QString());
                        EXPECT_EQ(control<QLineEdit>(d, u"eUwagi")->maxLength(), 100);
                        EXPECT_EQ(czynnosc->lineEdit()->maxLength(), 100);
                        auto *uplywa = control<QLineEdit>(d, u"eUplywa");
                        // The end date is only counted, never typed.
                        EXPECT_TRUE(uplywa->isReadOnly());
                        // A kind picked fills its length; the end follows every change.
                        czynnosc->setCurrentIndex(czynnosc->findText(QStringLiteral("Skarga kasacyjna")));
                        EXPECT_EQ(control<QLineEdit>(d, u"eDlugosc")->text(), QStringLiteral("2"));
                        EXPECT_EQ(control<QComboBox>(d, u"cbJednostka")->currentText(), QStringLiteral("miesiące"));
                        // Two months after 31 December falls on 28 February, because the month is
                        // shorter. That end falls on a weekend and is moved to Monday.
                        control<DatePicker>(d, u"dtOdDnia")->setDate(QDate(2025, 12, 31));
                        EXPECT_EQ(uplywa->text(),
                                  QStringLiteral("2026-03-02, poniedziałek")); // 28 February, a Saturday
                        // Typing a kind's name, not just picking it, also fills its unit:
                        // "Apelacja" is two weeks, so from Monday 2 March it ends on 16 March.
                        czynnosc->setEditText(QStringLiteral("Apelacja"));
                        EXPECT_EQ(control<QComboBox>(d, u"cbJednostka")->currentText(), QStringLiteral("tygodnie"));
                        control<DatePicker>(d, u"dtOdDnia")->setDate(QDate(2026, 3, 2));
                        EXPECT_EQ(uplywa->text(), QStringLiteral("2026-03-16, poniedziałek"));
                        control<QLineEdit>(d, u"eDlugosc")->setText(QString());
                        // An empty length clears the end instead of counting zero.
                        EXPECT_EQ(uplywa->text(), QString());
                        // Two weeks are restored, so the row saved is Apelacja ending 2026-03-16.
                        control<QLineEdit>(d, u"eDlugosc")->setText(QStringLiteral("2"));
                        ok(d);
                    });
                    inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                        control<QComboBox>(d, u"cbCzynnosc")->setEditText(QStringLiteral("Pismo przygotowawcze"));
                        // A court date turns the length field off. The end comes from that date,
                        // here a Saturday, moved to Monday 16 March.
                        control<QRadioButton>(d, u"rbTerminSadowy")->setChecked(true);
                        EXPECT_FALSE(control<QLineEdit>(d, u"eDlugosc")->isEnabled());
                        control<DatePicker>(d, u"dtTerminSadowy")->setDate(QDate(2026, 3, 14)); // a Saturday
                        EXPECT_EQ(control<QLineEdit>(d, u"eUplywa")->text(),
                                  QStringLiteral("2026-03-16, poniedziałek"));
                        control<QLineEdit>(d, u"eUwagi")->setText(QStringLiteral("sąd wezwał, Łódź"));
                        ok(d);
                    });
                    inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                        // One week from 2 March gives an end of 9 March, the earliest of the
                        // three.
                        typeLength(d, QStringLiteral("Zażalenie"), QDate(2026, 3, 2), QStringLiteral("1"),
                                   QStringLiteral("tygodnie"));
                        ok(d);
                    });
                    // Sorted by the day they end; the row written is current.
                    EXPECT_EQ(listColumn(w, 0),
                              (QStringList{QStringLiteral("2026-03-09"), QStringLiteral("2026-03-16"),
                                           QStringLiteral("2026-03-16")}));
                    EXPECT_EQ(listColumn(w, 2),
                              (QStringList{QStringLiteral("1 tydzień"), QStringLiteral("2 tygodnie"),
                                           QStringLiteral("sądowy")}));
                    EXPECT_EQ(w.CurrentRow(), 0);
                    EXPECT_EQ(control<QLabel>(w, u"countPanel")->text(), QStringLiteral("Pozycji: 3"));

                    // Met: the dialog shows the row as it is.
                    inDialog(action(w, u"Edytuj"), [&](TRowDialog &d) {
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Terminy procesowe: Edytuj pozycję"));
                        EXPECT_EQ(control<QComboBox>(d, u"cbCzynnosc")->currentText(), QStringLiteral("Zażalenie"));
                        EXPECT_EQ(control<QLineEdit>(d, u"eDlugosc")->text(), QStringLiteral("1"));
                        EXPECT_EQ(control<QComboBox>(d, u"cbJednostka")->currentText(), QStringLiteral("tygodnie"));
                        EXPECT_EQ(control<DatePicker>(d, u"dtOdDnia")->date(), QDate(2026, 3, 2));
                        EXPECT_FALSE(control<QCheckBox>(d, u"cbWykonano")->isChecked());
                        EXPECT_FALSE(control<DatePicker>(d, u"dtWykonano")->isEnabled());
                        control<QCheckBox>(d, u"cbWykonano")->setChecked(true);
                        control<DatePicker>(d, u"dtWykonano")->setDate(QDate(2026, 3, 5));
                        ok(d);
                    });
                    EXPECT_EQ(w.CurrentField(QStringLiteral("Wykonano")), QStringLiteral("2026-03-05"));
                    // Reopening shows the saved done date; cancelling leaves the row unchanged.
                    inDialog(action(w, u"Edytuj"), [&](TRowDialog &d) {
                        EXPECT_TRUE(control<QCheckBox>(d, u"cbWykonano")->isChecked());
                        EXPECT_EQ(control<DatePicker>(d, u"dtWykonano")->date(), QDate(2026, 3, 5));
                        QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                    });
                    // The court's day is shown as it was typed.
                    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::Last);
                    inDialog(action(w, u"Edytuj"), [&](TRowDialog &d) {
                        EXPECT_TRUE(control<QRadioButton>(d, u"rbTerminSadowy")->isChecked());
                        EXPECT_EQ(control<DatePicker>(d, u"dtTerminSadowy")->date(), QDate(2026, 3, 14));
                        EXPECT_EQ(control<QLineEdit>(d, u"eUwagi")->text(), QStringLiteral("sąd wezwał, Łódź"));
                        QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                    });
                    // The appeal goes.
                    control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::Prior);
                    EXPECT_EQ(w.CurrentField(QStringLiteral("Czynnosc")), QStringLiteral("Apelacja"));
                    Messages::expect(ui::Yes);
                    action(w, u"Usun")->trigger();
                    EXPECT_EQ(w.RowCount(), 2);
                });
            // The details window's list shows the pending rows.
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminyProcesowe")->model()->rowCount(), 2);
            // The window's rows are pending in the details window; the table stays empty until the
            // details window applies them.
            EXPECT_EQ(count(QStringLiteral("Terminy_procesowe")), 0); // nothing committed yet
        },
        true);
    // Only the two kept rows are written. The unit is stored as a code ("T") and a null shows as
    // "<NULL>". The court deadline has no length or unit, but it still has Od_dnia, the fixed day
    // of the clock. The row without notes stores an empty string, not null.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT Czynnosc, Od_dnia, Dlugosc, Jednostka, Termin_sadowy, Uplywa, Wykonano, Uwagi "
                            "FROM Terminy_procesowe WHERE Lp_Sprawy = %1 ORDER BY Uplywa")
                 .arg(lp)),
        (QList<QStringList>{
            {u"Zażalenie"_s, u"2026-03-02"_s, u"1"_s, u"T"_s, u"<NULL>"_s, u"2026-03-09"_s, u"2026-03-05"_s, QString()},
            {u"Pismo przygotowawcze"_s, u"2026-03-02"_s, u"<NULL>"_s, u"<NULL>"_s, u"2026-03-14"_s, u"2026-03-16"_s,
             u"<NULL>"_s, u"sąd wezwał, Łódź"_s}}));

    // Closed with "Anuluj": what was added is gone.
    inDetails(lp, [&](TSzczegoly &s) {
        EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminyProcesowe")->model()->rowCount(), 2);
        inWindow<TTerminySprawy>([&] { s.btnTerminyProcesoweClick(); },
                                 [&](TTerminySprawy &w) {
                                     inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                                         typeLength(d, QStringLiteral("Apelacja"), QDate(2026, 3, 2),
                                                    QStringLiteral("2"), QStringLiteral("tygodnie"));
                                         ok(d);
                                     });
                                     // Three rows are pending here, but the count after this call
                                     // shows none of them was written.
                                     EXPECT_EQ(w.RowCount(), 3);
                                 });
    });
    EXPECT_EQ(count(QStringLiteral("Terminy_procesowe")), 2);
}

// Bad input: refused with a message naming the field, the dialog open,
// nothing written.
TEST_F(Deadlines, BadInputIsRefusedNamingTheField)
{
    const QString lp = insertCase({});
    // Each case types one bad value into an otherwise valid deadline and names the field whose
    // quoted name must appear in the message. 121 months is one month over ten years, and 3654
    // days is more than any ten years can hold.
    const struct {
        const char *what;
        const char *czynnosc;
        bool court;
        const char *length;
        const char *unit;
        const char *field;
    } cases_[] = {
        {"no action", "", false, "2", "tygodnie", "Czynność"},
        {"no length", "Apelacja", false, "", "tygodnie", "Długość"},
        {"a length of 0", "Apelacja", false, "0", "dni", "Długość"},
        {"a negative length", "Apelacja", false, "-3", "dni", "Długość"},
        {"not a number", "Apelacja", false, "dwa", "dni", "Długość"},
        {"over ten years", "Apelacja", false, "11", "lata", "Długość"},
        {"over ten years in days", "Apelacja", false, "3654", "dni", "Długość"},
        {"over ten years in months", "Apelacja", false, "121", "miesiące", "Długość"},
        {"a letter the database cannot hold", "Apelacja \u2713", false, "2", "tygodnie", "Czynność"},
    };
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TTerminySprawy>([&] { s.btnTerminyProcesoweClick(); },
                                     [&](TTerminySprawy &w) {
                                         for (const auto &c : cases_) {
                                             SCOPED_TRACE(c.what);
                                             inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                                                 typeLength(d, QString::fromUtf8(c.czynnosc), QDate(2026, 3, 2),
                                                            QString::fromUtf8(c.length), QString::fromUtf8(c.unit));
                                                 // Recorded messages are cleared before each OK so
                                                 // that seen() counts only this case's message.
                                                 Messages::reset();
                                                 Messages::expect();
                                                 ok(d);
                                                 ASSERT_EQ(Messages::seen().size(), 1u);
                                                 EXPECT_TRUE(Messages::last().text.contains(
                                                     QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.field))))
                                                     << Messages::last().text.toStdString();
                                                 EXPECT_TRUE(d.isVisible());
                                                 // Result 0 means the dialog was not accepted; it
                                                 // stays open until cancelled.
                                                 EXPECT_EQ(d.result(), 0);
                                                 QTest::mouseClick(control<QPushButton>(d, u"cancelButton"),
                                                                   Qt::LeftButton);
                                             });
                                             // A refused row never reaches the list, so the count
                                             // stays 0 through every case.
                                             EXPECT_EQ(w.RowCount(), 0);
                                         }
                                     });
        },
        true);
    // Nothing was written even though the details window was applied.
    EXPECT_EQ(count(QStringLiteral("Terminy_procesowe")), 0);
}

// A date the entry cannot read is not taken: the entries keep a real day.
TEST_F(Deadlines, AnUnreadableDateIsNotTaken)
{
    const QString lp = insertCase({});
    inDetails(lp, [&](TSzczegoly &s) {
        inWindow<TTerminySprawy>([&] { s.btnTerminyProcesoweClick(); },
                                 [&](TTerminySprawy &w) {
                                     inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                                         auto *from = control<DatePicker>(d, u"dtOdDnia");
                                         from->setFocus();
                                         from->selectAll();
                                         // 31 February does not exist; after interpretText the
                                         // picker must hold a valid date other than the typed
                                         // text.
                                         QTest::keyClicks(from, QStringLiteral("2026-02-31"));
                                         from->interpretText();
                                         EXPECT_TRUE(from->date().isValid());
                                         EXPECT_NE(from->text(), QStringLiteral("2026-02-31"));
                                         QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                                     });
                                 });
    });
}

// A register without the deadlines' tables (it could not take them): the
// details window opens and applies as before, the list is empty, and its
// button says why.
class DeadlinesMissing : public testsupport::DbTest { };

TEST_F(DeadlinesMissing, TheDetailsWindowOpensAndSaysWhy)
{
    const QString lp = insertCase({});
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            EXPECT_FALSE(s.DeadlinesReady());
            EXPECT_EQ(control<VelmoGrid>(s, u"dbgTerminyProcesowe")->model()->rowCount(), 0);
            Messages::expect();
            // Clicked through the button itself. Instead of opening the list, it shows one message
            // with the shared "missing" text.
            control<QPushButton>(s, u"btnTerminyProcesowe")->click();
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text, cases::DeadlinesMissingText());
            control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Nowa 2"));
            // Applying still writes the case's other fields, as the Adres check below shows.
            QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        },
        true);
    EXPECT_EQ(column(QStringLiteral("SELECT Adres FROM Sprawy")), QStringList{QStringLiteral("ul. Nowa 2")});
}

// The dictionary of kinds: a kind added, changed or removed is committed at
// once (another desk sees it while the window is open); bad input refused;
// a second kind of one name refused by the database and reported.
TEST_F(Deadlines, TheDictionaryOfKinds)
{
    // Allocated on the heap and run modally inside withModal; the callback runs while the modal
    // run is active. It is deleted only after that run ends.
    auto *window = new TRodzajeTerminow(nullptr);
    testsupport::withModal(
        [&] { ExecModal(*window); },
        [&](QWidget *) {
            TRodzajeTerminow &w = *window;
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Rodzaje terminów"));
            EXPECT_EQ(w.RowCount(), 9);
            EXPECT_EQ(listColumn(w, 0).value(0), QStringLiteral("Apelacja"));
            // The second column shows the length with its unit word.
            EXPECT_EQ(listColumn(w, 1).value(0), QStringLiteral("2 tygodnie"));
            inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                control<QLineEdit>(d, u"eNazwa")->setText(QStringLiteral("Skarga o wznowienie"));
                control<QLineEdit>(d, u"eDlugosc")->setText(QStringLiteral("3"));
                auto *units = control<QComboBox>(d, u"cbJednostka");
                units->setCurrentIndex(units->findText(QStringLiteral("miesiące")));
                ok(d);
            });
            EXPECT_EQ(w.CurrentField(QStringLiteral("Nazwa")), QStringLiteral("Skarga o wznowienie"));
            // Read straight from the table while the window is still open, so the addition is
            // already committed. The unit is stored as the code "M".
            EXPECT_EQ(value(QStringLiteral(
                          "SELECT Dlugosc || Jednostka FROM Rodzaje_terminow WHERE Nazwa = 'Skarga o wznowienie'")),
                      QStringLiteral("3M"));
            // Apelacja: three weeks.
            control<VelmoNavigator>(w, u"navigator")->move(VelmoNavigator::First);
            inDialog(action(w, u"Edytuj"), [&](TRowDialog &d) {
                EXPECT_EQ(control<QLineEdit>(d, u"eNazwa")->text(), QStringLiteral("Apelacja"));
                EXPECT_EQ(control<QComboBox>(d, u"cbJednostka")->currentText(), QStringLiteral("tygodnie"));
                control<QLineEdit>(d, u"eDlugosc")->setText(QStringLiteral("3"));
                ok(d);
            });
            EXPECT_EQ(value(QStringLiteral("SELECT Dlugosc FROM Rodzaje_terminow WHERE Nazwa = 'Apelacja'")),
                      QStringLiteral("3"));
            Messages::expect(ui::Yes);
            action(w, u"Usun")->trigger();
            // Nine again: the nine original kinds, plus the one added, minus Apelacja.
            EXPECT_EQ(count(QStringLiteral("Rodzaje_terminow")), 9);
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Rodzaje_terminow WHERE Nazwa = 'Apelacja'")),
                      QStringLiteral("0"));

            // Refused before anything is written.
            for (const auto &[nazwa, dlugosc, field] :
                 {std::tuple{"", "1", "Nazwa"}, std::tuple{"Wniosek", "0", "Długość"},
                  std::tuple{"Wniosek", "", "Długość"}}) {
                SCOPED_TRACE(field);
                inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                    control<QLineEdit>(d, u"eNazwa")->setText(QString::fromUtf8(nazwa));
                    control<QLineEdit>(d, u"eDlugosc")->setText(QString::fromUtf8(dlugosc));
                    Messages::reset();
                    Messages::expect();
                    ok(d);
                    ASSERT_EQ(Messages::seen().size(), 1u);
                    EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(field))));
                    EXPECT_TRUE(d.isVisible());
                    QTest::mouseClick(control<QPushButton>(d, u"cancelButton"), Qt::LeftButton);
                });
            }
            // A second kind of one name: the database's refusal, reported.
            Messages::reset();
            // Set before the dialog opens, because the database's refusal is reported when OK
            // writes the row. "Zażalenie" already exists.
            Messages::expect();
            inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
                control<QLineEdit>(d, u"eNazwa")->setText(QStringLiteral("Zażalenie"));
                control<QLineEdit>(d, u"eDlugosc")->setText(QStringLiteral("2"));
                ok(d);
            });
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
            // The refused duplicate leaves the list at nine.
            EXPECT_EQ(w.RowCount(), 9);
            // Closing the window ends the modal run, so withModal returns.
            action(w, u"Zamknij")->trigger();
        });
    delete window;
    // The dictionary's changes remain after the window is gone, because each was committed when
    // made.
    EXPECT_EQ(count(QStringLiteral("Rodzaje_terminow")), 9);
}

} // namespace
