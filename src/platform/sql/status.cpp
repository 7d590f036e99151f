/*
 * Turns Firebird status vectors into exceptions. statusText joins the client's formatted messages,
 * and kindOf sorts the failure into an ErrorKind. throwStatus packs the text, the first code and
 * the SQL code into an Error. fail runs before throwStatus on a connection with a handle: if the
 * call was cut, the login withdrawn or the server lost, it marks the connection lost and throws
 * ConnectionLost instead.
 */
#include "sql.h"
#include "platform/sql/address.h"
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

QString decodeMessage(const char *s)
{
    const QByteArray b(s);
    // Texts are tried as UTF-8 first; any replacement character sends the raw bytes to the
    // Windows-1250 decoder instead.
    QString u = QString::fromUtf8(b);
    if (u.contains(QChar::ReplacementCharacter))
        return text::decode(b);
    return u;
}

} // namespace detail

namespace {

// The kind of the failure a status vector reports.
ErrorKind kindOf(const ISC_STATUS *status)
{
    // Checked before the vector walk, on the first code only.
    if (status[1] == isc_no_priv)
        return ErrorKind::NoPrivilege;
    // An on-disk structure the engine does not read comes with the
    // structure found and the one supported: major and minor version each.
    // Every argument is a tag and a value; a counted string has two values.
    auto next = [](const ISC_STATUS *p) { return p + (*p == isc_arg_cstring ? 3 : 2); };
    for (const ISC_STATUS *p = status; *p != isc_arg_end; p = next(p)) {
        if (p[0] != isc_arg_gds || p[1] != isc_wrong_ods)
            continue;
        std::vector<ISC_STATUS> versions;
        for (const ISC_STATUS *a = next(p); *a != isc_arg_end && *a != isc_arg_gds; a = next(a))
            if (*a == isc_arg_number)
                versions.push_back(a[1]);
        // The first and third numbers are the major versions found and supported: found 10 against
        // supported 12 gives OlderStructure. With fewer than three numbers, the switch below
        // decides.
        if (versions.size() >= 3)
            return versions[0] < versions[2] ? ErrorKind::OlderStructure : ErrorKind::NewerStructure;
    }
    // Only the first error code is sorted here; later codes in the vector are ignored.
    switch (status[1]) {
    case isc_io_error:
    case isc_bad_db_format:
    case isc_wrong_ods:
    case isc_badodsver:
    case isc_bad_checksum:
    case isc_db_corrupt: return ErrorKind::NotADatabase;
    case isc_network_error:
    case isc_net_connect_err:
    case isc_net_connect_listen_err: return ErrorKind::Unreachable;
    case isc_login: return ErrorKind::LoginRefused;
    case isc_att_shutdown:
    case isc_shutdown: return ErrorKind::ConnectionEnded;
    case isc_deadlock:
    case isc_lock_conflict:
    case isc_update_conflict: return ErrorKind::Conflict;
    default: return ErrorKind::Other;
    }
}

} // namespace

namespace detail {

QString statusText(const ISC_STATUS *status)
{
    QStringList lines;
    const ISC_STATUS *p = status;
    char buf[1024];
    // fb_interpret advances p past each message it formats and returns 0 once none remain.
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        lines << decodeMessage(buf);
    QString msg = lines.join(QLatin1Char('\n'));
    if (msg.isEmpty())
        msg = QStringLiteral("Błąd bazy danych (kod %1)").arg(status[1]);
    return msg;
}

[[noreturn]] void throwStatus(const ISC_STATUS *status)
{
    throw Error(statusText(status), long(status[1]), int(isc_sqlcode(status)), kindOf(status));
}

bool tellsOfLostServer(const ISC_STATUS *status)
{
    auto next = [](const ISC_STATUS *p) { return p + (*p == isc_arg_cstring ? 3 : 2); };
    // Every error code in the vector is checked, not just the first, since a lost link can be
    // reported behind another error.
    for (const ISC_STATUS *p = status; *p != isc_arg_end; p = next(p)) {
        if (p[0] != isc_arg_gds)
            continue;
        switch (p[1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
        case isc_net_server_shutdown: return true;
        default: break;
        }
    }
    return false;
}

} // namespace detail

void fail(Connection *connection, const std::intptr_t *status)
{
    // A call the watch cut fails with whatever the client makes of the cut.
    if (connection && connection->handle_) {
        const QString text = statusText(status);
        const bool withdrawn = status[1] == isc_except && text.contains(kLoginWithdrawn);
        // The order of the reasons matters: a cut call is reported as Unanswered even when the
        // server also reports it ended.
        if (connection->cut_ || withdrawn || tellsOfLostServer(status)) {
            connection->lost_ = true;
            throw ConnectionLost(connection->databaseName_, text,
                                 connection->cut_ ? ConnectionLost::Why::Unanswered
                                     : withdrawn  ? ConnectionLost::Why::LoginWithdrawn
                                                  : ConnectionLost::Why::Ended);
        }
    }
    throwStatus(status);
}

ConnectionLost::ConnectionLost(const QString &databaseName, const QString &detail, Why why)
    : std::runtime_error("connection to the database server lost"), detail_(detail), why_(why)
{
    // "host/port" or "host"; a bracketed IPv6 address keeps its brackets off.
    QString server = splitDatabaseName(databaseName).server;
    const qsizetype slash = server.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 or a name ending in a bracket has no port part. A non-numeric port
    // leaves port_ unset but is still cut off.
    if (slash > 0 && !server.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const int port = server.mid(slash + 1).toInt(&ok);
        if (ok)
            port_ = port;
        server.truncate(slash);
    }
    // "[x]/3050" first loses its port, then its brackets, leaving x.
    if (server.startsWith(QLatin1Char('[')) && server.endsWith(QLatin1Char(']')))
        server = server.mid(1, server.size() - 2);
    host_ = server;
}

void checkStatus(const ISC_STATUS *status)
{
    check(status);
}

Error::Error(const QString &message, long code, int sqlCode, ErrorKind kind)
    : std::runtime_error(message.toStdString()), message_(message), code_(code), sqlCode_(sqlCode), kind_(kind)
{
}

} // namespace sql
