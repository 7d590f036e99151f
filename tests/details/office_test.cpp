// No lost updates on an office's server: the details window and each of its
// sub-windows against another desk (a connection of its own) that changes
// or removes what the window showed, or holds it changed without committing.

#include "cases/Deadlines.h"
#include "store/Datamodule.h"

#include "detailsdriver.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/serverfixture.h"

#include <QHash>
#include <QTextDocument>
#include <QTextEdit>

namespace {

using namespace detailsdriver;
using testsupport::Messages;

// The seven sub-windows of the details window, each with its one row of the
// case and a change another desk makes to it.
struct Window {
    const char *name;
    std::function<void(TSzczegoly &)> more;
    const char *table;
    const char *key;
    const char *otherChange; // the other desk's change of the row
    const char *column;      // what it changed, as stored
};
const Window windows[] = {
    {"hearing dates", [](TSzczegoly &s) { s.btnTerminyClick(); }, "Terminy", "11", "Notka = 'sala 7'", "Notka"},
    {"file history", [](TSzczegoly &s) { s.btnHistoriaClick(); }, "Historia_akt", "12", "Notka = 'zwrot'", "Notka"},
    {"costs", [](TSzczegoly &s) { s.btnKosztClick(); }, "Koszty", "13", "Kwota = 99", "Kwota"},
    {"fees", [](TSzczegoly &s) { s.btnWynagrodzenieClick(); }, "Wynagrodzenie", "14", "Kwota = 1", "Kwota"},
    {"plaintiffs", [](TSzczegoly &s) { s.btnPowodClick(); }, "Powods", "15", "Imie = 'Józef'", "Imie"},
    {"defendants", [](TSzczegoly &s) { s.btnPozwanyClick(); }, "Pozwani", "16", "Imie = 'Ewa'", "Imie"},
    // Two desks marking one deadline met, or one changing it while the
    // other removes it.
    {"procedural deadlines", [](TSzczegoly &s) { s.btnTerminyProcesoweClick(); }, "Terminy_procesowe", "17",
     "Wykonano = '2006-12-01'", "Wykonano"},
};

class OfficeDetails : public testsupport::OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        cases::PrepareDeadlines(DM->Connection());
        lp = otherDeskAddsCase(QStringLiteral("7/06"));
        QStringList rows;
        for (const char *table :
             {"Terminy", "Historia_akt", "Koszty", "Wynagrodzenie", "Powods", "Pozwani", "Terminy_procesowe"})
            rows << rowAsItWas(QString::fromLatin1(table));
        commit(connect(), rows);
    }
    // The statement that puts the case's one row of `table` as it was at the start.
    QString rowAsItWas(const QString &table) const
    {
        static const QHash<QString, QString> rows = {
            {QStringLiteral("Terminy"),
             QStringLiteral(
                 "INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (11, %1, '2006-12-04', 'sala 12')")},
            {QStringLiteral("Historia_akt"),
             QStringLiteral(
                 "INSERT INTO Historia_akt (Lp, Lp_Sprawy, Data, Notka) VALUES (12, %1, '2006-11-02', 'akta')")},
            {QStringLiteral("Koszty"),
             QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Kwota, Data, Notka) VALUES (13, %1, 120.5, "
                            "'2006-11-30', 'wpis')")},
            {QStringLiteral("Wynagrodzenie"),
             QStringLiteral("INSERT INTO Wynagrodzenie (Lp, Lp_Sprawy, Kwota, Data, Notka) VALUES (14, %1, 300, "
                            "'2006-11-30', 'rata')")},
            {QStringLiteral("Powods"),
             QStringLiteral(
                 "INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (15, %1, '', 'Kowalski', 'Jan')")},
            {QStringLiteral("Pozwani"),
             QStringLiteral(
                 "INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (16, %1, '', 'Nowak', 'Anna')")},
            {QStringLiteral("Terminy_procesowe"),
             QStringLiteral(
                 "INSERT INTO Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa, Uwagi) "
                 "VALUES (17, %1, 'Apelacja', '2006-11-20', 2, 'T', '2006-12-04', 'wyrok doręczony')")},
        };
        return rows.value(table).arg(lp);
    }
    QString stored(const QString &select)
    {
        sql::Connection &c = connect();
        auto t = transaction(c);
        return value(c, *t, select);
    }
    QString lp;
};

