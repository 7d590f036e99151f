/*
 * Turns a statement's text with ":Name" parameters into "?" markers, keeps the values bound by
 * name or by marker place, and packs them for the server. parse records the upper-case name at
 * each marker; set, setNull, setBlob and setAt store values; describe reads, from a prepared
 * statement handle, the kind and scale the server expects at each marker. bind then checks every
 * stored value against those names and kinds and writes it into buffer_, which the described area
 * points into. bind reads what both parse and describe leave behind, so it must follow them for
 * the same text.
 */
#include "platform/sql/parameters.h"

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

// On failure text::encode reports in `bad` the index of the first character it could not encode;
// the thrown error names that character and its code point.
QByteArray encodeOrThrow(const QString &value)
{
    qsizetype bad = -1;
    QByteArray b = text::encode(value, &bad);
    if (bad >= 0) {
        // When the failing unit starts a surrogate pair, both halves are joined so the message
        // shows one code point rather than half of it; a high surrogate at the very end is
        // reported on its own.
        const uint cp = value[bad].isHighSurrogate() && bad + 1 < value.size()
            ? QChar::surrogateToUcs4(value[bad], value[bad + 1])
            : value[bad].unicode();
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        // The code point is printed in upper-case hex, padded to at least four digits: 0x41
        // appears as 0041.
        throw Error(QStringLiteral("Znak \u201E%1\u201D (U+%2) nie może zostać zapisany w bazie danych: "
                                   "baza przechowuje teksty w kodowaniu Windows-1250.")
                        .arg(ch, QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    return b;
}

} // namespace detail

// Builds the marked text in one pass, copying quoted literals and comments whole so a colon inside
// them is never taken for a parameter. Example: "select :a, ':b' from t where x = :A" becomes
// "select ?, ':b' from t where x = ?" with positions_ ["A", "A"].
void Parameters::parse(const QString &src)
{
    QString out;
    out.reserve(src.size());
    positions_.clear();
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote, as in 'it''s', is an escaped quote and does not end the literal;
            // the scan steps over both characters.
            qsizetype j = i + 1;
            while (j < n) {
                if (src[j] == c) {
                    if (j + 1 < n && src[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal leaves j at n; clamping to n - 1 copies the rest of the text as
            // part of the literal and ends the loop.
            const qsizetype end = std::min(j, n - 1);
            out += src.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && src[i + 1] == QLatin1Char('-')) {
            // A line comment is copied up to its line break; setting i to j - 1 lets the break
            // itself be copied as an ordinary character on the next round.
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
            positions_.push_back(src.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    // Sorted once: a statement run many times (a batch of hundreds of
    // parameters) checks its values against them at every run.
    sortedNames_ = positions_;
    std::sort(sortedNames_.begin(), sortedNames_.end());
    marked_ = out;
    parsed_ = true;
}

// A later value under the same name replaces the earlier one. The encoding is checked here, so a
// text the code page lacks throws when set, not when bound.
void Parameters::set(const QString &name, const QString &value)
{
    Value v;
    v.kind = Value::Text;
    v.bytes = encodeOrThrow(value);
    values_[name.toUpper()] = std::move(v);
}

void Parameters::setNull(const QString &name)
{
    // A default Value has kind Null and no bytes.
    values_[name.toUpper()] = Value{};
}

// Blob bytes are kept as given, with no encoding; bind sends them as a new blob to a blob column
// and as text to any other kind, without the form check texts get.
void Parameters::setBlob(const QString &name, const QByteArray &bytes)
{
    Value v;
    v.kind = Value::Blob;
    v.bytes = bytes;
    values_[name.toUpper()] = std::move(v);
}

// Only marks the text as unread; positions_, sortedNames_ and marked_ keep their contents until
// the next parse overwrites them.
void Parameters::reset()
{
    values_.clear();
    positional_.clear();
    parsed_ = false;
}

// Positions ["A", "B", "A"] give ["A", "B"].
QStringList Parameters::names() const
{
    QStringList l;
    for (const QString &n : positions_)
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
    // Each pattern is compiled once, on the first call, and shared by every later call.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?$"));
    static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?$"));
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    // "12", "12.5", "-.50" (an amount completed from "-.5"), "+3".
    static const QRegularExpression decimal(QStringLiteral("^\\s*[-+]?(\\d+(\\.(\\d+))?|\\.(\\d+))\\s*$"));
    const QString v = QString::fromLatin1(value);
    switch (type) {
    // Each case returns an empty string for an accepted form, otherwise the words describing the
    // expected form that bind puts into its error.
    case SQL_TYPE_DATE: return date.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd");
    case SQL_TIMESTAMP:
        return stamp.match(v).hasMatch() ? QString() : QStringLiteral("datą w postaci rrrr-mm-dd gg:mm:ss");
    case SQL_TYPE_TIME: return time.match(v).hasMatch() ? QString() : QStringLiteral("czasem w postaci gg:mm:ss");
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A negative scale means an exact number with -scale decimal places. With scale -2, "12.5"
        // and "-.50" pass but "12.345" is refused, its 3 fraction digits exceeding 2. Group 3 is
        // the fraction after leading digits, group 4 the fraction of a form like ".5"; only one is
        // filled, so the longer is compared.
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
    // Text kinds and any other kind are not checked here.
    default: return {};
    }
}

} // namespace

// Example: setAt(3, 7) on an empty list grows it to four entries, the first three left unset and
// so ignored by bind.
void Parameters::setAt(int position, std::optional<qint64> value)
{
    if (position < 0)
        throw Error(QStringLiteral("Parametr numer %1 nie występuje w zapytaniu").arg(position + 1));
    if (size_t(position) >= positional_.size())
        positional_.resize(size_t(position) + 1);
    positional_[size_t(position)] = {true, value};
}

void Parameters::describe(unsigned int *statement, Connection *connection)
{
    // Each value is sent as text in the connection's character set (the
    // server converts it to the column's kind), a blob id, or NULL.
    ISC_STATUS_ARRAY status;
    // The first area has room for one entry per marker read by parse; if the server reports more,
    // the statement is described again into an area of that size.
    auto in = allocDa(int(positions_.size()));
    if (!positions_.empty()) {
        isc_dsql_describe_bind(status, statement, 1, da(in));
        check(status, connection);
        if (da(in)->sqld > da(in)->sqln) {
            in = allocDa(da(in)->sqld);
            isc_dsql_describe_bind(status, statement, 1, da(in));
            check(status, connection);
        }
        // A count that differs from parse's would break the index-for-index pairing of positions_
        // with the described entries, so it is refused.
        if (da(in)->sqld != short(positions_.size()))
            throw Error(QStringLiteral("Liczba parametrów zapytania nie zgadza się z jego treścią"));
    }
    // nulls_ keeps at least one entry even with no markers; bind points each entry's null
    // indicator into it.
    nulls_.assign(size_t(std::max<int>(da(in)->sqld, 1)), 0);
    types_.clear();
    scales_.clear();
    for (int i = 0; i < da(in)->sqld; ++i) {
        // The lowest bit of sqltype only marks a nullable entry; clearing it leaves the bare kind
        // that bind and formError compare against.
        types_.push_back(short(da(in)->sqlvar[i].sqltype & ~1));
        scales_.push_back(da(in)->sqlvar[i].sqlscale);
    }
    area_ = std::move(in);
}

void *Parameters::area() const
{
    // Null both before describe and for a statement without markers.
    return area_ && da(area_)->sqld ? da(area_) : nullptr;
}

// Runs in two passes: the first picks each marker's value and kind and checks the texts, the
// second lays them out in buffer_ and points the area's entries at them.
void Parameters::bind(Connection *connection, Transaction *transaction)
{
    XSQLDA *in = da(area_);
    const int n = in->sqld;
    // A value bound under a name the statement does not have would be lost
    // without a word while the real parameter went as NULL.
    // (Both sorted: a statement of hundreds of parameters checks them at once.)
    for (const auto &[name, value] : values_)
        if (!std::binary_search(sortedNames_.begin(), sortedNames_.end(), name))
            throw Error(QStringLiteral("Parametr \u201E%1\u201D nie występuje w zapytaniu").arg(name));
    // A value set by setAt at a place at or past the marker count is refused; unset places below
    // it are ignored.
    for (size_t i = size_t(n); i < positional_.size(); ++i)
        if (positional_[i].set)
            throw Error(QStringLiteral("Parametr numer %1 nie występuje w zapytaniu").arg(i + 1));
    buffer_.clear();
    // First pass: sizes, so that the buffer does not move while pointers are set.
    std::vector<QByteArray> values(static_cast<size_t>(n));
    std::vector<int> kinds(static_cast<size_t>(n), int(Value::Null));
    for (int i = 0; i < n; ++i) {
        // A value set by place wins over one bound by name to the same marker; std::nullopt sends
        // NULL.
        if (size_t(i) < positional_.size() && positional_[size_t(i)].set) {
            kinds[size_t(i)] = positional_[size_t(i)].value ? int(Value::Integer) : int(Value::Null);
            continue;
        }
        // A marker whose name has no value keeps kind Null.
        auto it = values_.find(positions_[size_t(i)]);
        if (it == values_.end())
            continue;
        const short type = types_[size_t(i)];
        kinds[size_t(i)] = it->second.kind;
        values[size_t(i)] = it->second.bytes;
        if (it->second.kind == Value::Text && values[size_t(i)].isEmpty()) {
            // An empty text is NULL for every kind but text.
            if (type != SQL_TEXT && type != SQL_VARYING && type != SQL_BLOB)
                kinds[size_t(i)] = Value::Null;
        } else if (it->second.kind == Value::Text) {
            // Only non-empty texts reach the form check; blob values never do.
            const QString expected = formError(type, scales_[size_t(i)], values[size_t(i)]);
            if (!expected.isEmpty())
                throw Error(QStringLiteral("Wartość \u201E%1\u201D parametru %2 nie jest %3")
                                .arg(text::decode(values[size_t(i)]), it->first, expected));
        }
    }
    size_t total = 0;
    for (int i = 0; i < n; ++i)
        total += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
    // The 8 spare bytes leave buffer_ non-empty even for a statement without markers.
    buffer_.assign(total + 8, 0);

    ISC_STATUS_ARRAY status;
    size_t off = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = in->sqlvar[i];
        const short describedType = types_[size_t(i)];
        char *slot = buffer_.data() + off;
        // The same width as in the sizing pass, so each slot stays inside the buffer.
        off += (size_t(values[size_t(i)].size()) + sizeof(ISC_QUAD) + 2 + 7) & ~size_t(7);
        // Each indicator points into nulls_, so nulls_ must not be resized between bind and
        // execution.
        v.sqlind = &nulls_[size_t(i)];
        if (kinds[size_t(i)] == Value::Null) {
            nulls_[size_t(i)] = -1;
            // The described kind is overwritten; the indicator of -1 marks the value NULL.
            v.sqltype = short(SQL_VARYING | 1);
            v.sqllen = 0;
            v.sqldata = slot;
            continue;
        }
        nulls_[size_t(i)] = 0;
        if (kinds[size_t(i)] == Value::Integer) {
            // A number for any numeric kind: the server converts it, and
            // refuses one out of the column's range.
            const qint64 value = *positional_[size_t(i)].value;
            std::memcpy(slot, &value, sizeof value);
            // Whatever kind was described, the entry is rewritten as a nullable 64-bit integer of
            // scale 0.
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
            isc_db_handle *db = connection->handle();
            isc_tr_handle *tr = transaction->handle();
            // The blob is created in `transaction` and filled in segments of at most kBlobSegment
            // bytes; only its id goes into the slot.
            isc_create_blob2(status, db, tr, blob.get(), &id, 0, nullptr);
            check(status, connection);
            // Empty bytes write no segment, giving an empty blob.
            for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobSegment) {
                const unsigned short len =
                    static_cast<unsigned short>(std::min<qsizetype>(kBlobSegment, bytes.size() - pos));
                isc_put_segment(status, blob.get(), len, bytes.constData() + pos);
                check(status, connection);
            }
            blob.close(status);
            check(status, connection);
            std::memcpy(slot, &id, sizeof id);
            v.sqltype = short(SQL_BLOB | 1);
            v.sqllen = sizeof(ISC_QUAD);
            v.sqldata = slot;
            continue;
        }
        // The length must fit the 2-byte length word written below.
        if (bytes.size() > 32765)
            throw Error(QStringLiteral("Wartość parametru jest za długa"));
        const short len = short(bytes.size());
        // The slot holds a 2-byte length followed by the bytes, sent as varying text whose subtype
        // names the code page the bytes are in.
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
