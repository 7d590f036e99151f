/*
 * Helpers for tests that run the built program as a process of its own: a copy of it in the test's
 * folder, and a probe of whether some process holds a database file locked.
 */
#include "support/program.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

QString copyProgram(const QString &folder, const QString &name)
{
    const QString copy = folder + QLatin1Char('/') + name;
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(WOKANDOR_BINARY_DIR "/Wokandor"), copy))
        return {};
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    return copy;
}

bool lockedByEngine(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock tried without waiting fails only while another process holds the file
    // exclusively.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool waitUntilLocked(const QProcess &program, const QString &path, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs && program.state() == QProcess::Running; waited += 50) {
        if (lockedByEngine(path))
            return true;
        QThread::msleep(50);
    }
    return lockedByEngine(path);
}

} // namespace testsupport
