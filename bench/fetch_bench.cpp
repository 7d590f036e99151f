// Opening the register's statement and fetching every row into the buffer
// the grid reads, on the database named by WOKANDOR_BENCH_DB.

#include "platform/sql/sql.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// One string per line of the statement, the empty entry included.
const QStringList kRegister = {
    QStringLiteral("Select Lp, ZO, ZOLp, Rejon,"),
    QStringLiteral("Powod, Pozwany, Adres, Miejscowosc,"),
    QStringLiteral("Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,"),
    QStringLiteral("Sygnatura2, Sygnatura3,"),
    QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika"),
    QStringLiteral("from Sprawy"),
    QString(),
    QStringLiteral("order by ZOLp"),
};

void FetchRegister(benchmark::State &state)
{
    // Without the variable the benchmark is skipped, not failed.
    const char *path = std::getenv("WOKANDOR_BENCH_DB");
    if (!path) {
        state.SkipWithError("WOKANDOR_BENCH_DB is not set");
        return;
    }
    sql::Connection db;
    db.setDatabaseName(QString::fromLocal8Bit(path));
    db.setParams(
        {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=plumbcoat"), QStringLiteral("lc_ctype=WIN1250")});
    db.open();
    sql::Transaction t(&db);
    // A read-committed, record-version, no-wait transaction stays open for every iteration.
    t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    sql::Query q(&db, &t);
    int rows = 0;
    for (auto _ : state) {
        // Closing and unpreparing each pass makes each iteration prepare, open and fetch from
        // scratch.
        q.close();
        q.unprepare();
        q.setSql(kRegister);
        q.open();
        q.fetchAll();
        // Read after fetchAll, so it counts every row of the register.
        rows = q.recordCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
// A fixed five passes per repetition, since one pass over the whole register is long.
BENCHMARK(FetchRegister)
    ->Name("fetch_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
