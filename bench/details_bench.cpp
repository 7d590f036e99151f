// Opening the case-details window on a full case: 50 rows in each of its four
// lists and 200 KB of formatted rulings. Counted: reading the case's row, the
// construction with the loading sequence, the opener's filling and the first
// paint of the whole window.
//
// The printed details of the same case (50 plaintiffs and 50 defendants as
// well): from the creation of the report's container (its nine statements,
// every row) to its last page.
//
// The history window of a case with 1,000 recorded changes, in a register
// whose record holds 20,000 changes of other cases besides: from the
// window's construction (the read of the record) to its first paint.
//
// The case lives in a temporary database made for the run.

#include "cases/Changehistory.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "details/Frmszczegoly.h"
#include "reports/Datamodulereports.h"
#include "reports/Frmqrszczegoly.h"
#include "widgets/Changehistorywindow.h"

#include "platform/rtf/rtf.h"
#include "platform/sql/sql.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Reads the schema script the build names; an unreadable file gives an empty text.
QString schemaText()
{
    QFile f(QStringLiteral(WOKANDOR_SCHEMA));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// About 200 KB of RTF: paragraphs of rulings with bold, italic and coloured
// runs.
QByteArray rulings()
{
    // Builds a formatted document and serialises it to RTF with the platform writer.
    QTextDocument d;
    QTextCursor c(&d);
    QTextCharFormat plain, bold, italic, red;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    red.setForeground(Qt::darkRed);
    QByteArray bytes;
    // The size is checked once per batch of 20 paragraphs, so the result can pass 200 KB by up to
    // one batch; each check serialises the whole document again.
    for (int i = 1; bytes.size() < 200 * 1024; ++i) {
        for (int j = 0; j < 20; ++j, ++i) {
            c.insertText(QStringLiteral("Wyrok nr %1 z dnia 2006-11-14: ").arg(i), bold);
            c.insertText(QStringLiteral("Sąd Rejonowy w Gdańsku zasądził od pozwanego na rzecz powoda kwotę "), plain);
            c.insertText(QStringLiteral("1500.00 zł"), red);
            c.insertText(QStringLiteral(" wraz z odsetkami ustawowymi; "), plain);
            c.insertText(QStringLiteral("wyrok nieprawomocny."), italic);
            c.insertBlock();
        }
        bytes = rtf::write(d);
    }
    return bytes;
}

// Makes a fresh database from the schema and fills it in one transaction. There are 20 cases; case
// 1 gets 50 rows in each of six child tables and a rulings blob. The other cases exist so that the
// history benchmark has other cases to change.
void fillDatabase(const QString &path)
{
    sql::Connection::createDatabase(path, schemaText());
    sql::Connection c;
    c.setDatabaseName(path);
    c.setParams(TDM::ConnectionParams());
    c.open();
    sql::Transaction t(&c);
    sql::Query q(&c, &t);
    // One query serves every insert; the values bind in order as P0, P1 and so on, so the
    // statement's placeholders must be numbered from P0.
    auto run = [&q](const QString &statement, const QStringList &values) {
        q.setSql({statement});
        for (int v = 0; v < values.size(); ++v)
            q.setParam(QStringLiteral("P%1").arg(v), values[v]);
        q.execute();
    };
    // Case i gets ZO "i/06" and ZOLp 2060000 + i, for example 2060007 for case 7.
    for (int i = 1; i <= 20; ++i)
        run(QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy, "
                           "Wartosc_sprawy, PowodFirma, PozwanyFirma, Data_komornika) VALUES (:P0, :P1, :P2, "
                           "'Kowalski Jan, Kowalska Anna', 'Nowak Piotr', :P3, 'Gdańsk', 'Eksmisja', 1500, 'N', "
                           "'N', '2006-05-06')"),
            {QString::number(i), QStringLiteral("%1/06").arg(i), QString::number(2060000 + i),
             QStringLiteral("ul. Długa %1").arg(i)});
    const QDate start(2006, 1, 2);
    // The dates step differently per table: hearings weekly, costs every 3 days. For i = 1 a
    // hearing falls on 2006-01-09 and a cost on 2006-01-05.
    for (int i = 1; i <= 50; ++i) {
        const QString lp = QString::number(i);
        run(QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (:P0, 1, :P1, "
                           "'Kowalski', 'Jan')"),
            {lp, QStringLiteral("Spółdzielnia Mieszkaniowa nr %1").arg(i)});
        run(QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie) VALUES (:P0, 1, '', :P1, "
                           "'Piotr')"),
            {lp, QStringLiteral("Nowak-%1").arg(i)});
        run(QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (:P0, 1, :P1, :P2)"),
            {lp, start.addDays(7 * i).toString(Qt::ISODate), QStringLiteral("sala %1").arg(i)});
        run(QStringLiteral("INSERT INTO Historia_akt (Lp, Lp_Sprawy, Data, Notka) VALUES (:P0, 1, :P1, :P2)"),
            {lp, start.addDays(5 * i).toString(Qt::ISODate), QStringLiteral("akta wypożyczone %1").arg(i)});
        run(QStringLiteral("INSERT INTO Koszty (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (:P0, 1, :P1, :P2, :P3)"),
            {lp, start.addDays(3 * i).toString(Qt::ISODate), QString::number(i * 12.5),
             QStringLiteral("opłata %1").arg(i)});
        run(QStringLiteral("INSERT INTO Wynagrodzenie (Lp, Lp_Sprawy, Data, Kwota, Notka) VALUES (:P0, 1, :P1, :P2, "
                           ":P3)"),
            {lp, start.addDays(4 * i).toString(Qt::ISODate), QString::number(100 + i),
             QStringLiteral("rata %1").arg(i)});
    }
    // Rulings go in as a blob parameter; the notes stay NULL.
    q.setSql({QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia, Notatki) VALUES (1, :O, NULL)")});
    q.setParamBlob(QStringLiteral("O"), rulings());
    q.execute();
    // Committed before close, so the benchmark's own connection sees the rows.
    t.commit();
    c.close();
}

