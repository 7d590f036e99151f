#pragma once

// The pages of a long report that do not stay in memory: a temporary file of
// this process, named "wokandor-pages-<process id>-XXXXXX" in the folder of
// temporary files and removed when the page store lets go of it. A file left
// by a process that ended without removing it (a crash) is removed at the
// next start of the program.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class QTemporaryFile;

namespace report {

class PageFile {
public:
    // The file is created at the first write.
    explicit PageFile(const QString &folder);
    ~PageFile();
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    // Where a page lies in the file.
    struct Place {
        qint64 offset = -1;
        qint32 size = 0;
    };

    // Appends a page's bytes; an offset of -1 when they could not be
    // written (the page then stays in memory).
    Place write(const QByteArray &bytes);
    // The bytes written at that place; empty when they cannot be read back.
    QByteArray read(Place place) const;

    // The file's path, empty before the first write.
    QString fileName() const;

private:
    QString folder_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 end_ = 0;
    bool failed_ = false;
};

// Removes from `folder` the page files of processes that are gone; the files
// of running processes and every other file stay. Returns how many it removed.
int removeStalePageFiles(const QString &folder);

} // namespace report
