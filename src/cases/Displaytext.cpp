/*
 * Keeps a side's comma-joined display text in step with its parties. Replace and remove first
 * count the commas to confirm there is one piece per party, cut then splits the text around the
 * k-th comma, and the result is rebuilt from the prefix, the piece and the rest.
 */
#include "Displaytext.h"

namespace cases {

namespace {

QString limited(const QString &text)
{
    return text.size() > DisplayTextLimit ? text.left(DisplayTextLimit - 3) + QStringLiteral("...") : text;
}

// Everything up to and including the (k-1)-th comma, and what follows the
// k-th comma (empty when there is none).
void cut(const QString &text, int k, QString &prefix, QString &rest)
{
    qsizetype before = -1; // position of the (k-1)-th comma
    qsizetype at = -1;     // position of the k-th comma
    for (int i = 1; i <= k; ++i) {
        before = at;
        // For "A, B, C" and k=2, before ends at 1 and at ends at 4, which gives the prefix "A,"
        // and the rest " C".
        at = text.indexOf(QLatin1Char(','), at + 1);
        if (at < 0)
            break;
    }
    prefix = before < 0 ? QString() : text.left(before + 1);
    rest = at < 0 ? QString() : text.mid(at + 1);
}

} // namespace

QString AppendDisplayPiece(const QString &text, const QString &piece)
{
    if (text.size() >= DisplayTextLimit)
        return text;
    if (text.isEmpty())
        return piece;
    return limited(text + QStringLiteral(", ") + piece);
}

std::optional<QString> ReplaceDisplayPiece(const QString &text, const QString &piece, int k, int n)
{
    const int commas = int(text.count(QLatin1Char(',')));
    if (commas != n - 1 || k < 1 || k > n)
        return std::nullopt;
    if (commas == 0)
        return piece;
    QString prefix, rest;
    cut(text, k, prefix, rest);
    QString result;
    // The first piece has no prefix, and rest already starts with its blank.
    if (k == n)
        result = prefix + QLatin1Char(' ') + piece;
    else if (k == 1)
        result = piece + QLatin1Char(',') + rest;
    else
        result = prefix + QLatin1Char(' ') + piece + QLatin1Char(',') + rest;
    return limited(result);
}

std::optional<QString> RemoveDisplayPiece(const QString &text, int k, int n)
{
    const int commas = int(text.count(QLatin1Char(',')));
    // Here n counts the parties left after the removal, so the text still has n commas.
    if (commas != n || k < 1 || k > n + 1)
        return std::nullopt;
    if (commas == 0)
        return QString();
    QString prefix, rest;
    cut(text, k, prefix, rest);
    // The prefix of the last piece ends in that piece's comma, so "A, B," becomes "A, B".
    if (k == n + 1) {
        const QString trimmed = prefix.trimmed();
        return trimmed.left(trimmed.size() - 1);
    }
    return (prefix + rest).trimmed();
}

} // namespace cases
