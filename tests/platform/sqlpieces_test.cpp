// The pieces of a query on their own, without a database: the names a
// statement's text uses and the markers they become, and the rows packed
// into one block of bytes with those read ahead of them.

#include "platform/sql/parameters.h"
#include "platform/sql/rows.h"
#include "platform/sql/sql.h"
#include "platform/text/cp1250.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

TEST(Parameters, NamesBecomeMarkersInTheirPositions)
{
    struct Case {
        const char *what;
        QString text;
        std::vector<QString> positions;
        QStringList names;
        QString marked;
    };
    const Case cases[] = {
        {"a name used twice holds two positions, letter case ignored",
         QStringLiteral("select :A, :b from T where X = :a"),
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")},
         {QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("select ?, ? from T where X = ?")},
        {"a block's own variables after \": \" are no parameters",
         QStringLiteral("EXECUTE BLOCK (L0 INTEGER = :L0, P0 BIGINT = :p0) AS BEGIN\n"
                        "INSERT INTO T VALUES (: L0, : P0); INSERT INTO T VALUES (: L0, :L0); END"),
         {QStringLiteral("L0"), QStringLiteral("P0"), QStringLiteral("L0")},
         {QStringLiteral("L0"), QStringLiteral("P0")},
         QStringLiteral("EXECUTE BLOCK (L0 INTEGER = ?, P0 BIGINT = ?) AS BEGIN\n"
                        "INSERT INTO T VALUES (: L0, : P0); INSERT INTO T VALUES (: L0, ?); END")},
        {"letters, digits, _ and $ make a name; a colon before a digit is none",
         QStringLiteral("where A = :_x1$ and B = :1 and C = :Kwota_zł"),
         {QStringLiteral("_X1$"), QStringLiteral("KWOTA_ZŁ")},
         {QStringLiteral("_X1$"), QStringLiteral("KWOTA_ZŁ")},
         QStringLiteral("where A = ? and B = :1 and C = ?")},
        {"a name at the very end",
         QStringLiteral("X = :Last"),
         {QStringLiteral("LAST")},
         {QStringLiteral("LAST")},
         QStringLiteral("X = ?")},
        {"a quote left open keeps the rest as it stands",
         QStringLiteral("select ':a from T where X = :b"),
         {},
         {},
         QStringLiteral("select ':a from T where X = :b")},
        {"a comment left open keeps the rest as it stands",
         QStringLiteral("select 1 /* :a"),
         {},
         {},
         QStringLiteral("select 1 /* :a")},
        {"no text", QString(), {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sql::Parameters p;
        p.parse(c.text);
        EXPECT_TRUE(p.parsed());
        EXPECT_EQ(p.positions(), c.positions);
        EXPECT_EQ(p.names(), c.names);
        EXPECT_EQ(p.markedText(), c.marked);
    }
}

TEST(Parameters, ANewTextReplacesThePositionsOfTheOld)
{
    sql::Parameters p;
    p.parse(QStringLiteral("select :A, :B from T"));
    p.reset();
    EXPECT_FALSE(p.parsed());
    p.parse(QStringLiteral("select :C from T"));
    EXPECT_EQ(p.positions(), std::vector<QString>{QStringLiteral("C")});
    EXPECT_EQ(p.markedText(), QStringLiteral("select ? from T"));
    // A value the code page cannot hold is refused when it is bound.
    EXPECT_THROW(p.set(QStringLiteral("C"), QStringLiteral("\u4E2D")), sql::Error);
}

// Rows of a text, a blob and an integer column, packed cell by cell.
class PackedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.setColumns({sql::Rows::Column(sql::FieldKind::Text, QStringLiteral("S")),
                         sql::Rows::Column(sql::FieldKind::Blob, QStringLiteral("B")),
                         sql::Rows::Column(sql::FieldKind::Integer, QStringLiteral("N"))});
        for (int i = 0; i < 200000; ++i)
            longBlob.append(char(i * 7 % 256));
    }
    static void addText(sql::PackedRows &into, const QString *text)
    {
        const QByteArray bytes = text ? text::encode(*text) : QByteArray();
        into.addCell(!text, bytes.constData(), quint32(bytes.size()));
    }
    static void addBytes(sql::PackedRows &into, const QByteArray *bytes)
    {
        into.addCell(!bytes, bytes ? bytes->constData() : nullptr, bytes ? quint32(bytes->size()) : 0);
    }
    static void addNumber(sql::PackedRows &into, qint64 n)
    {
        char cell[8];
        std::memcpy(cell, &n, 8);
        into.addCell(false, cell, 8);
    }
    // One row: the text, the blob (null pointers for NULL) and the number.
    static void addRow(sql::PackedRows &into, const QString *text, const QByteArray *blob, qint64 n)
    {
        addText(into, text);
        addBytes(into, blob);
        addNumber(into, n);
        into.endRow();
    }
    // Every cell of a row as text, a NULL as "<null>".
    QStringList rowText(int row) const
    {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c)
            cells << (rows.isNull(row, c) ? QStringLiteral("<null>") : rows.text(row, c));
        return cells;
    }

    sql::Rows rows;
    QByteArray longBlob;
    const QString empty;
    const QString polish = QStringLiteral("Zażółć gęślą jaźń");
    const QByteArray noBytes;
};

