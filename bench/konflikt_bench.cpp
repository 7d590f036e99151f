// The conflict-of-interest check and the register as a spreadsheet, on the
// 100,000-case demo database: opening the conflict window, a keystroke in
// its box (typing on, and one that reads through the word index), the
// window without the index (every party read at once), the check of a new
// case's parties at its "OK", and the register's rows written to a CSV file.
//
// The database is the one named by WOKANDOR_BENCH_DB (scripts/bench makes
// it with demodata); it is only read, but for the parties' word index, which
// it gets as at the program's start when it lacks it. Without it, a demo
// database is made for the run. The index made for a whole register (a
// file of an older program at its first start) is measured on a copy.

#include "cases/Conflict.h"
#include "platform/fs/files.h"
#include "platform/sql/sql.h"
#include "register/Frmkonflikt.h"
#include "register/Frmmain.h"
#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "widgets/Gridexport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    std::unique_ptr<TMain> main;
    std::unique_ptr<TKonflikt> window;
    // One new-case window's session for every check, as "OK" pressed again
    // and again in one window: its transaction stays open between them.
    std::unique_ptr<store::NewCaseSession> newCase;
    bool ready = false;
};

Fixture f_;

Fixture &fixture()
{
    Fixture &f = f_;
    if (f.ready)
        return f;
    DM = new TDM(nullptr, bench::DemoDatabase());
    cases::PreparePartyWords(DM->Connection(), TDM::TransactionParams());
    f.main = std::make_unique<TMain>();
    Main = f.main.get();
    f.main->LoadCaseList();
    f.window = std::make_unique<TKonflikt>();
    Konflikt = f.window.get();
    f.newCase = std::make_unique<store::NewCaseSession>();
    f.window->show();
    QApplication::processEvents();
    f.ready = true;
    return f;
}

// One keystroke: the box ends in "Kowalsk" and "Kowalski" by turns, the
// common surname of the demo data (thousands of rows listed).
void BM_ConflictSearch(benchmark::State &state)
{
    TKonflikt *w = fixture().window.get();
    QLineEdit *box = bench::Control<QLineEdit>(*w, u"eSzukaj");
    box->setText(QStringLiteral("Kowalsk"));
    bool longer = true;
    for (auto _ : state) {
        box->setText(longer ? QStringLiteral("Kowalski") : QStringLiteral("Kowalsk"));
        longer = !longer;
    }
    state.counters["parties"] = w->Parties().query()->recordCount();
    state.counters["listed"] = w->RowCount();
    if (w->RowCount() == 0)
        state.SkipWithError("nothing found");
}

// The window opened (made, shown and painted) on the register with its
// word index: nothing is read until something is typed.
void BM_ConflictWindowOpen(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        auto w = std::make_unique<TKonflikt>();
        w->show();
        QApplication::processEvents();
        state.PauseTiming();
        if (w->Parties().query()->isOpen())
            state.SkipWithError("the window read the parties at once");
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// A keystroke that reads: "Kowalsk" typed into a window that has read
// nothing yet (the parties with a word beginning so, the cases' columns),
// and, as the worst case, a single letter.
void BM_ConflictSearchRead(benchmark::State &state, const char *typed)
{
    TKonflikt *w = fixture().window.get();
    QLineEdit *box = bench::Control<QLineEdit>(*w, u"eSzukaj");
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        w->LoadParties();
        state.ResumeTiming();
        box->setText(QString::fromLatin1(typed));
    }
    state.counters["read"] = w->Parties().query()->recordCount();
    state.counters["listed"] = w->RowCount();
    if (!w->Parties().Indexed())
        state.SkipWithError("the word index is not used");
}

// The window opened on a register whose index cannot be used (a later
// program's, or one a start could not make): every party read at once.
void BM_ConflictLoadWithoutIndex(benchmark::State &state)
{
    TKonflikt *w = fixture().window.get();
    auto version = [](const QString &statement) {
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({statement});
        q.open();
        const QString v = q.text(0, 0);
        q.close();
        t.commit();
        return v;
    };
    const QString kept = version(QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 0) FROM RDB$DATABASE"));
    version(QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 1000 - %1) FROM RDB$DATABASE").arg(kept));
    for (auto _ : state)
        w->LoadParties();
    if (w->Parties().Indexed())
        state.SkipWithError("the word index is used");
    version(QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, %1 - 1000) FROM RDB$DATABASE").arg(kept));
    w->LoadParties();
}

void BM_ConflictNewCase(benchmark::State &state)
{
    const store::NewCaseSession &session = *fixture().newCase;
    const QVector<PartyEntry> powody = {{QString(), QStringLiteral("Kowalski"), QStringLiteral("Jan")}};
    const QVector<PartyEntry> pozwani = {{QStringLiteral("Budimex S.A."), QString(), QString()}};
    size_t found = 0;
    for (auto _ : state)
        found = cases::FindSideConflicts(session, powody, pozwani).size();
    state.counters["found"] = double(found);
}

