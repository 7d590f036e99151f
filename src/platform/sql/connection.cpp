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

namespace {

QStringList splitScript(const QString &script)
{
    // Statements end at ";" outside quotes and comments.
    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype j = script.indexOf(c, i + 1);
            const qsizetype end = j < 0 ? n - 1 : j;
            cur += script.mid(i, end - i + 1);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
            cur += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 1;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

} // namespace

void shutdownEngine()
{
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

// ---------------------------------------------------------------- Connection

Connection::Connection()
{
    Watch::instance().add(this);
}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
    Watch::instance().remove(this);
    for (Transaction *t : transactions_)
        t->connection_ = nullptr;
    for (Query *q : queries_)
        q->statement_.dropConnection();
}

std::string Connection::parameterBlock(bool creating) const
{
    std::string dpb;
    dpb += char(isc_dpb_version1);
    auto add = [&dpb](char tag, const QByteArray &value) {
        if (value.size() > 255)
            throw Error(QStringLiteral("Parametr połączenia jest za długi"));
        dpb += tag;
        dpb += char(value.size());
        dpb.append(value.constData(), size_t(value.size()));
    };
    for (const QString &line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QByteArray value = (eq < 0 ? QString() : line.mid(eq + 1)).toUtf8();
        if (key == QLatin1String("user_name"))
            add(char(isc_dpb_user_name), value);
        else if (key == QLatin1String("password"))
            add(char(isc_dpb_password), value);
        else if (key == QLatin1String("lc_ctype"))
            add(char(isc_dpb_lc_ctype), value);
        else if (key == QLatin1String("sql_role_name"))
            add(char(isc_dpb_sql_role_name), value);
        else if (key == QLatin1String("force_write")) {
            // Whether every page is written through to the disk at once; kept
            // in the file's header. Only bulk loads switch it off for a while.
            dpb += char(isc_dpb_force_write);
            dpb += char(1);
            dpb += char(value.trimmed() == "0" ? 0 : 1);
        } else if (!key.isEmpty())
            throw Error(QStringLiteral("Nieznany parametr połączenia: %1").arg(key));
    }
    dpb += char(isc_dpb_sql_dialect);
    dpb += char(1);
    dpb += char(3);
    // The client's settings of this connection. To a server: the traffic
    // encrypted or no connection, and only the SRP login, which sends no
    // password and no hash of one (the legacy login's hash of the first
    // eight characters could be collected by anyone posing as the server).
    QByteArray config;
    if (cachePages_ > 0)
        config += QByteArray("DefaultDbCachePages = ") + QByteArray::number(cachePages_) + '\n';
    if (splitDatabaseName(databaseName_).remote())
        config += QByteArray("WireCrypt = Required\nAuthClient = Srp256, Srp\n");
    if (!config.isEmpty())
        add(char(isc_dpb_config), config);
    if (creating) {
        // A register's database: pages of 8 KiB, its texts in WIN1250.
        const quint32 pageSize = 8192;
        dpb += char(isc_dpb_page_size);
        dpb += char(4);
        dpb.append(reinterpret_cast<const char *>(&pageSize), 4);
        add(char(isc_dpb_set_db_charset), QByteArrayLiteral("WIN1250"));
    }
    return dpb;
}

void Connection::open()
{
    const bool wasLost = lost_;
    if (lost_)
        forget();
    if (connected())
        return;
    std::string dpb = parameterBlock(false);
    const QByteArray name = QFileInfo(databaseName_).isRelative() && !databaseName_.contains(QLatin1Char(':'))
        ? QFileInfo(databaseName_).absoluteFilePath().toUtf8()
        : databaseName_.toUtf8();
    // A server that takes the connection but does not answer: the client
    // gives up after the bound, as on a server that cannot be reached.
    const bool remote = splitDatabaseName(databaseName_).remote();
    remote_ = remote;
    const qint32 seconds = qint32((boundMs().load() + 999) / 1000);
    if (remote) {
        dpb += char(isc_dpb_connect_timeout);
        dpb += char(4);
        dpb.append(reinterpret_cast<const char *>(&seconds), 4);
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    qint64 took = 0;
    run([&] {
        const qint64 start = clockMs();
        isc_attach_database(status, short(name.size()), name.constData(), &h, short(dpb.size()), dpb.data());
        took = clockMs() - start;
    });
    // A lost connection that cannot be made again is still lost.
    lost_ = wasLost && failed(status);
    if (remote && failed(status) && status[1] == isc_connect_reject && took >= seconds * 1000 - 100)
        throw Error(QStringLiteral("Serwer baz danych nie odpowiedział w ciągu %1 s.\n").arg(seconds) +
                        statusText(status),
                    long(status[1]), int(isc_sqlcode(status)), ErrorKind::Unreachable);
    check(status);
    cut_ = false;
    handle_ = h;
}

void Connection::close()
{
    if (lost_) {
        forget();
        return;
    }
    if (!connected())
        return;
    for (Query *q : std::vector<Query *>(queries_))
        q->detach();
    for (Transaction *t : transactions_)
        if (t->active()) {
            try {
                t->rollback();
            } catch (const Error &) {
            } catch (const ConnectionLost &) {
            }
        }
    if (lost_) {
        forget();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    run([&] {
        CallMark mark(this);
        isc_detach_database(status, &h);
    });
    // A connection the server would not let go stays open: the file is
    // still in use and nothing may treat it as closed; one whose server is
    // gone is let go.
    if (failed(status) && (cut_ || tellsOfLostServer(status))) {
        lost_ = true;
        forget();
        return;
    }
    check(status);
    handle_ = 0;
}

void Connection::forget()
{
    for (Query *q : queries_)
        q->statement_.forgetHandles();
    for (Transaction *t : transactions_) {
        t->handle_ = 0;
        t->changedRows_ = 0;
    }
    if (handle_) {
        // The client still holds its side of the attachment: it is let go
        // whatever it says (the server has nothing left of it).
        ISC_STATUS_ARRAY status;
        isc_db_handle h = handle_;
        run([&] {
            CallMark mark(this);
            isc_detach_database(status, &h);
        });
    }
    handle_ = 0;
    lost_ = false;
    cut_ = false;
}

void Connection::requireOpen() const
{
    if (lost_)
        throw ConnectionLost(databaseName_, QString(),
                             cut_ ? ConnectionLost::Why::Unanswered : ConnectionLost::Why::Ended);
    if (!connected())
        throw Error(QStringLiteral("Brak połączenia z bazą danych"));
}

int Connection::databaseInfo(char item)
{
    requireOpen();
    const char items[] = {item, char(isc_info_end)};
    char result[32] = {};
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    run([&] {
        CallMark mark(this);
        isc_database_info(status, &h, short(sizeof items), items, short(sizeof result), result);
    });
    check(status, this);
    if (result[0] != item)
        return 0;
    const short length = short(isc_vax_integer(result + 1, 2));
    if (length <= 0 || length > 4)
        return 0;
    return int(isc_vax_integer(result + 3, length));
}

int Connection::cachePages()
{
    return databaseInfo(char(isc_info_num_buffers));
}

void Connection::ping()
{
    databaseInfo(char(isc_info_ods_version));
}

void Connection::abortWait()
{
    isc_db_handle h = handle_;
    if (!h)
        return;
    ISC_STATUS_ARRAY status;
    fb_cancel_operation(status, &h, fb_cancel_abort);
}

int Connection::storedCachePages()
{
    return databaseInfo(char(isc_info_set_page_buffers));
}

void Connection::createDatabase(const QString &path, const QString &script, bool forcedWrites, const QString &user,
                                const QString &password)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("Plik %1 już istnieje; nie zostanie nadpisany.").arg(path));
    const QString create =
        QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250")
            .arg(QString(path).replace(QLatin1Char('\''), QStringLiteral("''")), user, password);
    const QByteArray createBytes = create.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &db, &tr, 0, createBytes.constData(), 3, nullptr);
    check(status);
    isc_detach_database(status, &db);
    check(status);

