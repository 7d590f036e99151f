/*
 * Turns fields into CSV text. csvField quotes a field only when it must. csvLine joins one row's
 * fields through csvField and ends the row with CR LF. csvFile puts the byte-order mark before the
 * UTF-8 lines.
 */
#include "csv.h"

namespace text {

QString csvField(const QString &value, QChar separator)
{
    bool quote = false;
    for (QChar c : value) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (QChar c : value) {
        // A quote inside the field is written twice, so a"b becomes "a""b".
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString csvLine(const QStringList &fields, QChar separator)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        line += csvField(fields.at(i), separator);
    }
    line += QStringLiteral("\r\n");
    return line;
}

QByteArray csvFile(const QString &lines)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.toUtf8();
}

} // namespace text