void BM_ExportCsv(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sprawy.csv"));
    const VelmoGrid *grid = bench::Control<VelmoGrid>(*main, u"casesGrid");
    for (auto _ : state)
        fs::writeFile(path, GridCsv(*grid));
    state.counters["rows"] = grid->gridModel()->rowCount();
}

// The pages the engine has written to the file of `c` since it was first
// attached in this process, whichever connection asked for them. Each is a
// synchronous write (forced writes): on a busy disk they, not the
// processor, decide the time, and unlike the time their number does not
// depend on what else the machine is doing.
qint64 pagesWritten(sql::Connection &c)
{
    sql::Transaction t(&c);
    t.setParams(TDM::TransactionParams());
    sql::Query q(&c, &t);
    q.setSql({QStringLiteral("SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0")});
    q.open();
    const qint64 n = q.text(0, 0).toLongLong();
    q.close();
    t.commit();
    return n;
}

// The word index of every party of the register made at once, as the
// first start of this program on an older program's file makes it.
// With `olderKeys` the file has an index of the previous key rules (the
// first start of this program on a register of the one before): its keys
// are deleted first.
void BM_PartyWordsIndex(benchmark::State &state, bool olderKeys)
{
    fixture();
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("WokandorDB.gdb"));
    int parties = 0;
    double keys = 0;
    qint64 largestGap = 0; // the longest wait for a report of progress, ms
    double written = 0;    // pages the engine wrote to the file meanwhile
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        fs::copyFile(bench::DemoDatabase(), copy, true);
        sql::Connection c;
        c.setDatabaseName(copy);
        c.setParams(TDM::ConnectionParams());
        c.setCachePages(TDM::CachePages);
        c.open();
        {
            sql::Transaction t(&c);
            t.setParams(TDM::TransactionParams());
            sql::Query q(&c, &t);
            if (olderKeys) {
                q.setSql({QStringLiteral("SET GENERATOR G_Slowa_stron_wersja TO 2")});
                q.execute();
                t.commit();
            }
            for (const char *drop : {"DROP TRIGGER TR_Powods_slowa", "DROP TRIGGER TR_Pozwani_slowa",
                                     "DROP TABLE Slowa_stron", "DROP TABLE Strony_zmienione",
                                     "DROP GENERATOR G_Strony_zmienione", "DROP GENERATOR G_Slowa_stron_wersja"}) {
                if (olderKeys)
                    break;
                q.setSql({QString::fromLatin1(drop)});
                q.execute();
                q.unprepare();
                t.commit();
            }
        }
        const qint64 writtenBefore = pagesWritten(c);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        parties = cases::PreparePartyWords(c, TDM::TransactionParams(), [&](int) {
            const qint64 now = clock.elapsed();
            largestGap = std::max(largestGap, now - last);
            last = now;
        });
        largestGap = std::max(largestGap, clock.elapsed() - last);
        state.PauseTiming();
        written = double(pagesWritten(c) - writtenBefore);
        {
            sql::Transaction t(&c);
            t.setParams(TDM::TransactionParams());
            sql::Query q(&c, &t);
            q.setSql({QStringLiteral("SELECT COUNT(Klucz1) + COUNT(Klucz2) FROM Slowa_stron")});
            q.open();
            keys = q.text(0, 0).toDouble();
            q.close();
            t.commit();
        }
        c.close();
        state.ResumeTiming();
    }
    state.counters["parties"] = parties;
    state.counters["keys"] = keys;
    state.counters["largest_progress_gap_ms"] = double(largestGap);
    state.counters["pages_written"] = written;
}

BENCHMARK(BM_ConflictSearch)
    ->Name("conflict_search_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConflictWindowOpen)
    ->Name("conflict_window_open_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ConflictSearchRead, kowalsk, "Kowalsk")
    ->Name("conflict_search_read_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ConflictSearchRead, k, "K")
    ->Name("conflict_search_read_one_letter_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConflictLoadWithoutIndex)
    ->Name("conflict_load_without_index_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConflictNewCase)
    ->Name("conflict_new_case_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PartyWordsIndex, none, false)
    ->Name("party_words_index_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PartyWordsIndex, older, true)
    ->Name("party_words_index_older_keys_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportCsv)
    ->Name("export_csv_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    const int status = bench::RunBenchmarks(argc, argv);
    f_.newCase.reset();
    f_.window.reset();
    f_.main.reset();
    delete DM;
    DM = nullptr;
    return status;
}
