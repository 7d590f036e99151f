/*
 * Converts dates, times and numbers to and from fixed text that is the same in every locale. The
 * parsers never throw: they return an invalid date or false, and on failure they leave the output
 * argument untouched.
 */
#include "formats.h"

#include <QTime>

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace text {

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool ok1, ok2, ok3;
    const int y = parts[0].toInt(&ok1), m = parts[1].toInt(&ok2), d = parts[2].toInt(&ok3);
    // The year must have exactly four characters and the month and day one or two. Numbers that
    // pass this check but name no real day, such as month 2 day 30, still give an invalid QDate
    // from the constructor.
    if (!ok1 || !ok2 || !ok3 || parts[0].size() != 4 || parts[1].isEmpty() || parts[1].size() > 2 ||
        parts[2].isEmpty() || parts[2].size() > 2)
        return {};
    return QDate(y, m, d);
}

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

bool parseNumber(const QString &text, double &value)
{
    // Digits, one optional point, an optional leading sign and an optional
    // exponent; blanks around the number are allowed.
    const QByteArray b = text.trimmed().toLatin1();
    if (b.isEmpty())
        return false;
    // Checking the characters first keeps out words such as inf or nan, which from_chars would
    // otherwise accept.
    for (char c : b)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    const char *first = b.constData();
    const char *last = first + b.size();
    // from_chars takes a minus sign but not a plus, so a leading plus is stepped over.
    if (*first == '+')
        ++first;
    double v = 0;
    auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last)
        return false;
    value = v;
    return true;
}

bool parseInteger(const QString &text, long long &value)
{
    const QByteArray b = text.trimmed().toLatin1();
    if (b.isEmpty())
        return false;
    const char *first = b.constData();
    const char *last = first + b.size();
    if (*first == '+')
        ++first;
    long long v = 0;
    auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last)
        return false;
    value = v;
    return true;
}

} // namespace text
