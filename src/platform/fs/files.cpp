/*
 * Implements whole-file operations with POSIX calls on native paths, and each failure throws
 * fs::Error naming the path and the strerror text. Copies go through copyBytes, which prefers
 * copy_file_range and falls back to read and write. Writes land in a uniquely named file beside
 * the target, are fsynced, and are then renamed into place, with the folder fsynced after the
 * rename. TemporaryFile ties such a file to an open-file-description write lock, and
 * removeStaleTemporaries takes that same lock before unlinking, so files still in use are skipped.
 * The only shared state is the copy progress hook, a plain global read after each copied block.
 */
#include "files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs {

namespace {

// Read without any synchronisation by every copyBytes loop; null means no call is made.
void (*copyHook)(qint64) = nullptr;

QByteArray native(const QString &path)
{
    // Encoded through QFile::encodeName, so paths reach the system calls in the same file-name
    // encoding Qt's own file classes use.
    return QFile::encodeName(path);
}

// The error number arrives as an argument evaluated at the call, so the QString work here cannot
// disturb the errno it came from.
[[noreturn]] void fail(const QString &what, const QString &path, int error)
{
    throw Error(QStringLiteral("%1 %2: %3")
                    .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    // Skips -1, which is both a failed open and the state after close(), so a descriptor is never
    // closed twice.
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a delayed write
    // error can show only here).
    int close()
    {
        // The descriptor is marked closed even when close fails, because on Linux it is released
        // either way and a second close could hit a reused number.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    Descriptor dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        fail(QStringLiteral("Nie można otworzyć folderu"), folder, errno);
    if (::fsync(dir.get()) != 0)
        fail(QStringLiteral("Nie można zapisać na dysku folderu"), folder, errno);
}

// Writes every byte of `in` to `out`, inside the kernel when it can;
// returns how many.
qint64 copyBytes(int in, int out, const QString &target)
{
    // Large blocks: the kernel copies them without a round trip each; the
    // progress hook still sees the copy advance on a large file.
    constexpr size_t kBlock = size_t(64) << 20;
    // Counts bytes across both paths. With 64 MiB blocks, a 200 MiB file reports 64, 128, 192 and
    // 200 MiB to the hook, and then a zero-length step returns 200 MiB.
    qint64 copied = 0;
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            // Null offsets advance both descriptors' file positions, which lets the read and write
            // fallback continue exactly where the kernel copy stopped.
            n = ::copy_file_range(in, nullptr, out, nullptr, kBlock, 0);
            // These errors mean the kernel cannot copy between these descriptors (another file
            // system, no such call, unsupported). The loop switches to the buffer path for good,
            // without counting anything for this round.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
            // Interrupted by a signal before anything was copied, so the same block is tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(QStringLiteral("Nie można zapisać pliku"), target, errno);
        } else {
            // The 64 MiB buffer is allocated only on the fallback path, and only once for the
            // whole copy.
            if (!buffer)
                buffer = std::make_unique<char[]>(kBlock);
            n = ::read(in, buffer.get(), kBlock);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(QStringLiteral("Nie można odczytać pliku kopiowanego do"), target, errno);
            // write may accept fewer bytes than asked, so the inner loop resubmits the remainder
            // until the whole block read is out.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer.get() + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    fail(QStringLiteral("Nie można zapisać pliku"), target, errno);
                done += w;
            }
        }
        // Zero from either read or copy_file_range marks the end of the file, so an empty source
        // returns 0 without ever calling the hook.
        if (n == 0)
            return copied;
        copied += n;
        // Called after each block with the running total. A hook that throws aborts the copy, and
        // copyFile's Descriptors then close both files.
        if (copyHook)
            copyHook(copied);
    }
}

} // namespace

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message)
{
}

