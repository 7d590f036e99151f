// Whole-file operations on real files in a temporary folder.

#include "platform/fs/files.h"
#include "platform/sql/filecopy.h"
#include "platform/sql/sql.h"

#include "support/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// QFile::WriteOnly truncates, so the file holds exactly these bytes; the file is closed, and so
// flushed, when f goes out of scope.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing file fails comparisons
// against content instead of throwing.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder holding Baza.gdb with the bytes "baza" and an empty
// subfolder pod; the folder is removed with the QTemporaryDir.
class Files : public testsupport::Test {
protected:
    void SetUp() override
    {
        testsupport::Test::SetUp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        file = folder + QStringLiteral("/Baza.gdb");
        write(file, "baza");
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("pod")));
    }
    void TearDown() override
    {
        // Clears any copy progress hook, so a hook set by one test cannot run in a later one.
        fs::setCopyProgressHook(nullptr);
        testsupport::Test::TearDown();
    }
    QTemporaryDir dir;
    QString folder;
    QString file;
};

TEST_F(Files, SameFileTable)
{
    ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("/dowiazanie.gdb")));
    // ::link creates a hard link and returns 0 on success, giving a second name for the same file.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(folder + QStringLiteral("/twarde.gdb")).constData()),
              0);
    write(folder + QStringLiteral("/inna.gdb"), "baza");
    // Same means the same file on disk, not the same bytes: case variants, links, ".." and
    // relative paths match, while a copy with equal contents, a missing other name and an empty
    // path do not.
    const struct {
        QString other;
        bool same;
    } cases[] = {
        {file, true},
        {folder + QStringLiteral("/BAZA.GDB"), true},        // letter case ignored, even when missing
        {folder + QStringLiteral("/dowiazanie.gdb"), true},  // symbolic link
        {folder + QStringLiteral("/twarde.gdb"), true},      // hard link
        {folder + QStringLiteral("/pod/../Baza.gdb"), true}, // ".."
        {QDir::current().relativeFilePath(file), true},      // relative path
        {folder + QStringLiteral("/pod/../BAZA.gdb"), true},
        {folder + QStringLiteral("/inna.gdb"), false}, // same bytes, another file
        {folder + QStringLiteral("/pod/Baza.gdb"), false},
        {folder + QStringLiteral("/nowa.gdb"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other.toStdString());
        // Both argument orders are checked, so the comparison has to give the same answer
        // whichever way round it is called.
        EXPECT_EQ(fs::sameFile(file, c.other), c.same);
        EXPECT_EQ(fs::sameFile(c.other, file), c.same);
    }
}

TEST_F(Files, CopyWritesEveryByteAndReplacesAnExistingFile)
{
    // A 20 MiB pattern of i × 31 mod 251; since 251 is not a power of two, the pattern does not
    // repeat at any power-of-two block size, so a block written at the wrong offset would not
    // compare equal.
    QByteArray big(20 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    write(file, big);
    const QString target = folder + QStringLiteral("/pod/kopia.gdb");
    // The target already exists, so the copy has to replace it rather than fail.
    write(target, "stara");
    fs::copyFile(file, target);
    EXPECT_EQ(read(target), big);
}

TEST_F(Files, CopyOntoItselfIsRefusedAndTheFileKept)
{
    ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("/dowiazanie.gdb")));
    // A link to the source and a name that differs only in case are both the source itself, so
    // each copy throws, and the source keeps its bytes.
    EXPECT_THROW(fs::copyFile(file, folder + QStringLiteral("/dowiazanie.gdb")), fs::Error);
    EXPECT_THROW(fs::copyFile(file, folder + QStringLiteral("/BAZA.gdb")), fs::Error);
    EXPECT_EQ(read(file), QByteArray("baza"));
}

