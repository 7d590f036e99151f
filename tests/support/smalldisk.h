#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A file system of its own, 8 MB, as a USB stick or a small partition is:
// a tmpfs mounted on a temporary folder (only the administrator can mount
// one; mounted() is false otherwise, and the test skips). It is unmounted
// when the object goes, whatever still holds files on it.
class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    const QString &path() const { return path_; }
    // What is free on it now, in bytes.
    qint64 freeBytes() const;
    // Fills it with a file of its own ("zajete.bin") until `bytes` are
    // left free (0: none), taking the room it already took into account.
    // Returns whether it did.
    bool leaveFree(qint64 bytes);
    // Removes that file: the room it took is free again.
    void release();
    // Makes every copy of a database into the folder "Kopie" on this disk
    // fail as a disk that fills up meanwhile would: at its first block, the
    // copy's temporary file is cut to nothing, the rest of the disk is
    // taken (leaveFree(0)) and the copy fails with no space. Even the room
    // of the copy given back is no room then. Until the object goes or
    // release() is called.
    void failCopiesWithTheDiskFull();

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
};

} // namespace testsupport
