// The register as a spreadsheet: "Eksport listy do pliku CSV..." writes the
// list as it is on screen, and a real CSV parser (Python's csv module) reads
// it back.

#include "register/Frmmain.h"

#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "store/Datamodule.h"

#include "support/controls.h"
#include "support/dbfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;

namespace {

// The header row as exportAndRead returns it, with fields joined by '|' like every row: the grid's
// shown columns, in their shown order.
const QString kHeader =
    QStringLiteral("ZO|Rejon|Powód|Pozwany|Adres|Miejscowość|Rodzaj sprawy|Sygnatura 1|Sygnatura 2|Sygnatura 3");

// Each test gets a fresh main window over three cases inserted as 2/06, 1/06, 3/06. The export
// still lists them 1/06, 2/06, 3/06, the order the list shows them in.
class CsvExport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every export targets this temporary directory, so it must exist before any test runs.
        ASSERT_TRUE(out.isValid());
        main = std::make_unique<TMain>();
        // Main is the global through which the program reaches its main window; it must point here
        // while the actions run and is cleared in TearDown.
        Main = main.get();
        // 2/06: an ADM case with every awkward character in its address.
        CaseRow a;
        a.zo = QStringLiteral("2/06");
        a.rejon = QStringLiteral("3");
        // The typographic quotes are not CSV quotes, so they come back unchanged and unescaped.
        a.powod = QStringLiteral("Spółdzielnia „Żak” sp. z o.o.");
        a.pozwany = QStringLiteral("Łukasiewicz Józef");
        // A quote, the ';' separator and a newline in one field: each alone forces quoting, and
        // the quotes must also be doubled.
        a.adres = QStringLiteral("ul. \"Długa\"; 5\nlok. 2");
        a.miejscowosc = QStringLiteral("Łódź");
        a.sygnatura1 = QStringLiteral("I C 2/06");
        insertCase(a);
        // 1/06 has no region, so the ADM view later leaves it out. Fields not set here come back
        // with the fixture's default values.
        CaseRow b;
        b.zo = QStringLiteral("1/06");
        b.powod = QStringLiteral("Zając Ewa");
        b.sygnatura3 = QStringLiteral("III Ca 1/07");
        insertCase(b);
        CaseRow c;
        c.zo = QStringLiteral("3/06");
        c.rejon = QStringLiteral("12");
        c.powod = QStringLiteral("Adamczyk Piotr");
        insertCase(c);
        main->LoadCaseList();
    }
    void TearDown() override
    {
        main.reset();
        Main = nullptr;
        // The file answers queue is shared, so an answer this test left unused would otherwise go
        // to the next test's dialog.
        ui::clearFileAnswers();
        DbTest::TearDown();
    }

    // Exports through the command into a new file and reads it back with
    // Python's csv module: each row's fields joined by "|".
    QStringList exportAndRead(QByteArray *raw = nullptr)
    {
        // ++files gives each export its own name, lista1.csv, lista2.csv, and so on, so a read can
        // never see an earlier export's file.
        const QString target = out.filePath(QStringLiteral("lista%1.csv").arg(++files));
        ui::queueFileAnswer(target);
        // One message box, the confirmation, is expected for each export.
        Messages::expect();
        control<QAction>(*main, u"ActionEksportCSV")->trigger();
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Informacja"));
        // No busy cursor may remain once the command has returned.
        EXPECT_FALSE(ui::isBusyCursor());
        EXPECT_EQ(ui::lastFileDialog().filter, QStringLiteral("Plik CSV (*.csv)"));
        if (raw) {
            QFile f(target);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            *raw = f.readAll();
        }
        // utf-8-sig drops the byte-order mark so it does not end up in the first header field.
        // newline='' leaves line breaks inside quoted fields to the csv module. strict=True makes
        // the parser raise on bad quoting instead of guessing.
        const QString script =
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=';', strict=True))))\n");
        // The script prints the rows as one JSON array of arrays of strings.
        const QString json = testsupport::toolOutput(QStringLiteral("python3"), {QStringLiteral("-c"), script, target});
        QStringList rows;
        for (const QJsonValue &row : QJsonDocument::fromJson(json.toUtf8()).array()) {
            QStringList fields;
            for (const QJsonValue &field : row.toArray())
                fields << field.toString();
            // None of the test data contains '|', so joining on it keeps each row comparable as a
            // single string.
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<TMain> main;
    QTemporaryDir out;
    int files = 0;
};

