// The case-list report: its layout in millimetres, the rows it reads from
// the register's statement, the print command of the main window, and the
// preview window shared by both reports.

#include "reports/Frmlistaspraw.h"
#include "reports/Frmqrszczegolypodglad.h"

#include "store/Datamodule.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"

#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/previewchecks.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using testsupport::DbTest;
using testsupport::Messages;
using namespace report;

namespace {

// Band corner on page 1: left margin 10, top margin 15; detail bands
// start below the 33.9 mm title band.
constexpr double kLeft = 10;
constexpr double kTop = 15;
// The first detail band on page 1 starts at 15 + 33.9 = 48.9 mm. Only page 1 carries the title
// band, so this value holds only there.
constexpr double kFirstDetail = 15 + 33.9;

// Returns the nth match, counting from zero, among text items whose whole text equals `text`, or
// nullptr if there are fewer matches. `nth` is decremented only on matching items, so nth = 1
// skips the first "1" (the case count in the title) and returns the footer's page number.
const Item *findText(const Page &page, const QString &text, int nth = 0)
{
    // Matches are counted in the order of page.items. The returned pointer points into the page
    // and is valid only as long as that page is.
    for (const Item &i : page.items)
        if (i.kind == Item::Text && page.textOf(i) == text && nth-- == 0)
            return &i;
    return nullptr;
}

// Texts whose box starts within [from, to) mm of the page, top within
// [top, top + 7) mm.
QStringList textsIn(const Page &page, double from, double to, double top)
{
    // The lower bounds allow 1e-4 mm so an item placed exactly on a bound computed as a sum such
    // as kLeft + 17.7 is not lost to rounding. The upper bounds are exclusive. With top =
    // kFirstDetail, first-row texts at +1.3 are included and second-row texts at +8.5 are not.
    QStringList out;
    for (const Item &i : page.items)
        if (i.kind == Item::Text && i.x >= from - 1e-4 && i.x < to && i.y >= top - 1e-4 && i.y < top + 7)
            out << page.textOf(i);
    // Texts come back in item order, and an empty span gives an empty list.
    return out;
}

// Runs the case-list report against the test database through a real main window. The window and
// the reports are reached through the globals Main, Raport1 and ListaSpraw.
class ListReport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fixed clock, so the title's date text is exactly "2006-11-27 14:05:33", as the title
        // test expects.
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(14, 5, 33)));
        main = std::make_unique<TMain>();
        // The global points at this fixture's window for the code under test that reaches the main
        // window through it.
        Main = main.get();
        main->SetReloadOnActivate(false);
    }
    void TearDown() override
    {
        // Drops any print-dialog handler a test installed, since such handlers capture that test's
        // locals by reference.
        report::setPrintDialogHandler({});
        // The reports are deleted before the main window that was passed to TRaport1's
        // constructor.
        delete ListaSpraw;
        delete Raport1;
        main.reset();
        DbTest::TearDown();
    }

    // The register loaded as the main window shows it, then the report.
    TRaport1 &generate()
    {
        // The register is loaded first, so the report reads the rows and the statement the window
        // currently holds.
        main->LoadCaseList();
        // Each call replaces the previous report, so its pages start empty.
        delete Raport1;
        Raport1 = new TRaport1(main.get());
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a reference.
        EXPECT_TRUE(Raport1->generate(*Raport1->Pages()));
        return *Raport1;
    }
    // The pages of these small reports stay in the store's memory.
    const Page &page(int i) { return *Raport1->Pages()->page(i); }

    // Runs `action` once the list preview shows a completely generated report.
    void whenPreviewReady(std::function<void()> action)
    {
        // The print command does not return while its preview is open, so checks on the open
        // preview are handed to whenReady. The condition requires both globals to be set and every
        // page to have been generated.
        testsupport::whenReady(
            main.get(), [] { return ListaSpraw && Raport1 && Raport1->Pages()->complete(); }, action);
    }

    // The ZO texts of the detail bands of every page, in order.
    QStringList printedZO()
    {
        // For each detail band, this collects the texts in the ZO column (kLeft to kLeft + 17) on
        // the band's first line, joined by "|". A band with no ZO text gives "", and a band with
        // two texts there gives one joined entry.
        QStringList out;
        for (int p = 0; p < Raport1->Pages()->count(); ++p) {
            const Page &pg = page(p);
            for (const PlacedBand &b : pg.bands)
                if (b.name == QStringLiteral("detail"))
                    out << textsIn(pg, kLeft + 0, kLeft + 17, b.top).join(QLatin1Char('|'));
        }
        // Bands are visited page by page in their placed order, so the list follows the printed
        // order of the rows.
        return out;
    }

    // TearDown resets this after the reports are deleted.
    std::unique_ptr<TMain> main;
};

