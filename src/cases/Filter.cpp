#include "Filter.h"

#include "cases/Casefields.h"
#include "platform/text/formats.h"

#include <QRegularExpression>

#include <limits>
#include <utility>

namespace cases {

namespace {

// A typed text between the apostrophes of an SQL string literal.
QString quoted(const QString &text)
{
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A typed text inside a LIKE pattern, matched character for character: the
// wildcards % and _ and the escape character itself are escaped. `escape` is
// what follows the pattern's closing apostrophe: the ESCAPE clause when
// something was escaped, nothing otherwise (the pattern then reads as typed).
struct LikeText {
    QString pattern;
    QString escape;
};

LikeText likeText(const QString &text)
{
    const QLatin1Char escapeChar('\\');
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == escapeChar)
            escaped += escapeChar;
        escaped += c;
    }
    if (escaped.size() == text.size())
        return {quoted(text), QString()};
    return {quoted(escaped), QStringLiteral(" ESCAPE '\\'")};
}

// The region as the statement takes it: a whole number within the range of
// the column (SMALLINT), written with digits and an optional sign only.
bool validRegion(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]{1,6}$"));
    if (!shape.match(text).hasMatch())
        return false;
    long long value = 0;
    return text::parseInteger(text, value) && value >= std::numeric_limits<qint16>::min() &&
        value <= std::numeric_limits<qint16>::max();
}

FilterWhere refused(FilterField field, const QString &message)
{
    return {QString(), FilterRefusal{field, message}};
}

} // namespace

FilterWhere ComposeFilterWhere(const FilterInput &in)
{
    const QString and_ = QStringLiteral(" AND\n");
    QString w = QStringLiteral("WHERE ");

    if (in.type == FilterInput::Type::ADM)
        w += QStringLiteral("Rejon IS NOT NULL") + and_;
    else if (in.type == FilterInput::Type::Inne)
        w += QStringLiteral("Rejon IS NULL") + and_;

    if (in.stage == FilterInput::Stage::Przekazane)
        w += QStringLiteral("Data_komornika IS NOT NULL") + and_;
    else if (in.stage == FilterInput::Stage::Nie)
        w += QStringLiteral("Data_komornika IS NULL") + and_;

    if (!in.rejon.isEmpty()) {
        if (!validRegion(in.rejon))
            return refused(FilterField::Rejon, QStringLiteral("Podany rejon jest nieprawidłowy"));
        w += QStringLiteral("Rejon = ") + in.rejon + and_;
    }

    if (!in.rodzaj && !in.rodzajText.isEmpty())
        return refused(FilterField::Rodzaj, QStringLiteral("Rodzaj sprawy jest nieprawidłowy"));
    if (!in.miejscowosc && !in.miejscowoscText.isEmpty())
        return refused(FilterField::Miejscowosc, QStringLiteral("Miejscowość jest nieprawidłowa"));

    // A character the database's code page lacks is in no stored text; the
    // statement could not even carry it.
    const std::pair<const QString &, FilterField> typed[] = {
        {in.zo, FilterField::ZO},       {in.nazwisko, FilterField::Nazwisko}, {in.imie, FilterField::Imie},
        {in.nazwa, FilterField::Nazwa}, {in.adres, FilterField::Adres},       {in.sygnatura, FilterField::Sygnatura},
    };
    for (const auto &[text, field] : typed) {
        static const QString captions[] = {
            QStringLiteral("ZO"),    QStringLiteral("Rodzaj sprawy"), QStringLiteral("Nazwisko"),
            QStringLiteral("Imię"),  QStringLiteral("Nazwa firmy"),   QStringLiteral("Adres lokalu"),
            QStringLiteral("Rejon"), QStringLiteral("Miejscowość"),   QStringLiteral("Sygnatura akt"),
        };
        const QString message = UnencodableTextMessage(captions[int(field)], text, TextUse::Searched);
        if (!message.isEmpty())
            return refused(field, message);
    }

    if (in.rodzaj)
        w += QStringLiteral("Rodzaj_Sprawy = '") + quoted(*in.rodzaj) + QLatin1Char('\'') + and_;
    if (in.miejscowosc)
        w += QStringLiteral("Miejscowosc = '") + quoted(*in.miejscowosc) + QLatin1Char('\'') + and_;

    if (in.termin)
        w += QStringLiteral("Lp IN (Select Lp_Sprawy FROM Terminy WHERE Data = '") + text::dateText(*in.termin) +
            QStringLiteral("')") + and_;

    if (!in.adres.isEmpty()) {
        const LikeText t = likeText(in.adres);
        w += QStringLiteral("Adres like '%") + t.pattern + QStringLiteral("%'") + t.escape + and_;
    }
    if (!in.sygnatura.isEmpty()) {
        const LikeText t = likeText(in.sygnatura);
        const QString contains = QStringLiteral(" like '%") + t.pattern + QStringLiteral("%'") + t.escape;
        w += QStringLiteral("( Sygnatura1") + contains + QStringLiteral(" OR Sygnatura2") + contains +
            QStringLiteral(" OR Sygnatura3") + contains + QLatin1Char(')') + and_;
    }
    if (!in.zo.isEmpty()) {
        const LikeText t = likeText(in.zo);
        w += QStringLiteral("ZO like '%") + t.pattern + QStringLiteral("%'") + t.escape + and_;
    }
    // A person's name: the start of the name of one plaintiff or one defendant.
    auto begins = [](const char *column, const QString &name) {
        const LikeText t = likeText(name);
        return QString::fromLatin1(column) + QStringLiteral(" like '") + t.pattern + QStringLiteral("%'") + t.escape;
    };
    // The surname joins the cases to the keys of the cases whose plaintiff
    // or defendant bears it, each key once: the two look-ups read the
    // surname indexes, where a condition on every case would probe both
    // tables case by case. The join precedes the WHERE line.
    QString join;
    if (!in.nazwisko.isEmpty()) {
        const QString surname = begins("Nazwisko", in.nazwisko);
        join = QStringLiteral("JOIN (SELECT Lp_Sprawy from Powods WHERE ") + surname +
            QStringLiteral(" UNION SELECT Lp_Sprawy from Pozwani WHERE ") + surname +
            QStringLiteral(") Nazwiska ON Nazwiska.Lp_Sprawy = Sprawy.Lp");
    }
    const std::pair<const QString &, const char *> names[] = {{in.imie, "Imie"}, {in.nazwa, "Nazwa"}};
    for (const auto &[text, column] : names) {
        if (text.isEmpty())
            continue;
        const QString name = begins(column, text) + QLatin1Char(')');
        w += QStringLiteral("( Lp IN (SELECT Lp_Sprawy from Powods WHERE ") + name + QStringLiteral(" OR ") +
            QStringLiteral("Lp IN (SELECT Lp_Sprawy from Pozwani WHERE ") + name + QStringLiteral(" )") + and_;
    }

    QString where = w == QLatin1String("WHERE ") ? QString() : w.chopped(5);
    if (!join.isEmpty())
        where = where.isEmpty() ? join : join + QLatin1Char('\n') + where;
    return {where, std::nullopt};
}

} // namespace cases
