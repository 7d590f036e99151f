/*
 * Prepares, runs and reads Firebird DSQL statements through the client library's isc_dsql calls.
 * prepare gets the server handle and learns whether the statement is a select. It lays out one
 * buffer for the result columns and has Parameters describe the inputs; handle_ is set only after
 * all of that succeeds. execute runs statements that yield at most one row, while openCursor,
 * fetch and closeCursor walk a select row by row. Each row lands in outBuffer_ and packRow copies
 * it out, and changed rows are added to the transaction's changedRows_.
 */
#include "platform/sql/statement.h"

#include "platform/sql/client.h"
#include "platform/sql/parameters.h"
#include "platform/sql/rows.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sql {

using namespace detail;

// Checks run in this order: a connection object, then an open connection, then an assigned
// transaction.
void Statement::requireConnection() const
{
    if (!connection_)
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
    connection_->requireOpen();
    if (!transaction_)
        throw Error(QStringLiteral("Zapytanie nie ma przypisanej transakcji"));
}

void Statement::prepare(Parameters &parameters, Rows &rows)
{
    if (prepared())
        return;
    requireConnection();
    // Names are parsed from the text only once; later prepares reuse the marked text.
    if (!parameters.parsed())
        parameters.parse(text());
    // Preparing needs a transaction handle, so one is started here when none is active.
    transaction_->ensureActive();

    const QString &marked = parameters.markedText();
    const QByteArray sent = encodeOrThrow(marked);
    if (observer())
        observer()(marked);

    connection_->run([&] {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_db_handle *db = connection_->handle();
        // StatementHandle owns the new handle until the release at the end, so a failing check
        // below leaves handle_ zero and the statement unprepared.
        StatementHandle statement;
        isc_dsql_allocate_statement(status, db, statement.get());
        check(status, connection_);
        isc_stmt_handle *st = statement.get();

        // Room for 20 columns at first; sqld then tells the real count, and a wider result is
        // described again into a larger area.
        auto out = allocDa(20);
        isc_tr_handle *tr = transaction_->handle();
        isc_dsql_prepare(status, tr, st, 0, sent.constData(), 3, da(out));
        check(status, connection_);

        // Statement type.
        char item = isc_info_sql_stmt_type;
        char info[16];
        isc_dsql_sql_info(status, st, 1, &item, sizeof info, info);
        check(status, connection_);
        int stmtType = 0;
        // The reply is a tag, a two-byte length and a value of that length; without the tag the
        // type stays 0 and the statement counts as no select.
        if (info[0] == isc_info_sql_stmt_type) {
            const short len = short(isc_vax_integer(info + 1, 2));
            stmtType = int(isc_vax_integer(info + 3, len));
        }
        isSelect_ = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;

        // Result columns.
        if (da(out)->sqld > da(out)->sqln) {
            out = allocDa(da(out)->sqld);
            isc_dsql_describe(status, st, 1, da(out));
            check(status, connection_);
        }
        const int nOut = da(out)->sqld;
        std::vector<Rows::Column> columns;
        columns.reserve(size_t(nOut));
        size_t total = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            Rows::Column f;
            f.type = short(v.sqltype & ~1);
            f.scale = v.sqlscale;
            f.subType = v.sqlsubtype;
            f.length = v.sqllen;
            // The alias is read by its explicit length, clamped at zero, so no terminator is
            // needed.
            f.name = decodeMessage(std::string(v.aliasname, size_t(std::max<short>(v.aliasname_length, 0))).c_str())
                         .toUpper();
            columns.push_back(f);
            // Each slot is the column length plus the two-byte VARYING prefix, rounded up to a
            // multiple of 8: sqllen 10 takes 16 bytes, sqllen 15 takes 24.
            total += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        rows.setColumns(std::move(columns));
        outBuffer_.assign(total + 8, 0);
        // At least one null flag, so the vector is not empty for a result without columns.
        outNulls_.assign(size_t(std::max(nOut, 1)), 0);
        size_t off = 0;
        for (int i = 0; i < nOut; ++i) {
            XSQLVAR &v = da(out)->sqlvar[i];
            v.sqldata = outBuffer_.data() + off;
            v.sqlind = &outNulls_[size_t(i)];
            // The low type bit marks each column nullable, so the server writes a null flag into
            // sqlind for every column.
            v.sqltype = short(v.sqltype | 1);
            off += (size_t(v.sqllen) + 2 + 7) & ~size_t(7);
        }
        outArea_ = std::move(out);

        parameters.describe(st, connection_);
        handle_ = statement.release();
    });
}

void Statement::unprepare()
{
    if (!handle_)
        return;
    isc_stmt_handle st = handle_;
    // Cleared before the server call, so the statement counts as unprepared even when freeing
    // fails and check throws.
    handle_ = 0;
    outArea_.reset();
    if (connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_drop);
        });
        check(status, connection_);
    }
}

