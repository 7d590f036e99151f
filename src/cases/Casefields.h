#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace sql {
class Query;
class Transaction;
}

// The checks of the fields of a case, as the new-case window and the
// case-details window run them. The check is a pure function of the texts:
// the window maps the refused field to its own control, shows the message
// and moves the focus.
namespace cases {

// The texts of the fields of a case, as typed.
struct CaseFields {
    bool HasPowodEntries = false; // the plaintiffs' list is not empty
    QString Powod;                // the plaintiffs' display text
    bool HasPozwanyEntries = false;
    QString Pozwany;
    QString ZO;
    QString Rodzaj;
    QString Wartosc; // "WPS"
    QString Rejon;
};

// The field a refusal is about.
enum class CaseField { None, Powod, Pozwany, ZO, Rodzaj, Wartosc, Rejon };

// The icon of the box that shows a refusal.
enum class RefusalIcon { None, Warning, Error };

// The outcome of the check: the first refusal, or success with the sort key.
struct CaseCheck {
    bool Passed = true;
    int Step = 0; // 1 to 9; 0 on success
    QString Message;
    QString Caption; // "Uwaga" or "Błąd"
    RefusalIcon Icon = RefusalIcon::None;
    CaseField Field = CaseField::None;
    QString ZOLp; // set once the case-number checks passed
    // "WPS" completed to two decimals once its checks passed (also when a
    // later step refuses); empty while they did not run or refused.
    QString Wartosc;
};

// Whether another case already carries the case number. The new-case window
// asks the register (CaseNumberTaken); the details window has a rule of its
// own (its own case passes).
using CaseNumberTaken = std::function<bool(const QString &zo)>;

// Runs the steps firstStep to lastStep in order and stops at the first
// refusal:
//   1 plaintiffs, 2 defendants, 3 case number not empty, 4 case number not
//   taken, 5 case number of the accepted shape (gives ZOLp), 6 kind of case,
//   7 "WPS" a valid amount, 8 "WPS" within range, 9 region 0 to 15.
CaseCheck CheckCaseFields(const CaseFields &fields, const CaseNumberTaken &taken, int firstStep = 1, int lastStep = 9);

// The shape rule of a case number: "number/yy" with an optional trailing "i"
// or "I". On success the sort key yyy × 10000 + number is returned in zolp
// (years 91..99 become 191..199, 00..90 become 200..290).
bool ComputeZOLp(const QString &zo, QString &zolp);

// Whether a case with exactly this number is in the register, asked through
// the query in the transaction (the query is closed and unprepared after).
// With `ownLp`, the number of an existing case being changed: whether the
// number belongs to another case (the first case found with it is compared
// with that one, so a case's own number passes).
bool CaseNumberExists(sql::Query *query, sql::Transaction *transaction, const QString &zo,
                      const QString &ownLp = QString());

// Whether the case with this key is in the register, asked through the
// query in its transaction (the query is closed and unprepared after).
bool CaseExists(sql::Query *query, const QString &lp);

// Why a text typed into a field cannot go to the database: empty when every
// character has a Windows-1250 form, otherwise the message naming the field
// (its caption) and the first character without one. A text to be stored
// cannot be saved; a text to be searched for is in no stored case.
enum class TextUse { Stored, Searched };
QString UnencodableTextMessage(const QString &field, QStringView text, TextUse use);

} // namespace cases