TEST_F(ListReport, TitleBandTextsAndHeadingsAtTheirPositions)
{
    // One default row, so the case count beside "Spraw:" reads "1".
    CaseRow c;
    insertCase(c);
    generate();
    ASSERT_EQ(Raport1->Pages()->count(), 1);
    EXPECT_EQ(Raport1->title, QStringLiteral("Lista spraw - Wokandor"));
    const Page &p = page(0);

    // Left and top offsets from the band corner (kLeft, kTop) in millimetres.
    struct At {
        QString text;
        double left, top;
    };
    const At texts[] = {
        {QStringLiteral("Wokandor: Lista spraw"), 8.5, 3.2},
        {QStringLiteral("Data:"), 146.3, 0.3},
        {QStringLiteral("Spraw:"), 146.3, 6.6},
        {QStringLiteral("1"), 158.2, 6.6},
        {QStringLiteral("ZO"), 7.1, 20.6},
        {QStringLiteral("ROM"), 18.3, 20.6},
        {QStringLiteral("Powód"), 30.4, 20.6},
        {QStringLiteral("Pozwany"), 96.8, 20.6},
        {QStringLiteral("Sygnatura 1"), 166.2, 20.6},
        {QStringLiteral("Adres lokalu"), 17.2, 27.8},
        {QStringLiteral("Rodzaj sprawy"), 85.5, 27.8},
        {QStringLiteral("WPS"), 119.9, 27.8},
        {QStringLiteral("Sygnatura 2"), 137.8, 27.8},
        {QStringLiteral("Sygnatura 3"), 165.9, 27.8},
    };
    // SCOPED_TRACE names the failing text. The ASSERT inside the loop stops the test at the first
    // missing text, before it could be dereferenced.
    for (const At &t : texts) {
        SCOPED_TRACE(t.text.toStdString());
        const Item *i = findText(p, t.text);
        ASSERT_NE(i, nullptr);
        EXPECT_NEAR(i->x, kLeft + t.left, 1e-4);
        EXPECT_NEAR(i->y, kTop + t.top, 1e-4);
    }
    const Item *title = findText(p, QStringLiteral("Wokandor: Lista spraw"));
    // fontAt resolves the item's font handle through the page store.
    EXPECT_EQ(Raport1->Pages()->fontAt(title->font).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(Raport1->Pages()->fontAt(title->font).pointSizeF(), 14);
    EXPECT_TRUE(Raport1->Pages()->fontAt(title->font).bold());
    EXPECT_EQ(Raport1->Pages()->fontAt(findText(p, QStringLiteral("Data:"))->font).family(),
              QStringLiteral("Liberation Sans"));
    const Item *heading = findText(p, QStringLiteral("Sygnatura 3"));
    EXPECT_EQ(Raport1->Pages()->fontAt(heading->font).pointSizeF(), 11);

    // The date and time end at the band's right edge.
    const Item *now = findText(p, QStringLiteral("2006-11-27 14:05:33"));
    ASSERT_NE(now, nullptr);
    // The date is right-aligned. Its right edge must be at 10 + 190 = 200 mm, the right edge of
    // the 190 mm band.
    EXPECT_NEAR(now->x + now->w, kLeft + 190, 1e-4);
    EXPECT_NEAR(now->y, kTop + 0.3, 1e-4);

    // Heading cells: 7.4 mm high, black outline, white fill.
    struct Cell {
        // `from` and `to` are relative to kLeft, and `top` is relative to kTop. The second heading
        // row starts 7.2 mm below the first (19.3 and 26.5).
        double from, to, top;
    };
    // Neighbouring cells of a row overlap slightly (17.7 starts before 18.0 ends), so each cell is
    // matched by its exact span rather than treated as a tiling. The second row starts at 11.9,
    // not 0.
    const Cell cells[] = {{0.0, 18.0, 19.3},    {17.7, 29.1, 19.3},  {28.8, 96.5, 19.3},  {94.5, 162.5, 19.3},
                          {162.2, 190.0, 19.3}, {11.9, 74.9, 26.5},  {74.6, 114.0, 26.5}, {113.8, 135.0, 26.5},
                          {134.7, 162.5, 26.5}, {162.2, 190.0, 26.5}};
    for (const Cell &cell : cells) {
        bool found = false;
        // A cell counts only if one Rect matches all of these: its x, its width (e.g. 29.1 − 17.7
        // = 11.4), its y, the height 7.4, a black outline and a white fill.
        for (const Item &i : p.items)
            found |= i.kind == Item::Rect && std::abs(i.x - (kLeft + cell.from)) < 1e-4 &&
                std::abs(i.w - (cell.to - cell.from)) < 1e-4 && std::abs(i.y - (kTop + cell.top)) < 1e-4 &&
                std::abs(i.h - 7.4) < 1e-4 && i.color == QColor(Qt::black).rgba() && i.fill == QColor(Qt::white).rgba();
        EXPECT_TRUE(found) << cell.from << "-" << cell.to << " at " << cell.top;
    }

    // The footer: the page number centred at the bottom.
    const Item *number = findText(p, QStringLiteral("1"), 1);
    ASSERT_NE(number, nullptr);
    // Centred: the midpoint x + w/2 must be 10 + 95 = 105 mm, the middle of the band.
    EXPECT_NEAR(number->x + number->w / 2, kLeft + 95, 1e-4);
    // 297 − 10 − 5.3 + 0.5 = 282.2 mm from the top of the page.
    EXPECT_NEAR(number->y, 297 - 10 - 5.3 + 0.5, 1e-4);
}

TEST_F(ListReport, DetailBandCellsAndTextBoxes)
{
    CaseRow c;
    c.zo = QStringLiteral("12/06");
    c.rejon = QStringLiteral("7");
    c.powod = QStringLiteral("Wiśniewski Łukasz");
    c.pozwany = QStringLiteral("Żak Ewa");
    c.adres = QStringLiteral("ul. Śląska 3");
    c.rodzaj = QStringLiteral("Eksmisja");
    c.wartosc = QStringLiteral("1500.00");
    c.sygnatura1 = QStringLiteral("I C 1/06");
    c.sygnatura2 = QStringLiteral("II C 2/06");
    c.sygnatura3 = QStringLiteral("III C 3/06");
    insertCase(c);
    generate();
    const Page &p = page(0);
    // With a single row, its band is the first detail band of page 1.
    const double y = kFirstDetail;
    const QFont value = Raport1->Pages()->fontAt(findText(p, QStringLiteral("Wiśniewski Łukasz"))->font);
    EXPECT_EQ(value.family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(value.pointSizeF(), 10);

    // ZO bold, right-aligned in 1.1..15.9.
    const Item *zo = findText(p, QStringLiteral("12/06"));
    ASSERT_NE(zo, nullptr);
    // Right-aligned: the text must end at 10 + 15.9 = 25.9 mm.
    EXPECT_NEAR(zo->x + zo->w, kLeft + 15.9, 1e-4);
    EXPECT_NEAR(zo->y, y + 1.3, 1e-4);
    // The bold font is checked on the value itself, not on its heading.
    EXPECT_TRUE(Raport1->Pages()->fontAt(zo->font).bold());
    // Rejon centred in 18.3..26.5.
    const Item *rejon = findText(p, QStringLiteral("7"));
    ASSERT_NE(rejon, nullptr);
    // Centred: the midpoint must be 10 + (18.3 + 26.5) / 2 = 32.4 mm.
    EXPECT_NEAR(rejon->x + rejon->w / 2, kLeft + (18.3 + 26.5) / 2, 1e-4);
    // The claim value in its shortest form, ending at 130.5, then "zł".
    const Item *wps = findText(p, QStringLiteral("1500"));
    // Stored as "1500.00" but printed as "1500", so the search uses the shortened form.
    ASSERT_NE(wps, nullptr);
    EXPECT_NEAR(wps->x + wps->w, kLeft + 130.5, 1e-4);
    EXPECT_NEAR(wps->y, y + 8.5, 1e-4);
    const Item *zl = findText(p, QStringLiteral("zł"));
    ASSERT_NE(zl, nullptr);
    // The currency label starts 1 mm to the right of where the value ends.
    EXPECT_NEAR(zl->x, kLeft + 131.5, 1e-4);
    struct At {
        QString text;
        double left, top;
    };
    // Left-aligned texts. First-row texts sit 1.3 mm below the band top and second-row texts 8.5
    // mm below it.
    const At left[] = {{QStringLiteral("Wiśniewski Łukasz"), 28.3, 1.3}, {QStringLiteral("Żak Ewa"), 95.5, 1.3},
                       {QStringLiteral("I C 1/06"), 163.2, 1.3},         {QStringLiteral("ul. Śląska 3"), 14.0, 8.5},
                       {QStringLiteral("Eksmisja"), 76.2, 8.5},          {QStringLiteral("II C 2/06"), 135.7, 8.5},
                       {QStringLiteral("III C 3/06"), 163.2, 8.5}};
    for (const At &t : left) {
        const Item *i = findText(p, t.text);
        ASSERT_NE(i, nullptr) << t.text.toStdString();
        EXPECT_NEAR(i->x, kLeft + t.left, 1e-4) << t.text.toStdString();
        EXPECT_NEAR(i->y, y + t.top, 1e-4) << t.text.toStdString();
    }
    // Ten cells of 7.4 mm, row 1 from -0.3, row 2 from 6.9.
    int cells = 0;
    // `i.y > y - 1` (47.9 mm) leaves out the heading cells at 34.3 and 41.5 mm. Each comparison
    // adds 1 when the rect's top is on one of the two row lines.
    for (const Item &i : p.items)
        if (i.kind == Item::Rect && std::abs(i.h - 7.4) < 1e-4 && i.y > y - 1)
            cells += std::abs(i.y - (y - 0.3)) < 1e-4 || std::abs(i.y - (y + 6.9)) < 1e-4;
    EXPECT_EQ(cells, 11); // ten cells and the white area that stops the defendant text
}

TEST_F(ListReport, FollowsTheFilterAndOrderInForce)
{
    // Five rows, 1/06 to 5/06.
    const char *towns[] = {"Gdańsk", "Sopot", "Elbląg", "Gdynia", "Puck"};
    for (int i = 0; i < 5; ++i) {
        CaseRow c;
        c.zo = QStringLiteral("%1/06").arg(i + 1);
        c.miejscowosc = QString::fromUtf8(towns[i]);
        // Row 2/06 (Sopot) gets no region, so `Rejon IS NOT NULL` drops it, and the `<>` condition
        // drops Puck (5/06).
        c.rejon = i == 1 ? QString() : QString::number(i + 1);
        insertCase(c);
    }
    main->List().SetWhereText(QStringLiteral("WHERE Miejscowosc <> 'Puck' AND Rejon IS NOT NULL"));
    main->List().SetOrderText(QStringLiteral(" order by Miejscowosc desc"));
    // The flag asks for the statement to be rebuilt from the new WHERE and ORDER texts on the next
    // load. The command tests expect it to be cleared afterwards.
    main->List().SetRebuildSql(true);
    generate();
    // Gdynia, Gdańsk, Elbląg.
    EXPECT_EQ(printedZO(), (QStringList{QStringLiteral("4/06"), QStringLiteral("1/06"), QStringLiteral("3/06")}));
    // Three of the five rows are left. The position at 158.2 tells the count apart from region "3"
    // of row 3/06, which is printed in a detail band.
    const Item *count = findText(page(0), QStringLiteral("3"));
    ASSERT_NE(count, nullptr);
    EXPECT_NEAR(count->x, kLeft + 158.2, 1e-4);
}

TEST_F(ListReport, CopiesTheValuesBoundToTheRegistersStatement)
{
    for (const char *zo : {"1/06", "2/06", "3/06"}) {
        CaseRow c;
        c.zo = QString::fromLatin1(zo);
        insertCase(c);
    }
    // A named parameter in the register's statement. Its value is bound only after the load.
    main->List().SetWhereText(QStringLiteral("WHERE ZO <> :Pominiety"));
    main->List().SetRebuildSql(true);
    main->LoadCaseList();
    // The value is set on the register's query. The test expects the report's rows to follow it.
    DM->CaseList()->setParam(QStringLiteral("Pominiety"), QStringLiteral("2/06"));
    generate();
    // The register itself leaves out 2/06, so the report is compared with the same two rows.
    EXPECT_EQ(DM->CaseList()->recordCount(), 2);
    EXPECT_EQ(printedZO(), (QStringList{QStringLiteral("1/06"), QStringLiteral("3/06")}));
    // The count in the title is of the same rows.
    const Item *count = findText(page(0), QStringLiteral("2"));
    ASSERT_NE(count, nullptr);
    EXPECT_NEAR(count->x, kLeft + 158.2, 1e-4);
}

TEST_F(ListReport, EmptyValuesPrintNothingButTheLabel)
{
    CaseRow c; // no region, no claim value
    insertCase(c);
    generate();
    const Page &p = page(0);
    const double y = kFirstDetail;
    // The ROM cell of the first row (17.7 to 27.2 mm) has no text item at all, not even an empty
    // or "0" one.
    EXPECT_TRUE(textsIn(p, kLeft + 17.7, kLeft + 27.2, y).isEmpty()); // "ROM"
    // In the second row, the claim-value cell (113.8 to 135.0 mm) holds only the currency label.
    EXPECT_EQ(textsIn(p, kLeft + 113.8, kLeft + 135.0, y + 6.9), QStringList{QStringLiteral("zł")});
}

TEST_F(ListReport, EmptyRegisterPrintsTheTitleWithCountZeroOnPageOneOfOne)
{
    // No rows are inserted.
    generate();
    ASSERT_EQ(Raport1->Pages()->count(), 1);
    const Page &p = page(0);
    QStringList bands;
    for (const PlacedBand &b : p.bands)
        bands << b.name;
    // Only the title and the footer are placed, with no detail band.
    EXPECT_EQ(bands, (QStringList{QStringLiteral("title"), QStringLiteral("pageFooter")}));
    const Item *count = findText(p, QStringLiteral("0"));
    ASSERT_NE(count, nullptr);
    EXPECT_NEAR(count->x, kLeft + 158.2, 1e-4);
    // The column headings still print on the empty page.
    EXPECT_NE(findText(p, QStringLiteral("Sygnatura 3")), nullptr);
    // The page number "1" is printed.
    EXPECT_NE(findText(p, QStringLiteral("1")), nullptr);
}

TEST_F(ListReport, LaterPagesStartWithDetailRows)
{
    // Forty rows: 16 + 19 fill two pages and leave 5 for page 3.
    for (int i = 1; i <= 40; ++i) {
        CaseRow c;
        c.zo = QStringLiteral("%1/06").arg(i);
        insertCase(c);
    }
    generate();
    // Page 1: (297 - 10 - 5.3 - 15 - 33.9) / 14 = 16 rows; later pages
    // (297 - 10 - 5.3 - 15) / 14 = 19 rows.
    ASSERT_EQ(Raport1->Pages()->count(), 3);
    const int expected[] = {16, 19, 5};
    for (int i = 0; i < 3; ++i) {
        const Page &p = page(i);
        int details = 0;
        for (const PlacedBand &b : p.bands)
            details += b.name == QStringLiteral("detail");
        EXPECT_EQ(details, expected[i]);
        // The title texts appear only on the first page.
        EXPECT_EQ(findText(p, QStringLiteral("Wokandor: Lista spraw")) != nullptr, i == 0);
        EXPECT_EQ(findText(p, QStringLiteral("Spraw:")) != nullptr, i == 0);
        // Later pages begin with a detail band, with no title band repeated.
        EXPECT_EQ(p.bands.front().name, i == 0 ? QStringLiteral("title") : QStringLiteral("detail"));
        EXPECT_EQ(p.bands.back().name, QStringLiteral("pageFooter"));
        // Each page carries its own number.
        EXPECT_NE(findText(p, QString::number(i + 1)), nullptr);
    }
    EXPECT_EQ(printedZO().size(), 40);
    // Entries 15 and 16 are the last row of page 1 and the first row of page 2.
    EXPECT_EQ(printedZO().mid(15, 2), (QStringList{QStringLiteral("16/06"), QStringLiteral("17/06")}));
}

TEST_F(ListReport, RowsAreReadAsThePagesAreLaidOutAndAgainForAnotherGeneration)
{
    for (int i = 1; i <= 40; ++i) {
        CaseRow c;
        c.zo = QStringLiteral("%1/06").arg(i);
        insertCase(c);
    }
    main->LoadCaseList();
    delete Raport1;
    Raport1 = new TRaport1(main.get());
    // Before any generation, the report's list already sees the 40 rows the register loaded.
    EXPECT_EQ(Raport1->list->count(), 40);
    // The report's query holds the row being laid out, not the register a
    // second time.
    int mostHeld = 0;
    // Records the largest number of rows the report query holds whenever a page becomes available.
    // Using Raport1 as the context object ties the connection to the report's lifetime.
    QObject::connect(Raport1, &report::Report::pageAvailable, Raport1,
                     [&] { mostHeld = std::max(mostHeld, DMRep->Sprawy()->recordCount()); });
    // The same report is generated twice, so the second pass must read the rows again from the
    // first one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Raport1->generate(*Raport1->Pages()));
        EXPECT_EQ(Raport1->Pages()->count(), 3);
        const QStringList zo = printedZO();
        ASSERT_EQ(zo.size(), 40);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(zo[i], QStringLiteral("%1/06").arg(i + 1));
        // The count in the title is "40" on each pass.
        EXPECT_NE(findText(page(0), QStringLiteral("40")), nullptr);
        EXPECT_LE(DMRep->Sprawy()->recordCount(), 1);
    }
    // Exactly 1: at least one page event saw a row held, and none saw more.
    EXPECT_EQ(mostHeld, 1);
}

TEST_F(ListReport, OverlongDefendantLeavesOnlyItsVisiblePartInThePdfText)
{
    CaseRow c;
    c.pozwany = QStringLiteral("Kowalski Jan, Nowak Anna, Wiśniewska Zofia, Przedsiębiorstwo Gospodarki "
                               "Mieszkaniowej, Ukryty Koniec");
    // The value fits the field's 100 characters, so any shortening comes from the layout and not
    // from storage.
    ASSERT_LE(c.pozwany.size(), 100);
    insertCase(c);
    generate();
    // In the layout: the beginning of the text that shows whole left of the
    // "Sygnatura 1" cell.
    const Page &p = page(0);
    // 10 + 162.2 = 172.2 mm, the left edge of the "Sygnatura 1" cell.
    const double border = kLeft + 162.2;
    const Item *shown = nullptr;
    // The loop keeps the last text item that starts like the defendant's name.
    for (const Item &i : p.items)
        if (i.kind == Item::Text && p.textOf(i).startsWith(QStringLiteral("Kowalski Jan")))
            shown = &i;
    ASSERT_NE(shown, nullptr);
    const QString kept = p.textOf(*shown);
    // The printed text is a proper prefix of the stored one.
    EXPECT_TRUE(c.pozwany.startsWith(kept));
    EXPECT_LT(kept.size(), c.pozwany.size());
    const QFont font = Raport1->Pages()->fontAt(shown->font);
    // Its last character ends at the border or before, the next one would not.
    EXPECT_LE(shown->x + textWidth(font, kept), border + 1e-4);
    EXPECT_GT(shown->x + textWidth(font, c.pozwany.left(kept.size() + 1)), border);

    // In the PDF's text: the words that show and nothing of the hidden rest.
    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath(QStringLiteral("lista.pdf"));
    ASSERT_TRUE(writePdf(*Raport1->Pages(), pdf));
    // The "-" argument makes pdftotext write to standard output.
    const QString text = testsupport::toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Kowalski Jan, Nowak Anna"))) << text.toStdString();
    for (const char *hidden : {"Ukryty", "Koniec", "Mieszkaniowej"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden << " in\n" << text.toStdString();
    // Every word of the defendant's cell ends left of the border (points),
    // none running into the next cell's text.
    const QString boxes =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Matches one word of pdftotext's -bbox output. Its coordinates are in points.
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // There are 72 / 25.4 ≈ 2.835 points to a millimetre, so dividing by this converts points to
    // millimetres.
    const double pt = 72 / 25.4;
    int inRow = 0;
    for (const QRegularExpressionMatch &m : word.globalMatch(boxes)) {
        const double xMin = m.captured(1).toDouble() / pt, yMin = m.captured(2).toDouble() / pt;
        const double xMax = m.captured(3).toDouble() / pt;
        // Keeps only words whose top lies within 6 mm below the first detail band's top and which
        // start in the defendant's column, between 10 + 94.5 = 104.5 and 172.2 mm.
        if (yMin < kFirstDetail || yMin > kFirstDetail + 6 || xMin < kLeft + 94.5 || xMin > kLeft + 162.2)
            continue;
        ++inRow;
        EXPECT_LE(xMax, border + 0.01) << m.captured(5).toStdString();
        EXPECT_TRUE(c.pozwany.contains(m.captured(5))) << m.captured(5).toStdString();
    }
    // At least five words must fall in the cell, so the loop cannot pass by checking nothing.
    EXPECT_GE(inRow, 5);
}

TEST_F(ListReport, OverlongDefendantIsCutAtTheSignatureCell)
{
    CaseRow c;
    // A hundred of a wide letter, far more than the cell can hold.
    c.pozwany = QString(100, QLatin1Char('W'));
    insertCase(c);
    generate();
    // Painted at 8 pixels per millimetre.
    const double scale = 8;
    // At 8 pixels per millimetre, an A4 page is 1680 × 2376 pixels.
    QImage image(int(210 * scale), int(297 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Raport1->Pages()->paint(painter, 0, QPointF(0, 0), scale, 96);
    }
    // Counts pixels darker than middle grey in a horizontal strip of the first row.
    auto darkIn = [&](double x1, double x2) {
        int dark = 0;
        const double y1 = kFirstDetail + 1.0, y2 = kFirstDetail + 6.0; // inside row 1, off its lines
        for (int y = int(y1 * scale); y < int(y2 * scale); ++y)
            for (int x = int(x1 * scale); x < int(x2 * scale); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkIn(kLeft + 100, kLeft + 160), 200);   // the text in its own cell
    EXPECT_EQ(darkIn(kLeft + 162.6, kLeft + 189.6), 0); // nothing in the empty "Sygnatura 1" cell
    EXPECT_EQ(darkIn(kLeft + 190.4, 210), 0);           // nor in the right margin
}

TEST_F(ListReport, PdfOfTheListHoldsItsPolishTexts)
{
    CaseRow c;
    c.powod = QStringLiteral("Ćwikła Zażółć gęślą jaźń");
    c.pozwany = QStringLiteral("ŻÓŁW ĘĄŚŁŹŃ");
    insertCase(c);
    generate();
    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath(QStringLiteral("lista.pdf"));
    ASSERT_TRUE(writePdf(*Raport1->Pages(), pdf));
    // -layout keeps the page's reading order in the extracted text.
    const QString text =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList order = {QStringLiteral("Wokandor: Lista spraw"), QStringLiteral("Powód"),
                               QStringLiteral("Ćwikła Zażółć gęślą jaźń"), QStringLiteral("ŻÓŁW ĘĄŚŁŹŃ"),
                               QStringLiteral("zł")};
    // Each text must be found at or after the previous one. Because `at` takes the larger value, a
    // text that is not found (−1) does not reset the search to the start.
    qsizetype at = 0;
    for (const QString &t : order) {
        const qsizetype found = text.indexOf(t, at);
        EXPECT_GE(found, 0) << t.toStdString() << " in\n" << text.toStdString();
        at = std::max(at, found);
    }
}

// ---------------------------------------------------------------- the command

TEST_F(ListReport, CommandShowsThePreviewAndWaitsUntilItCloses)
{
    for (int i = 1; i <= 3; ++i) {
        CaseRow c;
        c.zo = QStringLiteral("%1/06").arg(i);
        insertCase(c);
    }
    main->LoadCaseList();
    // Makes row 2/06 the current row, so the test can check that the command leaves the cursor
    // there.
    ASSERT_TRUE(DM->CaseList()->locate(QStringLiteral("ZO"), QStringLiteral("2/06")));
    // Saved to compare with the current row after the preview closes.
    const QString lp = main->CurrentRowLp();
    // Set here so the test can check that the command clears it.
    main->List().SetRebuildSql(true);
    bool seen = false;
    whenPreviewReady([&] {
        seen = true;
        testsupport::expectOpenPreview(ListaSpraw, QStringLiteral("Lista spraw"), true, main.get());
        EXPECT_EQ(Raport1->Pages()->count(), 1);
        // A second print command while the preview is open keeps this printout.
        TRaport1 *shown = Raport1;
        // Triggered again from inside the open preview.
        control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
        EXPECT_EQ(Raport1, shown);
        // Escape in the preview area closes the window. Only then does the outer trigger return.
        QTest::keyClick(control<report::PreviewArea>(*ListaSpraw, u"previewArea"), Qt::Key_Escape);
    });
    control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
    // The check ran while the first trigger was still running.
    EXPECT_TRUE(seen);
    // Closing the preview clears its global.
    EXPECT_EQ(ListaSpraw, nullptr);
    ASSERT_NE(Raport1, nullptr);
    // The closed preview's pages are let go of.
    EXPECT_EQ(Raport1->Pages()->count(), 0);
    // The register's current row is the one selected before printing.
    EXPECT_EQ(main->List().CurrentLp(), lp);
    EXPECT_FALSE(main->List().RebuildSql());
    EXPECT_FALSE(ui::isBusyCursor());
    // The next print replaces the report.
    QPointer<TRaport1> previous = Raport1;
    // This time the preview is closed with its close button.
    whenPreviewReady([&] { control<QToolButton>(*ListaSpraw, u"btnZamknij")->click(); });
    control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
    // The second print deletes the previous report.
    EXPECT_TRUE(previous.isNull());
    EXPECT_NE(Raport1, nullptr);
}

TEST_F(ListReport, RegisterNotLoadedYetIsLoadedBeforeItIsPrinted)
{
    CaseRow c;
    insertCase(c);
    // The filter is set but the register is not loaded, so the command itself must load it before
    // printing.
    main->List().SetWhereText(QStringLiteral("WHERE Rejon IS NULL"));
    // Closes the preview as soon as it is ready, so the trigger returns.
    whenPreviewReady([&] { ListaSpraw->close(); });
    control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
    ASSERT_NE(Raport1, nullptr);
    EXPECT_EQ(Raport1->list->count(), 1);
    EXPECT_FALSE(main->List().RebuildSql());
    // The register now holds the one matching row.
    EXPECT_EQ(DM->CaseList()->recordCount(), 1);
    // The status bar shows the loaded count.
    EXPECT_EQ(main->StatusPanelText(2), QStringLiteral("Pozycji: 1"));
}

TEST_F(ListReport, StatementThatCannotBeOpenedShowsTheFailureAndNoPreview)
{
    CaseRow c;
    insertCase(c);
    main->LoadCaseList();
    // The register's statement refers to a column the table does not have.
    DM->CaseList()->addSql(QStringLiteral("rows 1 to Brak"));
    // Saved to check that the failed print leaves the register's statement unchanged.
    const QStringList lines = DM->CaseList()->sql();
    // Announces that a message box is expected during the command.
    Messages::expect();
    control<QAction>(*main, u"ActionRaport1ListaSpraw")->trigger();
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Raportu nie udało się utworzyć"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    EXPECT_EQ(ListaSpraw, nullptr);
    // The failure leaves neither a report nor a preview window behind.
    EXPECT_EQ(Raport1, nullptr);
    EXPECT_FALSE(ui::isBusyCursor());
    EXPECT_EQ(DM->CaseList()->sql(), lines);
}

// ---------------------------------------------------------------- the preview

class Preview : public testsupport::Test {
protected:
    // A report of `pages` pages of 10 rows each, generated into its window.
    template <class Window>
    Window *open(int pages)
    {
        // A single column N with the values 0 to pages·10 − 1, so page k starts with "10·(k−1)".
        QList<QStringList> data;
        for (int i = 0; i < pages * 10; ++i)
            data << QStringList{QString::number(i)};
        // The table, report and store are owned by the fixture. The window gets only raw pointers
        // to them.
        rows = std::make_unique<Table>(QStringList{QStringLiteral("N")}, data);
        r = std::make_unique<Report>();
        store = std::make_unique<PageStore>();
        r->list = rows.get();
        r->title = QStringLiteral("Próba");
        r->detail.height = 26.2; // ten rows fill a page
        // One text field at the band's corner, reading column N.
        r->detail.addField(0, 0, rows.get(), QStringLiteral("N"), font(QStringLiteral("Arial"), 10));
        r->pageFooter.height = 10;
        auto *w = new Window(r.get(), store.get(), nullptr);
        // The window is opened before the pages are generated into its store.
        w->Open();
        EXPECT_TRUE(r->generate(*store));
        // Ten rows to a page, so the page count must equal `pages`.
        EXPECT_EQ(store->count(), pages);
        return w;
    }
    void TearDown() override
    {
        // Drops the print-dialog handler, which captures a test's locals by reference.
        report::setPrintDialogHandler({});
        delete ListaSpraw;
        delete qrSzczegolyPodglad;
        testsupport::Test::TearDown();
    }
    std::unique_ptr<Table> rows;
    std::unique_ptr<Report> r;
    std::unique_ptr<PageStore> store;
};

TEST_F(Preview, PageCommandsOnOneAndThreePages)
{
    TListaSpraw *w = open<TListaSpraw>(1);
    EXPECT_EQ(ListaSpraw, w);
    // Panel 1 shows the page position and panel 0 the zoom.
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Strona: 1 z 1"));
    EXPECT_EQ(w->StatusPanelText(0), QStringLiteral("100%"));
    // On a one-page report, Next and Previous both leave the preview on page 1.
    control<QToolButton>(*w, u"btnNastepna")->click();
    control<QToolButton>(*w, u"btnPoprzednia")->click();
    EXPECT_EQ(w->CurrentPage(), 1);
    EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->pageNumber(), 1);
    delete w;
    // Deleting the window clears the global that pointed at it.
    EXPECT_EQ(ListaSpraw, nullptr);

    w = open<TListaSpraw>(3);
    struct Step {
        QStringView button;
        const char *status;
        int shown;
    };
    // Next on the last page stays on page 3.
    const Step steps[] = {
        {u"btnOstatnia", "Strona: 3 z 3", 3},   {u"btnNastepna", "Strona: 3 z 3", 3},
        {u"btnPoprzednia", "Strona: 2 z 3", 2}, {u"btnPoprzednia", "Strona: 1 z 3", 1},
        {u"btnNastepna", "Strona: 2 z 3", 2},   {u"btnPierwsza", "Strona: 1 z 3", 1},
    };
    for (const Step &s : steps) {
        control<QToolButton>(*w, s.button)->click();
        EXPECT_EQ(w->StatusPanelText(1), QString::fromLatin1(s.status));
        EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->pageNumber(), s.shown);
    }
    // A press that changes nothing leaves even the status text alone.
    control<QToolButton>(*w, u"btnPoprzednia")->click();
    EXPECT_EQ(w->CurrentPage(), 1);
    // Setting this panel to "x" shows whether a later press rewrites it.
    QLabel *panel = w->statusBar()->findChild<QLabel *>(QStringLiteral("pagePanel"));
    ASSERT_NE(panel, nullptr);
    panel->setText(QStringLiteral("x"));
    // Previous on page 1 changes nothing, so the panel keeps "x".
    control<QToolButton>(*w, u"btnPoprzednia")->click();
    EXPECT_EQ(panel->text(), QStringLiteral("x"));
    control<QToolButton>(*w, u"btnOstatnia")->click();
    panel->setText(QStringLiteral("x"));
    // The same holds for Next on the last page.
    control<QToolButton>(*w, u"btnNastepna")->click();
    EXPECT_EQ(panel->text(), QStringLiteral("x"));

    // The wheel turns pages over the preview area.
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // An angle delta of +120, one notch up, turns page 3 back to page 2.
    QApplication::sendEvent(control<report::PreviewArea>(*w, u"previewArea")->viewport(), &up);
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Strona: 2 z 3"));
}

TEST_F(Preview, PagesOutOfMemoryAreShownAndTheirFileGoesWhenThePreviewCloses)
{
    QTemporaryDir folder;
    QPointer<TListaSpraw> w = open<TListaSpraw>(40);
    // A working set of about two pages: the others go to the file.
    store->setFileFolder(folder.path());
    // The working set is twice the bytes of one page, so most of the 40 pages are kept in the
    // file.
    store->setWorkingSet(2 * store->page(0)->bytes());
    const QString file = store->fileName();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(QFile::exists(file));
    // Every page the preview shows is read back whole.
    auto shownPage = [&] {
        QImage image(control<report::PreviewArea>(*w, u"previewArea")->viewport()->size(), QImage::Format_RGB32);
        control<report::PreviewArea>(*w, u"previewArea")->viewport()->render(&image);
        return image;
    };
    control<QToolButton>(*w, u"btnOstatnia")->click();
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Strona: 40 z 40"));
    // The first text of page 40 is row 39 · 10 = 390.
    EXPECT_EQ(store->page(39)->allTexts().first(), QStringLiteral("390"));
    const QImage last = shownPage();
    control<QToolButton>(*w, u"btnPierwsza")->click();
    // Going to page 1 changes the picture.
    EXPECT_NE(shownPage(), last);
    control<QToolButton>(*w, u"btnOstatnia")->click();
    // Going back to the last page gives the same picture, so the page read back from the file is
    // whole.
    EXPECT_EQ(shownPage(), last);
    w->close();
    // Closing the window empties the store and removes its file.
    EXPECT_EQ(store->count(), 0);
    EXPECT_FALSE(QFile::exists(file));
}

// Screen readers hear every button of the preview by name, the four page
// buttons (pictures only) too; both kinds of preview.
TEST_F(Preview, ButtonsHaveNamesScreenReadersRead)
{
    // Each button's object name is paired with the accessible name it must have.
    const std::pair<QStringView, const char *> buttons[] = {
        {u"btnZamknij", "Zamknij"},
        {u"btnPowieksz", "Powiększ"},
        {u"btnPomniejsz", "Pomniejsz"},
        {u"btnPierwsza", "Pierwsza strona"},
        {u"btnPoprzednia", "Poprzednia strona"},
        {u"btnNastepna", "Następna strona"},
        {u"btnOstatnia", "Ostatnia strona"},
        {u"btnDrukuj", "Drukuj..."},
    };
    // The same checks run on both preview classes.
    for (ReportPreview *w : {static_cast<ReportPreview *>(open<TListaSpraw>(1)),
                             static_cast<ReportPreview *>(open<TqrSzczegolyPodglad>(1))}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        for (const auto &[button, name] : buttons) {
            QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(control<QToolButton>(*w, button));
            ASSERT_NE(heard, nullptr);
            EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8(name));
        }
        // Each window is deleted before the next one is checked.
        delete w;
    }
}

TEST_F(Preview, ZoomStepsByFifteenWithinTwoToTwoThousand)
{
    TqrSzczegolyPodglad *w = open<TqrSzczegolyPodglad>(1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("qrSzczegolyPodglad"));
    // This preview does not stay above other windows.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->zoom(), 100);
    // Each press lowers the zoom by 15 from 100. At 10, one more step would give −5, which is
    // outside the range, so the zoom stays at 10.
    const int expected[] = {85, 70, 55, 40, 25, 10, 10};
    for (int z : expected) {
        control<QToolButton>(*w, u"btnPomniejsz")->click();
        EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->zoom(), z);
    }
    // 10 + 132 · 15 = 1990.
    for (int i = 0; i < 132; ++i)
        control<QToolButton>(*w, u"btnPowieksz")->click();
    EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->zoom(), 1990);
    // The next step would give 2005, above 2000, so the zoom stays at 1990.
    control<QToolButton>(*w, u"btnPowieksz")->click();
    EXPECT_EQ(control<report::PreviewArea>(*w, u"previewArea")->zoom(), 1990);
}

