// The register's case list end to end: the statement, fetching every row,
// the grid's model taking them, and re-selecting the current case; and the
// same after a click on a column title that sorts by an unindexed column;
// and the export of the whole database file, and the day's safety copy.
//
// The database is the one named by WOKANDOR_BENCH_DB (the 100,000-case demo
// database; scripts/bench also runs the load on the 1,000,000-case one); it
// is only read. Without it, a demo database is made for the run.

#include "store/Datamodule.h"
#include "register/Frmmain.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmsprawywyszukaj.h"

#include "cases/Safetycopies.h"
#include "platform/sql/sql.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Fixture {
    std::unique_ptr<TMain> main;
    QString order; // the register's first order, by case number
    bool ready = false;
};

Fixture f_;

Fixture &fixture()
{
    Fixture &f = f_;
    if (f.ready)
        return f;
    f.main = std::make_unique<TMain>();
    Main = f.main.get();
    DM = new TDM(nullptr, bench::DemoDatabase());
    f.main->SetReloadOnActivate(false);
    f.main->show();
    QApplication::processEvents();
    f.main->LoadCaseList();
    f.order = f.main->List().OrderText();
    f.ready = true;
    return f;
}

void BM_LoadCaseList(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    // In the register's first order, whatever a click on a title made of it.
    main->List().SetOrderText(fixture().order);
    main->List().SetRebuildSql(true);
    main->LoadCaseList();
    sql::Query *q = DM->CaseList();
    // A case from the middle of the list is made current after each load.
    q->moveTo(q->recordCount() / 2);
    const QString middle = main->CurrentRowLp();
    for (auto _ : state) {
        main->List().SetRebuildSql(true);
        main->List().SetCurrentLp(middle);
        main->LoadCaseList();
    }
    state.counters["rows"] = q->recordCount();
    if (main->CurrentRowLp() != middle)
        state.SkipWithError("the current case was not re-selected");
}

void BM_TitleClickResort(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    int column = 0;
    const VelmoGrid *grid = bench::Control<VelmoGrid>(*main, u"casesGrid");
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c).field == QStringLiteral("Powod"))
            column = c;
    for (auto _ : state)
        main->casesGridTitleClick(column); // ascending and descending in turn
    state.counters["rows"] = DM->CaseList()->recordCount();
}

// One search in the worst case: a signature that no row has, so that all
// three signature passes run over every row and the first row is chosen.
void BM_FindCase(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    main->ActionWyszukajExecute();
    TSprawyWyszukaj *search = SprawyWyszukaj;
    bench::Control<QLineEdit>(*search, u"eSygnatura")->setText(QStringLiteral("ZZ 999/99"));
    sql::Query *q = DM->CaseList();
    for (auto _ : state) {
        q->moveTo(q->recordCount() / 2);
        search->FindCase();
    }
    state.counters["rows"] = q->recordCount();
    if (q->currentRow() != 0)
        state.SkipWithError("the first row was not chosen");
    search->close();
    QApplication::processEvents();
}

// The first search after a load, which also makes the case-folded copies of
// the columns it searches.
void BM_FindCaseFirst(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    main->ActionWyszukajExecute();
    TSprawyWyszukaj *search = SprawyWyszukaj;
    bench::Control<QLineEdit>(*search, u"eSygnatura")->setText(QStringLiteral("ZZ 999/99"));
    for (auto _ : state) {
        state.PauseTiming();
        main->LoadCaseList();
        state.ResumeTiming();
        search->FindCase();
    }
    search->close();
    QApplication::processEvents();
}

// "OK" of the filter window with a surname, the whole register on screen
// before: the WHERE text composed and the list reloaded with it (opening the
// window, which fills its value lists, is not counted). Measured in a session
// that has used the filter once already, as an office does all day.
void BM_FilterSurname(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    auto typeSurname = [main]() {
        main->ActionFiltrujExecute();
        bench::Control<QLineEdit>(*SprawyFiltruj, u"eNazwisko")->setText(QStringLiteral("Kowal"));
    };
    static bool used = false;
    if (!used) {
        typeSurname();
        SprawyFiltruj->okButtonClick();
        main->ActionKoniecFiltrowaniaExecute();
        QApplication::processEvents();
        used = true;
    }
    for (auto _ : state) {
        state.PauseTiming();
        typeSurname();
        state.ResumeTiming();
        SprawyFiltruj->okButtonClick();
    }
    state.counters["rows"] = DM->CaseList()->recordCount();
    if (!main->List().FilterActive() || SprawyFiltruj)
        state.SkipWithError("the filter was not applied");
    main->ActionKoniecFiltrowaniaExecute();
    QApplication::processEvents();
}

