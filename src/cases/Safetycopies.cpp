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

bool RegisterHeldAlone()
{
    return DM && RegisterHeldAlone(*DM);
}

bool RegisterHeldAlone(const TDM &dm)
{
    return dm.Connection().connected() && !dm.OnServer();
}

StartupNote MergeLeftoverFreeze(TDM &dm)
{
    if (!RegisterHeldAlone(dm))
        return {};
    try {
        if (sql::endLeftoverFreeze(dm.Connection()))
            return {QStringLiteral("Baza scalona po przerwanym kopiowaniu"), QString(), false};
    } catch (const sql::Error &e) {
        return {QStringLiteral("Nie można scalić bazy po przerwanym kopiowaniu"), e.message(), true};
    }
    if (dm.FreezeMarkCleared())
        return {QStringLiteral("Baza była zamrożona bez pliku zmian (.delta): otwarta w stanie z chwili zamrożenia"),
                QStringLiteral("Zmiany zapisane po zamrożeniu bazy były w pliku %1, którego nie ma.")
                    .arg(QDir::toNativeSeparators(dm.DatabasePath() + QStringLiteral(".delta"))),
                true};
    return {};
}

StartupNote StillFrozenNote(const QString &details)
{
    return {QStringLiteral("Baza pozostała zamrożona po nieudanym kopiowaniu"),
            QStringLiteral("Program spróbuje ją odmrozić przy zamknięciu, a jeśli to się nie uda, przy następnym "
                           "uruchomieniu.\n") +
                details,
            true};
}

QString SafetyCopiesFolder(const QString &databasePath)
{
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
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")) : QDate();
}

std::vector<QDate> CopiesToRemove(const std::vector<QDate> &copies, const QDate &today)
{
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
    for (const QDate &d : copies)
        if (d >= today.addDays(-6))
            keep.insert(d);
    const QDate lastSunday = today.addDays(-(today.dayOfWeek() % 7));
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
    std::sort(out.begin(), out.end(), [](const SafetyCopy &a, const SafetyCopy &b) { return a.day > b.day; });
    return out;
}

QString CaseCountFile(const QString &copyPath)
{
    return copyPath + QStringLiteral(".sprawy");
}

namespace {

// "sprawy=<cases>\nrozmiar=<bytes>\n": the cases of a copy, counted when
// it was made, and the copy's length then.
void writeCaseCount(const QString &copyPath, qint64 cases, qint64 size)
{
    try {
        fs::writeFile(CaseCountFile(copyPath), QStringLiteral("sprawy=%1\nrozmiar=%2\n").arg(cases).arg(size).toUtf8());
    } catch (const fs::Error &) {
        // The list then counts the cases of a private copy of it.
    }
}

// The count kept beside the copy, when the copy still has its length.
std::optional<qint64> keptCaseCount(const QString &copyPath)
{
    QFile f(CaseCountFile(copyPath));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 cases = -1, size = -1;
    for (const QByteArray &line : f.read(256).split('\n')) {
        bool ok = false;
        if (line.startsWith("sprawy="))
            cases = line.mid(7).toLongLong(&ok);
        else if (line.startsWith("rozmiar="))
            size = line.mid(8).toLongLong(&ok);
    }
    if (cases < 0 || size < 0 || QFileInfo(copyPath).size() != size)
        return std::nullopt;
    return cases;
}

} // namespace

int CasesInCopy(const QString &path)
{
    if (const std::optional<qint64> kept = keptCaseCount(path))
        return int(*kept);
    // A copy without its count (an earlier version's, or one whose count
    // could not be written): the engine opens a private copy of it, never
    // the copy itself, since opening a file writes to it.
    try {
        const QString folder = QDir::tempPath();
        fs::removeStaleTemporaries(folder, QStringLiteral("liczenie"));
        fs::TemporaryFile reading(folder + QStringLiteral("/") + QFileInfo(path).fileName(),
                                  QStringLiteral("liczenie"));
        const qint64 size = fs::copyFile(path, reading.path(), false);
        const store::DatabaseCheck check =
            store::CheckDatabaseFile(reading.path(), TDM::ConnectionParams(), path, store::RowsRead::First);
        if (!check.ok())
            return -1;
        writeCaseCount(path, check.cases, size);
        return int(check.cases);
    } catch (const std::exception &) {
        return -1;
    }
}

SafetyCopyOutcome MakeDailyCopy(TDM &dm, const QDate &today)
{
    SafetyCopyOutcome out;
    if (!RegisterHeldAlone(dm))
        return out;
    const QString folder = SafetyCopiesFolder(dm.DatabasePath());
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
        return failed(notWritten,
                      QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(folder)));
    fs::removeStaleTemporaries(folder, QStringLiteral("eksport"));
    // The copy is the frozen file's bytes, copied by the system and
    // flushed: it is whole when it has the frozen file's length, and the
    // engine then opens it as the program's database, finds each table and
    // counts the cases, all under the copy's temporary name: once placed, a
    // copy is never opened by the engine again (opening writes to a file).
    // (Its rows are read in full when it is restored.)
    struct CopyFailedCheck {
        store::DatabaseCheck check;
    };
    qint64 cases = -1;
    const auto checkCopy = [&cases](const QString &copy, qint64 size) {
        const qint64 written = QFileInfo(copy).size();
        if (written != size)
            throw CopyFailedCheck{{store::DatabaseFault::Other,
                                   QStringLiteral("Plik kopii jest niepełny:\n") + QDir::toNativeSeparators(copy),
                                   QStringLiteral("Zapisano %1 z %2 bajtów.").arg(written).arg(size)}};
        const store::DatabaseCheck check =
            store::CheckDatabaseFile(copy, TDM::ConnectionParams(), QString(), store::RowsRead::First);
        if (!check.ok())
            throw CopyFailedCheck{check};
        cases = check.cases;
    };
    qint64 size = -1;
    if (!QFileInfo::exists(out.path)) {
        try {
            // Never over a copy of the day that another run placed meanwhile.
            size = sql::exportDatabase(dm.Connection(), out.path, sql::Placing::KeepExisting, checkCopy);
        } catch (const CopyFailedCheck &f) {
            return failed(QStringLiteral("Kopia bezpieczeństwa bazy była błędna i została usunięta"),
                          f.check.reason + QLatin1Char('\n') + f.check.details);
        } catch (const sql::StillFrozen &e) {
            const StartupNote frozen = StillFrozenNote(e.message());
            out.stillFrozen = true;
            return failed(notWritten + QStringLiteral("; ") + frozen.text, frozen.details);
        } catch (const fs::Error &e) {
            return failed(notWritten, e.message());
        } catch (const sql::Error &e) {
            return failed(notWritten, e.message());
        }
    }
    if (size < 0) {
        out.kind = SafetyCopyOutcome::Existed;
    } else {
        writeCaseCount(out.path, cases, size);
        out.kind = SafetyCopyOutcome::Made;
        out.note = QStringLiteral("Zapisano kopię bezpieczeństwa");
    }
    // The keep rule, over the files named by it only.
    std::vector<QDate> days;
    for (const SafetyCopy &c : ListSafetyCopies(folder))
        days.push_back(c.day);
    for (const QDate &d : CopiesToRemove(days, today))
        if (fs::removeFile(QDir(folder).filePath(SafetyCopyName(d)))) {
            fs::removeFile(CaseCountFile(QDir(folder).filePath(SafetyCopyName(d))));
            out.removed << SafetyCopyName(d);
        }
    return out;
}

} // namespace cases
