// The register as a spreadsheet workbook: "Eksport listy do arkusza
// (.xlsx)..." writes the list as it is on screen, read back by openpyxl (the
// cells' types and formats, the sheet's settings) and by LibreOffice (the
// values as Calc shows them).

#include "register/Frmmain.h"

#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "store/Datamodule.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/sheetcheck.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;
using testsupport::SheetRead;

namespace {

const QStringList kHeader = {u"ZO"_s,          u"Rejon"_s,       u"Powód"_s,         u"Pozwany"_s,
                             u"Adres"_s,       u"Miejscowość"_s, u"Rodzaj sprawy"_s, u"Sygnatura 1"_s,
                             u"Sygnatura 2"_s, u"Sygnatura 3"_s};

// A plaintiff of the full 100 characters.
const QString kLongName =
    u"Przedsiębiorstwo Wielobranżowe „Gospodarstwo Rolne Łąka” Spółka Komandytowo-Akcyjna w Łodzi (S.K.A.)"_s;

class XlsxExport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(out.isValid());
        ASSERT_EQ(kLongName.size(), 100);
        main = std::make_unique<TMain>();
        Main = main.get();
        // 1/01: a number a spreadsheet would take for a date, a formula in
        // the plaintiff, every awkward character in the address.
        CaseRow a;
        a.zo = u"1/01"_s;
        a.rejon = u"3"_s;
        a.powod = u"=SUMA(1;2) \"Żak\""_s;
        a.pozwany = u"Łukasiewicz Józef"_s;
        a.adres = u"ul. \"Długa\"; 5\nlok. 2"_s;
        a.miejscowosc = u"Łódź"_s;
        a.sygnatura1 = u"I C 1/01"_s;
        a.wartosc = u"1234.5"_s;
        a.dataKomornika = u"2006-12-24"_s;
        insertCase(a);
        // Empty fields.
        CaseRow b;
        b.zo = u"2/01"_s;
        b.powod = kLongName;
        b.pozwany = QString();
        b.adres = QString();
        b.miejscowosc = QString();
        b.sygnatura3 = u"0012"_s;
        insertCase(b);
        main->LoadCaseList();
    }
    void TearDown() override
    {
        main.reset();
        Main = nullptr;
        ui::clearFileAnswers();
        DbTest::TearDown();
    }

    // Exports through the command into a new file; its path.
    QString exportList()
    {
        const QString target = out.filePath(QStringLiteral("lista%1.xlsx").arg(++files));
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QAction>(*main, u"ActionEksportXLSX")->trigger();
        EXPECT_EQ(Messages::last().caption, u"Informacja"_s);
        EXPECT_FALSE(ui::isBusyCursor());
        EXPECT_EQ(ui::lastFileDialog().filter, u"Arkusz kalkulacyjny (*.xlsx)"_s);
        EXPECT_EQ(ui::lastFileDialog().defaultSuffix, u"xlsx"_s);
        return target;
    }
    // The values of each row of a workbook, joined by "|".
    static QStringList values(const SheetRead &r)
    {
        QStringList rows;
        for (const auto &row : r.rows) {
            QStringList cells;
            for (const testsupport::SheetCell &c : row)
                cells << c.value;
            rows << cells.join(u'|');
        }
        return rows;
    }

    std::unique_ptr<TMain> main;
    QTemporaryDir out;
    int files = 0;
};