TEST_F(CsvExport, ListAsOnScreenReadBackByAParser)
{
    QByteArray raw;
    const QStringList rows = exportAndRead(&raw);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisano pozycji: 3"));
    EXPECT_EQ(rows,
              (QStringList{kHeader, u"1/06||Zając Ewa|Nowak Anna|ul. Długa 1|Gdańsk|Eksmisja|||III Ca 1/07"_s,
                           u"2/06|3|Spółdzielnia „Żak” sp. z o.o.|Łukasiewicz Józef|ul. \"Długa\"; 5\nlok. 2|Łódź|"_s
                           u"Eksmisja|I C 2/06||"_s,
                           u"3/06|12|Adamczyk Piotr|Nowak Anna|ul. Długa 1|Gdańsk|Eksmisja|||"_s}));
    // UTF-8 with a byte-order mark, CR LF after every line, the awkward
    // field quoted with its quotes doubled.
    EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF"
                               "ZO;Rejon;Pow\xC3\xB3"
                               "d;"));
    // Four line ends: the header and three rows. The newline inside the quoted address is a bare
    // LF and is not counted.
    EXPECT_EQ(raw.count("\r\n"), 4);
    EXPECT_TRUE(raw.contains("\"ul. \"\"D\xC5\x82uga\"\"; 5\nlok. 2\""));
    EXPECT_TRUE(raw.endsWith("\r\n"));
}

// The view, the filter, the order and the shown columns are the screen's.
TEST_F(CsvExport, FollowsTheViewTheFilterTheOrderAndTheShownColumns)
{
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    // mid(1) drops the header. The ADM view keeps only the two cases that have a region.
    EXPECT_EQ(exportAndRead().mid(1),
              (QStringList{u"2/06|3|Spółdzielnia „Żak” sp. z o.o.|Łukasiewicz Józef|"_s
                           u"ul. \"Długa\"; 5\nlok. 2|Łódź|Eksmisja|I C 2/06||"_s,
                           u"3/06|12|Adamczyk Piotr|Nowak Anna|ul. Długa 1|Gdańsk|Eksmisja|||"_s}));
    // "Powód" clicked: ascending by plaintiff, within the ADM view.
    main->casesGridTitleClick(2);
    QStringList zo;
    for (const QString &row : exportAndRead().mid(1))
        zo << row.section(QLatin1Char('|'), 0, 0);
    // 3/06's plaintiff sorts before 2/06's, so 3/06 comes first.
    EXPECT_EQ(zo, (QStringList{u"3/06"_s, u"2/06"_s}));

    // A filter in force: the filtered rows only.
    main->List().ApplyFilter(QStringLiteral("WHERE Miejscowosc = 'Gdańsk'"), TFilterCriteria());
    // The filter is applied on top of the sorted ADM view; the sort stays in force.
    zo.clear();
    for (const QString &row : exportAndRead().mid(1))
        zo << row.section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(zo, (QStringList{u"3/06"_s, u"1/06"_s})); // still by plaintiff: Adamczyk, Zając

    // A column the user hid is not written.
    control<VelmoGrid>(*main, u"casesGrid")->setColumnHidden(4, true);
    // Column 4 is Adres: it disappears from the header and from every row.
    const QStringList rows = exportAndRead();
    EXPECT_EQ(rows.first(),
              QStringLiteral("ZO|Rejon|Powód|Pozwany|Miejscowość|Rodzaj sprawy|Sygnatura 1|Sygnatura 2|Sygnatura 3"));
    EXPECT_EQ(rows.at(1), QStringLiteral("3/06|12|Adamczyk Piotr|Nowak Anna|Gdańsk|Eksmisja|||"));
}

TEST_F(CsvExport, EmptyRegisterGivesTheHeaderRow)
{
    // A where clause no Lp can satisfy, then the list rebuilt and reloaded, leaves the grid empty.
    main->List().SetWhereText(QStringLiteral("WHERE Lp < 0"));
    main->List().SetRebuildSql(true);
    main->LoadCaseList();
    // The header is written even when there are no rows, and the message counts 0.
    EXPECT_EQ(exportAndRead(), QStringList{kHeader});
    EXPECT_EQ(Messages::last().text, QStringLiteral("Zapisano pozycji: 0"));
}

TEST_F(CsvExport, TargetThatCannotBeWrittenLeavesNothing)
{
    // A folder named like a CSV file: opening it for writing must fail.
    QDir(out.path()).mkdir(QStringLiteral("folder.csv"));
    const QString older = out.filePath(QStringLiteral("older.csv"));
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    // Two targets that cannot be written: an existing folder, and a file in a folder that does not
    // exist.
    for (const QString &target :
         {out.filePath(QStringLiteral("folder.csv")), out.filePath(QStringLiteral("brak/lista.csv"))}) {
        SCOPED_TRACE(target.toStdString());
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QAction>(*main, u"ActionEksportCSV")->trigger();
        EXPECT_EQ(Messages::last().text, QStringLiteral("Nie udało się zapisać pliku"));
        EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
        // Hidden entries are listed too, so no temporary or partial file may be left beside the
        // targets.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{u"folder.csv"_s, u"older.csv"_s}));
        // The folder used as a target must stay empty.
        EXPECT_TRUE(QDir(out.filePath(QStringLiteral("folder.csv"))).isEmpty());
        EXPECT_FALSE(ui::isBusyCursor());
    }
    // Cancelling the dialog writes nothing and shows nothing.
    ui::queueFileAnswer(std::nullopt);
    control<QAction>(*main, u"ActionEksportCSV")->trigger();
    // The queued cancel was consumed, so the dialog did open.
    EXPECT_EQ(ui::pendingFileAnswers(), 0);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{u"older.csv"_s});
}

} // namespace
