#pragma once

// The rows a query has fetched: packed one after another in one block of
// bytes, read as text, NULL flags and bytes by grids and reports, searched
// by prefix, and the rows read ahead of them.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace sql {

// Field kinds as the layer reports them.
enum class FieldKind { Text, Integer, Decimal, Float, Date, Time, Timestamp, Blob, Boolean, Other };

// A condition on a fetched row: the field's text begins with the value,
// letter case ignored (Polish letters included).
struct Prefix {
    QString field;
    QString value;
};

// Rows packed one after another: per column a null flag, a 32-bit length
// and the bytes. A row is added cell by cell and counts once it is ended;
// the cells of a row left unended (a fetch that failed in the middle of a
// row) are dropped with dropUnended().
class PackedRows {
public:
    void addCell(bool null, const char *data, quint32 size)
    {
        const size_t pos = bytes_.size();
        bytes_.resize(pos + 5 + size);
        bytes_[pos] = null ? 1 : 0;
        std::memcpy(bytes_.data() + pos + 1, &size, 4);
        if (size)
            std::memcpy(bytes_.data() + pos + 5, data, size);
    }
    void endRow()
    {
        offsets_.push_back(rowStart_);
        rowStart_ = bytes_.size();
    }
    void dropUnended() { bytes_.resize(rowStart_); }

    size_t rowCount() const { return offsets_.size(); }
    size_t byteCount() const { return bytes_.size(); }
    // The first cell of a row.
    const char *row(size_t r) const { return bytes_.data() + offsets_[r]; }

    void clear()
    {
        bytes_.clear();
        offsets_.clear();
        rowStart_ = 0;
    }
    // Appends the rows [from, to) of `other`.
    void append(const PackedRows &other, size_t from, size_t to);

private:
    std::vector<char> bytes_;
    std::vector<size_t> offsets_;
    size_t rowStart_ = 0;
};

class Rows {
public:
    // A result column as the server described it (its type and scale in
    // the client library's terms).
    struct Column {
        Column() = default;
        // A column of the kind given, stored as the layer stores that kind
        // (a text as variable-length, an integer or decimal in 64 bits).
        Column(FieldKind kind, const QString &name, short scale = 0);
        short type = 0;
        short scale = 0;
        short subType = 0;
        short length = 0;
        QString name; // upper case
    };

    // The shape of the rows; set when the statement is prepared.
    void setColumns(std::vector<Column> columns) { columns_ = std::move(columns); }
    void clearColumns() { columns_.clear(); }
    int columnCount() const { return int(columns_.size()); }
    QString columnName(int column) const;
    FieldKind columnKind(int column) const;
    // -1 when there is no such column (letter case ignored).
    int columnIndex(const QString &name) const;
    // As columnIndex, but an unknown name throws.
    int requireColumn(const QString &name) const;

    int count() const { return int(held_.rowCount()); }
    // The value of a cell as text (empty for NULL), its NULL flag, and its
    // bytes (a text's and a blob's as stored, others as UTF-8 text). A cell
    // out of range reads as NULL.
    QString text(int row, int column) const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;

    // See Query::findPrefix.
    int findPrefix(const std::vector<std::vector<Prefix>> &sets) const;

    // The rows held, to append fetched rows to. Rows are only ever
    // appended, or all dropped with clear().
    PackedRows &held() { return held_; }
    // Drops every row held, and the rows read ahead.
    void clear();
    // Drops the rows held and keeps those read ahead.
    void clearHeld();

    // Rows read ahead of those held, packed the same way, and the error the
    // read after the last of them raised. Apart from the rows held, so that
    // the windows paint those while the helper thread reads these.
    void setAhead(PackedRows rows, std::exception_ptr error);
    // Moves the first row read ahead to the rows held; false when none is.
    bool takeAhead();
    // Moves every row read ahead to the rows held.
    void takeAllAhead();
    // Whether an error waits behind the rows read ahead, and taking it.
    bool aheadFailed() const { return bool(aheadError_); }
    std::exception_ptr takeAheadError();
    // Every row read ahead was served and no error waits.
    bool aheadDone() const { return aheadNext_ == ahead_.rowCount() && !aheadError_; }

private:
    const char *cell(int row, int column, bool &null, quint32 &size) const;

    std::vector<Column> columns_;
    PackedRows held_;
    PackedRows ahead_;
    size_t aheadNext_ = 0; // the first row read ahead not yet served
    std::exception_ptr aheadError_;

    // Case-folded copies of text columns for findPrefix, by column: the
    // bytes of every fetched row one after another, and where each row's
    // start (with one more entry for the end), and each row's first byte
    // (0 for an empty text) for a quick first look.
    struct FoldedColumn {
        std::vector<quint32> start;
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> first;
    };
    void foldColumns(const std::vector<int> &columns) const;
    mutable std::map<int, FoldedColumn> folded_;
};

} // namespace sql
