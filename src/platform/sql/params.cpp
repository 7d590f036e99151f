/*
 * Gives Query its SQL text and parameters. setSql, addSql and copyStatement replace the text;
 * parseParams turns ":Name" into "?" markers; the setParam methods store values by upper-case name
 * or by marker place; bindParams packs them into the input area that prepare described. Replacing
 * the text closes and unprepares the query, so the next prepare parses and describes it afresh;
 * addSql and copyStatement carry the bound values across that reset. bindParams relies on
 * paramOrder_, sortedParamNames_, inTypes_, inScales_, inNulls_ and inDa_ all matching the current
 * text.
 */
#include "sql.h"

#include "platform/sql/client.h"
#include "platform/text/cp1250.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace sql {

using namespace detail;

namespace detail {

// text::encode returns in `bad` the index of the first unit it could not encode; the error names
// that character and its code point.
QByteArray encodeOrThrow(const QString &value)
{
    qsizetype bad = -1;
    QByteArray b = text::encode(value, &bad);
    if (bad >= 0) {
        // A surrogate pair is joined into one code point; a high surrogate at the very end is
        // reported by itself.
        const uint cp = value[bad].isHighSurrogate() && bad + 1 < value.size()
            ? QChar::surrogateToUcs4(value[bad], value[bad + 1])
            : value[bad].unicode();
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        // The code point is shown in upper-case hex padded to four digits: 0x41 prints as 0041.
        throw Error(QStringLiteral("Znak \u201E%1\u201D (U+%2) nie może zostać zapisany w bazie danych: "
                                   "baza przechowuje teksty w kodowaniu Windows-1250.")
                        .arg(ch, QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    return b;
}

} // namespace detail

void Query::setSql(const QStringList &lines)
{
    // Closing and unpreparing first drops the cursor and statement built from the old text; bound
    // values go too, and paramsParsed_ false makes the next prepare parse the new text.
    close();
    unprepare();
    sql_ = lines;
    params_.clear();
    positional_.clear();
    paramsParsed_ = false;
}

void Query::clearSql()
{
    setSql({});
}

// Example: addSql("where a = :A\norder by 1") appends two lines. The values are saved around
// setSql because setSql clears them.
void Query::addSql(const QString &line)
{
    QStringList l = sql_;
    // A line may itself hold line breaks; each piece is a line of its own.
    l << line.split(QLatin1Char('\n'));
    const auto keep = params_;
    const auto keepPositional = positional_;
    setSql(l);
    params_ = keep;
    positional_ = keepPositional;
}

// Takes the text and bound values of `from`, not its prepared statement; open or execute prepare
// the copy on first use.
void Query::copyStatement(const Query &from)
{
    const auto values = from.params_;
    const auto positional = from.positional_;
    setSql(from.sql_);
    params_ = values;
    positional_ = positional;
}

// Example: "where s = 'a:b' and id = :Id -- :x" becomes "where s = 'a:b' and id = ? -- :x" with
// paramOrder_ ["ID"].
void Query::parseParams()
{
    // Named parameters ":Name" become "?" markers; colons inside quoted
    // literals, quoted identifiers and comments are left alone.
    const QString src = sqlText();
    QString out;
    out.reserve(src.size());
    paramOrder_.clear();
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (src[j] == c) {
                    // A doubled quote is an escaped quote inside the literal, not its end.
                    if (j + 1 < n && src[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal leaves j at n; clamping copies the rest of the text and ends the
            // loop.
            const qsizetype end = std::min(j, n - 1);
            out += src.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && src[i + 1] == QLatin1Char('-')) {
            // The comment is copied up to its line break; i = j - 1 lets the break be copied as an
            // ordinary character next round.
            qsizetype j = src.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += src.mid(i, j - i);
            i = j - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && src[i + 1] == QLatin1Char('*')) {
            qsizetype j = src.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += src.mid(i, j - i);
            i = j - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (src[i + 1].isLetter() || src[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (src[j].isLetterOrNumber() || src[j] == QLatin1Char('_') || src[j] == QLatin1Char('$')))
                ++j;
            paramOrder_.push_back(src.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    // Sorted once: a statement run many times (a batch of hundreds of
    // parameters) checks its values against them at every run.
    sortedParamNames_ = paramOrder_;
    // bindParams binary-searches this sorted copy; paramOrder_ keeps marker order for binding by
    // index.
    std::sort(sortedParamNames_.begin(), sortedParamNames_.end());
    preparedText_ = out;
    paramsParsed_ = true;
}

// Encoding runs here, so a character the code page lacks throws at once; a later value under the
// same name replaces the earlier one.
void Query::setParam(const QString &name, const QString &value)
{
    Param p;
    p.kind = Param::Text;
    p.bytes = encodeOrThrow(value);
    params_[name.toUpper()] = std::move(p);
}

void Query::setParamNull(const QString &name)
{
    // A default Param has kind Null and no bytes.
    params_[name.toUpper()] = Param{};
}

void Query::setParamBlob(const QString &name, const QByteArray &bytes)
{
    // Bytes are kept unencoded; bindParams writes them as a new blob for a blob column and as text
    // otherwise, without the form check.
    Param p;
    p.kind = Param::Blob;
    p.bytes = bytes;
    params_[name.toUpper()] = std::move(p);
}

// Example: setParamAt(2, 5) on an empty list makes three entries, places 0 and 1 unset and so
// skipped by bindParams.
void Query::setParamAt(int position, std::optional<qint64> value)
{
    if (position < 0)
        throw Error(QStringLiteral("Parametr numer %1 nie występuje w zapytaniu").arg(position + 1));
    if (size_t(position) >= positional_.size())
        positional_.resize(size_t(position) + 1);
    positional_[size_t(position)] = {true, value};
}

void Query::clearParams()
{
    // Only values are dropped; the text and prepared statement stay.
    params_.clear();
    positional_.clear();
}

QStringList Query::paramNames() const
{
    QStringList l;
    // First use decides the order: markers ["A", "B", "A"] give ["A", "B"].
    for (const QString &n : paramOrder_)
        if (!l.contains(n))
            l << n;
    return l;
}

namespace {

// The text forms the layer sends for each kind of parameter; anything else
// would be converted by the server's own lenient rules ("24.12.2006",
// "today", "1e3", "12.345" rounded) and so store what nobody typed.
QString formError(short type, short scale, const QByteArray &value)
{
    // Compiled once, on first call, and shared afterwards.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?$"));
    static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?$"));
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    // "12", "12.5", "-.50" (an amount completed from "-.5"), "+3".
    static const QRegularExpression decimal(QStringLiteral("^\\s*[-+]?(\\d+(\\.(\\d+))?|\\.(\\d+))\\s*$"));
    const QString v = QString::fromLatin1(value);
    switch (type) {
    case SQL_TYPE_DATE: return date.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd");
    case SQL_TIMESTAMP:
        return stamp.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd gg:mm:ss");
    case SQL_TYPE_TIME: return time.match(v).hasMatch() ? QString() : QStringLiteral("czasem w postaci gg:mm:ss");
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A negative scale allows -scale decimal places: at scale -3, "1.25" passes and "1.2500"
        // is refused. Group 3 holds digits after "n.", group 4 after a bare ".", and only one of
        // them is filled.
        if (scale == 0)
            return integer.match(v).hasMatch() ? QString() : QStringLiteral("liczbą całkowitą");
        else {
            const QRegularExpressionMatch m = decimal.match(v);
            if (!m.hasMatch() || std::max(m.captured(3).size(), m.captured(4).size()) > -scale)
                return QStringLiteral("liczbą o co najwyżej %1 miejscach po kropce").arg(-scale);
            return {};
        }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return decimal.match(v).hasMatch() ? QString() : QStringLiteral("liczbą");
    // Text and other kinds pass unchecked.
    default: return {};
    }
}

} // namespace

void Query::bindParams()
{
    // Must follow prepare for the current text: the area, kinds, scales and null indicators used
    // here are filled there, index for index with paramOrder_.
    XSQLDA *in = da(inDa_);
    const int n = in->sqld;
    // A value bound under a name the statement does not have would be lost
    // without a word while the real parameter went as NULL.
    // (Both sorted: a statement of hundreds of parameters checks them at once.)
    for (const auto &[name, param] : params_)
        if (!std::binary_search(sortedParamNames_.begin(), sortedParamNames_.end(), name))
            throw Error(QStringLiteral("Parametr \u201E%1\u201D nie występuje w zapytaniu").arg(name));
    // A place at or past the marker count that was set is refused; unset places there are ignored.
    for (size_t i = size_t(n); i < positional_.size(); ++i)
        if (positional_[i].set)
            throw Error(QStringLiteral("Parametr numer %1 nie występuje w zapytaniu").arg(i + 1));
    inBuffer_.clear();
    // First pass: sizes, so that the buffer does not move while pointers are set.
    std::vector<QByteArray> values(static_cast<size_t>(n));
    std::vector<int> kinds(static_cast<size_t>(n), int(Param::Null));
    for (int i = 0; i < n; ++i) {
        // A value by place overrides one bound by name to that marker.
        if (size_t(i) < positional_.size() && positional_[size_t(i)].set) {
            kinds[size_t(i)] = positional_[size_t(i)].value ? int(Param::Integer) : int(Param::Null);
            continue;
        }
        // A marker without a value stays NULL.
        auto it = params_.find(paramOrder_[size_t(i)]);
        if (it == params_.end())
            continue;
        const short type = inTypes_[size_t(i)];
        kinds[size_t(i)] = it->second.kind;
        values[size_t(i)] = it->second.bytes;
        if (it->second.kind == Param::Text && values[size_t(i)].isEmpty()) {
            // An empty text is NULL for every kind but text.
            if (type != SQL_TEXT && type != SQL_VARYING && type != SQL_BLOB)
                kinds[size_t(i)] = Param::Null;
        } else if (it->second.kind == Param::Text) {
            // Only non-empty texts are checked; blob values never are.
            const QString expected = formError(type, inScales_[size_t(i)], values[size_t(i)]);
            if (!expected.isEmpty())
                throw Error(QStringLiteral("Wartość \u201E%1\u201D parametru %2 nie jest %3")
                                .arg(text::decode(values[size_t(i)]), it->first, expected));
        }
    }
    size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
    // Sizing everything before the second pass keeps inBuffer_ from reallocating while pointers
    // into it are stored; the spare 8 bytes keep it non-empty with no markers.
    inBuffer_.assign(total + 8, 0);

    ISC_STATUS_ARRAY status;
    size_t off = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = in->sqlvar[i];
        const short describedType = inTypes_[size_t(i)];
        char *slot = inBuffer_.data() + off;
        off += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
        // Indicators point into inNulls_, sized by prepare, which must stay unchanged until the
        // statement runs.
        v.sqlind = &inNulls_[size_t(i)];
        if (kinds[size_t(i)] == Param::Null) {
            inNulls_[size_t(i)] = -1;
            // The indicator of -1 marks NULL; the entry's kind is overwritten.
            v.sqltype = short(SQL_VARYING | 1);
            v.sqllen = 0;
            v.sqldata = slot;
            continue;
        }
        inNulls_[size_t(i)] = 0;
        if (kinds[size_t(i)] == Param::Integer) {
            // A number for any numeric kind: the server converts it, and
            // refuses one out of the column's range.
            const qint64 value = *positional_[size_t(i)].value;
            std::memcpy(slot, &value, sizeof value);
            // Whatever kind was described, the entry becomes a nullable 64-bit integer of scale 0.
            v.sqltype = short(SQL_INT64 | 1);
            v.sqlsubtype = 0;
            v.sqllen = sizeof value;
            v.sqlscale = 0;
            v.sqldata = slot;
            continue;
        }
        const QByteArray &bytes = values[size_t(i)];
        if (describedType == SQL_BLOB) {
            // Text or bytes for a blob column: written as a new blob.
            BlobHandle blob;
            ISC_QUAD id;
            isc_db_handle *db = connection_->handle();
            isc_tr_handle *tr = transaction_->handle();
            // The blob is created in transaction_, filled in segments of at most kBlobSegment
            // bytes, and only its id goes into the slot.
            isc_create_blob2(status, db, tr, blob.get(), &id, 0, nullptr);
            check(status, connection_);
            for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
                const unsigned short len =
                    static_cast<unsigned short>(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
                isc_put_segment(status, blob.get(), len, bytes.constData() + pos);
                check(status, connection_);
            }
            blob.close(status);
            check(status, connection_);
            std::memcpy(slot, &id, sizeof id);
            v.sqltype = short(SQL_BLOB | 1);
            v.sqllen = sizeof(ISC_QUAD);
            v.sqldata = slot;
            continue;
        }
        // The length must fit the 2-byte length word written next.
        if (bytes.size() > 32765)
            throw Error(QStringLiteral("Wartość parametru jest za długa"));
        const short len = short(bytes.size());
        // Varying text: 2-byte length then bytes, tagged with the code page the bytes were encoded
        // in.
        std::memcpy(slot, &len, 2);
        std::memcpy(slot + 2, bytes.constData(), size_t(bytes.size()));
        v.sqltype = short(SQL_VARYING | 1);
        v.sqlsubtype = kCharsetWin1250;
        v.sqllen = len;
        v.sqlscale = 0;
        v.sqldata = slot;
    }
}

} // namespace sql
