// The safety copies: the keep rule as a table of days, and the day's copy
// of a register the program holds open, on real files.

#include "cases/Safetycopies.h"
#include "platform/fs/files.h"
#include "store/Datamodule.h"

#include "platform/sql/filecopy.h"

#include "support/dbfixture.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Parses strict yyyy-MM-dd. A text in any other form yields an invalid QDate.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Every day from `first` to `last`.
std::vector<QDate> everyDay(const QDate &first, const QDate &last)
{
    std::vector<QDate> out;
    // Both ends are included. When first is after last, the loop never runs and the result is
    // empty.
    for (QDate d = first; d <= last; d = d.addDays(1))
        out.push_back(d);
    return out;
}

// Keeps what CopiesToRemove does not name, then sorts. A date removed once drops every copy of
// that date in the input.
std::vector<QDate> kept(const std::vector<QDate> &copies, const QDate &today)
{
    const std::vector<QDate> removed = cases::CopiesToRemove(copies, today);
    std::vector<QDate> out;
    for (const QDate &d : copies)
        if (std::find(removed.begin(), removed.end(), d) == removed.end())
            out.push_back(d);
    std::sort(out.begin(), out.end());
    return out;
}

// Sorted, so a case can list its expected days in any order, grouped by the rule that keeps them.
std::vector<QDate> days(std::initializer_list<const char *> texts)
{
    std::vector<QDate> out;
    for (const char *t : texts)
        out.push_back(day(t));
    std::sort(out.begin(), out.end());
    return out;
}

