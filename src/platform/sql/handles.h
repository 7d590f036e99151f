#pragma once

// Owners of the Firebird client's statement and blob handles, used inside the
// data layer: each frees its handle when it goes out of scope, on every path,
// unless the handle was released to a longer-lived owner or closed normally.

#include <ibase.h>

#include <utility>

namespace sql {

// Whether a status vector reports an error.
inline bool failed(const ISC_STATUS *status)
{
    return status[0] == 1 && status[1] != 0;
}

// Throws sql::Error with the database's text when a status vector reports
// an error.
void checkStatus(const ISC_STATUS *status);

// A statement handle; dropped when the holder ends.
class StatementHandle {
public:
    StatementHandle() = default;
    ~StatementHandle() { reset(); }
    StatementHandle(StatementHandle &&other) noexcept : handle_(std::exchange(other.handle_, 0)) { }
    StatementHandle &operator=(StatementHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;

    isc_stmt_handle *get() { return &handle_; }
    // Hands the handle to another owner; the holder no longer frees it.
    isc_stmt_handle release() { return std::exchange(handle_, 0); }
    void reset()
    {
        if (handle_) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &handle_, DSQL_drop);
            handle_ = 0;
        }
    }

private:
    isc_stmt_handle handle_ = 0;
};

// A blob handle, being written or read. close() ends it normally and reports
// an error; a holder that ends without close() cancels the blob (a blob
// being written is discarded).
class BlobHandle {
public:
    BlobHandle() = default;
    ~BlobHandle()
    {
        if (handle_) {
            ISC_STATUS_ARRAY status;
            isc_cancel_blob(status, &handle_);
        }
    }
    BlobHandle(BlobHandle &&other) noexcept : handle_(std::exchange(other.handle_, 0)) { }
    BlobHandle &operator=(BlobHandle &&other) noexcept
    {
        if (this != &other) {
            BlobHandle old(std::move(*this));
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    BlobHandle(const BlobHandle &) = delete;
    BlobHandle &operator=(const BlobHandle &) = delete;

    isc_blob_handle *get() { return &handle_; }
    // Closes the blob; the status vector tells whether that failed.
    void close(ISC_STATUS *status)
    {
        isc_close_blob(status, &handle_);
        if (!failed(status))
            handle_ = 0;
    }

private:
    isc_blob_handle handle_ = 0;
};

} // namespace sql
