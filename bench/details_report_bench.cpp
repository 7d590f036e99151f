// The case-details report of one large case: 50 plaintiffs, 50 defendants,
// 50 hearing dates, 50 file-history entries, 50 costs, 50 fees, 200 KB of
// formatted rulings and a page of notes. Measured from the creation of the
// container (the nine statements, every row) to the last generated page.
//
// The case is written into a new database file in a temporary folder.

#include "app/Datamodule.h"
#include "platform/report/report.h"
#include "platform/sql/sql.h"
#include "reports/Datamodulereports.h"
#include "reports/Frmqrszczegoly.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Rows in each of the six child tables of the case.
constexpr int kRows = 50;
constexpr int kRulingsBytes = 200 * 1024;

QString schemaText()
{
    QFile f(QStringLiteral(WOKANDOR_SCHEMA));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Paragraphs of Polish legal prose with bold and italic runs, in the RTF a
// Windows rich-edit control writes (code page 1250 escapes).
QByteArray rulings()
{
    // Starts with a hand-written RTF header and appends whole ruling paragraphs until the size
    // reaches kRulingsBytes. The closing brace ends the group opened here, so the result
    // overshoots by up to one paragraph.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}"
                     "{\\f1\\fswiss\\fcharset238 Arial;}}{\\colortbl ;\\red128\\green0\\blue0;}\\viewkind4\\uc1"
                     "\\pard\\f0\\fs24 ";
    int n = 0;
    while (rtf.size() < kRulingsBytes) {
        ++n;
        rtf += "\\b Punkt " + QByteArray::number(n) + ".\\b0  S\\'b9d Rejonowy w Gda\\'f1sku, I Wydzia\\'b3 Cywilny, "
               "po rozpoznaniu na rozprawie sprawy z powództwa \\i Spó\\'b3dzielni Mieszkaniowej\\i0  przeciwko "
               "pozwanemu o zap\\'b3at\\'ea kwoty \\cf1 1500 z\\'b3\\cf0  wraz z odsetkami ustawowymi, "
               "zas\\'b9dza od pozwanego na rzecz powoda koszty procesu.\\par\\f1\\fs20 Uzasadnienie: "
               "powód wykaza\\'b3 wysoko\\'9c\\'e6 roszczenia dokumentami z\\'b3o\\'bfonymi do akt.\\f0\\fs24\\par ";
    }
    return rtf + '}';
}

QByteArray notes()
{
    // A page of notes: 40 one-line paragraphs in the same code page.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int i = 1; i <= 40; ++i)
        rtf += "Notatka " + QByteArray::number(i) + ": zadzwoni\\'e6 do klienta.\\par ";
    return rtf + '}';
}

// Writes the case and its rows; returns its key.
QString fillCase()
{
    // Needs DM and its connection, so main calls it only after checking that the connection is
    // open.
    sql::Transaction t(DM->Baza);
    t.setParams(TDM::TransactionParams());
    sql::Query q(DM->Baza, &t);
    // The query is closed before each new statement, so one query object serves every insert.
    auto run = [&](const QString &statement) {
        q.close();
        q.setSql({statement});
        q.execute();
    };
    run(QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rejon, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy, "
                       "Wartosc_sprawy, Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma, Data_komornika) "
                       "VALUES (1, '15/06', 2060015, 3, 'Spółdzielnia Mieszkaniowa', 'Kowalski Jan', "
                       "'ul. Długa 15/3', 'Gdańsk', 'Zapłata', 12500.50, 'I C 100/06', 'II Ca 7/07', 'Km 15/07', "
                       "'T', 'N', '2007-03-01')"));
    for (int i = 1; i <= kRows; ++i) {
        const QString n = QString::number(i);
        // Always a valid date: the month is 1 to 12 and the day 1 to 28. For i = 12 this gives
        // '2006-1-13', unpadded.
        const QString date = QStringLiteral("'2006-%1-%2'").arg(i % 12 + 1).arg(i % 28 + 1);
        // These inserts give no column names, so the values follow the tables' column order in the
        // schema.
        run(QStringLiteral("INSERT INTO Powods VALUES (%1, 1, 'Spółdzielnia nr %1', 'Żółkiewski', 'Łukasz')").arg(n));
        run(QStringLiteral("INSERT INTO Pozwani VALUES (%1, 1, '', 'Wiśniewska', 'Małgorzata')").arg(n));
        run(QStringLiteral("INSERT INTO Terminy VALUES (%1, 1, %2, 'Rozprawa sala %1')").arg(n, date));
        run(QStringLiteral("INSERT INTO Historia_akt VALUES (%1, 1, %2, 'Akta zwrócone %1')").arg(n, date));
        run(QStringLiteral("INSERT INTO Koszty VALUES (%1, 1, %1.25, %2, 'Opłata %1')").arg(n, date));
        run(QStringLiteral("INSERT INTO Wynagrodzenie VALUES (%1, 1, %2, %3, 'Zaliczka %1')")
                .arg(n, QString::number(i * 100), date));
    }
    q.close();
    q.setSql({QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia, Notatki) VALUES (1, :O, :N)")});
    q.setParamBlob(QStringLiteral("O"), rulings());
    q.setParamBlob(QStringLiteral("N"), notes());
    q.execute();
    // One commit for the whole case, so every repetition reads the same committed data.
    t.commit();
    return QStringLiteral("1");
}

// Set by main before any benchmark runs.
QString caseKey;

void BM_Details(benchmark::State &state)
{
    int pages = 0;
    for (auto _ : state) {
        // Each pass deletes the previous report and builds a new one, so construction, every
        // statement's rows and page generation are all timed.
        delete qrSzczegoly;
        qrSzczegoly = new TqrSzczegoly(nullptr, caseKey);
        qrSzczegoly->Raport2->generate(*qrSzczegoly->Pages);
        pages = qrSzczegoly->Pages->count();
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_Details)->Name("report_details")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Unknown arguments are rejected before any database is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("details.gdb"));
    sql::Connection::createDatabase(path, schemaText(), false);
    DM = new TDM(nullptr, path);
    // Without an open connection fillCase could not write, so the program stops with status 1.
    if (!DM->Baza->connected()) {
        std::fprintf(stderr, "the benchmark database could not be opened\n");
        return 1;
    }
    DMRep = new TDMRep(DM);
    // The case is written once; every iteration and repetition reads the same case.
    caseKey = fillCase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleted in reverse order of creation: the last report, the report module, then DM.
    delete qrSzczegoly;
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    return 0;
}