TEST_F(Files, CopyOfAMissingFileOrAFolderFails)
{
    EXPECT_THROW(fs::copyFile(folder + QStringLiteral("/brak.gdb"), folder + QStringLiteral("/x.gdb")), fs::Error);
    // Neither a missing source nor a folder as the source leaves a target file behind.
    EXPECT_THROW(fs::copyFile(folder + QStringLiteral("/pod"), folder + QStringLiteral("/x.gdb")), fs::Error);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x.gdb")));
}

TEST_F(Files, TemporaryNamesBesideATargetAreNewFilesEachTime)
{
    // Two calls for the same target give different names, each starting with the target's name and
    // a dot, each created as an empty file, with the target left untouched.
    const QString a = fs::createTemporaryBeside(file);
    const QString b = fs::createTemporaryBeside(file);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(file + QLatin1Char('.')));
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(read(file), QByteArray("baza"));
    EXPECT_THROW(fs::createTemporaryBeside(folder + QStringLiteral("/brak/x.gdb")), fs::Error);
}

TEST_F(Files, TemporaryFileSaysWhatItIsIsRemovedUnlessPlacedAndOnlyItsStaleOnesGo)
{
    const QString target = folder + QStringLiteral("/kopia.gdb");
    QString left;
    {
        // The name is the target's file name, then ".wokandor-", the kind, "-", eight lowercase
        // letters or digits and ".tmp"; while t lives the file exists.
        fs::TemporaryFile t(target, QStringLiteral("eksport"));
        left = t.path();
        EXPECT_TRUE(QFileInfo(left).fileName().contains(
            QRegularExpression(QStringLiteral("^kopia\\.gdb\\.wokandor-eksport-[a-z0-9]{8}\\.tmp$"))))
            << left.toStdString();
        EXPECT_TRUE(QFile::exists(left));
    }
    // Going out of scope without replace removes the temporary file.
    EXPECT_FALSE(QFile::exists(left));
    {
        fs::TemporaryFile t(target, QStringLiteral("eksport"));
        write(t.path(), "kopia");
        // replace moves the temporary file onto the target, so the destructor has nothing left to
        // remove.
        t.replace(target);
    }
    EXPECT_EQ(read(target), QByteArray("kopia"));
    EXPECT_THROW(fs::TemporaryFile(folder + QStringLiteral("/brak/x.gdb"), QStringLiteral("eksport")), fs::Error);

    // A folder after a crash: leftovers of the kind, one still being
    // written, and everything that only resembles them.
    const fs::TemporaryFile running(target, QStringLiteral("eksport"));
    const QString runningName = QFileInfo(running.path()).fileName();
    const struct {
        const char *name;
        bool removed;
    } cases[] = {
        {"kopia.gdb.wokandor-eksport-k3j9x0ab.tmp", true},
        {"inna kopia.gdb.wokandor-eksport-00000000.tmp", true},
        {"kopia.gdb", false},
        {"kopia.gdb.k3j9x0ab", false},                     // another operation's name
        {"kopia.gdb.wokandor-import-k3j9x0ab.tmp", false}, // another kind
        {"kopia.gdb.wokandor-eksport-K3J9X0AB.tmp", false},
        {"kopia.gdb.wokandor-eksport-k3j9x0a.tmp", false},
        {"kopia.gdb.wokandor-eksport-k3j9x0abc.tmp", false},
        {"kopia.gdb.wokandor-eksport-k3j9x0ab.tmp.bak", false},
        {"kopia.gdb.wokandor-eksport-k3j9x0ab", false},
        {".wokandor-eksport-k3j9x0ab.tmp", false},
        {"kopia.gdb.Wokandor-Eksport-k3j9x0ab.tmp", false},
    };
    for (const auto &c : cases)
        write(folder + QLatin1Char('/') + QString::fromUtf8(c.name), "x");
    // A folder and a link named like leftovers, and a leftover one level down.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("d.gdb.wokandor-eksport-aaaaaaaa.tmp")));
    ASSERT_TRUE(QFile::link(file, folder + QStringLiteral("/l.gdb.wokandor-eksport-bbbbbbbb.tmp")));
    write(folder + QStringLiteral("/pod/p.gdb.wokandor-eksport-cccccccc.tmp"), "x");

    // The sweep returns the names of the files it removed, in no order the test relies on, hence
    // the sorting below.
    const QStringList removed = fs::removeStaleTemporaries(folder, QStringLiteral("eksport"));

    QStringList expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFile::exists(folder + QLatin1Char('/') + QString::fromUtf8(c.name)), !c.removed);
        if (c.removed)
            expected << QString::fromUtf8(c.name);
    }
    expected.sort();
    QStringList sortedRemoved = removed;
    sortedRemoved.sort();
    EXPECT_EQ(sortedRemoved, expected);
    // The live temporary file is kept although its name matches the pattern.
    EXPECT_TRUE(QFile::exists(running.path())) << runningName.toStdString();
    // A folder and a symbolic link are kept despite their names, the link's target is untouched,
    // and nothing in pod is removed, so the sweep looks at regular files in the given folder only.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/d.gdb.wokandor-eksport-aaaaaaaa.tmp")).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/l.gdb.wokandor-eksport-bbbbbbbb.tmp")).isSymLink());
    EXPECT_EQ(read(file), QByteArray("baza"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/pod/p.gdb.wokandor-eksport-cccccccc.tmp")));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(fs::removeStaleTemporaries(folder + QStringLiteral("/brak"), QStringLiteral("eksport")).isEmpty());
}

TEST_F(Files, ReplaceRenamesOverTheTargetAndRemoveToleratesAMissingFile)
{
    const QString temporary = fs::createTemporaryBeside(file);
    write(temporary, "nowa");
    fs::replaceFile(temporary, file);
    EXPECT_EQ(read(file), QByteArray("nowa"));
    EXPECT_FALSE(QFile::exists(temporary));
    // The temporary file is gone after the first replace, so a second one throws and the target
    // keeps "nowa".
    EXPECT_THROW(fs::replaceFile(temporary, file), fs::Error);
    EXPECT_EQ(read(file), QByteArray("nowa"));
    EXPECT_TRUE(fs::removeFile(file));
    // removeFile returns true for a missing file as well.
    EXPECT_TRUE(fs::removeFile(file));
}

TEST_F(Files, BackupMarkIsClearedOnlyInADatabaseHeader)
{
    write(file, "To nie jest baza danych, tylko tekst o długości ponad 44 bajtów.");
    // Text that is not a database header, and a missing file, each throw sql::Error.
    EXPECT_THROW(sql::clearBackupMark(file), sql::Error);
    EXPECT_THROW(sql::clearBackupMark(folder + QStringLiteral("/brak.gdb")), sql::Error);
    // A header page of a frozen Firebird file: page type 1, the structure
    // version with its high bit, and the frozen state among other flags.
    QByteArray header(8192, '\0');
    header[0] = 1;
    header[18] = 12;
    header[19] = char(0x80);
    header[42] = 0x12;
    header[43] = 0x04;
    write(file, header);
    sql::clearBackupMark(file);
    // Only byte 43 is expected to change, to zero; byte 42 keeps its value.
    QByteArray expected = header;
    expected[43] = 0;
    EXPECT_EQ(read(file), expected);
    // A second call finds no mark and leaves every byte as it was.
    sql::clearBackupMark(file); // no mark: the bytes stay
    EXPECT_EQ(read(file), expected);
}

} // namespace

