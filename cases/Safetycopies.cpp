/*
 * Keeps dated safety copies of a locally held register in a "Kopie" folder beside its file, and
 * merges back a backup freeze that an interrupted copy left. MakeDailyCopy is the main path: it
 * checks RegisterHeldAlone and names the day's file with SafetyCopyName. It exports at most once
 * per day and verifies the result by its length and by opening it. It then lists the folder
 * through ListSafetyCopies, which reads dates back with SafetyCopyDay, and deletes the dates that
 * CopiesToRemove picks. CasesInCopy opens any copy read-only to count its cases.
 */
#include "Safetycopies.h"

#include "platform/fs/files.h"
#include "platform/sql/filecopy.h"
#include "store/Databasefile.h"
#include "store/Datamodule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <set>

namespace cases {

bool RegisterHeldAlone(const TDM &dm)
{
    // A disconnected register is not held alone, so neither the start-up merge nor the daily copy
    // runs without a live connection.
    return dm.Baza->connected() && !dm.OnServer();
}

StartupNote MergeLeftoverFreeze(TDM &dm)
{
    if (!RegisterHeldAlone(dm))
        return {};
    try {
        // True means a leftover freeze was found and merged, which gives a plain note. False means
        // nothing to report. An engine error becomes a warning carrying its own message.
        if (sql::endLeftoverFreeze(*dm.Baza))
            return {QStringLiteral("Baza scalona po przerwanym kopiowaniu"), QString(), false};
    } catch (const sql::Error &e) {
        return {QStringLiteral("Nie można scalić bazy po przerwanym kopiowaniu"), e.message(), true};
    }
    return {};
}

QString SafetyCopiesFolder(const QString &databasePath)
{
    // The folder is a sibling of the database file, for example ".../data/register.gdb" gives
    // ".../data/Kopie".
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Kopie"));
}

QString SafetyCopyName(const QDate &day)
{
    return QStringLiteral("WokandorDB-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".gdb");
}

QDate SafetyCopyDay(const QString &fileName)
{
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("WokandorDB-(\\d{4}-\\d{2}-\\d{2})\\.gdb")));
    const QRegularExpressionMatch m = name.match(fileName);
    // The pattern is anchored, so only a whole name of SafetyCopyName's form matches. A matching
    // name with an impossible date (month 13) gives an invalid QDate, and callers skip it.
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")) : QDate();
}

std::vector<QDate> CopiesToRemove(const std::vector<QDate> &copies, const QDate &today)
{
    // A copy dated after today means the clock went back. In that case nothing is deleted, so a
    // wrong date never thins out good copies.
    if (std::any_of(copies.begin(), copies.end(), [&today](const QDate &d) { return d > today; }))
        return {};
    std::set<QDate> keep;
    // The copy of a range that stands for it: the latest or the earliest.
    auto keepOne = [&copies, &keep](const QDate &first, const QDate &last, bool latest) {
        std::optional<QDate> chosen;
        for (const QDate &d : copies)
            if (d >= first && d <= last && (!chosen || (latest ? d > *chosen : d < *chosen)))
                chosen = d;
        if (chosen)
            keep.insert(*chosen);
    };
    // Every copy from today and the six days before is kept whole.
    for (const QDate &d : copies)
        if (d >= today.addDays(-6))
            keep.insert(d);
    // dayOfWeek runs from Monday 1 to Sunday 7, so % 7 gives 0 on a Sunday (today itself) and 3 on
    // a Wednesday (three days back).
    const QDate lastSunday = today.addDays(-(today.dayOfWeek() % 7));
    // Each of the four Monday-to-Sunday weeks ending on lastSunday keeps its latest copy. Each of
    // the twelve calendar months up to this one keeps its earliest copy.
    for (int week = 0; week < 4; ++week) {
        const QDate sunday = lastSunday.addDays(-7 * week);
        keepOne(sunday.addDays(-6), sunday, true);
    }
    const QDate thisMonth(today.year(), today.month(), 1);
    for (int month = 0; month < 12; ++month) {
        const QDate first = thisMonth.addMonths(-month);
        keepOne(first, first.addMonths(1).addDays(-1), false);
    }
    std::vector<QDate> removed;
    // Any date that no rule kept is returned. A date listed twice would be returned twice.
    for (const QDate &d : copies)
        if (!keep.count(d))
            removed.push_back(d);
    return removed;
}

