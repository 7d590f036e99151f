#pragma once

// Driving the details window and its sub-windows as a user does: the window
// inside the bracket of its eight area transactions, a sub-window opened by
// a "Więcej" handler, a row dialog opened by an action.

#include "cases/Casedetails.h"
#include "details/Frmdaty.h"
#include "details/Frmkwoty.h"
#include "details/Frmosoba.h"
#include "details/Frmszczegoly.h"
#include "details/Rowdialog.h"
#include "platform/text/formats.h"
#include "store/Detailssession.h"
#include "widgets/Entrygrid.h"
#include "widgets/Modal.h"

#include "support/controls.h"
#include "support/seams.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace detailsdriver {

// An action of a persons, dated-entries or amounts window: its object name
// is "Action", the window's name and the command (ActionDatyDodaj).
inline QAction *action(const TListWindow &window, QStringView command)
{
    return control<QAction>(window, QStringLiteral("Action") + window.objectName() + command.toString());
}

// The details session of the window inDetails has open (null outside it):
// what a sub-window made directly for a kind is given.
inline store::DetailsSession *&openSession()
{
    static store::DetailsSession *session = nullptr;
    return session;
}

// The details window of the case inside the bracket of its eight area
// transactions, as the register opens it; closed afterwards with "OK"
// (the eight committed) or "Anuluj" (rolled back).
inline void inDetails(const QString &lp, const std::function<void(TSzczegoly &)> &body, bool ok = false)
{
    store::DetailsSession session;
    struct Open {
        Open(store::DetailsSession &s) { openSession() = &s; }
        ~Open() { openSession() = nullptr; }
    } open(session);
    const std::optional<cases::CaseRecord> row = cases::ReadCaseRow(session, lp);
    ASSERT_TRUE(row.has_value());
    TSzczegoly window(nullptr, session, lp, *row);
    window.FillFromRow(*row);
    testsupport::withModal([&] { ExecModal(window); },
                           [&](QWidget *m) {
                               auto *s = qobject_cast<TSzczegoly *>(m);
                               EXPECT_NE(s, nullptr);
                               if (!s) {
                                   m->close();
                                   return;
                               }
                               body(*s);
                               if (s->isVisible())
                                   QTest::mouseClick(ok ? control<QPushButton>(*s, u"okButton")
                                                        : control<QPushButton>(*s, u"cancelButton"),
                                                     Qt::LeftButton);
                           });
    if (window.result() == QDialog::Accepted)
        session.Commit();
}

// A sub-window opened by a "Więcej" handler; closed with "Zamknij".
template <class W>
void inWindow(const std::function<void()> &more, const std::function<void(W &)> &inside)
{
    testsupport::withModal(more, [&](QWidget *m) {
        auto *w = qobject_cast<W *>(m);
        EXPECT_NE(w, nullptr);
        if (w)
            inside(*w);
        if (m->isVisible())
            (w ? action(*w, u"Zamknij")->trigger() : void(m->close()));
    });
}

// A row dialog opened by the action; `inside` presses its buttons.
inline void inDialog(QAction *action, const std::function<void(TRowDialog &)> &inside)
{
    testsupport::withModal([&] { action->trigger(); },
                           [&](QWidget *m) {
                               auto *d = qobject_cast<TRowDialog *>(m);
                               EXPECT_NE(d, nullptr);
                               if (d)
                                   inside(*d);
                               if (m->isVisible())
                                   m->close();
                           });
}

inline void typeRow(TRowDialog &dialog, const QString &date, const QString &kwota, const QString &notka)
{
    auto &d = static_cast<TDatedRowDialog &>(dialog);
    control<DatePicker>(d, u"dtData")->setDate(text::parseDate(date));
    if (auto *eKwota = d.findChild<QLineEdit *>(QStringLiteral("eKwota"))) // only for amounts
        eKwota->setText(kwota);
    control<QLineEdit>(d, u"eNotka")->setText(notka);
}

// Adds a dated or amount row with OK.
inline void addRow(TListWindow &w, const QString &date, const QString &notka, const QString &kwota = {})
{
    inDialog(action(w, u"Dodaj"), [&](TRowDialog &d) {
        EXPECT_EQ(d.mode(), TRowDialog::Mode::Add);
        typeRow(d, date, kwota, notka);
        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
    });
}

inline void addParty(TOsoba &w, const QString &firma, const QString &nazwisko, const QString &imie)
{
    inDialog(action(w, u"Dodaj"), [&](TRowDialog &dialog) {
        auto &d = static_cast<TOsobaRowDialog &>(dialog);
        control<QLineEdit>(d, u"eFirma")->setText(firma);
        control<QLineEdit>(d, u"eNazwisko")->setText(nazwisko);
        control<QLineEdit>(d, u"eImie")->setText(imie);
        QTest::mouseClick(control<QPushButton>(d, u"okButton"), Qt::LeftButton);
    });
}

} // namespace detailsdriver