TEST_F(XlsxExport, ListAsOnScreenWithTypedCells)
{
    // The command is in "Baza".
    bool listed = false;
    for (QAction *a : control<QMenu>(*main, u"MenuBaza")->actions())
        listed =
            listed || (a->objectName() == u"miEksportXLSX"_s && a->text() == u"Eksport listy do &arkusza (.xlsx)..."_s);
    EXPECT_TRUE(listed);

    // An amount and a date column shown besides the register's own.
    VelmoGrid *grid = control<VelmoGrid>(*main, u"casesGrid");
    grid->addColumn({u"Wartosc_sprawy"_s, u"Wartość sprawy"_s});
    grid->addColumn({u"Data_komornika"_s, u"Komornik"_s});

    QStringList progress;
    QSignalSpy spy(main->statusBar(), &QStatusBar::messageChanged);
    const QString file = exportList();
    for (const QList<QVariant> &signal : spy)
        progress << signal.value(0).toString();
    EXPECT_EQ(Messages::last().text, u"Zapisano pozycji: 2"_s);
    EXPECT_EQ(progress, (QStringList{u"Eksport listy: 2 z 2"_s, QString()}));

    const SheetRead r = testsupport::readXlsx(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheets, QStringList{u"Sprawy"_s});
    EXPECT_EQ(values(r),
              (QStringList{
                  (kHeader + QStringList{u"Wartość sprawy"_s, u"Komornik"_s}).join(u'|'),
                  u"1/01|3|=SUMA(1;2) \"Żak\"|Łukasiewicz Józef|ul. \"Długa\"; 5\nlok. 2|Łódź|Eksmisja|I C 1/01|||"
                  u"1234.5|2006-12-24"_s,
                  u"2/01||"_s + kLongName + u"||||Eksmisja|||0012||"_s,
              }));
    ASSERT_EQ(r.rows.size(), 3);
    ASSERT_EQ(r.rows[1].size(), 12);
    for (const testsupport::SheetCell &c : r.rows[0])
        EXPECT_TRUE(c.bold && c.type == u"s"_s) << c.value.toStdString();
    // ZO and signatures are texts, the region a number, the amount and the
    // date typed and formatted; empty fields are empty cells.
    const QList<testsupport::SheetCell> &first = r.rows[1];
    EXPECT_EQ(first[0].type + first[0].format, u"s@"_s);
    EXPECT_EQ(first[1].type, u"n"_s);
    EXPECT_EQ(first[7].type + first[7].format, u"s@"_s);
    EXPECT_EQ(first[10].type + first[10].format, u"n#,##0.00\\ \"zł\""_s);
    EXPECT_EQ(first[11].type + first[11].format, u"ddd.mm.yyyy"_s);
    EXPECT_EQ(r.rows[2][3].type, QString());
    EXPECT_EQ(r.rows[2][9].type + r.rows[2][9].value, u"s0012"_s);

    EXPECT_EQ(r.freeze, u"A2"_s);
    EXPECT_EQ(r.autofilter, u"A1:L3"_s);
    EXPECT_EQ(r.orientation, u"landscape"_s);
    EXPECT_EQ(r.paper, u"9"_s);
    EXPECT_EQ(r.titleRows, u"$1:$1"_s);
    ASSERT_EQ(r.widths.size(), 12);
    EXPECT_NEAR(r.widths[2], 60, 1); // the long name, capped
    EXPECT_LT(r.widths[0], 10);

    // LibreOffice reads the same values; Calc shows the amount with its
    // currency and the date in the Polish order.
    const std::optional<QList<QStringList>> calc = testsupport::xlsxAsCsv(file);
    if (!calc)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QStringList rows;
    for (const QStringList &row : *calc)
        rows << row.join(u'|');
    EXPECT_EQ(rows,
              (QStringList{
                  (kHeader + QStringList{u"Wartość sprawy"_s, u"Komornik"_s}).join(u'|'),
                  u"1/01|3|=SUMA(1;2) \"Żak\"|Łukasiewicz Józef|ul. \"Długa\"; 5\nlok. 2|Łódź|Eksmisja|I C 1/01|||"
                  u"1,234.50 zł|24.12.2006"_s,
                  u"2/01||"_s + kLongName + u"||||Eksmisja|||0012||"_s,
              }));
}

