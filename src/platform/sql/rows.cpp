/*
 * Reads and searches query results held as packed rows. columns_ gives each column's server type
 * and scale. A cell is found by walking the packed bytes of its row, then turned into text by
 * type: integers are scaled to decimal form, and dates and times go through the client library.
 * findPrefix resolves its conditions to columns and case-folds the text columns into per-column
 * copies, which foldColumns extends row by row as more rows arrive, then scans the rows. Rows read
 * ahead sit in a separate buffer and move to the held rows one at a time or all at once; dropping
 * the held rows also drops the folded copies, which are indexed by row number.
 */
#include "platform/sql/rows.h"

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

namespace {

// Writes v times 10^scale as a decimal with no trailing fractional zeros. A scale of zero or more
// appends that many zeros. A negative scale puts the point -scale digits from the right: v=5,
// scale=-3 pads to "0005" and gives "0.005"; v=-12345, scale=-2 gives "-123.45"; v=1200, scale=-2
// gives "12".
QString integerText(qint64 v, int scale)
{
    // scale <= 0: the value is v * 10^scale; shortest decimal form.
    char buf[40];
    const auto magnitude = static_cast<unsigned long long>(v);
    // Negating in unsigned arithmetic gives the magnitude even for the smallest qint64, whose
    // signed negation would overflow.
    auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? 0ULL - magnitude : magnitude);
    std::string digits(buf, res.ptr);
    const int frac = -scale;
    if (frac <= 0) {
        std::string s = v < 0 ? "-" + digits : digits;
        for (int i = 0; i < scale; ++i)
            s += '0';
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    }
    // Pads with leading zeros so the integer part keeps at least one digit.
    if (int(digits.size()) <= frac)
        digits.insert(0, std::string(frac - digits.size() + 1, '0'));
    std::string intPart = digits.substr(0, digits.size() - frac);
    std::string fracPart = digits.substr(digits.size() - frac);
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string s = (v < 0 ? "-" : "") + intPart;
    if (!fracPart.empty())
        s += "." + fracPart;
    if (s == "-0")
        s = "0";
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// isc_decode_sql_date fills a struct tm, whose year counts from 1900 and month from 0, hence the
// corrections.
QString dateText(const ISC_DATE &d)
{
    struct tm t { };
    isc_decode_sql_date(&d, &t);
    return QString::asprintf("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

QString timeText(const ISC_TIME &tm)
{
    // The value counts ISC_TIME_SECONDS_PRECISION units per second since midnight, and any
    // fraction of a second is dropped: 45296 seconds gives 12:34:56.
    const unsigned secs = unsigned(tm / ISC_TIME_SECONDS_PRECISION);
    return QString::asprintf("%02u:%02u:%02u", secs / 3600, (secs / 60) % 60, secs % 60);
}

} // namespace

Rows::Column::Column(FieldKind kind, const QString &columnName, short columnScale)
    : scale(columnScale), name(columnName)
{
    // Integer and Decimal share SQL_INT64, and columnKind tells them apart only by a negative
    // scale, so a Decimal column needs one here. Other gets type 0, which columnKind reports as
    // Other.
    switch (kind) {
    case FieldKind::Text: type = SQL_VARYING; break;
    case FieldKind::Integer:
    case FieldKind::Decimal: type = SQL_INT64; break;
    case FieldKind::Float: type = SQL_DOUBLE; break;
    case FieldKind::Date: type = SQL_TYPE_DATE; break;
    case FieldKind::Time: type = SQL_TYPE_TIME; break;
    case FieldKind::Timestamp: type = SQL_TIMESTAMP; break;
    case FieldKind::Blob: type = SQL_BLOB; break;
    case FieldKind::Boolean: type = SQL_BOOLEAN; break;
    case FieldKind::Other: type = 0; break;
    }
}

QString Rows::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? columns_[size_t(column)].name : QString();
}

FieldKind Rows::columnKind(int column) const
{
    if (column < 0 || column >= columnCount())
        return FieldKind::Other;
    const Column &f = columns_[size_t(column)];
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    // A negative scale means digits after the decimal point, whatever the integer width.
    case SQL_INT64: return f.scale < 0 ? FieldKind::Decimal : FieldKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldKind::Float;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::Timestamp;
    case SQL_BLOB: return FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    default: return FieldKind::Other;
    }
}

