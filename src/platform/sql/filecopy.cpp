#include "filecopy.h"

#include "platform/fs/files.h"
#include "server.h"
#include "sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
constexpr int kBackupFrozen = 0x0400;

void run(Connection &connection, const QString &statement)
{
    Transaction t(&connection);
    Query q(&connection, &t);
    q.setSql({statement});
    q.execute();
    q.unprepare();
    t.commit();
}

// The side file of a frozen file: the engine's default name beside it.
QString sideFile(const QString &path)
{
    return path + QStringLiteral(".delta");
}

// The backup state the file's header holds (kBackupStateMask bits), or -1
// when the header cannot be read.
int headerBackupState(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = f.read(kFlagsOffset + 2);
    if (header.size() < kFlagsOffset + 2 || header[kPageTypeOffset] != kHeaderPageType)
        return -1;
    quint16 flags = 0;
    std::memcpy(&flags, header.constData() + kFlagsOffset, sizeof flags);
    return flags & kBackupStateMask;
}

int monitoredBackupState(Connection &connection)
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

// Whether the open database is frozen (or being merged back). Read from
// the file's header, which the engine writes to the disk the moment the
// state changes: the monitoring table's MON$BACKUP_STATE may still say
// "normal" of a frozen file just opened, before the engine has read the
// state, and on a full disk it cannot be read at all while the file is
// frozen. From the engine only when the header cannot be read here.
bool frozen(Connection &connection)
{
    const int header = headerBackupState(connection.databaseName());
    return header >= 0 ? header != 0 : monitoredBackupState(connection) != 0;
}

// The text of the exception being handled, for a report.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &e) {
        return e.message();
    } catch (const fs::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

// Whether the database's own catalog holds the mark of a freeze (the row
// of RDB$FILES that ALTER DATABASE BEGIN BACKUP stores, flagged as backing
// up, and END BACKUP deletes). The engine accepts END BACKUP only with it
// and BEGIN BACKUP only without it, while the freeze itself is the header's
// state: a program killed after the engine changed the header but before
// the statement's transaction committed leaves the two apart.
bool catalogMarksFreeze(Connection &connection)
{
    Transaction t(&connection);
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
    Query q(&connection, &t);
    q.setSql({QStringLiteral("SELECT COUNT(*) FROM RDB$FILES WHERE BIN_AND(RDB$FILE_FLAGS, 64) <> 0")});
    q.open();
    const bool marked = q.text(0, 0).toInt() > 0;
    q.close();
    q.unprepare();
    t.commit();
    return marked;
}

void beginFreeze(Connection &connection)
{
    for (int attempt = 0;; ++attempt) {
        try {
            run(connection, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
            return;
        } catch (const Error &) {
            // A freeze left over by a program that ended during a copy (or
            // its mark alone) is ended, and then the freeze tried once more;
            // the engine refuses a second one. A freeze that failed to begin
            // (a full disk) leaves the file as it was and a side file, which
            // goes too.
            if (attempt == 0) {
                endLeftoverFreeze(connection);
                continue;
            }
            try {
                endLeftoverFreeze(connection);
            } catch (const Error &) {
                // The failure of the freeze is the one reported.
            }
            throw;
        }
    }
}

// Ends the freeze of a copy: first as it is; when the engine refuses, with
// the unfinished copy's space given back, once more. Whether the file is
// frozen is then asked of the engine: a refusal that left it unfrozen is no
// failure. Throws StillFrozen, naming `copyFailure` (why the copy failed,
// if it did) first.
void endFreeze(Connection &connection, fs::TemporaryFile &copy, const QString &copyFailure)
{
    QString refused;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            copy.discard();
        try {
            run(connection, QStringLiteral("ALTER DATABASE END BACKUP"));
            return;
        } catch (const Error &e) {
            refused = e.message();
        }
    }
    try {
        if (!frozen(connection))
            return;
    } catch (const Error &e) {
        refused += QLatin1Char('\n') + e.message();
    }
    QStringList texts;
    if (!copyFailure.isEmpty())
        texts << copyFailure;
    texts << refused;
    throw StillFrozen(texts.join(QLatin1Char('\n')));
}

// What the temporary file of a copy is called: "<target>.wokandor-eksport-….tmp".
const QString kCopyKind = QStringLiteral("eksport");

} // namespace