TEST_F(PackedRowsTest, NullsEmptyCellsAndLongBlobsReadBackAsPacked)
{
    const QByteArray zeros("a\0b\0\0c", 6);
    addRow(rows.held(), nullptr, &noBytes, 7);
    addRow(rows.held(), &empty, nullptr, -12);
    addRow(rows.held(), &polish, &longBlob, 0);
    addRow(rows.held(), &polish, &zeros, 1234567890123LL);
    ASSERT_EQ(rows.count(), 4);

    struct Case {
        int row;
        QStringList text;
    };
    const Case cases[] = {
        {0, {QStringLiteral("<null>"), QString(), QStringLiteral("7")}},
        {1, {QString(), QStringLiteral("<null>"), QStringLiteral("-12")}},
        {2, {polish, text::decode(longBlob), QStringLiteral("0")}},
        {3, {polish, text::decode(zeros), QStringLiteral("1234567890123")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rowText(c.row), c.text);
    }
    // A blob's and a text's bytes as stored; an empty cell is not NULL.
    EXPECT_EQ(rows.bytes(2, 1), longBlob);
    EXPECT_EQ(rows.bytes(3, 1), zeros);
    EXPECT_EQ(rows.bytes(2, 0), text::encode(polish));
    EXPECT_FALSE(rows.isNull(0, 1));
    EXPECT_TRUE(rows.bytes(0, 1).isEmpty());
    EXPECT_TRUE(rows.bytes(1, 1).isEmpty());
    // A number's bytes are its text.
    EXPECT_EQ(rows.bytes(1, 2), QByteArray("-12"));
    // A cell out of range reads as NULL.
    for (const auto &[row, column] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 3}}) {
        EXPECT_TRUE(rows.isNull(row, column));
        EXPECT_TRUE(rows.text(row, column).isEmpty());
        EXPECT_TRUE(rows.bytes(row, column).isEmpty());
    }
    EXPECT_EQ(rows.columnIndex(QStringLiteral("b")), 1);
    EXPECT_THROW(rows.requireColumn(QStringLiteral("X")), sql::Error);
}

TEST_F(PackedRowsTest, ARowLeftUnendedLeavesNothing)
{
    addRow(rows.held(), &polish, &longBlob, 1);
    // A fetch that failed after two cells of its row.
    addText(rows.held(), &empty);
    addBytes(rows.held(), &longBlob);
    rows.held().dropUnended();
    addRow(rows.held(), nullptr, &noBytes, 2);
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rowText(1), (QStringList{QStringLiteral("<null>"), QString(), QStringLiteral("2")}));
    EXPECT_EQ(rows.bytes(0, 1), longBlob);

    // The same in rows read ahead: the rows handed over end where the last
    // whole row ends.
    sql::PackedRows ahead;
    addRow(ahead, &empty, nullptr, 3);
    addText(ahead, &polish);
    ahead.dropUnended();
    rows.setAhead(std::move(ahead), nullptr);
    rows.takeAllAhead();
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rowText(2), (QStringList{QString(), QStringLiteral("<null>"), QStringLiteral("3")}));
}

TEST_F(PackedRowsTest, RowsReadAheadAreServedInOrderThenTheirError)
{
    addRow(rows.held(), &polish, nullptr, 0);
    sql::PackedRows ahead;
    for (qint64 n = 1; n <= 4; ++n)
        addRow(ahead, n % 2 ? nullptr : &polish, n == 3 ? &longBlob : &noBytes, n);
    rows.setAhead(std::move(ahead), std::make_exception_ptr(std::runtime_error("read failed")));
    EXPECT_FALSE(rows.aheadDone());

    // One by one, then the rest at once; the rows held stay as they were.
    ASSERT_TRUE(rows.takeAhead());
    EXPECT_EQ(rows.count(), 2);
    rows.takeAllAhead();
    ASSERT_EQ(rows.count(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(rows.text(r, 2).toInt(), r);
    EXPECT_EQ(rows.text(0, 0), polish);
    EXPECT_TRUE(rows.isNull(3, 0));
    EXPECT_EQ(rows.bytes(3, 1), longBlob);
    EXPECT_FALSE(rows.takeAhead());

    // The error comes after the last row, once.
    EXPECT_TRUE(rows.aheadFailed());
    EXPECT_FALSE(rows.aheadDone());
    EXPECT_THROW(std::rethrow_exception(rows.takeAheadError()), std::runtime_error);
    EXPECT_FALSE(rows.aheadFailed());
    EXPECT_TRUE(rows.aheadDone());

    // Dropping the rows held keeps those read ahead; dropping all drops both.
    sql::PackedRows more;
    addRow(more, &empty, &noBytes, 5);
    addRow(more, &empty, &noBytes, 6);
    rows.setAhead(std::move(more), nullptr);
    ASSERT_TRUE(rows.takeAhead());
    rows.clearHeld();
    EXPECT_EQ(rows.count(), 0);
    ASSERT_TRUE(rows.takeAhead());
    EXPECT_EQ(rows.text(0, 2), QStringLiteral("6"));
    EXPECT_TRUE(rows.aheadDone());
    sql::PackedRows last;
    addRow(last, &empty, &noBytes, 7);
    rows.setAhead(std::move(last), nullptr);
    rows.clear();
    EXPECT_EQ(rows.count(), 0);
    EXPECT_FALSE(rows.takeAhead());
    EXPECT_TRUE(rows.aheadDone());
}

} // namespace
