/*
 * Mounts an 8 MB tmpfs on a temporary folder when running as root, and fills it with one
 * preallocated file to leave an exact amount free. It can also hook the program's copy-progress
 * callback, so that a copy into its Kopie folder finds the disk full. The hook is a plain function
 * pointer, so the disk it works on is kept in the file-level `filling`. Only one SmallDisk holds
 * the hook at a time, and that disk's release() or destructor removes it.
 */
#include "smalldisk.h"

#include "platform/fs/files.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

QString fillerOf(const QString &path)
{
    return path + QStringLiteral("/zajete.bin");
}

SmallDisk *filling = nullptr;

// Runs as the copy-progress hook. It cuts each *.tmp file in Kopie, hidden ones included, to zero
// length, takes all free room with the filler, then throws the file error, so the copy fails at
// its first progress report.
void fillTheDisk(qint64)
{
    const QString kopie = filling->path() + QStringLiteral("/Kopie");
    for (const QString &name : QDir(kopie).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        QFile(kopie + QLatin1Char('/') + name).resize(0);
    filling->leaveFree(0);
    throw fs::Error(QStringLiteral("Nie można zapisać pliku: Brak miejsca na urządzeniu"));
}

} // namespace

SmallDisk::SmallDisk()
{
    // Without root, or without the temporary folder, path_ stays empty and mounted_ stays false.
    if (::geteuid() != 0 || !dir_.isValid())
        return;
    path_ = dir_.path();
    mounted_ =
        ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,mode=0777") == 0;
}

SmallDisk::~SmallDisk()
{
    if (filling == this) {
        fs::setCopyProgressHook(nullptr);
        filling = nullptr;
    }
    if (mounted_)
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs st { };
    if (::statvfs(QFile::encodeName(path_).constData(), &st) != 0)
        return -1;
    // Gives the room available to unprivileged users, in fragment-size units; for example, 2048
    // blocks of 4096 bytes make 8 MB.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallDisk::leaveFree(qint64 bytes)
{
    const QByteArray filler = QFile::encodeName(fillerOf(path_));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st { };
    ::fstat(fd, &st);
    // The filler's current size counts as room too, since it is rewritten. For example, a 3 MB
    // filler with 1 MB free and 500000 bytes wanted gives a target of 4 MB minus 500000.
    const qint64 target = st.st_size + freeBytes() - bytes;
    // A negative target, where more free room is wanted than exists, fails without truncating the
    // file.
    bool done = target >= 0 && ::ftruncate(fd, 0) == 0;
    if (done && target > 0)
        done = ::posix_fallocate(fd, 0, target) == 0;
    ::close(fd);
    // Free to within a page of the file system.
    return done && freeBytes() <= bytes + 4096 && freeBytes() >= 0;
}

void SmallDisk::release()
{
    if (filling == this) {
        fs::setCopyProgressHook(nullptr);
        filling = nullptr;
    }
    QFile::remove(fillerOf(path_));
}

void SmallDisk::failCopiesWithTheDiskFull()
{
    filling = this;
    fs::setCopyProgressHook(&fillTheDisk);
}

} // namespace testsupport