int Rows::columnIndex(const QString &name) const
{
    // Linear scan; with duplicate names the first match wins.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Rows::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Pole '%1' nie istnieje").arg(name));
    return i;
}

// Skips the earlier cells of the row through their 5-byte headers (a null flag, then a 32-bit
// length), so the cost grows with the column index. An out-of-range row or column yields nullptr
// with null set and size 0.
const char *Rows::cell(int row, int column, bool &null, quint32 &size) const
{
    null = true;
    size = 0;
    if (row < 0 || row >= count() || column < 0 || column >= columnCount())
        return nullptr;
    const char *p = held_.row(size_t(row));
    for (int c = 0; c < column; ++c) {
        quint32 s;
        // memcpy because the length sits at any byte offset and may be unaligned.
        std::memcpy(&s, p + 1, 4);
        p += 5 + s;
    }
    null = p[0] != 0;
    std::memcpy(&size, p + 1, 4);
    return p + 5;
}

QString Rows::text(int row, int column) const
{
    bool null;
    quint32 size;
    const char *d = cell(row, column, null, size);
    // Covers both a NULL cell and one out of range, so columns_ below is indexed only for a valid
    // column.
    if (null)
        return {};
    const Column &f = columns_[size_t(column)];
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    // Text and blob bytes are stored in the code page and decoded through text::decode.
    case SQL_BLOB: return text::decode(QByteArrayView(d, qsizetype(size)));
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, d, 2);
        return integerText(v, f.scale);
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, d, 4);
        return integerText(v, f.scale);
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, d, 8);
        return integerText(v, f.scale);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, d, 4);
        char buf[64];
        // to_chars without a format gives the shortest text that reads back to the same value.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, d, 8);
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, d, sizeof v);
        return dateText(v);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, d, sizeof v);
        return timeText(v);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, d, sizeof v);
        QString s = dateText(v.timestamp_date);
        // A timestamp at exactly midnight is written as its date alone.
        if (v.timestamp_time != 0)
            s += QLatin1Char(' ') + timeText(v.timestamp_time);
        return s;
    }
    // Only the first byte is read; any nonzero byte is true.
    case SQL_BOOLEAN: return d[0] ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

bool Rows::isNull(int row, int column) const
{
    bool null;
    quint32 size;
    cell(row, column, null, size);
    return null;
}

QByteArray Rows::bytes(int row, int column) const
{
    bool null;
    quint32 size;
    const char *d = cell(row, column, null, size);
    if (null || !d)
        return {};
    const short type = columns_[size_t(column)].type;
    // Text and blob bytes are returned as stored, in the code page rather than UTF-8.
    if (type == SQL_TEXT || type == SQL_VARYING || type == SQL_BLOB)
        return QByteArray(d, qsizetype(size));
    return text(row, column).toUtf8();
}

namespace {

// For every Windows-1250 byte, the lowest byte of the same letter in either
// case ("Ą" and "ą" both give the byte of "Ą"): two texts in that code page
// agree, letter case ignored, when their bytes agree after this mapping.
const std::array<unsigned char, 256> &caseFoldBytes()
{
    // Built once on first use, so the quadratic search over the 256 bytes runs only then.
    static const std::array<unsigned char, 256> table = [] {
        std::array<char16_t, 256> folded{};
        for (int b = 0; b < 256; ++b)
            folded[size_t(b)] = text::fromByte(static_cast<unsigned char>(b)).toCaseFolded().unicode();
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            int lowest = b;
            // The first earlier byte with the same folded character is the lowest one, so each
            // byte maps to the smallest byte of its case class.
            for (int c = 0; c < b; ++c)
                if (folded[size_t(c)] == folded[size_t(b)]) {
                    lowest = c;
                    break;
                }
            t[size_t(b)] = static_cast<unsigned char>(lowest);
        }
        return t;
    }();
    return table;
}

} // namespace

