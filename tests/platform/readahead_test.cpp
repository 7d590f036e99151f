// A cursor read row by row on the windows' thread from a server (a report
// or an export walking its rows, a grid scrolled past the rows read): the
// rows come from the helper thread in batches, and come out exactly as a
// read of all rows at once on an embedded register gives them; a server
// that stops answering in the middle lets the windows paint while the read
// waits, and ends the read as a lost connection at the row it reached,
// never as a shorter list.

#include "platform/sql/sql.h"
#include "platform/ui/serverwait.h"

#include "support/firebirdserver.h"
#include "support/serverfixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

constexpr int kBatch = sql::kReadAheadRows;

const QString kTable =
    QStringLiteral("CREATE TABLE Wiersze (N INTEGER NOT NULL, S VARCHAR(200), B BLOB SUB_TYPE TEXT)");

// A derived table of the numbers 0..count-1 in its column I.
QString numbers(int count)
{
    return QStringLiteral("(SELECT FIRST %1 ROW_NUMBER() OVER () - 1 AS I FROM RDB$TYPES a, RDB$TYPES b) r").arg(count);
}

// `rows` rows 0..rows-1: a text, and a blob that is NULL, empty, short or
// `blobBytes` long in turn (Polish letters in each).
QString fill(int rows, int blobBytes)
{
    return QStringLiteral("INSERT INTO Wiersze (N, S, B) SELECT I, 'wiersz żółty ' || I, "
                          "CASE MOD(I, 4) WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'Zażółć ' || I "
                          "ELSE RPAD(CAST('Gęślą ' || I AS BLOB SUB_TYPE TEXT), %2, 'jaźń') END FROM %1")
        .arg(numbers(rows))
        .arg(blobBytes);
}

const QString kSelect = QStringLiteral("SELECT N, S, B FROM Wiersze ORDER BY N");

// Every row held as text, a NULL as "<null>".
QStringList rowText(const sql::Query &q, int row)
{
    QStringList cells;
    for (int c = 0; c < q.fieldCount(); ++c)
        cells << (q.isNull(row, c) ? QStringLiteral("<null>") : q.text(row, c));
    return cells;
}

enum class Walk { Next, InPlace };

// Reads the open query's rows one by one as a report does: with next(),
// or with fetchInPlace() (one row held at a time). `each` sees the number
// of rows read so far before every step.
std::vector<QStringList> walk(sql::Query &q, Walk how, const std::function<void(int)> &each = {})
{
    std::vector<QStringList> rows;
    if (how == Walk::Next) {
        for (q.first(); !q.eof(); q.next()) {
            rows.push_back(rowText(q, q.currentRow()));
            if (each)
                each(int(rows.size()));
        }
    } else {
        for (bool row = q.recordCount() > 0; row; row = q.fetchInPlace()) {
            EXPECT_EQ(q.recordCount(), 1);
            rows.push_back(rowText(q, 0));
            if (each)
                each(int(rows.size()));
        }
    }
    return rows;
}

class ReadAhead : public testsupport::FaultyOfficeTest {
protected:
    void SetUp() override
    {
        FaultyOfficeTest::SetUp();
        c = &connect();
        commit(*c, {kTable});
        t = transaction(*c);
    }
    void TearDown() override
    {
        t.reset();
        FaultyOfficeTest::TearDown();
    }
    sql::Connection *c = nullptr;
    std::unique_ptr<sql::Transaction> t;
};