TEST_F(Preview, EscapeClosesWithTheFocusInThePreviewArea)
{
    QPointer<TListaSpraw> w = open<TListaSpraw>(2);
    w->activateWindow();
    QTest::mouseClick(control<report::PreviewArea>(*w, u"previewArea")->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // Also accepts having no focus widget at all, for example when the test window is not active.
    EXPECT_TRUE(control<report::PreviewArea>(*w, u"previewArea")->hasFocus() || !QApplication::focusWidget());
    QTest::keyClick(control<report::PreviewArea>(*w, u"previewArea"), Qt::Key_Escape);
    // The global is cleared as soon as Escape is handled.
    EXPECT_EQ(ListaSpraw, nullptr);
    testsupport::pump(20);
    // The window itself goes through deferred deletion, so posted events must run before the
    // QPointer turns null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(Preview, PrintDialogCancelledPrintsNothingAcceptedPrintsTheRange)
{
    TListaSpraw *w = open<TListaSpraw>(3);
    int asked = 0;
    int maxPage = 0;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("druk.pdf"));
    // The handler stands in place of the print dialog. It receives the printer and the page count
    // and returns whether printing goes ahead.
    report::setPrintDialogHandler([&](QPrinter &printer, int pages) {
        ++asked;
        maxPage = pages;
        EXPECT_EQ(printer.docName(), QStringLiteral("Próba"));
        // The offered range covers all three pages.
        EXPECT_EQ(printer.fromPage(), 1);
        EXPECT_EQ(printer.toPage(), 3);
        printer.setOutputFileName(pdf);
        // The first call cancels.
        if (asked == 1) {
            return false;
        }
        // The second call accepts, with pages 2 to 3.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    // Moves to page 2 first, to check that cancelling leaves the current page as it was.
    control<QToolButton>(*w, u"btnNastepna")->click();
    control<QToolButton>(*w, u"btnDrukuj")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(maxPage, 3);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Strona: 2 z 3"));

    control<QToolButton>(*w, u"btnDrukuj")->click();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so two form feeds mean two pages were printed.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2); // two pages
    EXPECT_TRUE(text.contains(QStringLiteral("10")));
    // Row 9 is the last row of page 1. Its absence as a line shows that page 1 was not printed.
    EXPECT_FALSE(text.contains(QStringLiteral("\n9\n")));
}

} // namespace
