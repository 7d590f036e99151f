#include "filecopy.h"

#include "platform/fs/files.h"
#include "server.h"
#include "sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <exception>
#include <unistd.h>

namespace sql {

namespace {

// The header page of a Firebird 3 database: page type at byte 0 (1 for the
// header), the on-disk structure version at byte 18 (its high bit marks a
// Firebird file), the header flags at byte 42, whose bits 0x0C00 hold the
// backup state (0: normal, 0x0400: frozen, 0x0800: merging).
constexpr int kPageTypeOffset = 0;
constexpr char kHeaderPageType = 1;
constexpr int kOdsOffset = 18;
constexpr quint16 kFirebirdOds = 0x8000;
constexpr int kFlagsOffset = 42;
constexpr quint16 kBackupStateMask = 0x0C00;

void run(Connection &connection, const QString &statement)
{
    Transaction t(&connection);
    Query q(&connection, &t);
    q.setSql({statement});
    q.execute();
    q.unprepare();
    t.commit();
}

int backupState(Connection &connection)
{
    Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    Query q(&connection, &t);
    q.setSql({QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")});
    q.open();
    const int state = q.fieldText(QStringLiteral("MON$BACKUP_STATE")).toInt();
    q.close();
    q.unprepare();
    t.commit();
    return state;
}

// Ends the frozen state however the copy ended.
class FrozenFile {
public:
    explicit FrozenFile(Connection &connection) : connection_(connection)
    {
        try {
            run(connection_, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        } catch (const Error &) {
            // A freeze left over by a program that ended during a copy is
            // ended first; the engine refuses a second one.
            if (!endLeftoverFreeze(connection_))
                throw;
            run(connection_, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        }
    }
    ~FrozenFile() noexcept(false)
    {
        if (std::uncaught_exceptions() > 0) {
            try {
                run(connection_, QStringLiteral("ALTER DATABASE END BACKUP"));
            } catch (...) {
                // The first failure is the one reported.
            }
        } else {
            run(connection_, QStringLiteral("ALTER DATABASE END BACKUP"));
        }
    }
    FrozenFile(const FrozenFile &) = delete;
    FrozenFile &operator=(const FrozenFile &) = delete;

private:
    Connection &connection_;
};

// What the temporary file of a copy is called: "<target>.wokandor-eksport-….tmp".
const QString kCopyKind = QStringLiteral("eksport");

} // namespace

bool endLeftoverFreeze(Connection &connection)
{
    if (backupState(connection) == 0)
        return false;
    run(connection, QStringLiteral("ALTER DATABASE END BACKUP"));
    return true;
}

void clearBackupMark(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(QStringLiteral("Nie można otworzyć pliku %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray header = f.read(kFlagsOffset + 2);
    if (header.size() < kFlagsOffset + 2 || header[kPageTypeOffset] != kHeaderPageType)
        throw Error(QStringLiteral("Plik %1 nie jest bazą danych").arg(QDir::toNativeSeparators(path)));
    quint16 ods = 0;
    quint16 flags = 0;
    std::memcpy(&ods, header.constData() + kOdsOffset, sizeof ods);
    std::memcpy(&flags, header.constData() + kFlagsOffset, sizeof flags);
    if (!(ods & kFirebirdOds))
        throw Error(QStringLiteral("Plik %1 nie jest bazą danych serwera Firebird").arg(QDir::toNativeSeparators(path)));
    if (flags & kBackupStateMask) {
        flags = quint16(flags & ~kBackupStateMask);
        if (!f.seek(kFlagsOffset) || f.write(reinterpret_cast<const char *>(&flags), sizeof flags) != sizeof flags)
            throw Error(QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    if (!f.flush() || ::fsync(f.handle()) != 0)
        throw Error(QStringLiteral("Nie można zapisać na dysku pliku %1").arg(QDir::toNativeSeparators(path)));
    f.close();
}

namespace {

qint64 exportFromServer(Connection &connection, const DatabaseAddress &address, const QString &target, Placing placing)
{
    const fs::TemporaryFile backupFile(target, kCopyKind);
    const QString &backup = backupFile.path();
    // The restore creates the database file itself: the name is reserved
    // and then given back to it.
    const QString temporary = fs::createTemporaryBeside(target);
    fs::removeFile(temporary);
    try {
        backupFromServer(address.server, address.path, connection.params(), backup);
        restoreLocally(backup, temporary);
        fs::flushFile(temporary);
        fs::removeFile(backup);
        const qint64 size = QFileInfo(temporary).size();
        if (placing == Placing::Replace) {
            fs::replaceFile(temporary, target);
        } else if (!fs::placeNewFile(temporary, target)) {
            fs::removeFile(temporary);
            return -1;
        }
        return size;
    } catch (...) {
        fs::removeFile(backup);
        fs::removeFile(temporary);
        throw;
    }
}

} // namespace

qint64 exportDatabase(Connection &connection, const QString &target, Placing placing)
{
    // Copies into this folder that ended with their program go first.
    fs::removeStaleTemporaries(QFileInfo(target).absolutePath(), kCopyKind);
    const DatabaseAddress address = splitDatabaseName(connection.databaseName());
    if (address.remote())
        return exportFromServer(connection, address, target, placing);
    fs::TemporaryFile temporary(target, kCopyKind);
    qint64 size = 0;
    {
        FrozenFile frozen(connection);
        size = fs::copyFile(connection.databaseName(), temporary.path(), false);
    }
    // One flush for the bytes and the cleared mark.
    clearBackupMark(temporary.path());
    if (placing == Placing::Replace)
        temporary.replace(target);
    else if (!temporary.placeNew(target))
        return -1;
    return size;
}

} // namespace sql