// The export command without its dialog: the file named as if chosen in
// it, the copy taken with the register open, flushed and renamed into place.
void BM_Export(benchmark::State &state)
{
    TMain *main = fixture().main.get();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kopia.gdb"));
    QString shown;
    ui::setMessageHandler([&shown](const ui::Message &m) {
        shown = m.text;
        return ui::Ok;
    });
    for (auto _ : state) {
        ui::queueFileAnswer(target);
        main->ActionEksportBazyExecute();
    }
    ui::setMessageHandler({});
    if (shown != QStringLiteral("Baza została wyeksportowana"))
        state.SkipWithError(qPrintable(shown));
}

// The day's safety copy of the register while it is open, as the program
// makes it (cases::MakeDailyCopy): the copy written the way the export writes
// it, checked (its length, then opened as a database of the program whose
// every table is found), and the keep rule applied. Each run makes the copy
// of another day into the folder "Kopie" beside the database, which the
// benchmark removes afterwards. Before each run, untimed, `cp` of the same
// file followed by `sync` (a shell running both, as scripts/bench times them)
// is timed: its median is the counter cp_sync_ms, so that the two sides are
// measured in alternating rounds, both reading a file the system holds in
// memory.
void BM_SafetyCopy(benchmark::State &state)
{
    fixture();
    const QString folder = cases::SafetyCopiesFolder(DM->DatabasePath());
    const bool existed = QDir(folder).exists();
    QTemporaryDir cpFolder;
    const QString cpTarget = cpFolder.filePath(QStringLiteral("kopia.gdb"));
    QDate day(2026, 1, 5);
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        const int rc = QProcess::execute(QStringLiteral("sh"),
                                         {QStringLiteral("-c"), QStringLiteral("cp \"$1\" \"$2\" && sync"),
                                          QStringLiteral("sh"), DM->DatabasePath(), cpTarget});
        state.counters["cp_sync_ms"] = double(timer.nsecsElapsed()) / 1e6;
        QFile::remove(cpTarget);
        if (rc != 0)
            state.SkipWithError("cp + sync failed");
        state.ResumeTiming();
        const cases::SafetyCopyOutcome out = cases::MakeDailyCopy(*DM, day);
        if (out.kind != cases::SafetyCopyOutcome::Made)
            state.SkipWithError(qPrintable(out.note + QLatin1Char(' ') + out.details));
        day = day.addDays(1);
    }
    if (!existed)
        QDir(folder).removeRecursively();
}

BENCHMARK(BM_TitleClickResort)
    ->Name("resort_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindCase)
    ->Name("find_case_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindCaseFirst)
    ->Name("find_case_first_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
// Single runs, each reported: scripts/bench compares them with single runs of
// isql-fb made between them.
BENCHMARK(BM_FilterSurname)
    ->Name("filter_surname_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Export)
    ->Name("export_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SafetyCopy)
    ->Name("safety_copy_100k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    // The load is named by the register's size: load_case_list_100k, or
    // load_case_list_1m on the 1,000,000-case database.
    fixture();
    const int rows = DM->CaseList()->recordCount();
    const std::string size = rows % 1000000 == 0 ? std::to_string(rows / 1000000) + "m"
        : rows % 1000 == 0                       ? std::to_string(rows / 1000) + "k"
                                                 : std::to_string(rows);
    benchmark::RegisterBenchmark(("load_case_list_" + size).c_str(), BM_LoadCaseList)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    const int status = bench::RunBenchmarks(argc, argv);
    f_.main.reset();
    delete DM;
    DM = nullptr;
    return status;
}
