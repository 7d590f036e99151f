// The procedural deadlines at 100,000 cases: opening the deadlines window
// (the window built, the open deadlines of the default range and the
// overdue ones read, the grid taking them, the status), and a million
// computations of a deadline's end.
//
// The database is the one named by WOKANDOR_BENCH_DB (scripts/bench makes
// it with demodata); it is only read. A demo database without deadlines is
// copied to a temporary folder first and given about one per case there:
// most met, some open ahead, some overdue.

#include "cases/Deadlines.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"
#include "register/Frmterminyprocesowe.h"
#include "store/Datamodule.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> copyDir_;

// The number of deadlines of the database, -1 without their table.
int deadlineCount(sql::Connection &c)
{
    sql::Transaction t(&c);
    t.setParams(TDM::TransactionParams());
    sql::Query q(&c, &t);
    q.setSql({QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'TERMINY_PROCESOWE'")});
    q.open();
    const bool present = q.text(0, 0).toInt() > 0;
    q.close();
    int n = -1;
    if (present) {
        q.setSql({QStringLiteral("select count(*) from Terminy_procesowe")});
        q.open();
        n = q.text(0, 0).toInt();
        q.close();
    }
    q.unprepare();
    t.commit();
    return n;
}

// The demo database, with deadlines.
QString databaseWithDeadlines()
{
    const QString demo = bench::DemoDatabase();
    {
        TDM probe(nullptr, demo);
        if (deadlineCount(probe.Connection()) >= 50000)
            return demo;
    }
    copyDir_ = std::make_unique<QTemporaryDir>();
    const QString copy = copyDir_->filePath(QStringLiteral("deadlines.gdb"));
    QFile::copy(demo, copy);
    std::fprintf(stderr, "the demo database has no deadlines: adding them to a copy, %s\n", qPrintable(copy));
    TDM dm(nullptr, copy);
    cases::PrepareDeadlines(dm.Connection());
    sql::Transaction t(&dm.Connection());
    t.setParams(TDM::TransactionParams());
    sql::Query q(&dm.Connection(), &t);
    // One deadline per case, ending from a year ago to two months ahead;
    // those that ended over a month ago met (but one in fifty of them),
    // the others open.
    q.setSql(
        {QStringLiteral("execute block as"),
         QStringLiteral("declare n integer = 0; declare s integer; declare e date;"), QStringLiteral("begin"),
         QStringLiteral("  for select Lp from Sprawy into :s do begin"), QStringLiteral("    n = n + 1;"),
         QStringLiteral("    e = dateadd(mod(n * 37, 425) - 365 day to current_date);"),
         QStringLiteral("    insert into Terminy_procesowe (Lp, Lp_Sprawy, Czynnosc, Od_dnia, Dlugosc, Jednostka,"),
         QStringLiteral("      Uplywa, Wykonano) values (gen_id(G_Terminy_procesowe, 1), :s, 'Apelacja',"),
         QStringLiteral("      dateadd(-14 day to :e), 2, 'T', :e,"),
         QStringLiteral("      iif(:e < dateadd(-30 day to current_date) and mod(n, 50) <> 0, :e, null));"),
         QStringLiteral("  end"), QStringLiteral("end")});
    q.execute();
    q.unprepare();
    t.commit();
    return copy;
}

void BM_DeadlinesWindow(benchmark::State &state)
{
    static bool ready = false;
    if (!ready) {
        DM = new TDM(nullptr, databaseWithDeadlines());
        ready = true;
    }
    int rows = 0;
    for (auto _ : state) {
        auto *w = new TTerminyProcesowe();
        w->show();
        w->LoadTerminy();
        QApplication::processEvents();
        rows = w->Deadlines().Count();
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    if (rows == 0)
        state.SkipWithError("no open deadlines");
}

// The list read anew in an open window (the statement, every row, the grid).
void BM_DeadlinesReload(benchmark::State &state)
{
    auto *w = new TTerminyProcesowe();
    w->show();
    for (auto _ : state)
        w->LoadTerminy();
    state.counters["rows"] = w->Deadlines().Count();
    delete w;
}

void BM_DeadlineEnd(benchmark::State &state)
{
    // Every unit and lengths of 1 to 12 from every day of 2020-2029.
    const cases::DeadlineUnit units[] = {cases::DeadlineUnit::Days, cases::DeadlineUnit::Weeks,
                                         cases::DeadlineUnit::Months, cases::DeadlineUnit::Years};
    const QDate first(2020, 1, 1);
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < 1000000; ++i) {
            const QDate end = cases::DeadlineEnd(first.addDays(i % 3653), 1 + i % 12, units[i % 4]);
            sum += end.toJulianDay();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_DeadlinesWindow)
    ->Name("deadlines_window_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DeadlinesReload)
    ->Name("deadlines_reload_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DeadlineEnd)
    ->Name("deadline_end_1m_calls")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    const int status = bench::RunBenchmarks(argc, argv);
    delete DM;
    DM = nullptr;
    return status;
}