bool endLeftoverFreeze(Connection &connection)
{
    const QString side = sideFile(connection.databaseName());
    if (!frozen(connection)) {
        // A mark without a freeze (its end killed before it committed) goes;
        // the engine changes nothing of the file for it.
        if (catalogMarksFreeze(connection))
            run(connection, QStringLiteral("ALTER DATABASE END BACKUP"));
        // A side file beside a file not frozen is none of the engine's.
        fs::removeFile(side);
        return false;
    }
    // A freeze without its mark (its beginning killed before it committed):
    // the mark is set again, which leaves the frozen file as it is, so that
    // the engine accepts the end.
    if (!catalogMarksFreeze(connection))
        run(connection, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    try {
        run(connection, QStringLiteral("ALTER DATABASE END BACKUP"));
    } catch (const Error &) {
        // Refused, and the file is not frozen after all (the engine ended
        // the freeze itself): nothing failed.
        if (frozen(connection))
            throw;
    }
    fs::removeFile(side);
    return true;
}

bool clearFreezeWithoutSideFile(const QString &path)
{
    if (headerBackupState(path) != kBackupFrozen || QFileInfo::exists(sideFile(path)))
        return false;
    // No engine opens the file while it is held; one that has it open
    // already keeps it as it is.
    const fs::ReadHold hold(path);
    if (!hold.held() || headerBackupState(path) != kBackupFrozen || QFileInfo::exists(sideFile(path)))
        return false;
    try {
        clearBackupMark(path);
    } catch (const Error &) {
        return false;
    }
    return true;
}

void clearBackupMark(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(
            QStringLiteral("Nie można otworzyć pliku %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray header = f.read(kFlagsOffset + 2);
    if (header.size() < kFlagsOffset + 2 || header[kPageTypeOffset] != kHeaderPageType)
        throw Error(QStringLiteral("Plik %1 nie jest bazą danych").arg(QDir::toNativeSeparators(path)));
    quint16 ods = 0;
    quint16 flags = 0;
    std::memcpy(&ods, header.constData() + kOdsOffset, sizeof ods);
    std::memcpy(&flags, header.constData() + kFlagsOffset, sizeof flags);
    if (!(ods & kFirebirdOds))
        throw Error(
            QStringLiteral("Plik %1 nie jest bazą danych serwera Firebird").arg(QDir::toNativeSeparators(path)));
    if (flags & kBackupStateMask) {
        flags = quint16(flags & ~kBackupStateMask);
        if (!f.seek(kFlagsOffset) || f.write(reinterpret_cast<const char *>(&flags), sizeof flags) != sizeof flags)
            throw Error(
                QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    if (!f.flush() || ::fsync(f.handle()) != 0)
        throw Error(QStringLiteral("Nie można zapisać na dysku pliku %1").arg(QDir::toNativeSeparators(path)));
    f.close();
}

namespace {

qint64 exportFromServer(Connection &connection, const DatabaseAddress &address, const QString &target, Placing placing,
                        const CopyCheck &check, const QStringList &serverLogin)
{
    const fs::TemporaryFile backupFile(target, kCopyKind);
    const QString &backup = backupFile.path();
    // The restore creates the database file itself: the name is reserved
    // and then given back to it.
    const QString temporary = fs::createTemporaryBeside(target);
    fs::removeFile(temporary);
    try {
        backupFromServer(address.server, address.path, serverLogin.isEmpty() ? connection.params() : serverLogin,
                         backup);
        restoreLocally(backup, temporary);
        fs::flushFile(temporary);
        fs::removeFile(backup);
        const qint64 size = QFileInfo(temporary).size();
        if (check)
            check(temporary, size);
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

qint64 exportDatabase(Connection &connection, const QString &target, Placing placing, const CopyCheck &check,
                      const QStringList &serverLogin)
{
    // Copies into this folder that ended with their program go first.
    fs::removeStaleTemporaries(QFileInfo(target).absolutePath(), kCopyKind);
    const DatabaseAddress address = splitDatabaseName(connection.databaseName());
    if (address.remote())
        return exportFromServer(connection, address, target, placing, check, serverLogin);
    fs::TemporaryFile temporary(target, kCopyKind);
    qint64 size = 0;
    beginFreeze(connection);
    try {
        size = fs::copyFile(connection.databaseName(), temporary.path(), false);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // On a full disk the engine needs the room the copy took.
        temporary.discard();
        endFreeze(connection, temporary, failureText(failure));
        throw;
    }
    endFreeze(connection, temporary, QString());
    // One flush for the bytes and the cleared mark.
    clearBackupMark(temporary.path());
    if (check)
        check(temporary.path(), size);
    if (placing == Placing::Replace)
        temporary.replace(target);
    else if (!temporary.placeNew(target))
        return -1;
    return size;
}

} // namespace sql