namespace {

// A whole file written beside its target and renamed into place; a failure
// leaves the target as it was and no temporary file behind.
TEST_F(Files, WriteFileReplacesWholeOrNothing)
{
    const QString target = folder + QStringLiteral("/lista.csv");
    fs::writeFile(target, "pierwsza");
    EXPECT_EQ(read(target), QByteArray("pierwsza"));
    // A larger content replaces a smaller one whole, and an empty array gives a file of size 0.
    fs::writeFile(target, QByteArray(100000, 'x'));
    EXPECT_EQ(read(target), QByteArray(100000, 'x'));
    fs::writeFile(target, QByteArray());
    EXPECT_EQ(QFileInfo(target).size(), 0);

    // A folder in the target's place, and a folder that does not exist.
    for (const QString &bad : {folder + QStringLiteral("/pod"), folder + QStringLiteral("/brak/lista.csv")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(fs::writeFile(bad, "nic"), fs::Error);
    }
    // A folder that cannot be written (unless the tests run as root).
    const QString locked = folder + QStringLiteral("/zamkniety");
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("zamkniety")));
    write(locked + QStringLiteral("/lista.csv"), "stara");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Root can write into a read-only folder, so the failure is checked only for other users; on
    // failure the old contents stay.
    if (::geteuid() != 0) {
        EXPECT_THROW(fs::writeFile(locked + QStringLiteral("/lista.csv"), "nowa"), fs::Error);
        EXPECT_EQ(read(locked + QStringLiteral("/lista.csv")), QByteArray("stara"));
    }
    // Write permission is given back so that the folder's contents can be listed and the temporary
    // folder removed at the end.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the original file is in the locked folder, and the top folder holds just its two files,
    // so none of the failed writes left a temporary file behind.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files), QStringList({QStringLiteral("lista.csv")}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({QStringLiteral("Baza.gdb"), QStringLiteral("lista.csv")}));
}

