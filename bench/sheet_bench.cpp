// The register of the 100,000-case demo database written to a spreadsheet
// workbook as "Eksport listy do arkusza (.xlsx)..." writes it, without its
// dialog: every row read from the grid, typed and written (the workbook's
// constant-memory mode), the file flushed to the disk and renamed into place.
// With --peak-memory the program instead puts the register on screen,
// writes it once and prints its peak memory in MiB
// (export_xlsx_100k_peak_mib); the peak before the export goes to the error
// output.
//
// The database is the one named by WOKANDOR_BENCH_DB (scripts/bench makes
// it with demodata); it is only read. Without it, a demo database is made
// for the run.

#include "platform/fs/files.h"
#include "platform/sheet/sheet.h"
#include "register/Frmmain.h"
#include "store/Datamodule.h"
#include "widgets/Gridexport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<TMain> mainWindow;

void openRegister()
{
    DM = new TDM(nullptr, bench::DemoDatabase());
    mainWindow = std::make_unique<TMain>();
    Main = mainWindow.get();
    mainWindow->LoadCaseList();
}

int exportList(const QString &path)
{
    const VelmoGrid *grid = bench::Control<VelmoGrid>(*mainWindow, u"casesGrid");
    const GridTable table(*grid);
    fs::writeFile(path,
                  [&](const QString &temporary) { sheet::writeXlsx(temporary, table, QStringLiteral("Sprawy")); });
    return table.rowCount();
}

void BM_ExportXlsx(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sprawy.xlsx"));
    int rows = 0;
    for (auto _ : state)
        rows = exportList(path);
    state.counters["rows"] = rows;
    state.counters["bytes"] = double(QFileInfo(path).size());
}

BENCHMARK(BM_ExportXlsx)
    ->Name("export_xlsx_100k")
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
    int status = 0;
    openRegister();
    if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) {
        const long before = bench::PeakMiB();
        QTemporaryDir dir;
        const int rows = exportList(dir.filePath(QStringLiteral("sprawy.xlsx")));
        std::printf("export_xlsx_100k_peak_mib: %ld\n", bench::PeakMiB());
        std::fprintf(stderr, "%d rows; %ld MiB at the peak before the export (the register on screen)\n", rows, before);
    } else {
        status = bench::RunBenchmarks(argc, argv);
    }
    mainWindow.reset();
    Main = nullptr;
    delete DM;
    DM = nullptr;
    return status;
}
