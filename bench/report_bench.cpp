// The case-list report over 10,000 cases of the benchmark database: from the
// print command to the first page, every page into the page store, and all
// pages written to a PDF file. With --peak-memory the program instead puts
// the whole register on screen, prints all of it (every page generated) and
// reports its peak memory in MiB, named by the register's size
// (report_list_100k_peak_mib, report_list_1m_peak_mib).
//
// The database is the one named by WOKANDOR_BENCH_DB (scripts/bench makes a
// 100,000-case and a 1,000,000-case demo database); it is only read.

#include "store/Datamodule.h"
#include "platform/report/report.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "reports/Frmlistaspraw.h"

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

bool openRegister(const char *order)
{
    const QString path = qEnvironmentVariable("WOKANDOR_BENCH_DB");
    if (path.isEmpty() || !QFile::exists(path)) {
        std::fprintf(stderr, "WOKANDOR_BENCH_DB must name the benchmark database\n");
        return false;
    }
    mainWindow = std::make_unique<TMain>();
    Main = mainWindow.get();
    DM = new TDM(nullptr, path);
    DMRep = new TDMRep(DM);
    mainWindow->SetReloadOnActivate(false);
    mainWindow->List().SetOrderText(QString::fromLatin1(order));
    mainWindow->List().SetRebuildSql(true);
    mainWindow->LoadCaseList();
    return true;
}

// The print command up to the first page the preview can show.
void BM_FirstPage(benchmark::State &state)
{
    for (auto _ : state) {
        delete Raport1;
        Raport1 = new TRaport1(mainWindow.get());
        QObject::connect(Raport1, &report::Report::pageAvailable, Raport1, [](int) { Raport1->cancel(); });
        Raport1->generate(*Raport1->Pages(), false);
        if (Raport1->Pages()->count() != 1)
            state.SkipWithError("no first page");
    }
}

void BM_AllPages(benchmark::State &state)
{
    delete Raport1;
    Raport1 = new TRaport1(mainWindow.get());
    for (auto _ : state)
        Raport1->generate(*Raport1->Pages());
    state.counters["pages"] = Raport1->Pages()->count();
    state.counters["rows"] = Raport1->list->count();
}

void BM_Pdf(benchmark::State &state)
{
    delete Raport1;
    Raport1 = new TRaport1(mainWindow.get());
    Raport1->generate(*Raport1->Pages());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    for (auto _ : state)
        if (!report::writePdf(*Raport1->Pages(), file))
            state.SkipWithError("the PDF could not be written");
    state.counters["bytes"] = double(QFile(file).size());
}

BENCHMARK(BM_FirstPage)
    ->Name("report_list_10k_first_page")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AllPages)
    ->Name("report_list_10k_all_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Pdf)
    ->Name("report_list_10k_pdf")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    int status = 0;
    if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) {
        // The register of 100,000 cases on screen, then its whole printout.
        if (!openRegister("order by ZOLp"))
            return 1;
        Raport1 = new TRaport1(mainWindow.get());
        Raport1->generate(*Raport1->Pages());
        const int rows = Raport1->list->count();
        const QString size = rows % 1000000 == 0 ? QStringLiteral("%1m").arg(rows / 1000000)
            : rows % 1000 == 0                   ? QStringLiteral("%1k").arg(rows / 1000)
                                                 : QString::number(rows);
        std::printf("report_list_%s_peak_mib: %ld\n", qPrintable(size), bench::PeakMiB());
        std::fprintf(stderr, "%d rows, %d pages, %lld MiB of them in memory, %lld MiB in the page file\n", rows,
                     Raport1->Pages()->count(), Raport1->Pages()->residentBytes() >> 20,
                     QFileInfo(Raport1->Pages()->fileName()).size() >> 20);
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        if (!openRegister("order by ZOLp rows 10000"))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    delete Raport1;
    mainWindow.reset();
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    return status;
}