void Rows::foldColumns(const std::vector<int> &columns) const
{
    // Rows are only ever appended to the buffer (or all dropped, which
    // clears these copies): the rows fetched since a column's last search
    // are added, all columns in one walk over the rows.
    const auto &fold = caseFoldBytes();
    const size_t rows = held_.rowCount();
    // from drops to the fewest rows any requested column has folded. A column not yet folded gets
    // start {0} and so forces a walk from row 0. Each row is walked only up to the highest
    // requested column.
    size_t from = rows;
    int last = -1;
    for (int column : columns) {
        FoldedColumn &f = folded_[column];
        if (f.start.empty())
            f.start.push_back(0);
        from = std::min(from, f.start.size() - 1);
        last = std::max(last, column);
    }
    for (size_t r = from; r < rows; ++r) {
        const char *p = held_.row(r);
        for (int col = 0; col <= last; ++col) {
            quint32 size;
            std::memcpy(&size, p + 1, 4);
            const auto it = folded_.find(col);
            // A column grows at row r only when exactly r rows are folded, so columns already up
            // to date are passed over and none gets a row twice. This also holds for columns
            // folded by earlier calls but not requested now.
            if (it != folded_.end() && it->second.start.size() == r + 1) {
                FoldedColumn &f = it->second;
                const size_t at = f.bytes.size();
                // A NULL cell adds no bytes, so it folds like an empty text and its first byte is
                // 0.
                if (p[0] == 0) {
                    const auto *b = reinterpret_cast<const unsigned char *>(p + 5);
                    f.bytes.resize(at + size);
                    for (quint32 i = 0; i < size; ++i)
                        f.bytes[at + i] = fold[b[i]];
                }
                f.first.push_back(f.bytes.size() > at ? f.bytes[at] : 0);
                // start keeps one entry more than the rows folded: row r spans start[r] to
                // start[r+1].
                f.start.push_back(quint32(f.bytes.size()));
            }
            p += 5 + size;
        }
    }
}

int Rows::findPrefix(const std::vector<std::vector<Prefix>> &sets) const
{
    // Each condition resolved once: its column, and for a text column the
    // value's bytes in the code page, case-folded, compared with the
    // case-folded copy of the column.
    struct Condition {
        int column;
        const FoldedColumn *folded; // null for a column that is not text
        QByteArray value;
        QString text;
    };
    const auto &fold = caseFoldBytes();
    std::vector<std::vector<Condition>> conditions(sets.size());
    std::vector<bool> possible(sets.size(), true);
    std::vector<int> textColumns;
    for (size_t k = 0; k < sets.size(); ++k) {
        for (const Prefix &p : sets[k]) {
            // requireColumn throws for an unknown field before any row is searched.
            Condition c{requireColumn(p.field), nullptr, {}, p.value};
            const short type = columns_[size_t(c.column)].type;
            if (type == SQL_TEXT || type == SQL_VARYING) {
                qsizetype bad = -1;
                c.value = text::encode(p.value, &bad);
                // A character the code page lacks is in no stored text.
                if (bad >= 0)
                    possible[k] = false;
                // The value is folded with the same table as the column copies, so the two compare
                // byte for byte.
                for (char &ch : c.value)
                    ch = static_cast<char>(fold[static_cast<unsigned char>(ch)]);
                textColumns.push_back(c.column);
            }
            conditions[k].push_back(std::move(c));
        }
    }
    // Brings every searched text column up to the current row count before pointers are taken;
    // pointers to std::map entries stay valid.
    foldColumns(textColumns);
    for (auto &set : conditions)
        for (Condition &c : set)
            if (std::find(textColumns.begin(), textColumns.end(), c.column) != textColumns.end())
                c.folded = &folded_.at(c.column);

    // Set by set, row by row: the copies are small and contiguous, so each
    // set reads little; the first set met decides. A text condition leads:
    // rows whose first byte differs are passed over at once.
    auto meets = [](const Condition &c, int r) {
        // A prefix match: the row's folded bytes are at least as long as the value and begin with
        // it, so "kow" meets a stored "Kowalski" once both are folded.
        const quint32 from = c.folded->start[size_t(r)];
        const quint32 size = c.folded->start[size_t(r) + 1] - from;
        const unsigned char *d = c.folded->bytes.data() + from;
        return size >= quint32(c.value.size()) && std::memcmp(d, c.value.constData(), size_t(c.value.size())) == 0;
    };
    for (size_t k = 0; k < sets.size(); ++k) {
        // A set holding a character the code page lacks is skipped whole.
        if (!possible[k])
            continue;
        const auto &set = conditions[k];
        // The lead is the first text condition with a non-empty value; an empty value matches
        // every row and cannot narrow the scan. With no lead, every row is checked in full.
        const auto lead =
            std::find_if(set.begin(), set.end(), [](const Condition &c) { return c.folded && !c.value.isEmpty(); });
        const unsigned char *firsts = lead != set.end() ? lead->folded->first.data() : nullptr;
        const unsigned char leadFirst = lead != set.end() ? static_cast<unsigned char>(lead->value[0]) : 0;
        for (int r = 0; r < count(); ++r) {
            if (firsts && (firsts[r] != leadFirst || !meets(*lead, r)))
                continue;
            const bool all = std::all_of(set.begin(), set.end(), [&](const Condition &c) {
                // Columns that are not text, blobs included, compare their text() form with letter
                // case ignored.
                if (!c.folded)
                    return text(r, c.column).startsWith(c.text, Qt::CaseInsensitive);
                return c.value.isEmpty() || meets(c, r);
            });
            // The result is the first matching row of the first set that has one, not the lowest
            // row over all sets.
            if (all)
                return r;
        }
    }
    // Also -1 when sets is empty.
    return -1;
}

