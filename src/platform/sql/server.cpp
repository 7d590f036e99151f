#include "server.h"

#include "platform/fs/files.h"
#include "platform/sql/handles.h"
#include "sql.h"

#include <QDir>
#include <QFile>

#include <ibase.h>

#include <string>
#include <utility>

namespace sql {

namespace {

// Items of a service parameter buffer.
void addByteString(std::string &spb, char tag, const QByteArray &value)
{
    if (value.size() > 255)
        throw Error(QStringLiteral("Parametr usługi serwera jest za długi"));
    spb += tag;
    spb += char(value.size());
    spb.append(value.constData(), size_t(value.size()));
}

void addString(std::string &spb, char tag, const QByteArray &value)
{
    if (value.size() > 65535)
        throw Error(QStringLiteral("Parametr usługi serwera jest za długi"));
    spb += tag;
    spb += char(value.size() & 0xff);
    spb += char((value.size() >> 8) & 0xff);
    spb.append(value.constData(), size_t(value.size()));
}

void addNumber(std::string &spb, char tag, quint32 value)
{
    spb += tag;
    for (int i = 0; i < 4; ++i)
        spb += char((value >> (8 * i)) & 0xff);
}

// An attachment to a service manager: the server's ("host/port:service_mgr")
// or the embedded engine's ("service_mgr"). Detached when it ends.
class Service {
public:
    Service(const QString &name, const QString &user, const QString &password)
    {
        std::string spb;
        spb += char(isc_spb_version);
        spb += char(isc_spb_current_version);
        if (!user.isEmpty())
            addByteString(spb, char(isc_spb_user_name), user.toUtf8());
        if (!password.isEmpty())
            addByteString(spb, char(isc_spb_password), password.toUtf8());
        // To a server: encrypted, SRP only, as every connection to a server.
        if (splitDatabaseName(name).remote())
            addByteString(spb, char(isc_spb_config),
                          QByteArrayLiteral("WireCrypt = Required\nAuthClient = Srp256, Srp\n"));
        const QByteArray n = name.toUtf8();
        ISC_STATUS_ARRAY status;
        isc_service_attach(status, static_cast<unsigned short>(n.size()), n.constData(), &handle_,
                           static_cast<unsigned short>(spb.size()), spb.data());
        checkStatus(status);
    }
    ~Service()
    {
        if (handle_) {
            ISC_STATUS_ARRAY status;
            isc_service_detach(status, &handle_);
        }
    }
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void start(const std::string &request)
    {
        ISC_STATUS_ARRAY status;
        isc_service_start(status, &handle_, nullptr, static_cast<unsigned short>(request.size()), request.data());
        checkStatus(status);
    }

    // Asks for one item; the answer lands in buffer_. An error the service
    // ended with is reported here.
    const char *query(char item)
    {
        ISC_STATUS_ARRAY status;
        const char items[] = {item};
        isc_service_query(status, &handle_, nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(sizeof buffer_), buffer_);
        checkStatus(status);
        return buffer_;
    }

    // Whether the service is still at work.
    bool running()
    {
        const char *p = query(char(isc_info_svc_running));
        if (*p != char(isc_info_svc_running))
            return false;
        return isc_vax_integer(p + 1, 4) != 0;
    }

    // Reads the service's output to its end, handing every piece to `sink`.
    // `item` is isc_info_svc_to_eof (a byte stream) or isc_info_svc_line
    // (text lines, as a verbose restore writes them).
    template <class Sink>
    void drain(char item, Sink &&sink)
    {
        for (;;) {
            bool more = false;
            const char *p = query(item);
            const char *end = buffer_ + sizeof buffer_;
            while (p < end && *p != char(isc_info_end)) {
                const char tag = *p++;
                if (tag == item) {
                    if (end - p < 2)
                        throw Error(QStringLiteral("Niepoprawna odpowiedź usługi serwera"));
                    const int length = int(isc_vax_integer(p, 2));
                    p += 2;
                    if (length > end - p)
                        throw Error(QStringLiteral("Niepoprawna odpowiedź usługi serwera"));
                    if (length > 0) {
                        sink(p, length);
                        more = true;
                    }
                    p += length;
                } else if (tag == char(isc_info_truncated) || tag == char(isc_info_data_not_ready) ||
                           tag == char(isc_info_svc_timeout)) {
                    more = true;
                } else {
                    throw Error(QStringLiteral("Niepoprawna odpowiedź usługi serwera"));
                }
            }
            // An empty answer ends the output; a service still at work
            // (which should not answer so) is asked again.
            if (!more && !running())
                return;
        }
    }

private:
    isc_svc_handle handle_ = 0;
    char buffer_[32000];
};

[[noreturn]] void fileFailure(const QString &what, const QString &path, const QFile &file)
{
    throw fs::Error(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace

bool isInsecureServer(const Error &error)
{
    switch (error.code()) {
    case isc_wirecrypt_incompatible:
    case isc_miss_wirecrypt:
    case isc_wirecrypt_key:
    case isc_wirecrypt_plugin:
    // The server offers none of the client's login methods (SRP): the
    // client says no more than that the login went wrong on the server.
    case isc_login_error: return true;
    default: return false;
    }
}

QString paramValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void backupFromServer(const QString &server, const QString &path, const QStringList &params, const QString &backupFile)
{
    Service service(server + QStringLiteral(":service_mgr"), paramValue(params, QStringLiteral("user_name")),
                    paramValue(params, QStringLiteral("password")));
    QFile out(backupFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fileFailure(QStringLiteral("Nie można utworzyć pliku"), backupFile, out);

    // "stdout" as the backup file: the server sends the backup's bytes to
    // this client instead of writing a file of its own.
    std::string request;
    request += char(isc_action_svc_backup);
    addString(request, char(isc_spb_dbname), path.toUtf8());
    addString(request, char(isc_spb_bkp_file), QByteArrayLiteral("stdout"));
    service.start(request);
    service.drain(char(isc_info_svc_to_eof), [&](const char *data, int length) {
        if (out.write(data, length) != length)
            fileFailure(QStringLiteral("Nie można zapisać pliku"), backupFile, out);
    });
    if (!out.flush())
        fileFailure(QStringLiteral("Nie można zapisać pliku"), backupFile, out);
    out.close();
    fs::flushFile(backupFile);
}

void restoreLocally(const QString &backupFile, const QString &databaseFile)
{
    {
        Service service(QStringLiteral("service_mgr"), QStringLiteral("SYSDBA"), QString());
        std::string request;
        request += char(isc_action_svc_restore);
        addString(request, char(isc_spb_bkp_file), QDir::toNativeSeparators(backupFile).toUtf8());
        addString(request, char(isc_spb_dbname), QDir::toNativeSeparators(databaseFile).toUtf8());
        addNumber(request, char(isc_spb_options), isc_spb_res_create);
        // Verbose output lets the restore be followed line by line to its end.
        request += char(isc_spb_verbose);
        service.start(request);
        service.drain(char(isc_info_svc_line), [](const char *, int) {});
    }
    // The register's file writes through to the disk (the restore leaves
    // the mode of the backup's database, a server's may differ).
    Connection c;
    c.setDatabaseName(databaseFile);
    c.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("force_write=1")});
    c.open();
    c.close();
}

} // namespace sql
