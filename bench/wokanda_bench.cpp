// The hearing calendar on the 100,000-case demo database: loading one year
// of hearings (the statement, every row, the grid taking them, the status).
//
// The database is the one named by WOKANDOR_BENCH_DB (scripts/bench makes
// it with demodata); it is only read. Without it, a demo database is made
// for the run.

#include "store/Datamodule.h"
#include "register/Frmwokanda.h"

#include "platform/ui/clock.h"

#include <QApplication>
#include <QTemporaryDir>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    std::unique_ptr<TWokanda> window;
    bool ready = false;
};

Fixture f_;

Fixture &fixture()
{
    Fixture &f = f_;
    if (f.ready)
        return f;
    DM = new TDM(nullptr, bench::DemoDatabase());
    f.window = std::make_unique<TWokanda>();
    Wokanda = f.window.get();
    f.window->show();
    QApplication::processEvents();
    f.ready = true;
    return f;
}

void BM_WokandaYear(benchmark::State &state)
{
    TWokanda *w = fixture().window.get();
    // The year around today: the months behind and the months ahead.
    const QDate today = ui::today();
    w->SetRange(today.addMonths(-6), today.addMonths(6).addDays(-1));
    for (auto _ : state)
        w->LoadWokanda();
    const sql::Query *list = w->findChild<VelmoGrid *>(QStringLiteral("casesGrid"))->query();
    state.counters["rows"] = list->recordCount();
    if (list->recordCount() == 0)
        state.SkipWithError("no hearings in the year");
}

BENCHMARK(BM_WokandaYear)
    ->Name("wokanda_year_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    const int status = bench::RunBenchmarks(argc, argv);
    f_.window.reset();
    delete DM;
    DM = nullptr;
    return status;
}
