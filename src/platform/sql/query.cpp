/*
 * Runs statements through the isc_ client API on behalf of Query. prepare allocates and prepares
 * the statement and describes its result columns into outDa_ and its parameters into inDa_; open
 * binds and executes a select and fetches its first row; execute runs any other statement, keeping
 * a single returned row and counting changed rows. Rows are packed into arena_ with each row's
 * start in rowOffsets_, fetched one by one or, when the connection reports handsOff, in batches
 * through ahead_. The navigation methods move current_ over rows read so far, fetching more on
 * demand, and DataSource relays the resulting signals.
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

StatementObserver &observer()
{
    // One observer shared by every query, created on first use.
    static StatementObserver o;
    return o;
}

std::unique_ptr<char[]> allocDa(int n)
{
    // At least one entry, so a statement with no columns or parameters still gets an area with
    // sqln 1; the bytes are zeroed before the header is set.
    const int count = std::max(n, 1);
    auto p = std::make_unique<char[]>(XSQLDA_LENGTH(count));
    std::memset(p.get(), 0, XSQLDA_LENGTH(count));
    XSQLDA *d = reinterpret_cast<XSQLDA *>(p.get());
    d->version = SQLDA_VERSION1;
    d->sqln = short(count);
    return p;
}

} // namespace detail

void setStatementObserver(StatementObserver o)
{
    // prepare calls the observer, when one is set, with each statement's marked text.
    observer() = std::move(o);
}

// ---------------------------------------------------------------- Query

Query::Query(Connection *connection, Transaction *transaction, QObject *parent)
    : QObject(parent), connection_(connection), transaction_(transaction)
{
    // The connection keeps a list of its queries; the destructor removes this one.
    if (connection_)
        connection_->queries_.push_back(this);
}

Query::~Query()
{
    // Server resources are released before the query leaves the connection's list.
    detach();
    if (connection_) {
        auto &v = connection_->queries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void Query::detach()
{
    // Releases the server resources; safe while the connection is still open.
    try {
        // If releasing throws, the error is swallowed and the handles and flags are cleared, so
        // the query counts as closed and unprepared.
        close();
        unprepare();
    } catch (...) {
        statement_ = 0;
        open_ = cursorOpen_ = false;
    }
}

void Query::requireConnection() const
{
    if (!connection_)
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
    connection_->requireOpen();
    if (!transaction_)
        throw Error(QStringLiteral("Zapytanie nie ma przypisanej transakcji"));
}

void Query::forgetHandles()
{
    // The rows fetched stay; the server's cursor and statement are gone.
    statement_ = 0;
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
}

void Query::setTransaction(Transaction *t)
{
    // Same transaction: nothing changes. Otherwise an open result is closed before switching.
    if (t == transaction_)
        return;
    close();
    transaction_ = t;
}

void Query::prepare()
{
    if (prepared())
        return;
    requireConnection();
    // Text parsed once per setSql; prepare after unprepare reuses paramOrder_ and preparedText_.
    if (!paramsParsed_)
        parseParams();
    transaction_->ensureActive();

    // Encoding before any server call makes an unencodable character throw before a statement
    // handle is allocated.
    const QByteArray text = encodeOrThrow(preparedText_);
    if (observer())
        observer()(preparedText_);

    connection_->run([&] {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_db_handle *db = connection_->handle();
        StatementHandle statement;
        // The handle is moved into statement_ only at the end, after every step has succeeded.
        isc_dsql_allocate_statement(status, db, statement.get());
        check(status, connection_);
        isc_stmt_handle *st = statement.get();

        // Room for 20 result columns at first; more are described again below into an area of the
        // reported size.
        auto out = allocDa(20);
        isc_tr_handle *tr = transaction_->handle();
        // 3 is the SQL dialect passed with the text.
        isc_dsql_prepare(status, tr, st, 0, text.constData(), 3, da(out));
        check(status, connection_);

        // Statement type.
        char item = isc_info_sql_stmt_type;
        char info[16];
        isc_dsql_sql_info(status, st, 1, &item, sizeof info, info);
        check(status, connection_);
        int stmtType = 0;
        // The reply holds the item tag, a 2-byte length and the value, read with isc_vax_integer.
        if (info[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(info + 1, 2));
            stmtType = int(isc_vax_integer(info + 3, len));
        }
        // Only these kinds may be opened as cursors; open refuses any other.
        isSelect_ = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;

        // Result columns.
        if (da(out)->sqld > da(out)->sqln) {
            out = allocDa(da(out)->sqld);
            isc_dsql_describe(status, st, 1, da(out));
            check(status, connection_);
        }
        const int nOut = da(out)->sqld;
        fields_.clear();
        size_t total = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            Field f;
            f.type = short(v.sqltype & ~1);
            f.scale = v.sqlscale;
            f.subType = v.sqlsubtype;
            f.length = v.sqllen;
            // Column names are the alias names, upper-cased; a negative alias length counts as
            // zero.
            f.name = decodeMessage(std::string(v.aliasname, size_t(std::max<short>(v.aliasname_length, 0))).c_str())
                         .toUpper();
            fields_.push_back(f);
            // Each column slot holds sqllen bytes plus a 2-byte length word, rounded up to 8: a
            // 10-byte column takes (10 + 2 + 7) & ~7 = 16 bytes.
            total += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        outBuffer_.assign(total + 8, 0);
        outNulls_.assign(size_t(std::max(nOut, 1)), 0);
        size_t off = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            v.sqldata = outBuffer_.data() + off;
            v.sqlind = &outNulls_[size_t(i)];
            // Every column is marked nullable so its indicator in outNulls_ is filled, which
            // packRow reads; outBuffer_ and outNulls_ must stay in place from here on.
            v.sqltype = short(v.sqltype | 1);
            off += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        outDa_ = std::move(out);

        // Parameters: each is sent as text in the connection's character set
        // (the server converts it to the column's kind), a blob id, or NULL.
        auto in = allocDa(int(paramOrder_.size()));
        if (!paramOrder_.empty()) {
            isc_dsql_describe_bind(status, st, 1, da(in));
            check(status, connection_);
            if (da(in)->sqld > da(in)->sqln) {
                in = allocDa(da(in)->sqld);
                isc_dsql_describe_bind(status, st, 1, da(in));
                check(status, connection_);
            }
            // A different count would misalign paramOrder_ with the described entries that
            // bindParams indexes in step.
            if (da(in)->sqld != short(paramOrder_.size()))
                throw Error(QStringLiteral("Liczba parametrów zapytania nie zgadza się z jego treścią"));
        }
        // At least one indicator even with no parameters.
        inNulls_.assign(size_t(std::max<int>(da(in)->sqld, 1)), 0);
        inTypes_.clear();
        inScales_.clear();
        for (int i = 0; i < da(in)->sqld; ++i) {
            inTypes_.push_back(short(da(in)->sqlvar[i].sqltype & ~1));
            inScales_.push_back(da(in)->sqlvar[i].sqlscale);
        }
        inDa_ = std::move(in);
        statement_ = statement.release();
    });
}

void Query::unprepare()
{
    close();
    // Statement already gone: only the close was needed.
    if (!statement_)
        return;
    isc_stmt_handle st = statement_;
    // statement_ and the descriptors are cleared before the drop, so the query counts as
    // unprepared even if the drop fails; the drop is skipped once the connection is gone.
    statement_ = 0;
    fields_.clear();
    outDa_.reset();
    inDa_.reset();
    if (connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_drop);
        });
        // The status is checked after run returns, so a failed drop throws after the query is
        // already unprepared.
        check(status, connection_);
    }
}

void Query::resetRows()
{
    folded_.clear();
    arena_.clear();
    rowOffsets_.clear();
    ahead_ = Ahead{};
    current_ = -1;
    // current_ -1 with bof_ and eof_ both true describes an empty result.
    eof_ = bof_ = true;
}

void Query::open()
{
    if (open_)
        return;
    requireConnection();
    prepare();
    if (!isSelect_)
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    transaction_->ensureActive();
    connection_->run([&] {
        {
            CallMark mark(connection_);
            // Parameters are bound on each open, so values changed since the last run are sent.
            bindParams();
            ISC_STATUS_ARRAY status;
            isc_tr_handle *tr = transaction_->handle();
            isc_stmt_handle st = statement_;
            // No output area: rows are read later by fetchOne into outDa_.
            isc_dsql_execute2(status, tr, &st, 1, inDa_ && da(inDa_)->sqld ? da(inDa_) : nullptr, nullptr);
            check(status, connection_);
        }
        cursorOpen_ = true;
        // cursorTransaction_ is the transaction blobs are read in while the cursor lives.
        cursorTransaction_ = transaction_;
        openedIn_ = transaction_;
        open_ = true;
        // Rows of an earlier open are dropped before the first fetch.
        resetRows();
        // The first row becomes current; a failure here leaves the query closed.
        try {
            if (fetchRow()) {
                current_ = 0;
                eof_ = false;
            }
        } catch (...) {
            // The cursor is closed and rows cleared so the query is left fully closed before the
            // error goes on.
            closeCursor();
            open_ = false;
            openedIn_ = nullptr;
            resetRows();
            throw;
        }
    });
    // Signals go out only after run returns; rowsFetched only when a row was read.
    bof_ = true;
    emit opened();
    if (!rowOffsets_.empty())
        emit rowsFetched(0, recordCount() - 1);
    emit currentChanged(current_);
}

void Query::closeCursor()
{
    if (!cursorOpen_)
        return;
    // Flags cleared before the server call, so a failed close still leaves the cursor counted as
    // closed.
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
    if (statement_ && connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = statement_;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_close);
        });
        // A cursor already closed by the server is not an error worth raising.
    }
}

void Query::close()
{
    if (!open_)
        return;
    closeCursor();
    open_ = false;
    cursorTransaction_ = nullptr;
    openedIn_ = nullptr;
    resetRows();
    emit closed();
    emit currentChanged(-1);
}

void Query::execute()
{
    requireConnection();
    prepare();
    transaction_->ensureActive();
    // Selects go through close and open, so they reuse the cursor path.
    if (isSelect_) {
        // A select run as a statement: its rows are read and dropped.
        close();
        open();
        return;
    }
    connection_->run([&] {
        CallMark mark(connection_);
        bindParams();
        ISC_STATUS_ARRAY status;
        isc_tr_handle *tr = transaction_->handle();
        isc_stmt_handle st = statement_;
        // An output area only when the statement has result columns, as EXECUTE PROCEDURE or
        // RETURNING do.
        XSQLDA *out = outDa_ && da(outDa_)->sqld ? da(outDa_) : nullptr;
        // Rows cleared before executing so packRow stores the returned row as row 0.
        resetRows();
        isc_dsql_execute2(status, tr, &st, 1, inDa_ && da(inDa_)->sqld ? da(inDa_) : nullptr, out);
        check(status, connection_);
        if (out) {
            // The single row of EXECUTE PROCEDURE or RETURNING is readable as the
            // current row until the next execute.
            packRow(transaction_, arena_, rowOffsets_);
            current_ = 0;
        }
        rowsAffected_ = 0;
        char items[] = {isc_info_sql_records};
        char info[64];
        isc_dsql_sql_info(status, &st, sizeof items, items, sizeof info, info);
        if (!failed(status) && info[0] == isc_info_sql_records) {
            // info + 3 skips the tag and length of the whole records item; then each entry is a
            // tag, a 2-byte length and a count, until isc_info_end. Example: 2 updated and 1
            // inserted rows give rowsAffected_ 3; other tags, such as select counts, are skipped.
            const char *p = info + 3;
            while (*p != isc_info_end) {
                const char tag = *p++;
                const short len = short(isc_vax_integer(p, 2));
                p += 2;
                const int count = int(isc_vax_integer(p, len));
                p += len;
                if (tag == isc_info_req_insert_count || tag == isc_info_req_update_count ||
                    tag == isc_info_req_delete_count)
                    rowsAffected_ += count;
            }
            // Added to the transaction's running count of changed rows.
            transaction_->changedRows_ += rowsAffected_;
        } else {
            // Counts that cannot be read: the statement may have changed rows.
            transaction_->changedRows_ += 1;
        }
    });
}

bool Query::fetchRow()
{
    // Rows already read ahead are served first, then a stored read-ahead error, so rows before a
    // failure come out in order.
    if (takeAhead())
        return true;
    if (ahead_.error)
        std::rethrow_exception(std::exchange(ahead_.error, nullptr));
    if (!cursorOpen_)
        return false;
    // On the windows' thread a server's rows come in batches from the
    // helper thread, so that a server that stops answering keeps no window
    // from painting; elsewhere (and on an embedded register) one by one.
    if (connection_ && connection_->handsOff()) {
        // After readAhead the call returns through takeAhead, the stored error or a closed cursor.
        readAhead();
        return fetchRow();
    }
    return fetchOne(arena_, rowOffsets_);
}

bool Query::fetchOne(std::vector<char> &arena, std::vector<size_t> &offsets)
{
    if (!cursorOpen_)
        return false;
    {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = statement_;
        const ISC_STATUS rc = isc_dsql_fetch(status, &st, 1, da(outDa_));
        // 100 means no more rows; any other result goes through check before the row is packed.
        if (rc != 100) {
            check(status, connection_);
            packRow(cursorTransaction_, arena, offsets);
            return true;
        }
    }
    // At the end the cursor is closed, so later calls return false without a server call.
    closeCursor();
    return false;
}

void Query::readAhead()
{
    // Every batch ends with rows, the cursor's end (it is closed then) or
    // an error: the rows before the error are served first, then it is
    // raised, as a read row by row would have met it.
    ahead_.arena.clear();
    ahead_.offsets.clear();
    ahead_.next = 0;
    connection_->run([this] {
        try {
            // A batch stops at kReadAheadRows rows, kReadAheadBytes arena bytes, the cursor's end
            // or an error.
            while (ahead_.offsets.size() < size_t(kReadAheadRows) && ahead_.arena.size() < kReadAheadBytes &&
                   fetchOne(ahead_.arena, ahead_.offsets)) {
            }
        } catch (...) {
            ahead_.error = std::current_exception();
        }
    });
}

bool Query::takeAhead()
{
    if (ahead_.next >= ahead_.offsets.size())
        return false;
    // A row ends where the next begins, the last at the arena's end: offsets [0, 40] in a 90-byte
    // arena give rows 0..40 and 40..90.
    const size_t from = ahead_.offsets[ahead_.next];
    const size_t to = ahead_.next + 1 < ahead_.offsets.size() ? ahead_.offsets[ahead_.next + 1] : ahead_.arena.size();
    rowOffsets_.push_back(arena_.size());
    arena_.insert(arena_.end(), ahead_.arena.begin() + std::ptrdiff_t(from), ahead_.arena.begin() + std::ptrdiff_t(to));
    // Once every row is taken, the batch is emptied so the next call returns false.
    if (++ahead_.next == ahead_.offsets.size()) {
        ahead_.arena.clear();
        ahead_.offsets.clear();
        ahead_.next = 0;
    }
    return true;
}

// Per column: a byte 1 for NULL else 0, a 4-byte size, then the data; a 3-byte varying text takes
// 8 bytes, a NULL 5. The row's start offset is recorded last.
void Query::packRow(Transaction *in, std::vector<char> &arena, std::vector<size_t> &offsets)
{
    // The row just received goes into the arena.
    ISC_STATUS_ARRAY status;
    const XSQLDA *out = da(outDa_);
    const size_t start = arena.size();
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        const bool null = *v.sqlind < 0;
        const short type = short(v.sqltype & ~1);
        QByteArray blob;
        const char *data = v.sqldata;
        quint32 size = 0;
        if (!null) {
            // Varying text: the 2-byte length word precedes the bytes.
            if (type == SQL_VARYING) {
                short len;
                std::memcpy(&len, v.sqldata, 2);
                data = v.sqldata + 2;
                size = quint32(len);
            } else if (type == SQL_BLOB) {
                // Blob contents are read at once, while the transaction is open.
                ISC_QUAD id;
                std::memcpy(&id, v.sqldata, sizeof id);
                BlobHandle handle;
                isc_db_handle *db = connection_->handle();
                // Read in the transaction the cursor ran in, which may differ from transaction_
                // now.
                isc_tr_handle *tr = in->handle();
                isc_open_blob2(status, db, tr, handle.get(), &id, 0, nullptr);
                check(status, connection_);
                char seg[kBlobSegment];
                for (;;) {
                    unsigned short got = 0;
                    const ISC_STATUS r = isc_get_segment(status, handle.get(), &got, sizeof seg, seg);
                    // isc_segment marks part of a segment larger than the buffer; appending and
                    // reading on gathers it whole.
                    if (r == 0 || status[1] == isc_segment) {
                        blob.append(seg, got);
                        continue;
                    }
                    if (status[1] == isc_segstr_eof)
                        break;
                    fail(connection_, status);
                }
                handle.close(status);
                data = blob.constData();
                size = quint32(blob.size());
            } else {
                // Fixed-length kinds copy sqllen bytes.
                size = quint32(v.sqllen);
            }
        }
        const size_t pos = arena.size();
        arena.resize(pos + 1 + 4 + size);
        arena[pos] = null ? 1 : 0;
        std::memcpy(arena.data() + pos + 1, &size, 4);
        if (size)
            std::memcpy(arena.data() + pos + 5, data, size);
    }
    offsets.push_back(start);
}

void Query::fetchAll()
{
    if (!open_)
        return;
    const int before = recordCount();
    // Without handsOff, rows are read straight into arena_.
    if (!connection_ || !connection_->handsOff()) {
        while (fetchRow()) {
        }
        if (recordCount() > before)
            emit rowsFetched(before, recordCount() - 1);
        return;
    }
    // The windows paint while the helper thread fetches, and what they
    // paint reads this query's rows: the rest of the rows are fetched into
    // buffers of their own and joined to the query's on this thread, after
    // the rows already read ahead.
    while (takeAhead()) {
    }
    // A stored read-ahead error stops further fetching; the rows already taken stay and it is
    // raised at the end.
    std::exception_ptr error = std::exchange(ahead_.error, nullptr);
    std::vector<char> arena;
    std::vector<size_t> offsets;
    if (!error) {
        connection_->run([&] {
            try {
                while (fetchOne(arena, offsets)) {
                }
            } catch (...) {
                error = std::current_exception();
            }
        });
    }
    // Local offsets start at 0 and are shifted by arena_'s size: a row at 30 with 500 bytes
    // already in arena_ becomes 530.
    const size_t base = arena_.size();
    rowOffsets_.reserve(rowOffsets_.size() + offsets.size());
    for (const size_t offset : offsets)
        rowOffsets_.push_back(base + offset);
    arena_.insert(arena_.end(), arena.begin(), arena.end());
    if (recordCount() > before)
        emit rowsFetched(before, recordCount() - 1);
    if (error)
        std::rethrow_exception(error);
}

bool Query::fetchInPlace()
{
    if (!open_)
        return false;
    // Only the newly fetched row is kept, as row 0, so memory does not grow over a long scan.
    folded_.clear();
    arena_.clear();
    rowOffsets_.clear();
    if (!fetchRow()) {
        current_ = -1;
        eof_ = true;
        return false;
    }
    current_ = 0;
    bof_ = eof_ = false;
    return true;
}

int Query::countRows()
{
    requireConnection();
    prepare();
    if (!isSelect_)
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    // A derived table needs a name for each of its columns.
    QStringList columns;
    // Example: three columns give ") as Counted (C1, C2, C3)" after the original lines.
    for (int i = 0; i < fieldCount(); ++i)
        columns << QStringLiteral("C%1").arg(i + 1);
    Query counter(connection_, transaction_);
    QStringList lines{QStringLiteral("select count(*) from (")};
    lines += sql_;
    lines << QStringLiteral(") as Counted (%1)").arg(columns.join(QStringLiteral(", ")));
    counter.setSql(lines);
    // The counter parses the same named markers and gets copies of the bound values.
    counter.params_ = params_;
    counter.positional_ = positional_;
    counter.open();
    return counter.text(0, 0).toInt();
}

void Query::setCurrent(int row)
{
    // currentChanged is emitted only on a real change.
    if (row == current_)
        return;
    current_ = row;
    emit currentChanged(current_);
}

void Query::first()
{
    if (!open_)
        return;
    bof_ = true;
    // No fetch: the first row read stays row 0.
    eof_ = rowOffsets_.empty();
    setCurrent(rowOffsets_.empty() ? -1 : 0);
}

void Query::next()
{
    if (!open_)
        return;
    // At the last row read, one more is fetched; when none comes only eof_ is set and current_
    // stays.
    if (current_ + 1 >= recordCount()) {
        const int before = recordCount();
        if (!fetchRow()) {
            eof_ = true;
            return;
        }
        emit rowsFetched(before, recordCount() - 1);
    }
    bof_ = false;
    eof_ = false;
    setCurrent(current_ + 1);
}

void Query::prior()
{
    if (!open_)
        return;
    // At row 0 or before, only bof_ is set.
    if (current_ <= 0) {
        bof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    setCurrent(current_ - 1);
}

void Query::last()
{
    if (!open_)
        return;
    // Every remaining row is read before moving to the last.
    fetchAll();
    eof_ = true;
    bof_ = rowOffsets_.empty();
    setCurrent(recordCount() - 1);
}

void Query::moveTo(int row)
{
    // Closed queries and places outside the rows read so far are ignored.
    if (!open_ || row < 0 || row >= recordCount())
        return;
    bof_ = eof_ = false;
    setCurrent(row);
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(Query *query, QObject *parent) : QObject(parent), query_(query)
{
    // Opening and closing both reset the source; fetched rows and moves of the current row are
    // relayed.
    connect(query, &Query::opened, this, &DataSource::reset);
    connect(query, &Query::closed, this, &DataSource::reset);
    connect(query, &Query::rowsFetched, this, &DataSource::rowsFetched);
    connect(query, &Query::currentChanged, this, &DataSource::currentChanged);
}

} // namespace sql