// The view, the filter, the order and the shown columns are the screen's,
// as for the CSV export.
TEST_F(XlsxExport, FollowsTheViewTheFilterTheOrderAndTheShownColumns)
{
    CaseRow c;
    c.zo = u"3/01"_s;
    c.rejon = u"12"_s;
    c.powod = u"Adamczyk Piotr"_s;
    insertCase(c);
    auto zo = [this] {
        QStringList numbers;
        const SheetRead r = testsupport::readXlsx(exportList());
        for (const auto &row : r.rows.mid(1))
            numbers << row.value(0).value;
        return numbers;
    };
    // What is on screen: a case saved elsewhere shows after a reload.
    EXPECT_EQ(zo(), (QStringList{u"1/01"_s, u"2/01"_s}));
    main->LoadCaseList();
    EXPECT_EQ(zo(), (QStringList{u"1/01"_s, u"2/01"_s, u"3/01"_s}));
    control<QAction>(*main, u"ActionWyswietlanieADM")->trigger();
    EXPECT_EQ(zo(), (QStringList{u"1/01"_s, u"3/01"_s}));
    main->casesGridTitleClick(2); // by plaintiff: "=SUMA..." before "Adamczyk"
    EXPECT_EQ(zo(), (QStringList{u"1/01"_s, u"3/01"_s}));
    main->casesGridTitleClick(2); // and back
    EXPECT_EQ(zo(), (QStringList{u"3/01"_s, u"1/01"_s}));
    main->List().ApplyFilter(u"WHERE Rejon = 12"_s, TFilterCriteria());
    EXPECT_EQ(zo(), QStringList{u"3/01"_s});

    control<VelmoGrid>(*main, u"casesGrid")->setColumnHidden(4, true);
    const SheetRead r = testsupport::readXlsx(exportList());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(values(r).first(), (kHeader.mid(0, 4) + kHeader.mid(5)).join(u'|'));
    EXPECT_EQ(r.autofilter, u"A1:I2"_s);
}

TEST_F(XlsxExport, EmptyRegisterGivesTheHeaderRow)
{
    main->List().SetWhereText(u"WHERE Lp < 0"_s);
    main->List().SetRebuildSql(true);
    main->LoadCaseList();
    const SheetRead r = testsupport::readXlsx(exportList());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(values(r), QStringList{kHeader.join(u'|')});
    EXPECT_EQ(r.autofilter, u"A1:J1"_s);
    EXPECT_EQ(Messages::last().text, u"Zapisano pozycji: 0"_s);
}

TEST_F(XlsxExport, TargetThatCannotBeWrittenLeavesNothing)
{
    QDir(out.path()).mkdir(u"folder.xlsx"_s);
    const QString older = out.filePath(u"older.xlsx"_s);
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    for (const QString &target : {out.filePath(u"folder.xlsx"_s), out.filePath(u"brak/lista.xlsx"_s)}) {
        SCOPED_TRACE(target.toStdString());
        ui::queueFileAnswer(target);
        Messages::expect();
        control<QAction>(*main, u"ActionEksportXLSX")->trigger();
        EXPECT_EQ(Messages::last().text, u"Nie udało się zapisać pliku"_s);
        EXPECT_EQ(Messages::last().caption, u"Błąd"_s);
        EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
        EXPECT_EQ(Messages::seen().size(), 1u);
        Messages::reset();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{u"folder.xlsx"_s, u"older.xlsx"_s}));
        EXPECT_TRUE(QDir(out.filePath(u"folder.xlsx"_s)).isEmpty());
        EXPECT_FALSE(ui::isBusyCursor());
        EXPECT_TRUE(main->statusBar()->currentMessage().isEmpty());
    }
    // Cancelling the dialog writes nothing and shows nothing.
    ui::queueFileAnswer(std::nullopt);
    control<QAction>(*main, u"ActionEksportXLSX")->trigger();
    EXPECT_EQ(ui::pendingFileAnswers(), 0);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{u"older.xlsx"_s});
}

} // namespace