// Row counts over the edges of a batch, and blobs large enough that the
// byte limit ends batches before the row limit: every walk gives the rows
// an embedded register gives, in order, with their NULLs, empty texts and
// blobs of several segments; the query counts as read to its end only
// after its last row.
TEST_F(ReadAhead, EveryRowComesInOrderAsAnEmbeddedReadGivesIt)
{
    struct Case {
        int rows;
        int blobBytes;
    };
    const Case cases[] = {{0, 40},    {1, 40}, {kBatch - 1, 40}, {kBatch, 40}, {kBatch + 1, 40}, {2 * kBatch + 1, 40},
                          {60, 70000}};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int serial = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << " rows, blobs of " << k.blobBytes << " bytes");
        commit(*c, {QStringLiteral("DELETE FROM Wiersze"), fill(k.rows, k.blobBytes)});

        // The same rows in an embedded register, read there at once.
        const QString path = folder.filePath(QStringLiteral("wiersze-%1.fdb").arg(++serial));
        sql::Connection::createDatabase(path, kTable + QLatin1Char(';') + fill(k.rows, k.blobBytes), false);
        sql::Connection embedded;
        embedded.setDatabaseName(path);
        embedded.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                            QStringLiteral("lc_ctype=WIN1250")});
        embedded.open();
        std::vector<QStringList> expected;
        {
            sql::Transaction et(&embedded);
            sql::Query eq(&embedded, &et);
            eq.setSql({kSelect});
            eq.open();
            eq.fetchAll();
            for (int r = 0; r < eq.recordCount(); ++r)
                expected.push_back(rowText(eq, r));
        }
        embedded.close();
        ASSERT_EQ(int(expected.size()), k.rows);
        if (k.rows > 3) {
            EXPECT_EQ(expected[3][2].size(), k.blobBytes);
        }

        for (Walk how : {Walk::Next, Walk::InPlace}) {
            SCOPED_TRACE(how == Walk::Next ? "next()" : "fetchInPlace()");
            t->ensureActive();
            sql::Query q(c, t.get());
            q.setSql({kSelect});
            q.open();
            bool doneEarly = false;
            const auto rows = walk(q, how, [&](int read) {
                if (read < k.rows && q.allFetched())
                    doneEarly = true;
            });
            EXPECT_FALSE(doneEarly) << "the query said it was read to its end before its last row";
            EXPECT_TRUE(q.allFetched());
            EXPECT_TRUE(rows == expected);
            if (how == Walk::Next) {
                EXPECT_EQ(q.recordCount(), k.rows);
            }
            t->commit();
        }
    }
}

// An error the server meets in the middle of the rows (a division by zero
// at one row) comes out at that row, after every row before it, as a read
// of one row at a time meets it; and closing a query in the middle of its
// rows drops those read ahead: opened again it starts at the first row.
TEST_F(ReadAhead, AnErrorComesAtItsRowAndAClosedQueryStartsAgain)
{
    commit(*c, {fill(3 * kBatch, 40)});
    const int failing = kBatch + 44;
    for (Walk how : {Walk::Next, Walk::InPlace}) {
        SCOPED_TRACE(how == Walk::Next ? "next()" : "fetchInPlace()");
        t->ensureActive();
        sql::Query q(c, t.get());
        q.setSql({QStringLiteral("SELECT N, 1000 / (%1 - N) FROM Wiersze ORDER BY N").arg(failing)});
        q.open();
        int read = 0;
        EXPECT_THROW(walk(q, how, [&read](int n) { read = n; }), sql::Error);
        EXPECT_EQ(read, failing);
        EXPECT_FALSE(c->lost());
        t->rollback();
    }

    t->ensureActive();
    sql::Query q(c, t.get());
    q.setSql({kSelect});
    q.open();
    for (int i = 0; i < kBatch / 2; ++i)
        q.next();
    EXPECT_EQ(q.text(q.currentRow(), 0), QString::number(kBatch / 2));
    EXPECT_FALSE(q.allFetched());
    q.close();
    EXPECT_TRUE(q.allFetched());
    q.open();
    EXPECT_EQ(q.text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(int(walk(q, Walk::Next).size()), 3 * kBatch);
    t->commit();
}

// A walk over many rows with the server stopped in the middle, with a short
// bound on the wait: a clock of the windows' thread keeps ticking while the
// read waits, and the read ends as a server that did not answer, after the
// rows read in order before it; nothing of it reads as the end of the rows.
TEST_F(ReadAhead, AServerStoppedInTheMiddleOfAWalkLetsTheWindowsPaintAndEndsItAsLost)
{
    const auto bound = std::chrono::milliseconds(1500);
    sql::setAnswerBound(bound);
    // Enough rows that the client's own buffer cannot hold what is left.
    const int total = 30000;
    commit(
        *c,
        {QStringLiteral("INSERT INTO Wiersze (N, S) SELECT I, RPAD('wiersz ' || I, 200, '.') FROM ") + numbers(total)});
    for (Walk how : {Walk::Next, Walk::InPlace}) {
        SCOPED_TRACE(how == Walk::Next ? "next()" : "fetchInPlace()");
        if (c->lost())
            c->open();
        ownServer().resume();
        t = transaction(*c);
        t->ensureActive();
        sql::Query q(c, t.get());
        q.setSql({QStringLiteral("SELECT N, S FROM Wiersze ORDER BY N")});
        q.open();

        QElapsedTimer since;
        qint64 last = 0;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer clock;
        clock.setInterval(50);
        QObject::connect(&clock, &QTimer::timeout, &clock, [&] {
            const qint64 now = since.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++ticks;
        });
        std::vector<int> seen;
        qint64 waited = -1;
        QString outcome = QStringLiteral("read to the end");
        try {
            walk(q, how, [&](int read) {
                seen.push_back(q.text(q.currentRow() < 0 ? 0 : q.currentRow(), 0).toInt());
                if (read == 10) {
                    ownServer().pause();
                    since.start();
                    clock.start();
                }
            });
        } catch (const sql::ConnectionLost &lost) {
            outcome = lost.unanswered() ? QStringLiteral("unanswered") : QStringLiteral("lost");
            waited = since.elapsed();
            const qint64 now = since.elapsed();
            longestGap = std::max(longestGap, now - last);
        }
        clock.stop();
        ownServer().resume();
        ASSERT_EQ(outcome, QStringLiteral("unanswered"));
        EXPECT_GE(waited, bound.count() - 100);
        EXPECT_LT(longestGap, 1000) << "the windows' thread stood still for " << longestGap << " ms";
        EXPECT_GT(ticks, int(bound.count() / 1000));
        EXPECT_LT(int(seen.size()), total);
        for (size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], int(i)) << "a row out of order";
        EXPECT_TRUE(c->lost());
        t.reset();
    }
}