// The database is built before the timed loop, and DM is set because the window reads through it.
// Each timed pass reads case 1's row, builds and fills the window, shows it and paints it once.
void BM_DetailsOpen(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("details.gdb"));
    fillDatabase(path);
    DM = new TDM(nullptr, path);
    store::DetailsSession session;
    const QString lp = QStringLiteral("1");
    int rows = 0;
    for (auto _ : state) {
        const std::optional<cases::CaseRecord> row = cases::ReadCaseRow(session, lp);
        // The row is dereferenced unchecked; case 1 always exists because fillDatabase wrote it.
        auto w = std::make_unique<TSzczegoly>(nullptr, session, lp, *row);
        w->FillFromRow(*row);
        w->show();
        w->repaint();
        // Hearings plus costs, 100 with the data above; the counter shows that the lists were
        // filled.
        rows = w->findChild<VelmoGrid *>(QStringLiteral("dbgTerminy"))->model()->rowCount() +
            w->findChild<VelmoGrid *>(QStringLiteral("dbgKoszty"))->model()->rowCount();
        // Closing and deleting are left out of the timing. processEvents delivers what the close
        // queued before the next pass.
        state.PauseTiming();
        w->reject();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    // Cleared so that the next benchmark installs its own data module.
    delete DM;
    DM = nullptr;
}

// Times one build of the details report's container (its queries) and generation of all its pages.
void BM_ReportDetails(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("details.gdb"));
    fillDatabase(path);
    DM = new TDM(nullptr, path);
    DMRep = new TDMRep(DM);
    int pages = 0;
    for (auto _ : state) {
        // The global report is replaced each pass, so its teardown is timed too.
        delete qrSzczegoly;
        qrSzczegoly = new TqrSzczegoly(nullptr, QStringLiteral("1"));
        qrSzczegoly->Raport2()->generate(*qrSzczegoly->Pages());
        pages = qrSzczegoly->Pages()->count();
    }
    state.counters["pages"] = pages;
    // The report goes first, then the report module built on DM, then DM itself.
    delete qrSzczegoly;
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
}

void BM_HistoryWindow(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.gdb"));
    fillDatabase(path);
    DM = new TDM(nullptr, path);
    // Set up before the updates below, so that they are recorded as changes.
    cases::PrepareChangeHistory(DM->Connection(), TDM::TransactionParams());
    {
        // Changes of one field each: 1,000 of case 1 (its address and its
        // hearings' notes), 20,000 of the other cases.
        sql::Transaction t(&DM->Connection());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({QStringLiteral("UPDATE Sprawy SET Adres = :A WHERE Lp = :Lp")});
        // The first 500 updates go to case 1. The other 20,500 go to cases 2 to 20 by 2 + i % 19;
        // for example i = 500 gives case 8.
        for (int i = 0; i < 21000; ++i) {
            q.setParam(QStringLiteral("A"), QStringLiteral("ul. Krótka %1").arg(i));
            q.setParam(QStringLiteral("Lp"), QString::number(i < 500 ? 1 : 2 + i % 19));
            q.execute();
        }
        q.setSql({QStringLiteral("UPDATE Terminy SET Notka = :N WHERE Lp = :Lp")});
        // Each of case 1's 50 hearings is changed 10 times, which adds 500 more changes of case 1
        // for 1,000 in all.
        for (int i = 0; i < 500; ++i) {
            q.setParam(QStringLiteral("N"), QStringLiteral("sala %1").arg(i));
            q.setParam(QStringLiteral("Lp"), QString::number(1 + i % 50));
            q.execute();
        }
        t.commit();
    }
    int rows = 0;
    for (auto _ : state) {
        auto w = std::make_unique<ChangeHistoryWindow>(nullptr, QStringLiteral("1"), QStringLiteral("1/06"));
        w->show();
        w->repaint();
        rows = w->RowCount();
        state.PauseTiming();
        w.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Checked once after the loop; a different count marks the whole run as failed.
    if (rows != 1000)
        state.SkipWithError("the case's record does not hold 1,000 changes");
    state.counters["rows"] = rows;
    delete DM;
    DM = nullptr;
}

// Milliseconds of wall time, at least one second per repetition, three repetitions, and only their
// mean, median and spread reported.
BENCHMARK(BM_DetailsOpen)
    ->Name("details_open")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HistoryWindow)
    ->Name("history_window_1000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReportDetails)
    ->Name("report_details")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

// The platform is chosen before QApplication is built, because the application picks its platform
// plugin when it is constructed.
int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
