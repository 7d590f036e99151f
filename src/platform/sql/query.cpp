#include "platform/sql/sql.h"

#include "platform/sql/client.h"
#include "platform/text/cp1250.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

namespace sql {

using namespace detail;

namespace detail {

StatementObserver &observer()
{
    static StatementObserver o;
    return o;
}

std::unique_ptr<char[]> allocDa(int n)
{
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
    observer() = std::move(o);
}

// ---------------------------------------------------------------- Query

Query::Query(Connection *connection, Transaction *transaction, QObject *parent)
    : QObject(parent), statement_(connection, transaction)
{
    if (connection)
        connection->queries_.push_back(this);
}

Query::~Query()
{
    detach();
    if (Connection *c = statement_.connection()) {
        auto &v = c->queries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void Query::detach()
{
    // Releases the server resources; safe while the connection is still open.
    try {
        close();
        unprepare();
    } catch (...) {
        statement_.abandon();
    }
}

void Query::setTransaction(Transaction *t)
{
    if (t == statement_.transaction())
        return;
    close();
    statement_.setTransaction(t);
}

void Query::setSql(const QStringList &lines)
{
    close();
    unprepare();
    statement_.setLines(lines);
    params_.reset();
}

void Query::clearSql()
{
    setSql({});
}

void Query::addSql(const QString &line)
{
    QStringList l = sql();
    // A line may itself hold line breaks; each piece is a line of its own.
    l << line.split(QLatin1Char('\n'));
    Parameters keep;
    keep.copyValues(params_);
    setSql(l);
    params_.copyValues(keep);
}

void Query::copyStatement(const Query &from)
{
    Parameters values;
    values.copyValues(from.params_);
    setSql(from.sql());
    params_.copyValues(values);
}

void Query::prepare()
{
    statement_.prepare(params_, rows_);
}

void Query::unprepare()
{
    close();
    if (!statement_.prepared())
        return;
    rows_.clearColumns();
    statement_.unprepare();
}

void Query::resetRows()
{
    rows_.clear();
    resetPosition();
}

void Query::resetPosition()
{
    current_ = -1;
    eof_ = bof_ = true;
}

void Query::open()
{
    if (isOpen())
        return;
    statement_.requireConnection();
    prepare();
    if (!statement_.isSelect())
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    statement_.transaction()->ensureActive();
    statement_.connection()->run([&] {
        statement_.openCursor(params_);
        statement_.markOpen();
        resetRows();
        // The first row becomes current; a failure here leaves the query closed.
        try {
            if (fetchRow()) {
                current_ = 0;
                eof_ = false;
            }
        } catch (...) {
            statement_.closeCursor();
            statement_.markClosed();
            resetRows();
            throw;
        }
    });
    bof_ = true;
    emit opened();
    if (recordCount() > 0)
        emit rowsFetched(0, recordCount() - 1);
    emit currentChanged(current_);
}

void Query::close()
{
    if (!isOpen())
        return;
    statement_.closeCursor();
    statement_.markClosed();
    resetRows();
    emit closed();
    emit currentChanged(-1);
}

void Query::execute()
{
    statement_.requireConnection();
    prepare();
    statement_.transaction()->ensureActive();
    if (statement_.isSelect()) {
        // A select run as a statement: its rows are read and dropped.
        close();
        open();
        return;
    }
    bool returned = false;
    try {
        returned = statement_.execute(params_, rows_);
    } catch (...) {
        // The rows held are dropped once the values are bound.
        if (rows_.count() == 0)
            resetPosition();
        throw;
    }
    resetPosition();
    if (returned)
        current_ = 0;
}

bool Query::fetchRow()
{
    if (rows_.takeAhead())
        return true;
    if (rows_.aheadFailed())
        std::rethrow_exception(rows_.takeAheadError());
    if (!statement_.cursorOpen())
        return false;
    // On the windows' thread a server's rows come in batches from the
    // helper thread, so that a server that stops answering keeps no window
    // from painting; elsewhere (and on an embedded register) one by one.
    if (statement_.connection() && statement_.connection()->handsOff()) {
        readAhead(size_t(kReadAheadRows), kReadAheadBytes);
        return fetchRow();
    }
    return statement_.fetch(rows_.held());
}

void Query::readAhead(size_t maxRows, size_t maxBytes)
{
    // Every read ends with rows, the cursor's end (it is closed then) or an
    // error: the rows before the error are served first, then it is raised,
    // as a read row by row would have met it. The rows are read into a
    // buffer of their own and handed to the query's rows on this thread
    // once the read is over: the windows paint while the helper thread
    // reads, and what they paint reads the rows held.
    PackedRows batch;
    std::exception_ptr error;
    statement_.connection()->run([&] {
        try {
            while (batch.rowCount() < maxRows && batch.byteCount() < maxBytes && statement_.fetch(batch)) {
            }
        } catch (...) {
            error = std::current_exception();
        }
    });
    rows_.setAhead(std::move(batch), std::move(error));
}

void Query::fetchAll()
{
    if (!isOpen())
        return;
    const int before = recordCount();
    if (!statement_.connection() || !statement_.connection()->handsOff()) {
        while (fetchRow()) {
        }
        if (recordCount() > before)
            emit rowsFetched(before, recordCount() - 1);
        return;
    }
    // The rows read ahead, then the rest read ahead with no limit; the
    // rows held stay as they are until every row is read.
    rows_.takeAllAhead();
    if (!rows_.aheadFailed() && statement_.cursorOpen()) {
        readAhead(std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max());
        rows_.takeAllAhead();
    }
    if (recordCount() > before)
        emit rowsFetched(before, recordCount() - 1);
    if (rows_.aheadFailed())
        std::rethrow_exception(rows_.takeAheadError());
}

bool Query::fetchInPlace()
{
    if (!isOpen())
        return false;
    rows_.clearHeld();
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
    statement_.requireConnection();
    prepare();
    if (!statement_.isSelect())
        throw Error(QStringLiteral("Zapytanie nie zwraca wierszy"));
    // A derived table needs a name for each of its columns.
    QStringList columns;
    for (int i = 0; i < fieldCount(); ++i)
        columns << QStringLiteral("C%1").arg(i + 1);
    Query counter(statement_.connection(), statement_.transaction());
    QStringList lines{QStringLiteral("select count(*) from (")};
    lines += sql();
    lines << QStringLiteral(") as Counted (%1)").arg(columns.join(QStringLiteral(", ")));
    counter.setSql(lines);
    counter.params_.copyValues(params_);
    counter.open();
    return counter.text(0, 0).toInt();
}

void Query::setCurrent(int row)
{
    if (row == current_)
        return;
    current_ = row;
    emit currentChanged(current_);
}

void Query::first()
{
    if (!isOpen())
        return;
    bof_ = true;
    eof_ = recordCount() == 0;
    setCurrent(recordCount() == 0 ? -1 : 0);
}

void Query::next()
{
    if (!isOpen())
        return;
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
    if (!isOpen())
        return;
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
    if (!isOpen())
        return;
    fetchAll();
    eof_ = true;
    bof_ = recordCount() == 0;
    setCurrent(recordCount() - 1);
}

void Query::moveTo(int row)
{
    if (!isOpen() || row < 0 || row >= recordCount())
        return;
    bof_ = eof_ = false;
    setCurrent(row);
}

int Query::requireField(const QString &name) const
{
    return rows_.requireColumn(name);
}

QString Query::fieldText(const QString &name) const
{
    return text(current_, requireField(name));
}

bool Query::isNull(const QString &name) const
{
    return isNull(current_, requireField(name));
}

QByteArray Query::fieldBytes(const QString &name) const
{
    return bytes(current_, requireField(name));
}

bool Query::locate(const QString &field, const QString &value, Locate mode)
{
    if (!isOpen())
        return false;
    const int col = requireField(field);
    fetchAll();
    int found = -1;
    if (mode == Locate::PrefixIgnoreCase) {
        found = findPrefix({{Prefix{field, value}}});
    } else {
        for (int r = 0; r < recordCount() && found < 0; ++r)
            if (text(r, col) == value)
                found = r;
    }
    if (found < 0)
        return false;
    bof_ = eof_ = false;
    setCurrent(found);
    return true;
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(Query *query, QObject *parent) : QObject(parent), query_(query)
{
    connect(query, &Query::opened, this, &DataSource::reset);
    connect(query, &Query::closed, this, &DataSource::reset);
    connect(query, &Query::rowsFetched, this, &DataSource::rowsFetched);
    connect(query, &Query::currentChanged, this, &DataSource::currentChanged);
}

} // namespace sql