bool Statement::execute(Parameters &parameters, Rows &rows)
{
    bool returned = false;
    connection_->run([&] {
        CallMark mark(connection_);
        parameters.bind(connection_, transaction_);
        ISC_STATUS_ARRAY status;
        isc_tr_handle *tr = transaction_->handle();
        isc_stmt_handle st = handle_;
        // The output area goes in only when there are result columns; otherwise no row comes back.
        XSQLDA *out = outArea_ && da(outArea_)->sqld ? da(outArea_) : nullptr;
        rows.clear();
        isc_dsql_execute2(status, tr, &st, 1, static_cast<XSQLDA *>(parameters.area()), out);
        check(status, connection_);
        if (out) {
            // The single row of EXECUTE PROCEDURE or RETURNING is readable as the
            // current row until the next execute.
            packRow(transaction_, rows.held());
            returned = true;
        }
        rowsAffected_ = 0;
        char items[] = {isc_info_sql_records};
        char info[64];
        isc_dsql_sql_info(status, &st, sizeof items, items, sizeof info, info);
        if (!failed(status) && info[0] == isc_info_sql_records) {
            // info[0] is the records tag and two length bytes follow, so sub-items start at info +
            // 3, each a tag, a two-byte length and a value.
            const char *p = info + 3;
            while (*p != isc_info_end) {
                const char tag = *p++;
                const short len = short(isc_vax_integer(p, 2));
                p += 2;
                const int count = int(isc_vax_integer(p, len));
                p += len;
                // Select counts are skipped: an update of 3 rows plus an insert of 2 gives 5.
                if (tag == isc_info_req_insert_count || tag == isc_info_req_update_count ||
                    tag == isc_info_req_delete_count)
                    rowsAffected_ += count;
            }
            transaction_->changedRows_ += rowsAffected_;
        } else {
            // Counts that cannot be read: the statement may have changed rows.
            transaction_->changedRows_ += 1;
        }
    });
    return returned;
}

void Statement::openCursor(Parameters &parameters)
{
    {
        CallMark mark(connection_);
        parameters.bind(connection_, transaction_);
        ISC_STATUS_ARRAY status;
        isc_tr_handle *tr = transaction_->handle();
        isc_stmt_handle st = handle_;
        isc_dsql_execute2(status, tr, &st, 1, static_cast<XSQLDA *>(parameters.area()), nullptr);
        check(status, connection_);
    }
    cursorOpen_ = true;
    // Fetched blobs are read in this transaction even if the statement is later moved to another.
    cursorTransaction_ = transaction_;
}

bool Statement::fetch(PackedRows &into)
{
    if (!cursorOpen_)
        return false;
    {
        CallMark mark(connection_);
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = handle_;
        const ISC_STATUS rc = isc_dsql_fetch(status, &st, 1, da(outArea_));
        // 100 means the cursor has no more rows; any other result is checked before the row is
        // packed.
        if (rc != 100) {
            check(status, connection_);
            packRow(cursorTransaction_, into);
            return true;
        }
    }
    closeCursor();
    return false;
}

void Statement::closeCursor()
{
    if (!cursorOpen_)
        return;
    // The flags are cleared first, so the statement counts as closed whatever the server answers.
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
    if (handle_ && connection_ && connection_->connected()) {
        ISC_STATUS_ARRAY status;
        isc_stmt_handle st = handle_;
        connection_->run([&] {
            CallMark mark(connection_);
            isc_dsql_free_statement(status, &st, DSQL_close);
        });
        // A cursor already closed by the server is not an error worth raising.
    }
}

void Statement::forgetHandles()
{
    // The rows fetched stay; the server's cursor and statement are gone.
    handle_ = 0;
    cursorOpen_ = false;
    cursorTransaction_ = nullptr;
}

void Statement::abandon()
{
    handle_ = 0;
    cursorOpen_ = false;
    // Unlike forgetHandles, the open mark goes too, so isOpen() turns false.
    openedIn_ = nullptr;
}

void Statement::packRow(Transaction *in, PackedRows &into)
{
    // The row just received goes into the rows, cell by cell.
    ISC_STATUS_ARRAY status;
    const XSQLDA *out = da(outArea_);
    try {
        for (int i = 0; i < out->sqld; ++i) {
            const XSQLVAR &v = out->sqlvar[i];
            const bool null = *v.sqlind < 0;
            const short type = short(v.sqltype & ~1);
            QByteArray blob;
            const char *data = v.sqldata;
            quint32 size = 0;
            if (!null) {
                if (type == SQL_VARYING) {
                    short len;
                    // The first two bytes hold the actual length; the text starts at sqldata + 2.
                    std::memcpy(&len, v.sqldata, 2);
                    data = v.sqldata + 2;
                    size = quint32(len);
                } else if (type == SQL_BLOB) {
                    // Blob contents are read at once, while the transaction is open.
                    ISC_QUAD id;
                    std::memcpy(&id, v.sqldata, sizeof id);
                    BlobHandle handle;
                    isc_db_handle *db = connection_->handle();
                    isc_tr_handle *tr = in->handle();
                    isc_open_blob2(status, db, tr, handle.get(), &id, 0, nullptr);
                    check(status, connection_);
                    char seg[kBlobSegment];
                    for (;;) {
                        unsigned short got = 0;
                        const ISC_STATUS r = isc_get_segment(status, handle.get(), &got, sizeof seg, seg);
                        // isc_segment means only part of a segment fitted; the part is kept and
                        // reading goes on.
                        if (r == 0 || status[1] == isc_segment) {
                            blob.append(seg, got);
                            continue;
                        }
                        if (status[1] == isc_segstr_eof)
                            break;
                        fail(connection_, status);
                    }
                    // blob outlives this branch until addCell below reads from it.
                    handle.close(status);
                    data = blob.constData();
                    size = quint32(blob.size());
                } else {
                    size = quint32(v.sqllen);
                }
            }
            into.addCell(null, data, size);
        }
    } catch (...) {
        // The unfinished row's cells are dropped before rethrowing, so only complete rows remain.
        into.dropUnended();
        throw;
    }
    into.endRow();
}

} // namespace sql
