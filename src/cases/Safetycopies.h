#pragma once

// The register as one file kept safe: a freeze that a copy left when the
// program ended during it is merged back at start-up, and the program keeps
// dated copies of the file of its own accord ("Kopie bezpieczeństwa"):
// one a day, in the folder "Kopie" beside the register, written the way the
// export writes, and thinned out by a grandfather-father-son rule.

#include <QDate>
#include <QString>

#include <vector>

class TDM;

namespace cases {

// Whether the register is a file this program holds alone (opened by the
// embedded engine on this machine). Only such a register is merged back at
// start-up and copied into safety copies; a database on a server is its
// administrator's. The one place that decides it.
bool RegisterHeldAlone(const TDM &dm);
// The same of the program's data module (false while there is none).
bool RegisterHeldAlone();

// What start-up found of the register's file, for the status bar.
struct StartupNote {
    QString text;    // empty: nothing to say
    QString details; // the database's own text of a failure
    bool warning = false;
};

// At start-up, before the list loads, and again as the program closes: a
// register left in the engine's backup mode by a copy that ended with the
// program, or whose freeze could not be ended (every change since in
// "<file>.delta" instead of the file), is merged back at once, so that the
// file alone is the whole register again. A "<file>.delta" beside a register
// that is not frozen is no part of it and goes without a word; a register
// that was frozen without its side file (opened as it was when frozen,
// TDM::FreezeMarkCleared) is reported. A register not held alone is left as
// it is.
StartupNote MergeLeftoverFreeze(TDM &dm);

// What the status bar says when a copy failed and the register's freeze
// could not be ended either (sql::StillFrozen; `details` its text).
StartupNote StillFrozenNote(const QString &details);

// The folder of the safety copies: "Kopie" beside the register's file.
QString SafetyCopiesFolder(const QString &databasePath);
// The name of the copy of a day: "WokandorDB-2026-12-13.gdb".
QString SafetyCopyName(const QDate &day);
// The day of a copy's name; invalid for every name that is not one.
QDate SafetyCopyDay(const QString &fileName);

// The keep rule. Of copies of the days `copies`, on the day `today`, kept are:
// - every copy of the last 7 days (today and the 6 before);
// - for each of the last 4 Sundays (today, when it is one, and those before),
//   the latest copy of the week that ends on it (the program need not run
//   on a Sunday, so the copy nearest to it stands for it);
// - for each of the last 12 months (this one and the 11 before), its
//   earliest copy (the one nearest to its first day).
// The others are returned, to be removed. When a copy is dated after today
// the clock has been set back: nothing is removed.
std::vector<QDate> CopiesToRemove(const std::vector<QDate> &copies, const QDate &today);

struct SafetyCopyOutcome {
    enum Kind {
        NotHere, // the register is not a file held alone: its copies are another's
        Existed, // the day's copy was there already
        Made,    // the day's copy was written and checked
        Failed,  // no copy was made (the reason in note and details)
    } kind = NotHere;
    QString path;    // the day's copy
    QString note;    // for the status bar; empty when there is nothing to say
    QString details; // the system's own text of a failure
    bool warning = false;
    QStringList removed; // the names of the copies removed by the keep rule
    // The copy failed and the register's freeze could not be ended: it is
    // merged back at close (MergeLeftoverFreeze) or at the next start.
    bool stillFrozen = false;
};

// The day's safety copy of the register, made when there is none yet: the
// export's consistent copy written to Kopie/WokandorDB-<today>.gdb (never over
// an existing one, also one another run placed while this one copied),
// checked under its temporary name before it is placed (the length of the
// frozen file, then opened as a database of the program whose every table is
// found and whose cases are counted; a copy that fails the check is dropped
// and reported), its count of cases kept beside it (CaseCountFile), then the
// keep rule applied to the folder (a copy removed takes its count along).
// A placed copy is never written again. Temporary files of copies that ended
// with their program go. Never throws: a failure is a warning, and the next
// start tries again.
SafetyCopyOutcome MakeDailyCopy(TDM &dm, const QDate &today);

// One safety copy as the list of copies shows it.
struct SafetyCopy {
    QDate day;
    QString path;
    qint64 size = 0;
};
// The copies in the folder, newest first (only names of the copy's form).
std::vector<SafetyCopy> ListSafetyCopies(const QString &folder);
// The file beside a copy that keeps its number of cases and its length when
// it was made: "<copy>.sprawy".
QString CaseCountFile(const QString &copyPath);
// The number of cases in a copy: the count kept beside it while the copy
// has the length it had then; otherwise counted in a private copy of it in
// the system's temporary folder (the copy itself is only read, never opened
// by the engine), and kept beside it when the folder can be written. -1 when
// the copy does not open as a database of the program.
int CasesInCopy(const QString &path);

} // namespace cases