// Copies the rows' bytes in one block and rebases their offsets onto this buffer; from ≤ to ≤
// other.rowCount() is required.
void PackedRows::append(const PackedRows &other, size_t from, size_t to)
{
    if (from >= to)
        return;
    const size_t first = other.offsets_[from];
    // The last row copied ends at the next row's offset, or at other's rowStart_ when it is
    // other's last row, which leaves out cells other has not ended.
    const size_t end = to < other.offsets_.size() ? other.offsets_[to] : other.rowStart_;
    const size_t base = bytes_.size();
    offsets_.reserve(offsets_.size() + (to - from));
    for (size_t r = from; r < to; ++r)
        offsets_.push_back(base + other.offsets_[r] - first);
    bytes_.insert(bytes_.end(), other.bytes_.begin() + std::ptrdiff_t(first),
                  other.bytes_.begin() + std::ptrdiff_t(end));
    rowStart_ = bytes_.size();
}

void Rows::clear()
{
    clearHeld();
    ahead_.clear();
    aheadNext_ = 0;
    aheadError_ = nullptr;
}

void Rows::clearHeld()
{
    // The folded copies index rows by number and are only ever appended to, so they must go
    // whenever the held rows do.
    folded_.clear();
    held_.clear();
}

void Rows::setAhead(PackedRows rows, std::exception_ptr error)
{
    // Rows not yet served from the previous batch are replaced.
    ahead_ = std::move(rows);
    aheadNext_ = 0;
    aheadError_ = std::move(error);
}

bool Rows::takeAhead()
{
    if (aheadNext_ >= ahead_.rowCount())
        return false;
    held_.append(ahead_, aheadNext_, aheadNext_ + 1);
    // Once the last row is served, the buffer is freed and aheadNext_ reset to 0, which keeps
    // aheadDone() true while no error waits.
    if (++aheadNext_ == ahead_.rowCount()) {
        ahead_.clear();
        aheadNext_ = 0;
    }
    return true;
}

void Rows::takeAllAhead()
{
    // With nothing left, from equals to and append does nothing.
    held_.append(ahead_, aheadNext_, ahead_.rowCount());
    ahead_.clear();
    aheadNext_ = 0;
}

std::exception_ptr Rows::takeAheadError()
{
    // The error is handed out once; a second call returns null, after which aheadDone() can be
    // true.
    return std::exchange(aheadError_, nullptr);
}

} // namespace sql