// A written document gets the permissions the user's other new files get;
// a document it replaces keeps its own.
TEST_F(Files, WriteFileGivesANewFileTheUsualPermissionsAndKeepsAReplacedFilesOwn)
{
    // umask can only be read by setting it, so it is set to 0 and the old mask is put straight
    // back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString target = folder + QStringLiteral("/lista.csv");
    const auto mode = [](const QString &path) {
        struct stat st;
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    fs::writeFile(target, "pierwsza");
    // A new file gets 0666 with the mask's bits cleared; with a mask of 022 that is 0644.
    EXPECT_EQ(mode(target), 0666u & ~mask);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    fs::writeFile(target, "druga");
    // The replaced file had been set to 0600 and keeps that mode after the rewrite.
    EXPECT_EQ(mode(target), 0600u);
    EXPECT_EQ(read(target), QByteArray("druga"));
}

} // namespace

namespace {

// A file that a writer makes at the temporary path: placed when the writer
// finishes, and when it fails half-way the target stays as it was and the
// half-written file goes.
TEST_F(Files, WriteFileByAWriterPlacesItsFileWholeOrNothing)
{
    const QString target = folder + QStringLiteral("/lista.xlsx");
    write(target, "stara");
    QString seen;
    // The writer receives a temporary path in the target's folder, already created and empty, and
    // the file it writes there becomes the target.
    fs::writeFile(target, [&](const QString &temporary) {
        seen = temporary;
        EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(target).absolutePath());
        EXPECT_EQ(QFileInfo(temporary).size(), 0);
        write(temporary, "nowa");
    });
    EXPECT_EQ(read(target), QByteArray("nowa"));
    EXPECT_FALSE(QFileInfo::exists(seen));

    // The writer's exception reaches the caller as fs::Error, the target keeps "nowa", and the
    // half-written temporary file is removed, so the folder holds just its two files.
    EXPECT_THROW(fs::writeFile(target,
                               [&](const QString &temporary) {
                                   seen = temporary;
                                   write(temporary, "połowa");
                                   throw fs::Error(QStringLiteral("Nie można zapisać arkusza"));
                               }),
                 fs::Error);
    EXPECT_EQ(read(target), QByteArray("nowa"));
    EXPECT_FALSE(QFileInfo::exists(seen));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({QStringLiteral("Baza.gdb"), QStringLiteral("lista.xlsx")}));
}

} // namespace
