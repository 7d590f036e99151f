#pragma once

// Whole-file operations that never leave a half-written file under a name
// someone relies on: copies are written in full and flushed to the disk
// before they are renamed into place, and a rename replaces a file in one
// step.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace fs {

// A failed file operation; the text names the file and the system's reason.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Whether two paths name the same file: the same file on the disk (through
// a symbolic link, "..", a relative path or a hard link), or the same
// absolute path with letter case ignored (as a case-insensitive file system
// would see it), whether or not the file exists.
bool sameFile(const QString &a, const QString &b);

// Copies the bytes of `source` into `target` (created, or truncated when it
// exists) and flushes them to the disk (unless the caller flushes the file
// itself after further changes). Refuses to copy a file onto itself.
// Returns the number of bytes copied.
qint64 copyFile(const QString &source, const QString &target, bool flush = true);

// Flushes the bytes of a file written by someone else to the disk.
void flushFile(const QString &path);

// Creates a new, empty file with a unique name in the folder of `target`
// (the target's name followed by a dot and random letters) and returns its
// path, with the permissions `mode` less the process's file-creation mask
// (by default the owner and the group may read and write, as for a database
// file). Throws when the folder cannot be written.
QString createTemporaryBeside(const QString &target, unsigned mode = 0660);

// A file that an operation writes under a temporary name before it renames
// it into place. It is created beside `target` under a name that says what
// it is and whose it is: the target's name, ".wokandor-", the kind of
// operation, "-", eight random letters or digits, ".tmp"
// ("kopia.gdb.wokandor-eksport-k3j9x0ab.tmp"). While the object lives the
// file carries a lock of this process (an open-file-description lock, which
// the database engine's own locks do not meet), so removeStaleTemporaries
// leaves it alone; the lock goes with the process, however it ends. The
// object removes the file when it goes, unless it was renamed into place.
class TemporaryFile {
public:
    // Throws when the folder cannot be written. `kind`: lower-case letters.
    TemporaryFile(const QString &target, const QString &kind);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const QString &path() const { return path_; }
    // Renames the file over `target` (replaceFile); the object then
    // removes nothing.
    void replace(const QString &target);
    // Renames the file to `target` only if no file is there (placeNewFile);
    // returns false, and keeps the file to remove it, when one is.
    bool placeNew(const QString &target);
    // Cuts the file to nothing, giving back the disk space of what was
    // written into it so far (on a full disk others may need it at once);
    // the file stays, held, until the object goes.
    void discard();

private:
    QString path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Removes from `folder` the temporary files of `kind` (TemporaryFile's
// names) that no running operation holds: leftovers of a program that ended
// during one. A file of another kind, one whose name only resembles such a
// name, a folder or a link is never touched. Returns the names removed;
// a folder that cannot be read removes nothing.
QStringList removeStaleTemporaries(const QString &folder, const QString &kind);

// Keeps the database engine of any process from opening `path` while the
// object lives (a shared lock, which the engine's exclusive one cannot
// join), so that its bytes stay as they are while they are read. held() is
// false when another process had the file open already, or when it does not
// open.
class ReadHold {
public:
    explicit ReadHold(const QString &path);
    ~ReadHold();
    ReadHold(const ReadHold &) = delete;
    ReadHold &operator=(const ReadHold &) = delete;
    bool held() const { return held_; }
    // Another process has the file open the way the database engine holds
    // its file (an exclusive lock).
    bool lockedElsewhere() const { return lockedElsewhere_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool lockedElsewhere_ = false;
};

// Renames `from` over `to` in one step (a file at `to` is replaced, never
// missing in between) and flushes the folder, so that the new name survives
// a power cut. Both must lie in the same folder or at least the same file
// system.
void replaceFile(const QString &from, const QString &to);

// Renames `from` to `to` in one step unless a file is at `to` already,
// which is never replaced: returns false then and `from` stays as it was.
// Of two processes placing a file at one name at once, exactly one does.
// Flushes the folder, so that the new name survives a power cut.
bool placeNewFile(const QString &from, const QString &to);

// Writes `bytes` as the whole content of `target`: under a temporary name
// beside it (createTemporaryBeside), flushed to the disk and renamed over it
// (replaceFile). On any failure the temporary file is removed, a file
// already at `target` stays as it was, and Error says why.
void writeFile(const QString &target, const QByteArray &bytes);
// The same for a file that a writer makes itself: `write` gets the path of
// the empty temporary file and writes the whole content there (it may
// replace the file by one of its own at that path), throwing Error when it
// cannot; the file is then flushed to the disk and renamed over `target`.
void writeFile(const QString &target, const std::function<void(const QString &temporary)> &write);

// Removes a file if it exists; returns false only when it exists and
// cannot be removed.
bool removeFile(const QString &path);

// Test seam: a function called with the number of bytes copied so far
// after every block copyFile writes; it may throw to simulate a failing
// disk. Empty by default.
void setCopyProgressHook(void (*hook)(qint64 copied));

} // namespace fs