std::vector<SafetyCopy> ListSafetyCopies(const QString &folder)
{
    std::vector<SafetyCopy> out;
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        const QDate day = SafetyCopyDay(file.fileName());
        if (day.isValid())
            out.push_back({day, file.absoluteFilePath(), file.size()});
    }
    // Newest first. Only regular files that are not links and whose names parse as a copy are
    // listed.
    std::sort(out.begin(), out.end(), [](const SafetyCopy &a, const SafetyCopy &b) { return a.day > b.day; });
    return out;
}

// Returns -1 when the copy does not open or when any std::exception escapes. Otherwise returns the
// count, read as text from the first cell.
int CasesInCopy(const QString &path)
{
    try {
        sql::Connection connection;
        connection.setDatabaseName(path);
        connection.setParams(TDM::ConnectionParams());
        if (!store::OpenDatabase(connection).ok())
            return -1;
        int cases = -1;
        {
            sql::Transaction t(&connection);
            // A read-only, read-committed transaction; the copy is only counted, never changed.
            t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("read")});
            sql::Query q(&connection, &t);
            q.setSql({QStringLiteral("SELECT COUNT(*) FROM Sprawy")});
            q.open();
            cases = q.text(0, 0).toInt();
            q.close();
            q.unprepare();
            // The query and transaction live in this inner scope, so they are finished and
            // destroyed before the connection closes.
            t.commit();
        }
        connection.close();
        return cases;
    } catch (const std::exception &) {
        return -1;
    }
}

SafetyCopyOutcome MakeDailyCopy(TDM &dm, const QDate &today)
{
    SafetyCopyOutcome out;
    if (!RegisterHeldAlone(dm))
        return out;
    const QString folder = SafetyCopiesFolder(dm.DatabasePath);
    out.path = QDir(folder).filePath(SafetyCopyName(today));
    auto failed = [&out](const QString &note, const QString &details) {
        out.kind = SafetyCopyOutcome::Failed;
        out.note = note;
        out.details = details;
        out.warning = true;
        return out;
    };
    const QString notWritten = QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy");
    if (!QDir().mkpath(folder))
        return failed(notWritten, QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(folder)));
    fs::removeStaleTemporaries(folder, QStringLiteral("eksport"));
    qint64 size = -1;
    // size stays -1 both when the day's file was already there and when the export placed nothing
    // beside an existing file. Both cases count as Existed, not as a new copy.
    if (!QFileInfo::exists(out.path)) {
        try {
            // Never over a copy of the day that another run placed meanwhile.
            size = sql::exportDatabase(*dm.Baza, out.path, sql::Placing::KeepExisting);
        } catch (const fs::Error &e) {
            return failed(notWritten, e.message());
        } catch (const sql::Error &e) {
            return failed(notWritten, e.message());
        }
    }
    if (size < 0) {
        out.kind = SafetyCopyOutcome::Existed;
    } else {
        // The copy is the frozen file's bytes, copied by the system and
        // flushed: it is whole when it has the frozen file's length, and the
        // engine then opens it as the program's database and finds each
        // table. (Its rows are read in full when it is restored.)
        store::DatabaseCheck check;
        const qint64 written = QFileInfo(out.path).size();
        if (written != size)
            check = {store::DatabaseFault::Other,
                     QStringLiteral("Plik kopii jest niepełny:\n") + QDir::toNativeSeparators(out.path),
                     QStringLiteral("Zapisano %1 z %2 bajtów.").arg(written).arg(size)};
        else
            check = store::CheckDatabaseFile(out.path, TDM::ConnectionParams(), QString(), store::RowsRead::First);
        if (!check.ok()) {
            // Deleting the bad copy lets a later run on the same day find no file and try the
            // export again.
            fs::removeFile(out.path);
            return failed(QStringLiteral("Kopia bezpieczeństwa bazy była błędna i została usunięta"),
                          check.reason + QLatin1Char('\n') + check.details);
        }
        out.kind = SafetyCopyOutcome::Made;
        out.note = QStringLiteral("Zapisano kopię bezpieczeństwa");
    }
    // The keep rule, over the files named by it only.
    std::vector<QDate> days;
    for (const SafetyCopy &c : ListSafetyCopies(folder))
        days.push_back(c.day);
    // Pruning runs even when today's copy already existed. It touches only files whose names
    // SafetyCopyDay reads, and records a name only when its removal succeeded.
    for (const QDate &d : CopiesToRemove(days, today))
        if (fs::removeFile(QDir(folder).filePath(SafetyCopyName(d))))
            out.removed << SafetyCopyName(d);
    return out;
}

} // namespace cases