bool sameFile(const QString &a, const QString &b)
{
    // An empty path names nothing, so it never matches, not even another empty path.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    // Textual match without case first: /a/Kopia.gdb and /a/kopia.gdb count as one file even on a
    // case-sensitive file system.
    if (ca.compare(cb, Qt::CaseInsensitive) == 0)
        return true;
    struct stat sa {
    }, sb{};
    // When both paths exist, device and inode decide, which catches symbolic links and hard links.
    if (::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // A file that does not exist yet: compare the folders it would land in.
    const QString fa = QFileInfo(ca).absoluteDir().canonicalPath();
    const QString fb = QFileInfo(cb).absoluteDir().canonicalPath();
    // Reached when either file is missing. Both folders must resolve (canonicalPath is empty for a
    // missing folder), and then folder plus file name are compared without case.
    return !fa.isEmpty() && !fb.isEmpty() &&
        (fa + QLatin1Char('/') + QFileInfo(ca).fileName())
            .compare(fb + QLatin1Char('/') + QFileInfo(cb).fileName(), Qt::CaseInsensitive) == 0;
}

qint64 copyFile(const QString &source, const QString &target, bool flush)
{
    // Checked before the target is opened, because O_TRUNC on the source itself would empty it
    // before a single byte is read.
    if (sameFile(source, target))
        throw Error(
            QStringLiteral("Plik %1 nie może zostać skopiowany sam na siebie").arg(QDir::toNativeSeparators(source)));
    Descriptor in(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail(QStringLiteral("Nie można otworzyć pliku"), source, errno);
    struct stat st { };
    if (::fstat(in.get(), &st) != 0)
        fail(QStringLiteral("Nie można odczytać pliku"), source, errno);
    // Only regular files are copied; a folder, device or pipe is refused before the target is
    // created or truncated.
    if (!S_ISREG(st.st_mode))
        throw Error(QStringLiteral("%1 nie jest zwykłym plikiem").arg(QDir::toNativeSeparators(source)));
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Mode 0660, less the umask, applies only when the target is created; an existing target keeps
    // its permissions and is truncated.
    Descriptor out(::open(native(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660));
    if (out.get() < 0)
        fail(QStringLiteral("Nie można utworzyć pliku"), target, errno);
    const qint64 copied = copyBytes(in.get(), out.get(), target);
    if (flush && ::fsync(out.get()) != 0)
        fail(QStringLiteral("Nie można zapisać na dysku pliku"), target, errno);
    // Closed explicitly so that a failing close, where a deferred write error can surface, throws;
    // the destructor would ignore it.
    if (out.close() != 0)
        fail(QStringLiteral("Nie można zamknąć pliku"), target, errno);
    return copied;
}

void flushFile(const QString &path)
{
    // Opened read-only: fsync works through any descriptor of the file, so no write right is
    // needed.
    Descriptor file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        fail(QStringLiteral("Nie można otworzyć pliku"), path, errno);
    if (::fsync(file.get()) != 0)
        fail(QStringLiteral("Nie można zapisać na dysku pliku"), path, errno);
}

namespace {

// Creates a new file named `prefix`, eight random letters or digits and
// `suffix`, and returns its path with its descriptor (open for writing).
std::pair<QString, int> createUnique(const QString &folder, const QString &prefix, const QString &suffix,
                                     mode_t mode = 0660)
{
    // 36 symbols, with the terminating zero excluded by sizeof - 1. Eight of them give 36^8, about
    // 2.8 million million names per prefix.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = folder + QLatin1Char('/') + prefix;
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        name += suffix;
        // O_EXCL fails with EEXIST rather than open an existing file, so claiming a name and
        // creating the file are one atomic step.
        const int fd = ::open(native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return {name, fd};
        // Any other error (no write right, full disk, missing folder) would repeat on every
        // attempt, so it stops at once.
        if (errno != EEXIST)
            fail(QStringLiteral("Nie można utworzyć pliku w folderze"), folder, errno);
    }
    // After 100 taken names the search gives up and reports EEXIST; fail never returns.
    fail(QStringLiteral("Nie można utworzyć pliku w folderze"), folder, EEXIST);
}

// A write lock on the whole file, held by the open file description `fd`
// (not by the process: a second descriptor of this process meets it too).
bool lockWhole(int fd)
{
    // l_start and l_len stay zero from value initialisation, which locks from the start to any
    // end, bytes written later included.
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: it fails at once when another open file description holds a
    // conflicting lock.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

QString temporaryMark(const QString &kind)
{
    // Used both for TemporaryFile's names and for removeStaleTemporaries' pattern, so the two
    // always agree.
    return QStringLiteral(".wokandor-") + kind + QLatin1Char('-');
}

} // namespace

QString createTemporaryBeside(const QString &target, unsigned mode)
{
    const QFileInfo info(target);
    const auto [name, fd] =
        createUnique(info.absolutePath(), info.fileName() + QLatin1Char('.'), QString(), mode_t(mode));
    ::close(fd);
    // The descriptor is already closed; callers reopen the file by its path.
    return name;
}

TemporaryFile::TemporaryFile(const QString &target, const QString &kind)
{
    const QFileInfo info(target);
    std::tie(path_, fd_) =
        createUnique(info.absolutePath(), info.fileName() + temporaryMark(kind), QStringLiteral(".tmp"));
    // An unlocked file would look like a leftover to removeStaleTemporaries, so a file that cannot
    // be locked is removed and the constructor throws.
    if (!lockWhole(fd_)) {
        // Saved before close and unlink, which may overwrite errno.
        const int error = errno;
        ::close(fd_);
        ::unlink(native(path_).constData());
        fail(QStringLiteral("Nie można zablokować pliku"), path_, error);
    }
}

TemporaryFile::~TemporaryFile()
{
    // Removed before the lock goes, so that no cleaner sees it unheld.
    if (!placed_)
        ::unlink(native(path_).constData());
    ::close(fd_);
}

void TemporaryFile::replace(const QString &target)
{
    replaceFile(path_, target);
    // Set only after replaceFile returns, so if it throws the destructor still unlinks path_.
    placed_ = true;
}

bool TemporaryFile::placeNew(const QString &target)
{
    placed_ = placeNewFile(path_, target);
    return placed_;
}

void TemporaryFile::discard()
{
    // After a placement the file lives under the target's name, so truncating through fd_ would
    // empty the placed file; it is left untouched.
    if (!placed_)
        static_cast<void>(::ftruncate(fd_, 0));
}

QStringList removeStaleTemporaries(const QString &folder, const QString &kind)
{
    // The escape keeps the mark's dots literal, and the leading .+ requires some target name
    // before it, so the mark and eight symbols alone do not match.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(".+") + QRegularExpression::escape(temporaryMark(kind)) + QStringLiteral("[a-z0-9]{8}\\.tmp")));
    QStringList removed;
    // Hidden and System include entries the listing would otherwise skip, and NoSymLinks drops
    // links before anything opens them.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // Only a regular file that no running operation holds.
        Descriptor fd(::open(native(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st { };
        // A refused lock means a live TemporaryFile holds the file, so it is skipped. This loop's
        // own lock goes when fd closes after the unlink.
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !lockWhole(fd.get()))
            continue;
        // A file that vanished between the listing and the unlink is simply not reported.
        if (::unlink(native(path).constData()) == 0)
            removed << name;
    }
    return removed;
}

ReadHold::ReadHold(const QString &path)
{
    // If the open fails, fd_ stays negative and both flags stay false.
    fd_ = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    // LOCK_NB makes a conflicting exclusive flock fail at once with EWOULDBLOCK instead of
    // waiting. Only that error sets lockedElsewhere_; any other failure leaves both flags false.
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0)
        held_ = true;
    else
        lockedElsewhere_ = errno == EWOULDBLOCK;
}

ReadHold::~ReadHold()
{
    // Closing the descriptor also drops the shared flock.
    if (fd_ >= 0)
        ::close(fd_);
}

void replaceFile(const QString &from, const QString &to)
{
    // rename swaps the name in one step. Paths on different file systems fail here with EXDEV,
    // before the folder is touched.
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        fail(QStringLiteral("Nie można zastąpić pliku"), to, errno);
    syncFolderOf(to);
}

bool placeNewFile(const QString &from, const QString &to)
{
    const QByteArray source = native(from), target = native(to);
    // RENAME_NOREPLACE makes the kernel itself refuse with EEXIST, so no other process can slip in
    // between the check and the rename.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        // EINVAL or ENOSYS means the kernel or file system lacks the flag; any other error is a
        // real failure.
        if (errno != EINVAL && errno != ENOSYS)
            fail(QStringLiteral("Nie można utworzyć pliku"), to, errno);
        // A file system without that kind of rename: a second name, which
        // the system refuses as well when the name is taken, and the first
        // name dropped.
        if (::link(source.constData(), target.constData()) != 0) {
            if (errno == EEXIST)
                return false;
            fail(QStringLiteral("Nie można utworzyć pliku"), to, errno);
        }
        ::unlink(source.constData());
    }
    syncFolderOf(to);
    return true;
}

void writeFile(const QString &target, const std::function<void(const QString &temporary)> &write)
{
    // A document the user keeps: readable as the user's other files are
    // (the process's file-creation mask decides), and a file it replaces
    // keeps its permissions.
    const QString temporary = createTemporaryBeside(target, 0666);
    try {
        // write may throw anything; the catch below removes the temporary file and rethrows the
        // same exception.
        write(temporary);
        // Reopened by path after write returns, because write may have put a file of its own at
        // that path.
        Descriptor out(::open(native(temporary).constData(), O_WRONLY | O_CLOEXEC));
        if (out.get() < 0)
            fail(QStringLiteral("Nie można otworzyć pliku"), temporary, errno);
        struct stat existing;
        // An existing regular target passes on its permission bits, so a 0600 file stays 0600
        // instead of taking 0666 less the umask.
        if (::stat(native(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(out.get(), existing.st_mode & 07777);
        // Flushed before the rename, so after a power cut the target's name never points at data
        // that was still only in memory.
        if (::fsync(out.get()) != 0)
            fail(QStringLiteral("Nie można zapisać na dysku pliku"), target, errno);
        if (out.close() != 0)
            fail(QStringLiteral("Nie można zamknąć pliku"), target, errno);
        replaceFile(temporary, target);
    } catch (...) {
        // The result is ignored, so the original exception is rethrown whether or not the
        // temporary could be removed.
        removeFile(temporary);
        throw;
    }
}

void writeFile(const QString &target, const QByteArray &bytes)
{
    writeFile(target, [&](const QString &temporary) {
        Descriptor out(::open(native(temporary).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (out.get() < 0)
            fail(QStringLiteral("Nie można utworzyć pliku"), temporary, errno);
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(out.get(), bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes for a nonzero request is reported as ENOSPC, so the loop
            // cannot spin forever.
            if (n <= 0)
                fail(QStringLiteral("Nie można zapisać pliku"), target, n < 0 ? errno : ENOSPC);
            written += n;
        }
        if (out.close() != 0)
            fail(QStringLiteral("Nie można zamknąć pliku"), target, errno);
    });
}

bool removeFile(const QString &path)
{
    // ENOENT counts as success, so removing a file twice, or one that never existed, returns true.
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return true;
    return false;
}

void setCopyProgressHook(void (*hook)(qint64))
{
    // Passing null turns the reporting off.
    copyHook = hook;
}

} // namespace fs
