/*
 * Appends pages' bytes to one temporary file and reads them back by offset and size, and sweeps a
 * folder for page files whose process is gone. The file is created in the given folder at the
 * first write, named with this process's id. end_ holds the offset of the next append. After a
 * failed open or write, every later write is refused, so those pages stay in memory.
 * removeStalePageFiles reads the process id from each matching name and asks the system whether
 * that process still runs.
 */
#include "pagefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <limits>

#include <signal.h>
#include <unistd.h>

namespace report {

namespace {

const QString kPrefix = QStringLiteral("wokandor-pages-");

// Whether a process with this id runs (also one of another user).
bool processRuns(qint64 pid)
{
    // An id beyond pid_t's range would turn into another id when cast, so it counts as not
    // running.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 sends nothing and only checks that the process exists; EPERM means it exists but
    // belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

PageFile::PageFile(const QString &folder) : folder_(folder)
{
}

PageFile::~PageFile() = default;

PageFile::Place PageFile::write(const QByteArray &bytes)
{
    // Once the open or a write has failed, later pages are refused without touching the disk
    // again.
    if (failed_)
        return {};
    if (!file_) {
        file_ = std::make_unique<QTemporaryFile>(QDir(folder_).filePath(
            kPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")));
        if (!file_->open()) {
            failed_ = true;
            file_.reset();
            return {};
        }
    }
    // The seek is needed because read moves the file position; without it the next page would land
    // after the last page read.
    if (!file_->seek(end_) || file_->write(bytes) != bytes.size()) {
        // A full disk: this page and the later ones stay in memory.
        failed_ = true;
        return {};
    }
    Place place{end_, qint32(bytes.size())};
    // Pages of 300 and then 500 bytes get places {0, 300} and {300, 500}, leaving end_ at 800.
    end_ += bytes.size();
    return place;
}

QByteArray PageFile::read(Place place) const
{
    if (!file_ || place.offset < 0 || !file_->seek(place.offset))
        return {};
    const QByteArray bytes = file_->read(place.size);
    // A short read returns nothing rather than part of a page.
    return bytes.size() == place.size ? bytes : QByteArray();
}

QString PageFile::fileName() const
{
    return file_ ? file_->fileName() : QString();
}

int removeStalePageFiles(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^wokandor-pages-(\\d+)-[A-Za-z0-9]+$"));
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch m = name.match(file.fileName());
        if (!m.hasMatch() || file.isSymLink())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // This process's own files stay, since their pid is the running program.
        if (pid == self || processRuns(pid))
            continue;
        removed += QFile::remove(file.absoluteFilePath()) ? 1 : 0;
    }
    return removed;
}

} // namespace report