    // The schema is written without waiting for the disk at every commit;
    // the finished file then gets the write mode asked for.
    const QStringList params = {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
                                QStringLiteral("lc_ctype=WIN1250")};
    {
        Connection c;
        c.setDatabaseName(path);
        c.setParams(params + QStringList{QStringLiteral("force_write=0")});
        try {
            c.open();
            Transaction t(&c);
            Query q(&c, &t);
            for (const QString &stmt : splitScript(script)) {
                q.setSql({stmt});
                q.execute();
                // Data definition must be committed before later statements use it.
                t.commit();
            }
            c.close();
        } catch (const Error &) {
            c.close();
            c.dropFile();
            throw;
        }
    }
    if (forcedWrites) {
        Connection c;
        c.setDatabaseName(path);
        c.setParams(params + QStringList{QStringLiteral("force_write=1")});
        c.open();
        c.close();
    }
}

void Connection::createOnServer(const QString &script)
{
    if (connected())
        throw Error(QStringLiteral("Połączenie jest już otwarte"));
    if (!splitDatabaseName(databaseName_).remote())
        throw Error(QStringLiteral("%1 nie jest nazwą bazy danych na serwerze").arg(databaseName_));
    std::string dpb = parameterBlock(true);
    const QByteArray name = databaseName_.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_create_database(status, short(name.size()), name.constData(), &h, short(dpb.size()), dpb.data(), 0);
    check(status);
    handle_ = h;
    remote_ = true;
    try {
        Transaction t(this);
        Query q(this, &t);
        for (const QString &stmt : splitScript(script)) {
            q.setSql({stmt});
            q.execute();
            // Data definition must be committed before later statements use it.
            t.commit();
        }
    } catch (const Error &) {
        ISC_STATUS_ARRAY dropStatus;
        isc_db_handle dh = handle_;
        isc_drop_database(dropStatus, &dh);
        handle_ = 0;
        throw;
    }
}

void Connection::dropFile()
{
    // Removes the database file this connection names (used only for a file
    // it has just created and could not finish).
    if (connected())
        close();
    open();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    isc_drop_database(status, &h);
    handle_ = 0;
    check(status);
}

} // namespace sql