// "Zastosuj" after another desk changed the case: refused with the reason,
// nothing written, the window open with what was typed; a reopened window
// shows the other's change.
TEST_F(OfficeDetails, TheCaseChangedByAnotherDeskIsNotWrittenOver)
{
    inDetails(lp, [&](TSzczegoly &s) {
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        commit(connect(), {QStringLiteral("UPDATE Sprawy SET Sygnatura1 = 'I C 5/06' WHERE Lp = ") + lp});
        Messages::expect();
        QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_EQ(Messages::last().text,
                  QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n"
                                 "Sprawa została zmieniona przez innego użytkownika."));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(control<QLineEdit>(s, u"eAdres")->text(), QStringLiteral("ul. Moja 1"));
    });
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres || '|' || Sygnatura1 FROM Sprawy WHERE Lp = ") + lp),
              QStringLiteral("ul. Długa 1|I C 5/06"));
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            EXPECT_EQ(control<QLineEdit>(s, u"eSygnatura1")->text(), QStringLiteral("I C 5/06"));
            control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        },
        true);
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres || '|' || Sygnatura1 FROM Sprawy WHERE Lp = ") + lp),
              QStringLiteral("ul. Moja 1|I C 5/06"));
}

// The rulings and the notes, each edited here while another desk changed it.
TEST_F(OfficeDetails, RulingsAndNotesChangedByAnotherDeskAreNotWrittenOver)
{
    struct Case {
        const char *field;
        const char16_t *button;
        const char *sentence;
    } const cases[] = {
        {"Orzeczenia", u"btnOrzeczenia", "Wystąpił błąd podczas zapisywania orzeczenia w bazie."},
        {"Notatki", u"btnNotatki", "Wystąpił błąd podczas zapisywania notatek w bazie."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        inDetails(lp, [&](TSzczegoly &s) {
            testsupport::withModal([&] { control<QPushButton>(s, c.button)->click(); },
                                   [](QWidget *editor) {
                                       editor->findChild<QTextEdit *>()->setPlainText(QStringLiteral("moje"));
                                       static_cast<QDialog *>(editor)->accept();
                                   });
            commit(connect(),
                   {QStringLiteral("UPDATE Szczegoly SET %1 = 'cudze' WHERE Lp_Sprawy = %2")
                        .arg(QLatin1String(c.field), lp)});
            Messages::expect();
            QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
            ASSERT_EQ(Messages::seen().size(), 1u);
            EXPECT_EQ(Messages::last().text,
                      QString::fromUtf8(c.sentence) +
                          QStringLiteral("\nSprawa została zmieniona przez innego użytkownika."));
            EXPECT_TRUE(s.isVisible());
            Messages::reset();
        });
        EXPECT_EQ(stored(QStringLiteral("SELECT CAST(%1 AS VARCHAR(20)) FROM Szczegoly WHERE Lp_Sprawy = %2")
                             .arg(QLatin1String(c.field), lp)),
                  QStringLiteral("cudze"));
    }
}

// A change another desk holds without committing: the apply fails at once
// with the database's text and writes nothing.
TEST_F(OfficeDetails, AChangeAnotherDeskHoldsFailsAtOnceWithTheDatabasesText)
{
    sql::Connection &other = connect();
    auto t = transaction(other);
    exec(other, *t, QStringLiteral("UPDATE Sprawy SET Sygnatura2 = 'X' WHERE Lp = ") + lp);
    inDetails(lp, [&](TSzczegoly &s) {
        control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
        Messages::expect();
        QTest::mouseClick(control<QPushButton>(s, u"okButton"), Qt::LeftButton);
        ASSERT_EQ(Messages::seen().size(), 1u);
        EXPECT_TRUE(
            Messages::last().text.startsWith(QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.\n")));
        EXPECT_TRUE(Messages::last().text.contains(QStringLiteral("concurrent update")))
            << Messages::last().text.toStdString();
        EXPECT_TRUE(s.isVisible());
    });
    t->rollback();
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = ") + lp), QStringLiteral("ul. Długa 1"));
}

// Each sub-window: a row another desk changed or removed since the list
// showed it is neither written over nor silently missed, for a change and
// for a removal; a row of its own goes through.
TEST_F(OfficeDetails, EverySubWindowKeepsAnotherDesksChangeOfARow)
{
    const struct {
        const char *name;
        bool remove;       // this desk removes the row (else changes it)
        bool otherRemoves; // the other desk removed it (else changed it)
        const char *reason;
    } flows[] = {
        {"change after a change", false, false, "Wpis został zmieniony przez innego użytkownika."},
        {"removal after a change", true, false, "Wpis został zmieniony przez innego użytkownika."},
        {"change after a removal", false, true, "Wpis został usunięty przez innego użytkownika."},
        {"removal after a removal", true, true, "Wpis został usunięty przez innego użytkownika."},
    };
    for (const Window &w : windows) {
        for (const auto &f : flows) {
            SCOPED_TRACE(std::string(w.name) + ", " + f.name);
            const QString table = QString::fromLatin1(w.table);
            const QString key = QString::fromLatin1(w.key);
            // The row as it was, again, for each flow.
            const QString before = stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Lp = %2").arg(table, key));
            ASSERT_EQ(before, QStringLiteral("1"));
            QString expected = QStringLiteral("<none>"); // the other desk's removal kept
            inDetails(
                lp,
                [&](TSzczegoly &s) {
                    inWindow<TListWindow>(
                        [&] { w.more(s); },
                        [&](TListWindow &list) {
                            ASSERT_EQ(list.RowCount(), 1);
                            if (f.otherRemoves)
                                commit(connect(), {QStringLiteral("DELETE FROM %1 WHERE Lp = %2").arg(table, key)});
                            else
                                commit(connect(),
                                       {QStringLiteral("UPDATE %1 SET %2 WHERE Lp = %3")
                                            .arg(table, QString::fromUtf8(w.otherChange), key)});
                            if (!f.otherRemoves)
                                expected = stored(QStringLiteral("SELECT %1 FROM %2 WHERE Lp = %3")
                                                      .arg(QLatin1String(w.column), table, key));
                            if (f.remove) {
                                Messages::expect(ui::Yes);
                                Messages::expect();
                                action(list, u"Usun")->trigger();
                            } else {
                                Messages::expect();
                                inDialog(action(list, u"Edytuj"), [](TRowDialog &d) {
                                    QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                });
                            }
                            const ui::Message &m = Messages::last();
                            EXPECT_TRUE(m.text.endsWith(QString::fromUtf8(f.reason))) << m.text.toStdString();
                            EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
                            Messages::reset();
                        });
                },
                true);
            EXPECT_EQ(
                stored(QStringLiteral("SELECT %1 FROM %2 WHERE Lp = %3").arg(QLatin1String(w.column), table, key)),
                expected);
            // The row back as it was for the next flow.
            commit(connect(), {QStringLiteral("DELETE FROM %1 WHERE Lp = %2").arg(table, key)});
            commit(connect(), {rowAsItWas(table)});
        }
    }
}

// A row another desk holds changed without committing: an edit or a removal
// in any sub-window fails at once with the database's text and writes
// nothing; once the other desk rolls back the row is as it was.
TEST_F(OfficeDetails, ARowAnotherDeskHoldsChangedFailsAtOnceInEverySubWindow)
{
    for (const Window &w : windows) {
        for (const bool remove : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (remove ? ", removal" : ", change"));
            const QString table = QString::fromLatin1(w.table);
            const QString key = QString::fromLatin1(w.key);
            const QString select =
                QStringLiteral("SELECT %1 FROM %2 WHERE Lp = %3").arg(QLatin1String(w.column), table, key);
            const QString before = stored(select);
            sql::Connection &other = connect();
            auto t = transaction(other);
            exec(other, *t,
                 QStringLiteral("UPDATE %1 SET %2 WHERE Lp = %3").arg(table, QString::fromUtf8(w.otherChange), key));
            inDetails(
                lp,
                [&](TSzczegoly &s) {
                    inWindow<TListWindow>(
                        [&] { w.more(s); },
                        [&](TListWindow &list) {
                            ASSERT_EQ(list.RowCount(), 1);
                            if (remove) {
                                Messages::expect(ui::Yes);
                                Messages::expect();
                                action(list, u"Usun")->trigger();
                            } else {
                                Messages::expect();
                                inDialog(action(list, u"Edytuj"), [](TRowDialog &d) {
                                    QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                });
                            }
                            const ui::Message &m = Messages::last();
                            EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
                            EXPECT_TRUE(m.text.contains(QStringLiteral("concurrent update"))) << m.text.toStdString();
                            Messages::reset();
                        });
                },
                true);
            t->rollback();
            EXPECT_EQ(stored(select), before);
        }
    }
}

// For a single desk nothing changes: its own edits of a row, one after the
// other in the same window, go through.
TEST_F(OfficeDetails, ADesksOwnChangesGoThrough)
{
    inDetails(
        lp,
        [&](TSzczegoly &s) {
            inWindow<TListWindow>([&] { s.btnTerminyClick(); },
                                  [&](TListWindow &list) {
                                      for (const char *notka : {"sala 1", "sala 2"})
                                          inDialog(action(list, u"Edytuj"), [&](TRowDialog &d) {
                                              control<QLineEdit>(d, u"eNotka")->setText(QString::fromLatin1(notka));
                                              QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
                                          });
                                  });
            control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 1"));
            QTest::mouseClick(control<QPushButton>(s, u"applyButton"), Qt::LeftButton);
            control<QLineEdit>(s, u"eAdres")->setText(QStringLiteral("ul. Moja 2"));
        },
        true);
    EXPECT_TRUE(Messages::seen().empty());
    EXPECT_EQ(stored(QStringLiteral("SELECT Notka FROM Terminy WHERE Lp = 11")), QStringLiteral("sala 2"));
    EXPECT_EQ(stored(QStringLiteral("SELECT Adres FROM Sprawy WHERE Lp = ") + lp), QStringLiteral("ul. Moja 2"));
}

} // namespace
