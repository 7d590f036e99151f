#pragma once

// Whole-file operations that never leave a half-written file under a name
// someone relies on: copies are written in full and flushed to the disk
// before they are renamed into place, and a rename replaces a file in one
// step.

#include <QString>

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
void copyFile(const QString &source, const QString &target, bool flush = true);

// Creates a new, empty file with a unique name in the folder of `target`
// (the target's name followed by a dot and random letters) and returns its
// path. Throws when the folder cannot be written.
QString createTemporaryBeside(const QString &target);

// Renames `from` over `to` in one step (a file at `to` is replaced, never
// missing in between) and flushes the folder, so that the new name survives
// a power cut. Both must lie in the same folder or at least the same file
// system.
void replaceFile(const QString &from, const QString &to);

// Writes `bytes` as the whole content of `target`: under a temporary name
// beside it (createTemporaryBeside), flushed to the disk and renamed over it
// (replaceFile). On any failure the temporary file is removed, a file
// already at `target` stays as it was, and Error says why.
void writeFile(const QString &target, const QByteArray &bytes);

// Removes a file if it exists; returns false only when it exists and
// cannot be removed.
bool removeFile(const QString &path);

// Test seam: a function called with the number of bytes copied so far
// after every block copyFile writes; it may throw to simulate a failing
// disk. Empty by default.
void setCopyProgressHook(void (*hook)(qint64 copied));

} // namespace fs
