/*
 * Starts, commits and rolls back a Firebird transaction on a connection. Each Transaction
 * registers in its connection's list while it lives; when destroyed, it detaches from every
 * statement that still points at it. start turns the text params_ into a transaction parameter
 * buffer. end closes this transaction's open queries, then commits or rolls back. A commit that
 * changed rows raises the connection's changes_ count. A lost connection makes end drop the handle
 * without asking the server.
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

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection *connection) : connection_(connection)
{
    if (connection_)
        connection_->transactions_.push_back(this);
}

Transaction::~Transaction()
{
    if (active()) {
        try {
            // Errors of the rollback are swallowed so destruction never throws.
            rollback();
        } catch (...) {
        }
    }
    if (connection_) {
        auto &v = connection_->transactions_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        // Statements left on this transaction get null, so they do not point at a destroyed
        // object.
        for (Query *q : connection_->queries_)
            if (q->statement_.transaction() == this)
                q->statement_.setTransaction(nullptr);
    }
}

void Transaction::start()
{
    if (!connection_)
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
    connection_->requireOpen();
    if (active())
        throw Error(QStringLiteral("Transakcja jest już aktywna"));
    std::string tpb;
    tpb += char(isc_tpb_version3);
    bool access = false;
    for (const QString &raw : params_) {
        const QString p = raw.trimmed().toLower();
        // "protected_read TABLE": others read the table but write none of it
        // until this transaction ends; refused while another has written it.
        if (p.startsWith(QLatin1String("protected_read "))) {
            // The prefix is 15 characters long; the rest names the table, upper-cased.
            const QByteArray table = p.mid(15).trimmed().toUpper().toLatin1();
            if (table.isEmpty() || table.size() > 63)
                throw Error(QStringLiteral("Nieznany parametr transakcji: %1").arg(p));
            tpb += char(isc_tpb_lock_read);
            // The table name goes in with a one-byte length, so "protected_read orders" adds
            // lock_read, 6, ORDERS, protected.
            tpb += char(table.size());
            tpb += table.toStdString();
            tpb += char(isc_tpb_protected);
            continue;
        }
        struct Map {
            const char *name;
            int tag;
        };
        static const Map map[] = {
            {"read_committed", isc_tpb_read_committed},
            {"rec_version", isc_tpb_rec_version},
            {"no_rec_version", isc_tpb_no_rec_version},
            {"nowait", isc_tpb_nowait},
            {"wait", isc_tpb_wait},
            {"concurrency", isc_tpb_concurrency},
            {"consistency", isc_tpb_consistency},
            {"read", isc_tpb_read},
            {"write", isc_tpb_write},
            {"no_auto_undo", isc_tpb_no_auto_undo},
        };
        bool known = false;
        for (const Map &m : map)
            if (p == QLatin1String(m.name)) {
                tpb += char(m.tag);
                known = true;
                if (m.tag == isc_tpb_read || m.tag == isc_tpb_write)
                    access = true;
            }
        // Blank entries are skipped; any other unlisted word is refused.
        if (!known && !p.isEmpty())
            throw Error(QStringLiteral("Nieznany parametr transakcji: %1").arg(p));
    }
    // Without an explicit read or write, write access is added: "read_committed" and "nowait"
    // yield version3, read_committed, nowait, write.
    if (!access)
        tpb += char(isc_tpb_write);
    isc_db_handle *db = connection_->handle();
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    connection_->run([&] {
        CallMark mark(connection_);
        isc_start_transaction(status, &h, 1, db, static_cast<unsigned short>(tpb.size()), tpb.data());
    });
    check(status, connection_);
    // Stored only after check succeeds, so a failed start leaves the transaction inactive.
    handle_ = h;
}

void Transaction::ensureActive()
{
    if (!active())
        start();
}

void Transaction::end(bool commit)
{
    if (!active())
        throw Error(QStringLiteral("Transakcja nie jest aktywna"));
    // With the server gone the transaction is gone too: nothing of it was
    // committed, so a rollback is done, and a commit is not.
    if (connection_ && connection_->lost_) {
        handle_ = 0;
        changedRows_ = 0;
        // For a commit, requireOpen is called on the lost connection before returning.
        if (commit)
            connection_->requireOpen();
        return;
    }
    // Queries whose cursor belongs to this transaction are closed first.
    if (connection_)
        for (Query *q : std::vector<Query *>(connection_->queries_))
            if (q->isOpen() && q->statement_.openedIn() == this &&
                std::find(connection_->queries_.begin(), connection_->queries_.end(), q) != connection_->queries_.end())
                q->close();
    // The server stopped answering while a cursor was closed.
    if (connection_ && connection_->lost_) {
        handle_ = 0;
        changedRows_ = 0;
        if (commit)
            connection_->requireOpen();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    auto call = [&] {
        CallMark mark(connection_);
        if (commit)
            isc_commit_transaction(status, &h);
        else
            isc_rollback_transaction(status, &h);
    };
    if (connection_)
        connection_->run(call);
    else
        call();
    if (failed(status)) {
        // A failed commit keeps the handle, so the transaction stays active and can still be
        // rolled back.
        if (!commit) {
            // A rollback that fails leaves nothing usable behind.
            handle_ = 0;
            changedRows_ = 0;
        }
        fail(connection_, status);
    }
    handle_ = 0;
    // Upkeep transactions and commits that changed nothing leave changes_ untouched.
    if (commit && changedRows_ > 0 && connection_ && !upkeep_)
        ++connection_->changes_;
    changedRows_ = 0;
}

void Transaction::commit()
{
    end(true);
}

void Transaction::rollback()
{
    end(false);
}

} // namespace sql
