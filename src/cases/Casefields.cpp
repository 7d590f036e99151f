/*
 * Checks the typed fields of a case step by step, derives the sort key of a case number, and asks
 * the register whether a case number or a case key is already there. CheckCaseFields runs a chosen
 * range of numbered steps and carries its partial result into any refusal, so values set by
 * earlier steps survive. It uses ComputeZOLp for the shape step and the caller's CaseNumberTaken,
 * which may be built on CaseNumberExists. Both register queries reset the query they are given
 * before and after use. UnencodableTextMessage builds the message for a character that
 * Windows-1250 text cannot hold.
 */
#include "Casefields.h"

#include "cases/Entries.h"
#include "platform/sql/sql.h"
#include "platform/text/cp1250.h"
#include "platform/text/formats.h"

namespace cases {

namespace {

// Starts from what the earlier steps already set (ZOLp, Wartosc) and marks it refused. The caption
// follows the icon, so an error box and a warning box get different captions.
CaseCheck refusal(int step, const QString &message, RefusalIcon icon, CaseField field, const CaseCheck &sofar)
{
    CaseCheck c = sofar;
    c.Passed = false;
    c.Step = step;
    c.Message = message;
    c.Icon = icon;
    c.Caption = icon == RefusalIcon::Error ? QStringLiteral("Błąd") : QStringLiteral("Uwaga");
    c.Field = field;
    return c;
}

} // namespace

CaseCheck CheckCaseFields(const CaseFields &f, const CaseNumberTaken &taken, int firstStep, int lastStep)
{
    CaseCheck result;
    // A step outside firstStep..lastStep is skipped entirely, so a caller can recheck part of the
    // fields; for example, steps 5 to 5 only derive ZOLp.
    auto runs = [&](int step) { return step >= firstStep && step <= lastStep; };
    const QString invalidZO = QStringLiteral("Podany numer ZO jest nieprawidłowy");

    // 1, 2: the parties.
    if (runs(1) && (!f.HasPowodEntries || f.Powod.isEmpty()))
        return refusal(1, QStringLiteral("Powod nie został określony"), RefusalIcon::Warning, CaseField::Powod, result);
    if (runs(2) && (!f.HasPozwanyEntries || f.Pozwany.isEmpty()))
        return refusal(2, QStringLiteral("Pozwany nie został określony"), RefusalIcon::Warning, CaseField::Pozwany,
                       result);

    // 3 to 5: the case number, unique and of the accepted shape.
    if (runs(3) && f.ZO.isEmpty())
        return refusal(3, QStringLiteral("Pole \"ZO\" nie może być puste"), RefusalIcon::Warning, CaseField::ZO,
                       result);
    // An empty callback counts as no other case holding the number.
    if (runs(4) && taken && taken(f.ZO))
        return refusal(4, invalidZO, RefusalIcon::Warning, CaseField::ZO, result);
    if (runs(5)) {
        QString zolp;
        if (!ComputeZOLp(f.ZO, zolp))
            return refusal(5, invalidZO, RefusalIcon::Warning, CaseField::ZO, result);
        result.ZOLp = zolp;
    }

    // 6: the kind of case.
    if (runs(6) && f.Rodzaj.isEmpty())
        return refusal(6, QStringLiteral("Pole \"Rodzaj sprawy\" nie może być puste"), RefusalIcon::Warning,
                       CaseField::Rodzaj, result);

    // 7, 8: the claim value, completed to two decimals when accepted. The
    // key filter admits no minus, so a pasted sign makes no amount.
    if ((runs(7) || runs(8)) && !f.Wartosc.isEmpty()) {
        // Computed once for both steps. With only step 7 in range, an out-of-range amount is not
        // refused, but it is not normalized either, because only a Valid result is.
        const AmountCheck check = CheckAmountText(f.Wartosc, false);
        if (runs(7) && check == AmountCheck::Invalid)
            return refusal(7, QStringLiteral("Pola \"WPS\" zawiera niepoprawną wartość"), RefusalIcon::Error,
                           CaseField::Wartosc, result);
        if (runs(8) && check == AmountCheck::OutOfRange)
            return refusal(8, QStringLiteral("Przekroczono zakres w polu \"WPS\""), RefusalIcon::Error,
                           CaseField::Wartosc, result);
        if (check == AmountCheck::Valid)
            result.Wartosc = NormalizeAmountText(f.Wartosc);
    }

    // 9: the region.
    if (runs(9) && !f.Rejon.isEmpty()) {
        long long region = 0;
        // An empty region passes. Otherwise it must be a whole number from 0 to 15, so "16", "-1"
        // or "3a" is refused.
        if (!text::parseInteger(f.Rejon, region) || region > 15 || region < 0)
            return refusal(9, QStringLiteral("Podany rejon jest nieprawidłowy"), RefusalIcon::Warning, CaseField::Rejon,
                           result);
    }
    return result;
}

bool ComputeZOLp(const QString &zo, QString &zolp)
{
    QString copy = zo;
    const qsizetype p = copy.indexOf(QLatin1Char('/')) + 1; // 1-based, 0 when none
    const qsizetype L = copy.size();
    // The part after "/" must be two characters long, or three when the last is "i" or "I", which
    // is dropped: "7/95i" becomes "7/95".
    if (L - p == 3 && (copy.endsWith(QLatin1Char('i')) || copy.endsWith(QLatin1Char('I'))))
        copy.chop(1);
    else if (L - p != 2)
        return false;
    // This comes after the length test because with no "/" L - p is the whole length; "06" alone
    // would pass the length test but is refused here.
    if (p == 0)
        return false; // no "/": the number part is empty
    // Whole numbers with an optional sign; a blank inside the case number
    // ("1 /06", "12/6 ") makes it no case number.
    auto whole = [](const QString &part, long long &value) {
        for (QChar c : part)
            if (c.isSpace())
                return false;
        return text::parseInteger(part, value);
    };
    long long number = 0;
    long long year = 0;
    if (!whole(copy.left(p - 1), number) || !whole(copy.mid(p, 2), year))
        return false;
    // Two-digit years split at 90. "12/06" gives number 12 and year 6 → 206, so zolp is 2060012.
    // "7/95" gives year 195, so zolp is 1950007.
    year += year <= 90 ? 200 : 100;
    zolp = QString::number(year * 10000 + number);
    return true;
}

bool CaseNumberExists(sql::Query *query, sql::Transaction *transaction, const QString &zo, const QString &ownLp)
{
    // A number with a character the database cannot hold is not stored
    // anywhere; the shape check refuses it.
    if (text::firstUnencodable(zo) >= 0)
        return false;
    // The query may still hold an earlier statement, so it is closed and unprepared before the new
    // transaction and SQL are set.
    query->close();
    query->unprepare();
    query->setTransaction(transaction);
    if (ownLp.isEmpty())
        query->setSql({QStringLiteral("Select count(*) As Ilosc from Sprawy where ZO = :ZO")});
    else
        query->setSql({QStringLiteral("Select Lp from Sprawy where ZO = :ZO")});
    query->setParam(QStringLiteral("ZO"), zo);
    query->open();
    // Without ownLp, any matching row counts. With it, only the first row's Lp is compared, and no
    // row at all means the number is free.
    const bool taken = ownLp.isEmpty() ? query->fieldText(QStringLiteral("Ilosc")).toLongLong() != 0
                                       : !query->eof() && query->fieldText(QStringLiteral("Lp")) != ownLp;
    query->close();
    query->unprepare();
    return taken;
}

bool CaseExists(sql::Query *query, const QString &lp)
{
    // An empty key matches no case, and no query is run.
    if (lp.isEmpty())
        return false;
    // No transaction is set here; the count runs in whatever transaction the query already has.
    query->close();
    query->unprepare();
    query->setSql({QStringLiteral("Select count(*) As Ilosc from Sprawy where Lp = :Lp")});
    query->setParam(QStringLiteral("Lp"), lp);
    query->open();
    const bool found = query->fieldText(QStringLiteral("Ilosc")).toLongLong() != 0;
    query->close();
    query->unprepare();
    return found;
}

QString UnencodableTextMessage(const QString &field, QStringView text, TextUse use)
{
    const qsizetype at = text::firstUnencodable(text);
    if (at < 0)
        return QString();
    // A character outside the basic plane takes two UTF-16 units. Both are taken so that the
    // message shows the whole character rather than half of a pair.
    const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    const QString reason = use == TextUse::Stored
        ? QStringLiteral("którego nie można zapisać w bazie danych "
                         "(teksty są w niej przechowywane w kodowaniu Windows-1250)")
        : QStringLiteral("którego nie ma w kodowaniu bazy danych "
                         "(Windows-1250), więc żadna sprawa go nie zawiera");
    return QStringLiteral("Pole \"%1\" zawiera znak \"%2\", %3.\nUsuń ten znak lub zastąp go innym.")
        .arg(field, text.mid(at, length).toString(), reason);
}

} // namespace cases