// In the first case 2026-12-13 is a Sunday inside the last seven days. So only three older Sundays
// are listed, 11-22, 11-29 and 12-06, and 12-13 counts for the fourth.
TEST(SafetyCopyRule, KeepsSevenDaysFourWeeksAndTwelveMonths)
{
    const struct {
        const char *what;
        std::vector<QDate> copies;
        const char *today;
        std::vector<QDate> kept;
    } cases[] = {
        {"a copy every day of a year, on a Sunday (2026-12-13)", everyDay(day("2025-12-01"), day("2026-12-13")),
         "2026-12-13",
         days({// the last 7 days
               "2026-12-07", "2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11", "2026-12-12", "2026-12-13",
               // the last 4 Sundays
               "2026-11-22", "2026-11-29", "2026-12-06",
               // the first of each of the last 12 months
               "2026-01-01", "2026-02-01", "2026-03-01", "2026-04-01", "2026-05-01", "2026-06-01", "2026-07-01",
               "2026-08-01", "2026-09-01", "2026-10-01", "2026-11-01", "2026-12-01"})},
        {"working days only: the Friday stands for its Sunday, the first working day for its month",
         [] {
             std::vector<QDate> out;
             // dayOfWeek runs 1 for Monday to 7 for Sunday, so <= 5 keeps Monday to Friday. Of
             // August the first working day is then 08-03, of November 11-02.
             for (const QDate &d : everyDay(day("2026-08-01"), day("2026-12-11")))
                 if (d.dayOfWeek() <= 5)
                     out.push_back(d);
             return out;
         }(),
         "2026-12-11",
         days({"2026-12-07", "2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11", "2026-12-04", "2026-11-27",
               "2026-11-20", "2026-11-13", "2026-08-03", "2026-09-01", "2026-10-01", "2026-11-02", "2026-12-01"})},
        {"across the year boundary", everyDay(day("2026-12-20"), day("2027-01-03")), "2027-01-03",
         days({"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03",
               "2026-12-20", "2026-12-27", "2027-01-01"})},
        {"a gap of weeks without use: the old copies still stand for their weeks and months",
         days({"2026-09-14", "2026-09-15", "2026-09-16", "2026-11-30"}), "2026-12-02",
         days({"2026-09-14", "2026-11-30"})},
        {"a copy older than the last 12 months goes", days({"2025-11-30", "2025-12-01", "2026-01-20", "2026-12-13"}),
         "2026-12-13", days({"2026-01-20", "2026-12-13"})},
        {"the clock set back: a copy dated after today, nothing goes", days({"2025-01-01", "2026-06-01", "2026-12-13"}),
         "2026-12-10", days({"2025-01-01", "2026-06-01", "2026-12-13"})},
        {"no copies", {}, "2026-12-13", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The expected list is sorted and made unique because one day can be kept by two rules.
        // For example, 2027-01-01 is both one of the last seven days and the first of its month,
        // and is listed twice.
        std::vector<QDate> expected = c.kept;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        const std::vector<QDate> got = kept(c.copies, day(c.today));
        // Both sides are compared as ISO texts, so a failing case prints readable dates.
        QStringList g, e;
        for (const QDate &d : got)
            g << d.toString(Qt::ISODate);
        for (const QDate &d : expected)
            e << d.toString(Qt::ISODate);
        EXPECT_EQ(g, e);
    }
}

TEST(SafetyCopyRule, NamesOfCopies)
{
    EXPECT_EQ(cases::SafetyCopyName(day("2026-01-05")), QStringLiteral("WokandorDB-2026-01-05.gdb"));
    EXPECT_EQ(cases::SafetyCopyDay(QStringLiteral("WokandorDB-2026-01-05.gdb")), day("2026-01-05"));
    // Each of these names is rejected: month 13, a suffix after .gdb, a lowercase prefix, unpadded
    // month and day, another prefix, and no date at all.
    for (const char *other : {"WokandorDB-2026-13-05.gdb", "WokandorDB-2026-01-05.gdb.bak", "wokandordb-2026-01-05.gdb",
                              "WokandorDB-2026-1-5.gdb", "Kopia-2026-01-05.gdb", "WokandorDB.gdb"})
        EXPECT_FALSE(cases::SafetyCopyDay(QString::fromLatin1(other)).isValid()) << other;
}

// Fixture with five cases, Lp 1 to 5 numbered "1/06" to "5/06", and one hearing for case 2. kopie
// is the Kopie folder inside the fixture's directory and is not created here.
class SafetyCopies : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (int i = 1; i <= 5; ++i) {
            CaseRow r;
            r.lp = QString::number(i);
            r.zo = QStringLiteral("%1/06").arg(i);
            r.powod = QStringLiteral("Żurawski Łukasz %1").arg(i);
            insertCase(r);
        }
        exec(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 2, '2026-12-14', 'Sala 12')"));
        kopie = dir->path() + QStringLiteral("/Kopie");
    }
    // Clears any copy hook a failed test left set. It also gives the owner write access back to
    // the Kopie folder, which one failure case makes read-only.
    void TearDown() override
    {
        fs::setCopyProgressHook(nullptr);
        QFile::setPermissions(kopie, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DbTest::TearDown();
    }
    void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        // ASSERT inside a void helper leaves only this helper on failure. The test itself goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Plain and hidden files, names only, sorted by name. The expected lists below are therefore
    // in name order.
    QStringList files() { return QDir(kopie).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QString kopie;
};

TEST_F(SafetyCopies, TheDaysCopyIsWholeValidatesIsMadeOnceAndOnlyCopiesNamedByTheRuleGo)
{
    // The folder is made first, so the old copies and the user's files are in place before the
    // day's copy runs.
    ASSERT_TRUE(QDir().mkpath(kopie));
    // Copies of old days (their bytes do not matter to the rule), files of
    // the user's own, and a copy that ended with its program.
    for (const char *name : {"WokandorDB-2026-12-01.gdb", "WokandorDB-2026-12-02.gdb", "WokandorDB-2026-11-10.gdb",
                             "WokandorDB-2026-11-11.gdb", "WokandorDB-2024-05-01.gdb", "WokandorDB-2024-05-01.gdb.bak",
                             "notatki.txt", "WokandorDB-2026-12-13.gdb.wokandor-eksport-k3j9x0ab.tmp"})
        write(kopie + QLatin1Char('/') + QString::fromLatin1(name), "stara");

    // Copies are kept for the last seven days, one per week for four Sundays, and one per month
    // for twelve months, counted back from 12-13. The .bak file, notatki.txt and the leftover .tmp
    // do not have the copy name shape.
    const cases::SafetyCopyOutcome made = cases::MakeDailyCopy(*DM, day("2026-12-13"));

    EXPECT_EQ(made.kind, cases::SafetyCopyOutcome::Made) << made.details.toStdString();
    EXPECT_EQ(made.note, QStringLiteral("Zapisano kopię bezpieczeństwa"));
    EXPECT_FALSE(made.warning);
    EXPECT_EQ(made.path, kopie + QStringLiteral("/WokandorDB-2026-12-13.gdb"));
    // Kept: 11-10 (the first of November), 12-01 (of December), 12-02 (the
    // latest of the week of Sunday 12-06).
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("WokandorDB-2024-05-01.gdb.bak"), QStringLiteral("WokandorDB-2026-11-10.gdb"),
                           QStringLiteral("WokandorDB-2026-12-01.gdb"), QStringLiteral("WokandorDB-2026-12-02.gdb"),
                           QStringLiteral("WokandorDB-2026-12-13.gdb"),
                           QStringLiteral("WokandorDB-2026-12-13.gdb.sprawy"), QStringLiteral("notatki.txt")}));
    // The leftover .tmp is gone from the folder but is not listed in removed. Files whose names do
    // not parse as copies stay untouched.
    EXPECT_EQ(made.removed,
              (QStringList{QStringLiteral("WokandorDB-2026-11-11.gdb"), QStringLiteral("WokandorDB-2024-05-01.gdb")}));
    // The copy holds the same rows and passes the engine's full check.
    for (const QString &select : {QStringLiteral("SELECT Lp, ZO, Powod FROM Sprawy ORDER BY Lp"),
                                  QStringLiteral("SELECT Lp, Lp_Sprawy, Data, Notka FROM Terminy ORDER BY Lp")})
        EXPECT_EQ(testsupport::fileRows(made.path, select), rows(select));
    // The copy holds the five cases of SetUp.
    EXPECT_EQ(cases::CasesInCopy(made.path), 5);
    // The engine's gfix runs a full validation of the copy. Its channels are merged, so any
    // message it prints shows up in readAll, and exit code 0 with empty output means the check
    // found nothing.
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(
        QStringLiteral("gfix"),
        {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), made.path});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    EXPECT_EQ(gfix.exitCode(), 0);
    EXPECT_EQ(gfix.readAll().trimmed(), QByteArray());
    // After the copy the live register is back in backup state 0, its normal state, and not left
    // frozen.
    EXPECT_EQ(value(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")), QStringLiteral("0"));

    // Later that day: the copy is there, it is not written again.
    const QDateTime written = QFileInfo(made.path).lastModified();
    // A sixth case is added to the live register after the copy, so any rewrite would show six
    // cases in the file.
    CaseRow r;
    r.lp = QStringLiteral("6");
    r.zo = QStringLiteral("6/06");
    insertCase(r);
    const cases::SafetyCopyOutcome again = cases::MakeDailyCopy(*DM, day("2026-12-13"));
    // Existed: the day's file is already there. The unchanged modification time and the count of
    // five show that it was not written again.
    EXPECT_EQ(again.kind, cases::SafetyCopyOutcome::Existed);
    EXPECT_TRUE(again.note.isEmpty());
    EXPECT_EQ(QFileInfo(made.path).lastModified(), written);
    EXPECT_EQ(cases::CasesInCopy(made.path), 5);

    // The clock set back: today's copy is made, none dated later is touched.
    const cases::SafetyCopyOutcome back = cases::MakeDailyCopy(*DM, day("2026-12-01").addDays(-300));
    // 2026-12-01 minus 300 days is 2026-02-04, earlier than every copy in the folder except the
    // 2024 name. Today's copy is made, and with copies dated after today nothing is removed.
    EXPECT_EQ(back.kind, cases::SafetyCopyOutcome::Made);
    EXPECT_TRUE(back.removed.isEmpty());
    EXPECT_EQ(cases::CasesInCopy(made.path), 5);
    EXPECT_TRUE(QFile::exists(kopie + QStringLiteral("/WokandorDB-2026-12-01.gdb")));

    // The list, newest first.
    const std::vector<cases::SafetyCopy> list = cases::ListSafetyCopies(kopie);
    // Five copies: 12-13, 12-02, 12-01, 11-10 and 02-04, newest first. The .bak file, notatki.txt
    // and the .sprawy file are not in the list.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].day, day("2026-12-13"));
    EXPECT_EQ(list[0].size, QFileInfo(made.path).size());
    EXPECT_EQ(list[1].day, day("2026-12-02"));
    EXPECT_EQ(list[4].day, day("2026-02-04"));
    // The 12-02 file holds the bytes "stara", so CasesInCopy gives -1 rather than a count.
    EXPECT_EQ(cases::CasesInCopy(list[1].path), -1); // "stara": no database
}

// Another run placing the day's copy while this one writes it (two
// programs, or the clock): its copy stays as it is, this one's goes, and the
// day's copy counts as made.
TEST_F(SafetyCopies, ACopyPlacedMeanwhileIsNeverOverwritten)
{
    ASSERT_TRUE(QDir().mkpath(kopie));
    // During the copy the hook plays another run: it writes the day's file into Kopie, next to the
    // register's folder, unless that file is already there.
    fs::setCopyProgressHook([](qint64) {
        // section(..., 0, -2) drops the last path part, the database file name, leaving its
        // folder.
        QFile other(DM->DatabasePath().section(QLatin1Char('/'), 0, -2) +
                    QStringLiteral("/Kopie/WokandorDB-2026-12-14.gdb"));
        if (!other.exists() && other.open(QIODevice::WriteOnly))
            other.write("innego");
    });
    const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(*DM, day("2026-12-14"));
    fs::setCopyProgressHook(nullptr);
    // The file placed meanwhile makes the outcome Existed and not a failure. This run's own copy
    // and temporary file are gone, leaving only the other's file with its bytes "innego".
    EXPECT_EQ(out.kind, cases::SafetyCopyOutcome::Existed) << out.details.toStdString();
    EXPECT_FALSE(out.warning);
    EXPECT_EQ(files(), QStringList{QStringLiteral("WokandorDB-2026-12-14.gdb")});
    QFile other(out.path);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("innego"));
    EXPECT_EQ(value(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")), QStringLiteral("0"));
}

TEST_F(SafetyCopies, ACopyThatCannotBeWrittenOnlyWarnsAndTheRegisterWorksOn)
{
    // Each failure case makes its attempt on the same day, after first clearing the previous
    // case's copy.
    const QDate today = day("2026-12-14");
    const struct {
        const char *what;
        std::function<void()> prepare;
        const char *note;
    } failures[] = {
        {"the disk full during the copy",
         [] { fs::setCopyProgressHook([](qint64) { throw fs::Error(QStringLiteral("Brak miejsca na dysku")); }); },
         "Nie zapisano kopii bezpieczeństwa bazy"},
        {"a folder that cannot be written",
         [this] {
             // Running as root, the permission bits would not stop the write. A plain file named
             // Kopie stands where the folder should be.
             if (::geteuid() == 0) {
                 // The administrator writes any folder: a file stands in its place.
                 write(kopie, "plik");
             } else {
                 ASSERT_TRUE(QDir().mkpath(kopie));
                 // Read and execute without write: the folder can be listed but nothing can be
                 // created in it.
                 QFile::setPermissions(kopie, QFile::ReadOwner | QFile::ExeOwner);
             }
         },
         "Nie zapisano kopii bezpieczeństwa bazy"},
        {"a copy that does not pass the check (cut short on the way)",
         [] {
             // At each progress call every .tmp in Kopie is cut to 3 * 8192 = 24576 bytes, so the
             // finished copy fails the check and is deleted.
             fs::setCopyProgressHook([](qint64) {
                 const QString folder = DM->DatabasePath().section(QLatin1Char('/'), 0, -2) + QStringLiteral("/Kopie");
                 for (const QString &name : QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files))
                     QFile(folder + QLatin1Char('/') + name).resize(3 * 8192);
             });
         },
         "Kopia bezpieczeństwa bazy była błędna i została usunięta"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        f.prepare();
        const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(*DM, today);
        // The hook is cleared before the checks, so the retry below copies normally.
        fs::setCopyProgressHook(nullptr);
        EXPECT_EQ(out.kind, cases::SafetyCopyOutcome::Failed);
        EXPECT_EQ(out.note, QString::fromUtf8(f.note));
        EXPECT_TRUE(out.warning);
        EXPECT_FALSE(out.details.isEmpty());
        // The day's copy path is not left as a file after the failure.
        EXPECT_FALSE(QFileInfo(out.path).isFile());
        EXPECT_TRUE(QDir(kopie).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
        // The register works on, in its normal state.
        EXPECT_EQ(value(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")), QStringLiteral("0"));
        CaseRow r;
        // The index of f in failures gives Lp 10, 11 and 12, so each case adds a new key. A
        // successful insert shows the register still takes saves.
        r.lp = QString::number(10 + int(&f - failures));
        r.zo = r.lp + QStringLiteral("/06");
        insertCase(r);
        // The next try, with the fault gone, makes the copy.
        QFile::setPermissions(kopie, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo(kopie).isFile())
            QFile::remove(kopie);
        EXPECT_EQ(cases::MakeDailyCopy(*DM, today).kind, cases::SafetyCopyOutcome::Made);
        // The folder and the day's copy just made are removed. Otherwise the next case would find
        // that copy, get Existed and never reach its failure.
        QDir(kopie).removeRecursively();
    }
}

// ---------------------------------------------------------------- a small disk

void execute(sql::Connection &connection, const QString &statement)
{
    // Runs one statement in its own transaction and commits it. This goes through the connection
    // directly, with no fixture.
    sql::Transaction t(&connection);
    sql::Query q(&connection, &t);
    q.setSql({statement});
    q.execute();
    q.unprepare();
    t.commit();
}

QString caseInsert(int lp)
{
    // One number fills every field. For example, 2 gives Lp 2, ZO '2/06', ZOLp 2 and Powod
    // 'Żurawski 2'.
    return QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Rodzaj_sprawy) VALUES (%1, '%1/06', %1, "
                          "'Żurawski %1', 'E')")
        .arg(lp);
}

// The day's copy on a nearly full disk (nothing free, or 400 KB: the freeze
// begins, the copy runs out of room) fails with a warning; the register is
// never left frozen, a save after the failed copy works, and the file alone,
// carried elsewhere, holds every case and passes the engine's full check.
TEST(SafetyCopyOnASmallDisk, AFailedCopyNeverLeavesTheRegisterFrozen)
{
    // Two runs: no free bytes at all, and 409,600 bytes, enough for the freeze to begin but not
    // for the copy.
    for (const qint64 free : {qint64(0), qint64(400 * 1024)}) {
        SCOPED_TRACE("free: " + std::to_string(free));
        // A new small disk each run. Without root it cannot be mounted and the test is skipped.
        testsupport::SmallDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << "a file system of the test's own needs the administrator";
        const QString path = testsupport::createDatabase(disk.path(), QStringLiteral("WokandorDB.gdb"));
        testsupport::fileExecute(path, caseInsert(1));
        {
            // dm lives only in this block, so its connection is gone before the register file is
            // copied elsewhere below.
            TDM dm(nullptr, path);
            ASSERT_TRUE(dm.Connection().connected());
            // The folder of copies is there; the disk fills up later.
            ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Kopie")));
            // The Kopie folder is made before the disk is filled; after that, only the copy itself
            // runs out of room.
            ASSERT_TRUE(disk.leaveFree(free)) << disk.freeBytes();
            const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(dm, day("2026-12-14"));
            EXPECT_EQ(out.kind, cases::SafetyCopyOutcome::Failed);
            EXPECT_EQ(out.note, QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy")) << out.details.toStdString();
            EXPECT_TRUE(out.warning);
            EXPECT_FALSE(out.stillFrozen);
            // The engine reports backup state 0, the file's own mark is 0, and no .delta file
            // stays beside the register: none of them shows a freeze.
            EXPECT_EQ(testsupport::engineBackupState(dm.Connection()), 0);
            EXPECT_EQ(testsupport::backupMark(path), 0);
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
            // Hidden files are listed too, so no temporary file of the failed copy is left in
            // Kopie.
            EXPECT_TRUE(QDir(disk.path() + QStringLiteral("/Kopie")).entryList(QDir::Files | QDir::Hidden).isEmpty());
            // A save after the failed copy.
            EXPECT_NO_THROW(execute(dm.Connection(), caseInsert(2)));
            EXPECT_NO_THROW(
                execute(dm.Connection(), QStringLiteral("UPDATE Sprawy SET Powod = 'Łukasz' WHERE Lp = 1")));
        }
        QTemporaryDir elsewhere;
        const QString carried = elsewhere.filePath(QStringLiteral("WokandorDB.gdb"));
        // The file alone, copied after dm is gone, must hold both cases with Lp 1's changed name
        // and pass full validation.
        ASSERT_TRUE(QFile::copy(path, carried));
        EXPECT_EQ(testsupport::fileRows(carried, QStringLiteral("SELECT Lp, Powod FROM Sprawy ORDER BY Lp")),
                  (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Łukasz")},
                                      {QStringLiteral("2"), QStringLiteral("Żurawski 2")}}));
        QString output;
        EXPECT_TRUE(testsupport::validatesFully(carried, &output)) << output.toStdString();
    }
}

// A disk that fills up while the copy runs leaves the engine no room to
// end the freeze, even with the copy's room given back: the outcome says
// the register stays frozen (the status bar's red note), and once there is
// room the merge at close or at the next start ends it.
TEST(SafetyCopyOnASmallDisk, AFreezeThatCannotBeEndedIsReportedAndEndedOnceThereIsRoom)
{
    testsupport::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "a file system of the test's own needs the administrator";
    const QString path = testsupport::createDatabase(disk.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path, caseInsert(1));
    TDM dm(nullptr, path);
    ASSERT_TRUE(dm.Connection().connected());
    // From here on copies fail with the disk full, and the disk keeps no room for the engine to
    // end the freeze.
    disk.failCopiesWithTheDiskFull();
    const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(dm, day("2026-12-14"));
    EXPECT_EQ(out.kind, cases::SafetyCopyOutcome::Failed);
    // stillFrozen marks the case where the freeze outlived the failed copy. The note then gains a
    // second sentence after "; ".
    EXPECT_TRUE(out.stillFrozen);
    EXPECT_TRUE(out.warning);
    EXPECT_EQ(out.note,
              QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy; Baza pozostała zamrożona po nieudanym "
                             "kopiowaniu"));
    EXPECT_TRUE(out.details.contains(QStringLiteral("Brak miejsca"))) << out.details.toStdString();
    // The details name the disk error and the .delta file that the freeze leaves.
    EXPECT_TRUE(out.details.contains(QStringLiteral(".delta"))) << out.details.toStdString();
    // (On the full disk the engine cannot even start a transaction to say so.)
    EXPECT_EQ(testsupport::backupMark(path), 0x0400);
    // The .delta file stays beside the register while the freeze cannot be ended.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".delta")));

    disk.release();
    // Once the room is freed, MergeLeftoverFreeze ends the freeze. Its note is not a warning, and
    // the engine state, the .delta file and a new day's copy then show a normal register.
    const cases::StartupNote merged = cases::MergeLeftoverFreeze(dm);
    EXPECT_EQ(merged.text, QStringLiteral("Baza scalona po przerwanym kopiowaniu")) << merged.details.toStdString();
    EXPECT_FALSE(merged.warning);
    EXPECT_EQ(testsupport::engineBackupState(dm.Connection()), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
    EXPECT_EQ(cases::MakeDailyCopy(dm, day("2026-12-14")).kind, cases::SafetyCopyOutcome::Made);
}

} // namespace