// The rest of a list read at once (a grid's load, End in a grid) while the
// windows paint: what they paint reads the query's rows, so those stay as
// they were until the read is over, even when the server pauses in the
// middle; then every row is there, in order.
TEST_F(ReadAhead, TheRowsTheWindowsPaintStayStillWhileTheRestAreRead)
{
    const int total = 30000;
    commit(
        *c,
        {QStringLiteral("INSERT INTO Wiersze (N, S) SELECT I, RPAD('wiersz ' || I, 200, '.') FROM ") + numbers(total)});
    sql::Query q(c, t.get());
    q.setSql({QStringLiteral("SELECT N, S FROM Wiersze ORDER BY N")});
    q.open();
    const int before = q.recordCount();
    ASSERT_GT(before, 0);
    ASSERT_LT(before, total);
    const QString firstRow = q.text(0, 1);

    std::vector<int> countsSeen;
    bool firstRowChanged = false;
    int ticks = 0;
    QTimer clock;
    clock.setInterval(20);
    QObject::connect(&clock, &QTimer::timeout, &clock, [&] {
        if (++ticks == 10)
            ownServer().resume();
        countsSeen.push_back(q.recordCount());
        firstRowChanged = firstRowChanged || q.text(0, 1) != firstRow;
    });
    // The client holds the first rows; the rest wait for the server.
    ownServer().pause();
    clock.start();
    q.fetchAll();
    clock.stop();
    ownServer().resume();

    ASSERT_GE(ticks, 10);
    for (const int count : countsSeen)
        ASSERT_EQ(count, before) << "the rows changed under the windows while the rest were read";
    EXPECT_FALSE(firstRowChanged);
    ASSERT_EQ(q.recordCount(), total);
    for (int r = 0; r < total; r += 997)
        ASSERT_EQ(q.text(r, 0).toInt(), r);
    EXPECT_EQ(q.text(total - 1, 0).toInt(), total - 1);
}

} // namespace
