/*
 * Writes an iCalendar file of all-day events as UTF-8 bytes. write emits the calendar header and
 * then one VEVENT per event, with an optional VALARM inside it. Each content line passes through
 * foldLine and ends with CRLF. Text values go through escapeText first, and alarm triggers through
 * durationValue.
 */
#include "icalendar.h"

namespace ical {

namespace {

// The octet limit of a physical line, not counting its CRLF. A continuation line spends one of
// these octets on its leading space.
constexpr int kMaxOctets = 75;

QByteArray dateValue(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

} // namespace

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case ';': out += QLatin1String("\\;"); break;
        case ',': out += QLatin1String("\\,"); break;
        case '\r':
            // CR LF and a lone CR are both one line break.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                break;
            out += QLatin1String("\\n");
            break;
        case '\n': out += QLatin1String("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray foldLine(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / kMaxOctets * 3);
    qsizetype start = 0;
    int limit = kMaxOctets; // continuation lines begin with a space
    // For a 160-byte ASCII line the pieces are 75 bytes, then 74 (with the space, 75), then the
    // remaining 11.
    while (line.size() - start > limit) {
        qsizetype cut = start + limit;
        // Back up to the first byte of a UTF-8 sequence.
        while (cut > start && (static_cast<unsigned char>(line.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += line.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = kMaxOctets - 1;
    }
    out += line.mid(start);
    return out;
}

QByteArray durationValue(int minutes)
{
    // Traces: -2340 gives -P, then 1 day, then 900 minutes left as T15H, so -P1DT15H. -2880 gives
    // -P2D, because no time part follows whole days. 0 gives PT0S.
    QByteArray out = minutes < 0 ? "-P" : "P";
    long long rest = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
    const long long days = rest / (24 * 60);
    rest %= 24 * 60;
    if (days > 0)
        out += QByteArray::number(days) + 'D';
    if (rest > 0 || days == 0) {
        out += 'T';
        if (rest / 60 > 0)
            out += QByteArray::number(rest / 60) + 'H';
        if (rest % 60 > 0)
            out += QByteArray::number(rest % 60) + 'M';
        if (rest == 0)
            out += "0S";
    }
    return out;
}

QByteArray write(const Calendar &calendar)
{
    QByteArray out;
    auto line = [&out](const QByteArray &name, const QString &value) {
        out += foldLine(name + ':' + value.toUtf8());
        out += "\r\n";
    };
    auto raw = [&out](const QByteArray &text) {
        out += foldLine(text);
        out += "\r\n";
    };
    // Computed once, so every event carries the same DTSTAMP.
    const QByteArray stamp = calendar.stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();

    raw("BEGIN:VCALENDAR");
    raw("VERSION:2.0");
    line("PRODID", calendar.productId);
    raw("CALSCALE:GREGORIAN");
    raw("METHOD:PUBLISH");
    if (!calendar.name.isEmpty())
        line("X-WR-CALNAME", escapeText(calendar.name));
    for (const Event &e : calendar.events) {
        raw("BEGIN:VEVENT");
        line("UID", e.uid);
        raw("DTSTAMP:" + stamp);
        raw("DTSTART;VALUE=DATE:" + dateValue(e.date));
        // DTEND is exclusive for date values. An end that is invalid or not after the start is
        // replaced by the next day, so the event still lasts one day.
        raw("DTEND;VALUE=DATE:" + dateValue(e.end.isValid() && e.end > e.date ? e.end : e.date.addDays(1)));
        line("SUMMARY", escapeText(e.summary));
        if (!e.description.isEmpty())
            line("DESCRIPTION", escapeText(e.description));
        if (!e.location.isEmpty())
            line("LOCATION", escapeText(e.location));
        raw("TRANSP:TRANSPARENT");
        if (e.alarmMinutesBefore) {
            raw("BEGIN:VALARM");
            raw("ACTION:DISPLAY");
            line("DESCRIPTION", escapeText(e.alarmText.isEmpty() ? e.summary : e.alarmText));
            // The trigger is relative to the start, so minutes before become a negative duration:
            // 900 gives -PT15H.
            raw("TRIGGER:" + durationValue(-*e.alarmMinutesBefore));
            raw("END:VALARM");
        }
        raw("END:VEVENT");
    }
    raw("END:VCALENDAR");
    return out;
}

} // namespace ical
