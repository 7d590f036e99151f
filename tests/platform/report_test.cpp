// The banded report engine: bands and elements laid out in millimetres,
// page breaks, sub-lists, growing and clipped rich text, and the PDF it
// writes (read back with poppler's pdftotext and pdffonts).

#include "platform/report/pagefile.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/clock.h"

#include "support/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>

using namespace report;
using testsupport::Test;

namespace {

// Rows of one column holding "1" to "n" in order, so each printed detail band shows its own row
// number; n of zero or less gives an empty list.
QList<QStringList> numberedRows(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QString::number(i)};
    return rows;
}

// Bands of one kind on a page.
int bandsNamed(const Page &page, const QString &name)
{
    // Adds the bool of each exact name match, so the result counts the placed bands on the page
    // whose name equals the one asked for.
    int n = 0;
    for (const PlacedBand &b : page.bands)
        n += b.name == name;
    return n;
}

// Only Text items are compared, by their string through page.textOf, and the first match in item
// order wins. The pointer points into page.items, so it is valid only while that page is held.
// Returns nullptr when nothing matches.
const Item *textItem(const Page &page, const QString &text)
{
    for (const Item &i : page.items)
        if (i.kind == Item::Text && page.textOf(i) == text)
            return &i;
    return nullptr;
}

// The text items of a page that lie within a placed band.
std::vector<const Item *> textsInBand(const Page &page, const PlacedBand &band)
{
    // The range is half open, with both ends moved down by 1e-4 mm. An item lying exactly on the
    // band's top is inside, and one on the next band's top is outside, so adjacent bands never
    // share an item. Only the item's top is compared, not its height.
    std::vector<const Item *> out;
    for (const Item &i : page.items)
        if (i.kind == Item::Text && i.y >= band.top - 1e-4 && i.y < band.top + band.height - 1e-4)
            out.push_back(&i);
    return out;
}

// A page painted at 4 pixels per millimetre on white.
QImage painted(const PageStore &store, int index)
{
    // 840 x 1188 pixels is the 210 x 297 mm sheet at the 4.0 scale passed to paint, so pixel x / 4
    // is the millimetre on the paper. The page's top left corner is drawn at the image origin.
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    store.paint(p, index, QPointF(0, 0), 4.0, 96);
    return image;
}

// Fixture holding one Report and one PageStore per test. Tests add elements to r after build and
// may call generate more than once, and each run refills store.
class Engine : public Test {
protected:
    // Title 30 mm, detail 10 mm, footer 5 mm on A4 with margins 15/10/10/10:
    // page 1 holds (297 - 10 - 5 - 15 - 30) / 10 = 23 rows, later pages 26.
    void build(Table *rows) { build(r, rows); }
    // Static, so a test can fill a fresh Report of its own. The Report keeps the rows pointer, so
    // the Table must outlive every generate call. Element positions are millimetres from the
    // band's corner; the 10 mm left margin and the 15 mm top margin are added when placing, as the
    // tests below check. The page number spans bandWidth() with centred alignment.
    static void build(Report &r, Table *rows)
    {
        r.list = rows;
        r.titleBand.height = 30;
        r.titleBand.addLabel(5, 2, QStringLiteral("Tytuł"), font(QStringLiteral("Arial"), 12, true));
        r.detail.height = 10;
        r.detail.addField(20, 1, rows, QStringLiteral("N"), font(QStringLiteral("Times New Roman"), 10));
        r.pageFooter.height = 5;
        r.pageFooter.addSystem(0, 0.5, System::PageNumber, font(QStringLiteral("Arial"), 10), Align::Center,
                               r.bandWidth());
    }
    // Shared by the tests that call build(rows). Tests that need other bands make their own Report
    // instead.
    Report r;
    PageStore store;
};

TEST_F(Engine, PageBreaksFollowThePageHeightMarginsAndBandHeights)
{
    // rows is the main list's length. perPage holds the expected detail bands on each page in
    // order, and its size is the expected page count.
    struct Case {
        int rows;
        std::vector<int> perPage;
    };
    // Zero rows still give one page with its footer. 23 rows fill page 1 exactly, 24 spill a
    // single row, 49 fill two pages exactly, and 50 open a third page with one row.
    const Case cases[] = {
        {0, {0}}, {1, {1}}, {23, {23}}, {24, {23, 1}}, {23 + 26, {23, 26}}, {23 + 26 + 1, {23, 26, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Report fresh;
        Table rows({QStringLiteral("N")}, numberedRows(c.rows));
        build(fresh, &rows);
        ASSERT_TRUE(fresh.generate(store));
        // The same store is reused for every case, so this also checks that generate drops the
        // pages of the previous run.
        ASSERT_EQ(store.count(), int(c.perPage.size()));
        for (int p = 0; p < store.count(); ++p) {
            const Page &page = *store.page(p);
            EXPECT_EQ(bandsNamed(page, QStringLiteral("detail")), c.perPage[size_t(p)]) << "page " << p + 1;
            // The title only on page 1, the footer on every page.
            EXPECT_EQ(bandsNamed(page, QStringLiteral("title")), p == 0 ? 1 : 0);
            EXPECT_EQ(bandsNamed(page, QStringLiteral("pageFooter")), 1);
            // The footer is the last band and sits at 297 - 10 (bottom margin) - 5 (footer height)
            // = 282 mm, however many rows are above it.
            EXPECT_DOUBLE_EQ(page.bands.back().top, 297 - 10 - 5);
            // The page number printed is p + 1, counting from one.
            EXPECT_NE(textItem(page, QString::number(p + 1)), nullptr);
        }
        // Page 2 starts with a detail band right at the top margin.
        if (store.count() > 1) {
            EXPECT_EQ(store.page(1)->bands.front().name, QStringLiteral("detail"));
            EXPECT_DOUBLE_EQ(store.page(1)->bands.front().top, 15);
        }
        // complete() is true only after a run that reached its end; a cancelled run leaves it
        // false, as CancelStopsAGenerationThatYields checks.
        EXPECT_TRUE(store.complete());
    }
}

TEST_F(Engine, ElementsArePlacedInMillimetresFromTheBandsCorner)
{
    // The second row's V is empty, to check that an empty field value places no text item.
    Table rows({QStringLiteral("N"), QStringLiteral("V")},
               {{QStringLiteral("a"), QStringLiteral("1500")}, {QStringLiteral("b"), QString()}});
    build(&rows);
    const QFont f = font(QStringLiteral("Times New Roman"), 10);
    // Right alignment in a 20 mm box starting at 30 puts the text's right edge at 50 in the band,
    // or 60 on the page. The item's w is the text's own width, not the box width.
    r.detail.addField(30, 2, &rows, QStringLiteral("V"), f, Align::Right, 20); // ends at 50
    r.detail.addLabel(60, 2, QStringLiteral("środek"), f, Align::Center, 30);  // centred in 60..90
    // A negative top places the rectangle 0.5 mm above its band's top, so it reaches into the band
    // above.
    r.detail.addRect(100, -0.5, 40, 7.5, Qt::black, Qt::white);
    // addSystem returns the element, whose text is printed before the system value. With two rows,
    // RowCount gives "n=2", right aligned across the whole band width.
    r.titleBand.addSystem(0, 3, System::RowCount, f, Align::Right, r.bandWidth())->text = QStringLiteral("n=");
    ASSERT_TRUE(r.generate(store));
    const Page &page = *store.page(0);

    const Item *title = textItem(page, QStringLiteral("Tytuł"));
    ASSERT_NE(title, nullptr);
    // The 10 mm left margin plus the element's 5 mm offset; vertically, the 15 mm top margin plus
    // 2.
    EXPECT_FLOAT_EQ(title->x, 10 + 5);
    EXPECT_FLOAT_EQ(title->y, 15 + 2);
    const Item *count = textItem(page, QStringLiteral("n=2"));
    ASSERT_NE(count, nullptr);
    // The right edge lands on 200 = 210 - 10, the right margin, so bandWidth() is 190 here.
    EXPECT_NEAR(count->x + count->w, 200, 1e-4);

    // First detail band at 15 + 30 = 45, the second at 55.
    const Item *amount = textItem(page, QStringLiteral("1500"));
    ASSERT_NE(amount, nullptr);
    EXPECT_NEAR(amount->x + amount->w, 10 + 50, 1e-4);
    EXPECT_NEAR(amount->w, textWidth(f, QStringLiteral("1500")), 1e-4);
    EXPECT_FLOAT_EQ(amount->y, 45 + 2);
    const Item *centred = textItem(page, QStringLiteral("środek"));
    ASSERT_NE(centred, nullptr);
    // Centred in 60..90 of the band puts the text's middle at 75, or 85 on the page.
    EXPECT_NEAR(centred->x + centred->w / 2, 10 + 75, 1e-4);
    // An empty value prints nothing; the label prints in every band.
    EXPECT_EQ(page.allTexts().count(QStringLiteral("środek")), 2);
    EXPECT_EQ(page.allTexts().filter(QStringLiteral("1500")).size(), 1);
    // The 40 mm width tells these rectangles apart from other items. The first belongs to the band
    // at 45 and the second to the one at 55, each raised by 0.5 mm.
    int rects = 0;
    for (const Item &i : page.items)
        if (i.kind == Item::Rect && i.w == 40.0f) {
            ++rects;
            EXPECT_FLOAT_EQ(i.x, 110);
            EXPECT_NEAR(i.y, (rects == 1 ? 45 : 55) - 0.5, 1e-4);
            EXPECT_EQ(i.fill, QColor(Qt::white).rgba());
        }
    EXPECT_EQ(rects, 2);
}

TEST_F(Engine, HiddenElementsAndHooksBeforeAndAfterEachBand)
{
    Table rows({QStringLiteral("N")}, numberedRows(3));
    build(&rows);
    // A secondary list stepped by hand: rewound before each generation,
    // hidden once past its end, advanced after each band.
    Table side({QStringLiteral("S")}, {{QStringLiteral("x")}, {QStringLiteral("y")}});
    // Index of the side table's current row. It is kept outside the report and changed only by the
    // three hooks.
    int sideRow = 0;
    Text *s = r.detail.addField(80, 1, &side, QStringLiteral("S"), font(QStringLiteral("Arial"), 10));
    Text *hidden = r.detail.addLabel(120, 1, QStringLiteral("ukryty"), font(QStringLiteral("Arial"), 10));
    hidden->visible = false;
    // Runs once at the start of each generate, so the second pass starts again at the side table's
    // first row. Without it, sideRow would stay at 3 and the field would stay hidden on the second
    // pass.
    r.beforeGenerate = [&] {
        sideRow = 0;
        side.moveTo(0);
        s->visible = true;
    };
    // Runs before each detail band is laid out. The visibility set here applies to that band, so
    // the third main row prints no side value.
    r.detail.beforePrint = [&](Band &) { s->visible = sideRow < side.count(); };
    // Runs after each detail band. moveTo is called only while sideRow is a valid row, so the
    // table is never moved past its end.
    r.detail.afterPrint = [&](Band &) {
        if (++sideRow < side.count())
            side.moveTo(sideRow);
    };
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(r.generate(store));
        const QStringList texts = store.page(0)->allTexts();
        // Items come in layout order: the title, then each row's number followed by its side
        // value, and last the footer's page number "1". The hidden label never appears.
        EXPECT_EQ(texts,
                  (QStringList{QStringLiteral("Tytuł"), QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("2"),
                               QStringLiteral("y"), QStringLiteral("3"), QStringLiteral("1")}))
            << "pass " << pass;
    }
}

TEST_F(Engine, SubListsPrintTheirHeaderAndRowsUnderEachMainRow)
{
    // A single main row, so each sub-list prints exactly once beneath it.
    Table cases({QStringLiteral("N")}, numberedRows(1));
    Table people({QStringLiteral("P")}, {{QStringLiteral("Kowalski")}, {QStringLiteral("Nowak")}});
    // A table with a column but no rows, to see how an empty sub-list prints.
    Table none({QStringLiteral("P")});
    build(&cases);
    const QFont f = font(QStringLiteral("Times New Roman"), 12);
    // Sub-details print in the order they were added, after the main detail band and before the
    // footer.
    SubDetail *a = r.addSubDetail(&people);
    a->header.name = QStringLiteral("headerA");
    a->header.height = 7.4;
    a->header.addLabel(4.2, 1.1, QStringLiteral("Powód:"), f);
    a->detail.name = QStringLiteral("rowA");
    a->detail.height = 6.6;
    // Frames are placed as zero-width rectangles, as tall as the band, on the chosen sides.
    a->detail.frameLeft = a->detail.frameRight = true;
    a->detail.addField(4.2, 0.8, &people, QStringLiteral("P"), f);
    SubDetail *b = r.addSubDetail(&none);
    b->header.name = QStringLiteral("headerB");
    b->header.height = 7.4;
    b->header.addLabel(4.2, 1.1, QStringLiteral("Koszty:"), f);
    b->detail.name = QStringLiteral("rowB");
    b->detail.height = 6.6;
    b->detail.addLabel(56.4, 0.8, QStringLiteral("zł"), f);
    // With no list, this sub-detail's detail band prints once. Its header, given no height here,
    // does not appear in the order below.
    SubDetail *c = r.addSubDetail(nullptr);
    c->detail.name = QStringLiteral("once");
    c->detail.height = 5;
    ASSERT_TRUE(r.generate(store));
    const Page &page = *store.page(0);
    QStringList order;
    for (const PlacedBand &band : page.bands)
        order << band.name;
    // headerB is followed by one rowB even though its list is empty, because printIfEmpty is still
    // on at this point.
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("title"), QStringLiteral("detail"), QStringLiteral("headerA"),
                           QStringLiteral("rowA"), QStringLiteral("rowA"), QStringLiteral("headerB"),
                           QStringLiteral("rowB"), QStringLiteral("once"), QStringLiteral("pageFooter")}));
    EXPECT_THAT(page.allTexts(),
                testing::IsSupersetOf({QStringLiteral("Kowalski"), QStringLiteral("Nowak"), QStringLiteral("Koszty:"),
                                       QStringLiteral("zł")}));
    // Frame lines at the band's left and right edge, as high as the band.
    int frames = 0;
    // Two rowA bands, each with a left and a right frame, make 4. rowB has no frames.
    for (const Item &i : page.items)
        if (i.kind == Item::Rect && i.w == 0.0f && std::abs(i.h - 6.6f) < 1e-4f)
            ++frames;
    EXPECT_EQ(frames, 4);

    // Without printIfEmpty an empty list prints only its header.
    b->printIfEmpty = false;
    // The header is still placed; only the detail row of the empty list is left out.
    ASSERT_TRUE(r.generate(store));
    EXPECT_EQ(bandsNamed(*store.page(0), QStringLiteral("rowB")), 0);
    EXPECT_EQ(bandsNamed(*store.page(0), QStringLiteral("headerB")), 1);
}

TEST_F(Engine, RichTextGrowsItsBandOverPagesOrIsClipped)
{
    Table cases({QStringLiteral("N")}, numberedRows(1));
    build(&cases);
    QString lines;
    for (int i = 1; i <= 150; ++i)
        lines += QStringLiteral("Wiersz %1 orzeczenia\n").arg(i);
    // The same 150 lines as RTF in code page 1250. \fs24 is 24 half-points, 12 pt, and each line
    // ends in \par.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 1; i <= 150; ++i)
        rtf += "Wiersz " + QByteArray::number(i) + " orzeczenia\\par ";
    rtf += "}";
    SubDetail *s = r.addSubDetail(nullptr);
    s->detail.name = QStringLiteral("rich");
    s->detail.height = 16.1;
    s->detail.frameBottom = true;
    // The last argument makes this box grow with its text and split into slices across pages. The
    // other box keeps its 12.2 mm and shows a single slice.
    RichText *grown = s->detail.addRichText(4.2, 2.1, 87.3, 12.2, nullptr, QString(), true);
    grown->rtf = rtf;
    grown->font = font(QStringLiteral("Times New Roman"), 12);
    RichText *clipped = s->detail.addRichText(103.5, 2.1, 82.3, 12.2, nullptr, QString(), false);
    clipped->rtf = rtf;
    clipped->font = grown->font;
    ASSERT_TRUE(r.generate(store));
    // 150 lines of 12 pt (about 4.9 mm each) need about 3 pages.
    ASSERT_GE(store.count(), 3);
    double total = 0;
    int clippedSlices = 0;
    for (int p = 0; p < store.count(); ++p) {
        const Page &page = *store.page(p);
        EXPECT_EQ(bandsNamed(page, QStringLiteral("pageFooter")), 1);
        for (const PlacedBand &b : page.bands) {
            if (b.name == QStringLiteral("rich")) {
                // No part of the growing band may run into the footer, which starts at 282 mm.
                EXPECT_LE(b.top + b.height, 297 - 10 - 5 + 1e-6);
            }
        }
        for (const Item &i : page.items) {
            if (i.kind != Item::Rich)
                continue;
            // The exact float comparison picks the growing box at 10 + 4.2; the clipped box sits
            // at 10 + 103.5.
            if (i.x == 10 + 4.2f) {
                // offset is how far into the text a slice begins, so each slice starts where the
                // previous one ended and no text is skipped or repeated.
                EXPECT_NEAR(i.offset, total, 1e-3); // slices follow each other
                total += i.h;
            } else {
                ++clippedSlices;
                EXPECT_NEAR(i.h, 12.2, 1e-4);
            }
        }
    }
    // The clipped box appears once, on page 1, at its fixed height.
    EXPECT_EQ(clippedSlices, 1);
    // 150 lines of more than 4 mm each: the slices together hold more than 600 mm of text.
    EXPECT_GT(total, 150 * 4.0);
    // The pages break between lines: each slice but the last ends on a line.
    const Page &first = *store.page(0);
    // The first page's slice must stop short of the footer's top at 282 mm.
    for (const Item &i : first.items) {
        if (i.kind == Item::Rich && i.x == 10 + 4.2f) {
            EXPECT_LT(i.y + i.h, 297 - 10 - 5 + 1e-4);
        }
    }
}

TEST_F(Engine, GrowingBandThatFitsNoPageStartsWhereItIsAndOneThatFitsAPageMovesOn)
{
    // After a title of 230 mm, 37 mm of page 1 are left.
    struct Case {
        int lines;
        int firstPage; // where the growing band starts
    };
    // 20 lines need more than the space left on page 1 but less than a page's 282 - 15 = 267 mm,
    // so the band moves to page 2 and starts at the top margin. 120 lines fit no page, so the band
    // starts on page 1 right under the title, at 15 + 230 = 245.
    for (const Case &c : {Case{20, 1}, Case{120, 0}}) {
        SCOPED_TRACE(c.lines);
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int i = 1; i <= c.lines; ++i)
            rtf += "Wiersz " + QByteArray::number(i) + "\\par ";
        rtf += "}";
        // No list is set, so the detail band prints once and carries the growing text.
        Report rep;
        rep.titleBand.height = 230;
        rep.pageFooter.height = 5;
        rep.detail.name = QStringLiteral("rich");
        rep.detail.height = 16.1;
        rep.detail.addRichText(4.2, 2.1, 87.3, 12.2, nullptr, QString(), true)->rtf = rtf;
        PageStore pages;
        ASSERT_TRUE(rep.generate(pages));
        int first = -1;
        for (int p = 0; p < pages.count() && first < 0; ++p)
            if (bandsNamed(*pages.page(p), QStringLiteral("rich")) > 0)
                first = p;
        EXPECT_EQ(first, c.firstPage);
        ASSERT_GE(first, 0);
        const auto &placed = pages.page(first)->bands;
        // Dereferencing is valid because first >= 0 means that page holds a rich band.
        const PlacedBand &start = *std::find_if(placed.begin(), placed.end(),
                                                [](const PlacedBand &b) { return b.name == QStringLiteral("rich"); });
        EXPECT_NEAR(start.top, c.firstPage == 0 ? 15 + 230 : 15, 1e-6);
    }
}

TEST_F(Engine, CancelStopsAGenerationThatYields)
{
    Table rows({QStringLiteral("N")}, numberedRows(500));
    build(&rows);
    int pages = 0;
    // The slot cancels when the reported page count reaches this value; -1 never matches.
    int cancelAt = 2;
    // r is the context object, so the connection lasts as long as the report and serves the second
    // run too.
    QObject::connect(&r, &Report::pageAvailable, &r, [&](int n) {
        pages = n;
        if (n == cancelAt)
            r.cancel();
    });
    std::vector<int> progress;
    QObject::connect(&r, &Report::progress, &r, [&](int p) { progress.push_back(p); });
    // The second argument asks for a yielding run, the kind cancel() stops. It returns false after
    // two pages, and the store stays incomplete.
    EXPECT_FALSE(r.generate(store, true));
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(store.complete());
    EXPECT_FALSE(r.generating());
    // A full run reports every percentage once: rows printed * 100 / rows,
    // so 0 after the first of 500 rows.
    progress.clear();
    cancelAt = -1;
    EXPECT_TRUE(r.generate(store));
    // 101 values, one per percentage 0..100. Row 1 gives 1 * 100 / 500 = 0 by integer division and
    // row 500 gives 100; rows that give the same percentage do not repeat it.
    ASSERT_EQ(progress.size(), 101u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(Engine, PdfHoldsSelectableTextWithPolishLettersAndEmbeddedFonts)
{
    // A fixed clock makes the DateTime field print a known string.
    ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(14, 5, 33)));
    Table rows({QStringLiteral("N")},
               {{QStringLiteral("Zażółć gęślą jaźń")},
                {QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")},
                {QStringLiteral("Łódź, ul. Źródlana 5")}});
    build(&rows);
    r.title = QStringLiteral("Próba");
    // A DateTime system field 10 mm into the title band, right aligned across the band.
    r.titleBand.addSystem(0, 10, System::DateTime, font(QStringLiteral("Arial"), 10), Align::Right, r.bandWidth());
    ASSERT_TRUE(r.generate(store));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(writePdf(store, pdf));

    // -layout keeps the page's reading order, and "-" sends the text to standard output.
    const QString text =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList expected = {QStringLiteral("Tytuł"), QStringLiteral("2006-11-27 14:05:33"),
                                  QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
                                  QStringLiteral("Łódź, ul. Źródlana 5")};
    // Each string is searched from the end of the previous match, so all must appear and in this
    // order.
    qsizetype at = 0;
    for (const QString &e : expected) {
        const qsizetype found = text.indexOf(e, at);
        EXPECT_GE(found, 0) << e.toStdString() << " not after position " << at << " in:\n" << text.toStdString();
        if (found >= 0)
            at = found + e.size();
    }

    // pdffonts prints two header lines, then one line per font.
    const QStringList fonts =
        testsupport::toolOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(fonts.size(), 3) << fonts.join(QLatin1Char('\n')).toStdString();
    std::vector<std::string> names;
    for (const QString &line : fonts.mid(2)) {
        // name type encoding emb sub uni object ID
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        names.push_back(cols.first().toStdString());
        // The type column can hold spaces, so emb is counted from the end. The object number and
        // generation are the last two columns, and uni and sub come before them.
        const qsizetype emb = cols.size() - 5;
        EXPECT_EQ(cols.value(emb), QStringLiteral("yes")) << line.toStdString();
    }
    // Both a sans and a serif face must be among the embedded fonts.
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("LiberationSans")));
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("LiberationSerif")));
}

// Widths are summed from each character's advance; text is drawn shaped.
// The two agree for every character of the register's code page and every
// pair of them, in each report font, and a text with a character outside it
// is measured whole.
TEST_F(Engine, TextWidthsAgreeWithTheShapedText)
{
    // Every byte from 32 to 255, decoded as code page 1250. Bytes with no character decode to the
    // replacement character and are dropped, together with control and format characters.
    QByteArray bytes;
    for (int c = 32; c < 256; ++c)
        bytes.append(char(c));
    const QString codePage = QStringDecoder("windows-1250").decode(bytes);
    QString all;
    for (const QChar c : codePage)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format &&
            c != QChar::ReplacementCharacter)
            all += c;
    // Ligature candidates, combining marks, characters outside the code page (an arrow and an
    // emoji beyond the basic plane), and the empty string.
    QStringList samples = {all, QStringLiteral("fi fl ffi office"), QStringLiteral("e\u0301 a\u0328"),
                           QStringLiteral("\u2192 \U0001F600 ok"), QString()};
    // For each character a, one string of a followed by every character. Together these hold every
    // ordered pair, so the summed widths must also match any kerning between two letters.
    for (const QChar a : all) {
        QString pairs;
        for (const QChar b : all)
            pairs += QString(a) + b;
        samples << pairs;
    }
    for (const QFont &f :
         {font(QStringLiteral("Arial"), 8), font(QStringLiteral("Arial"), 10),
          font(QStringLiteral("Times New Roman"), 10), font(QStringLiteral("Times New Roman"), 10, true),
          font(QStringLiteral("Times New Roman"), 11, true), font(QStringLiteral("Times New Roman"), 12),
          font(QStringLiteral("Times New Roman"), 12, true), font(QStringLiteral("Times New Roman"), 14, true)}) {
        // fontIndex gives the store's index for this font, which width() and lineHeight() take.
        const int index = store.fontIndex(f);
        // The widths must be exactly equal. The ASSERT stops at the first sample that differs and
        // shows its first 20 characters.
        for (const QString &sample : samples)
            ASSERT_DOUBLE_EQ(store.width(index, sample), textWidth(f, sample))
                << f.family().toStdString() << " " << f.pointSizeF() << ": " << sample.left(20).toStdString();
    }
}

TEST_F(Engine, PaintedPageMatchesTheLayout)
{
    Table rows({QStringLiteral("N")}, numberedRows(1));
    build(&rows);
    r.detail.addRect(50, 1, 40, 8, Qt::black, QColor(255, 0, 0));
    ASSERT_TRUE(r.generate(store));
    // 4 pixels per millimetre.
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        store.paint(p, 0, QPointF(0, 0), 4.0, 96);
    }
    // The red fill of the rectangle at (60, 46)..(100, 54) mm on the page.
    EXPECT_EQ(image.pixelColor(int(80 * 4), int(50 * 4)), QColor(255, 0, 0));
    // Pixel 320, 200 lies well inside the fill, clear of the black edge. 45 mm is left of the
    // rectangle and past the short row number, so the paper stays white there.
    EXPECT_EQ(image.pixelColor(int(45 * 4), int(50 * 4)), QColor(Qt::white));
}

TEST_F(Engine, WrappedTextGrowsItsRowAndTheShapesThatStretch)
{
    const QFont f = font(QStringLiteral("Arial"), 10);
    const QString words = QStringLiteral("Zarząd Budynków Komunalnych i Wodociągi Miejskie");
    const QString letters(40, QLatin1Char('W'));
    Table rows({QStringLiteral("T")},
               {{QStringLiteral("krótki")}, {words}, {letters}, {QString()}, {QStringLiteral("  dwa   odstępy ")}});
    // The main list is set directly, without build; only detail bands are checked below.
    r.list = &rows;
    r.detail.height = 6;
    // The stretching cell starts at the band's left edge (page x 10), and that is how the height
    // check below tells it from the fixed cell at 60.
    r.detail.addRect(0, 0, 40, 6)->stretch = true;
    r.detail.addRect(50, 0, 10, 6); // does not stretch
    // The text box is 1 mm in and 38 mm wide, so every wrapped line must fit 38 mm, inside the 40
    // mm cell.
    Text *t = r.detail.addField(1, 1, &rows, QStringLiteral("T"), f, Align::Left, 38);
    t->wrap = true;
    ASSERT_TRUE(r.generate(store));
    const Page &page = *store.page(0);
    // The height of one line of this font. The band gains one of these for each line beyond the
    // first.
    const double line = store.lineHeight(store.fontIndex(f));
    struct Case {
        QString whole;
        bool byLetters;
        int minLines;
    };
    // whole is the lines joined back together. byLetters marks a text with no spaces, which breaks
    // between letters. minLines is a lower bound. Empty text gives no lines, and runs of spaces
    // collapse to one with the ends trimmed.
    const Case cases[] = {
        {QStringLiteral("krótki"), false, 1},      {words, false, 2}, {letters, true, 3}, {QString(), false, 0},
        {QStringLiteral("dwa odstępy"), false, 1},
    };
    size_t row = 0;
    for (const PlacedBand &band : page.bands) {
        if (band.name != QStringLiteral("detail"))
            continue;
        ASSERT_LT(row, std::size(cases));
        const Case &c = cases[row++];
        SCOPED_TRACE(c.whole.toStdString());
        QStringList lines;
        // Line k sits k line heights below the first line, which is 1 mm into the band.
        double expectedTop = band.top + 1;
        for (const Item *i : textsInBand(page, band)) {
            lines << page.textOf(*i);
            EXPECT_NEAR(i->y, expectedTop, 1e-4);
            EXPECT_NEAR(i->x, 10 + 1, 1e-4);
            EXPECT_LE(i->w, 38 + 1e-4);
            expectedTop += line;
        }
        EXPECT_GE(lines.size(), c.minLines);
        EXPECT_EQ(lines.join(c.byLetters ? QString() : QStringLiteral(" ")), c.whole);
        // A line holds as much as fits: the next word (or letter) would not.
        for (qsizetype l = 0; l + 1 < lines.size(); ++l) {
            // The next line's first word. For a line broken between letters this is the whole
            // line, and only its first letter is added.
            const QString next = lines[l + 1].section(QLatin1Char(' '), 0, 0);
            const QString longer = lines[l] + (c.byLetters ? next.left(1) : QLatin1Char(' ') + next);
            EXPECT_GT(textWidth(f, longer), 38);
        }
        // The band, and the stretching cell with it, grow by the lines added.
        EXPECT_NEAR(band.height, 6 + std::max<qsizetype>(lines.size() - 1, 0) * line, 1e-4);
        // Worked: a three-line text makes the band 6 + 2 * line, and one line or none leaves it at
        // 6. Rectangles at the band's top are its two cells. The one at page x 10 must match the
        // band's height, and the other keeps 6.
        int cells = 0;
        for (const Item &i : page.items) {
            if (i.kind != Item::Rect || std::abs(i.y - band.top) > 1e-4)
                continue;
            ++cells;
            EXPECT_NEAR(i.h, std::abs(i.x - 10) < 1e-4 ? band.height : 6, 1e-4);
        }
        EXPECT_EQ(cells, 2);
    }
    EXPECT_EQ(row, std::size(cases));
}

TEST_F(Engine, ColumnHeaderOpensEveryPageUnderTheTitleOnTheFirst)
{
    // 60 rows, with an 8 mm column header on each page.
    Table rows({QStringLiteral("N")}, numberedRows(60));
    build(&rows);
    r.columnHeader.height = 8;
    r.columnHeader.addLabel(20, 1, QStringLiteral("Nagłówek"), font(QStringLiteral("Arial"), 10));
    ASSERT_TRUE(r.generate(store));
    // Page 1: (297 - 10 - 5 - 15 - 30 - 8) / 10 = 22 rows, later pages
    // (297 - 10 - 5 - 15 - 8) / 10 = 25.
    ASSERT_EQ(store.count(), 3);
    // 22 + 25 = 47 on two pages leaves 13 of the 60 rows for the third.
    const int perPage[] = {22, 25, 13};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        const Page &page = *store.page(p);
        QStringList order;
        for (const PlacedBand &b : page.bands)
            order << b.name;
        QStringList expected;
        if (p == 0)
            expected << QStringLiteral("title");
        expected << QStringLiteral("columnHeader");
        for (int i = 0; i < perPage[p]; ++i)
            expected << QStringLiteral("detail");
        expected << QStringLiteral("pageFooter");
        EXPECT_EQ(order, expected);
        // The header comes after the title on page 1 and first on later pages.
        const PlacedBand &header = page.bands[p == 0 ? 1 : 0];
        EXPECT_DOUBLE_EQ(header.top, p == 0 ? 15 + 30 : 15);
        // row is -1 for a band not tied to a row of the main list.
        EXPECT_EQ(header.row, -1);
        const Item *label = textItem(page, QStringLiteral("Nagłówek"));
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->y, header.top + 1, 1e-4);
        // The next band starts right below the 8 mm header.
        EXPECT_DOUBLE_EQ(page.bands[p == 0 ? 2 : 1].top, header.top + 8);
    }
}

TEST_F(Engine, TextHiddenUnderALaterShapeOrBeyondThePaperIsLeftOut)
{
    const QFont f = font(QStringLiteral("Times New Roman"), 10);
    const QString text = QStringLiteral("Zażółć gęślą jaźń, dalszy ciąg ukryty");
    // Used to place some cases and to find which characters fit before a cut.
    const double width = textWidth(f, text);
    enum Expect { Whole, CutAtShape, CutAtPaper, Dropped };
    // textLeft and the shape's fields are in band millimetres. shapeFirst adds the shape before
    // the text, so it lies beneath it. A shapeWidth of 0 means no shape.
    struct Case {
        const char *what;
        double textLeft; // in the band
        double shapeLeft, shapeTop, shapeWidth, shapeHeight;
        QColor fill;
        bool shapeFirst;
        Expect expect;
    };
    // Worked: the text starts at page x 20, and a cell from band 40 cuts it at 50 mm. A cell from
    // 11 leaves 1 mm, too little for the first letter. A shape that begins left of the text hides
    // all or nothing. A text centred on band 190 (page 200) crosses the 210 mm edge, and a text at
    // band 201 starts past it.
    const Case cases[] = {
        {"a later opaque cell", 10, 40, -0.3, 30, 7.4, Qt::white, false, CutAtShape},
        {"a later cell of another colour", 10, 40, -0.3, 30, 7.4, Qt::yellow, false, CutAtShape},
        {"a cell drawn before the text", 10, 40, -0.3, 30, 7.4, Qt::white, true, Whole},
        {"a transparent shape", 10, 40, -0.3, 30, 7.4, Qt::transparent, false, Whole},
        {"a shape over part of the line's height", 10, 40, 2.5, 30, 7.4, Qt::white, false, Whole},
        {"a shape beside the text", 10, 10 + width + 1, -0.3, 30, 7.4, Qt::white, false, Whole},
        {"a shape over the whole text", 10, 5, -0.3, width + 10, 7.4, Qt::white, false, Dropped},
        {"a shape over the text's start only", 10, 5, -0.3, 10, 7.4, Qt::white, false, Whole},
        {"a cell that leaves no whole character", 10, 11, -0.3, 30, 7.4, Qt::white, false, Dropped},
        {"the paper's edge", 190 - width / 2, 0, 0, 0, 0, Qt::transparent, false, CutAtPaper},
        {"wholly beyond the paper", 201, 0, 0, 0, 0, Qt::transparent, false, Dropped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Report rep;
        rep.detail.height = 7;
        // Adds the shape before or after the label, which decides the item order the cutting
        // depends on.
        auto shape = [&] {
            if (c.shapeWidth > 0)
                rep.detail.addRect(c.shapeLeft, c.shapeTop, c.shapeWidth, c.shapeHeight, Qt::black, c.fill);
        };
        if (c.shapeFirst)
            shape();
        rep.detail.addLabel(c.textLeft, 1.3, text, f);
        if (!c.shapeFirst)
            shape();
        PageStore pages;
        ASSERT_TRUE(rep.generate(pages));
        const Page &page = *pages.page(0);
        // Texts of the first placed band, which is the detail band of this bare report.
        const std::vector<const Item *> texts = textsInBand(page, page.bands.front());
        if (c.expect == Dropped) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        const Item &t = *texts.front();
        const QString kept = page.textOf(t);
        // A cut never moves the text; only its end is trimmed.
        EXPECT_NEAR(t.x, 10 + c.textLeft, 1e-4);
        if (c.expect == Whole) {
            EXPECT_EQ(kept, text);
            continue;
        }
        // The characters that show whole, and no more.
        const double cut = c.expect == CutAtShape ? 10 + c.shapeLeft : 210;
        EXPECT_TRUE(text.startsWith(kept));
        ASSERT_LT(kept.size(), text.size());
        // Shapes cut at their page x (10 + shapeLeft) and the paper at its 210 mm width. The kept
        // characters end at or before the cut and one more would cross it, so the longest prefix
        // that shows whole is kept, with w shrunk to match.
        EXPECT_LE(t.x + textWidth(f, kept), cut + 1e-4);
        EXPECT_GT(t.x + textWidth(f, text.left(kept.size() + 1)), cut);
        EXPECT_NEAR(t.w, textWidth(f, kept), 1e-4);
    }
}

TEST_F(Engine, NothingIsPaintedOutsideThePaper)
{
    Table rows({QStringLiteral("N")}, numberedRows(1));
    build(&rows);
    // A black shape and a text running beyond the paper's right edge.
    r.detail.addRect(150, 1, 100, 8, Qt::black, Qt::black);
    // Thirty bold W starting at page 195 run far beyond 210.
    r.detail.addLabel(185, 1, QString(30, QLatin1Char('W')), font(QStringLiteral("Arial"), 12, true));
    ASSERT_TRUE(r.generate(store));

    // Painted on a larger surface, nothing reaches beyond the paper.
    QImage image(1000, 1300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        store.paint(p, 0, QPointF(0, 0), 4.0, 96);
    }
    // The image is 1000 pixels, or 250 mm at 4 per mm. Every pixel from x 840 (210 mm) onward must
    // stay white.
    int beyond = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 840; x < image.width(); ++x)
            beyond += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(beyond, 0);
    // Pixel 835 is 208.75 mm and 200 is 50 mm. It is still black, so drawing is cut at the paper's
    // edge and not before.
    EXPECT_EQ(QColor(image.pixel(835, 4 * (45 + 5))), QColor(Qt::black)); // up to the edge

    // The preview at 100%: only the grey around the sheet and its shadow.
    PreviewArea area;
    area.setStore(&store);
    area.resize(1100, 1300);
    area.show();
    // The preview opens at 100 %, where scale() gives the pixels per millimetre used to find the
    // sheet.
    ASSERT_EQ(area.zoom(), 100);
    const QImage shown = area.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int paperWidth = int(std::lround(210 * area.scale()));
    const int paperHeight = int(std::lround(297 * area.scale()));
    // The sheet is centred in the viewport; this rectangle must match where the preview draws it.
    const QRect sheet((shown.width() - paperWidth) / 2, (shown.height() - paperHeight) / 2, paperWidth, paperHeight);
    // Leaves a grey border of more than 20 pixels to check.
    ASSERT_GT(sheet.left(), 20);
    int onGrey = 0, onSheet = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb px = shown.pixel(x, y);
            if (sheet.contains(x, y)) {
                onSheet += qGray(px) < 64;
                continue;
            }
            // Outside the sheet, only two exact greys are allowed: the background and the shadow.
            // Any pixel of the shape or text leaking past the paper would count.
            onGrey += px != qRgb(128, 128, 128) && px != qRgb(64, 64, 64);
        }
    }
    EXPECT_EQ(onGrey, 0);
    // Dark pixels on the sheet show that the page itself was drawn.
    EXPECT_GT(onSheet, 1000);
}

TEST_F(Engine, PagesBeyondTheWorkingSetGoToAFileOfThisProcessAndComeBackTheSame)
{
    QTemporaryDir folder;
    // 300 rows: 23 on page 1 and 26 on each later page. 23 + 10 * 26 = 283, so a twelfth page
    // takes the last 17.
    Table rows({QStringLiteral("N")}, numberedRows(300));
    build(&rows);
    r.detail.addRect(80, 0, 40, 9, Qt::black, QColor(230, 230, 230));
    ASSERT_TRUE(r.generate(store));
    ASSERT_EQ(store.count(), 12);
    EXPECT_TRUE(store.fileName().isEmpty()); // a short report stays in memory

    // A full later page is the unit for the working set; page 0 differs because of its title.
    const qint64 pageBytes = store.page(1)->bytes();
    PageStore small;
    small.setFileFolder(folder.path());
    // Room for three such pages in memory, so this run must use a file in the folder.
    small.setWorkingSet(3 * pageBytes);
    ASSERT_TRUE(r.generate(small));
    ASSERT_EQ(small.count(), store.count());
    EXPECT_TRUE(small.complete());
    // Pages held in memory may exceed the set by at most one page.
    EXPECT_LE(small.residentBytes(), 4 * pageBytes);
    const QString file = small.fileName();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    // The name starts with the page-file prefix and this process's id, which removeStalePageFiles
    // reads to decide whether the owner still runs.
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(
        QStringLiteral("wokandor-pages-%1-").arg(QCoreApplication::applicationPid())));
    EXPECT_TRUE(QFile::exists(file));

    // In any order, every page reads back as it was laid out, and paints the same.
    for (int p : {0, 11, 1, 6, 0, 2, 11, 5}) {
        SCOPED_TRACE(p);
        const std::shared_ptr<const Page> a = store.page(p), b = small.page(p);
        EXPECT_EQ(b->number, a->number);
        ASSERT_EQ(b->bands.size(), a->bands.size());
        for (size_t i = 0; i < a->bands.size(); ++i) {
            EXPECT_EQ(b->bands[i].name, a->bands[i].name);
            EXPECT_EQ(b->bands[i].top, a->bands[i].top);
            EXPECT_EQ(b->bands[i].height, a->bands[i].height);
            EXPECT_EQ(b->bands[i].row, a->bands[i].row);
        }
        ASSERT_EQ(b->items.size(), a->items.size());
        for (size_t i = 0; i < a->items.size(); ++i) {
            const Item &x = a->items[i], &y = b->items[i];
            // Every stored field is compared, with x, y, w and h compared exactly, so storing must
            // not round them.
            EXPECT_TRUE(x.kind == y.kind && x.font == y.font && x.color == y.color && x.fill == y.fill && x.x == y.x &&
                        x.y == y.y && x.w == y.w && x.h == y.h && x.pen == y.pen && a->textOf(x) == b->textOf(y))
                << "item " << i;
        }
        EXPECT_EQ(painted(small, p), painted(store, p));
        // Reading pages back in any order keeps memory within the same bound.
        EXPECT_LE(small.residentBytes(), 4 * pageBytes);
    }
    // A page handed out stays whole while it is held, also after the store lets go of it.
    const std::shared_ptr<const Page> held = small.page(3);
    const QStringList texts = held->allTexts();
    small.clear();
    EXPECT_EQ(held->allTexts(), texts);
    EXPECT_EQ(small.count(), 0);
    // clear() also deletes the page file.
    EXPECT_FALSE(QFile::exists(file));

    // The store's end removes its file as well.
    QString second;
    {
        PageStore gone;
        gone.setFileFolder(folder.path());
        // A working set of one page, so this store writes a file too.
        gone.setWorkingSet(pageBytes);
        ASSERT_TRUE(r.generate(gone));
        second = gone.fileName();
        ASSERT_TRUE(QFile::exists(second));
    }
    EXPECT_FALSE(QFile::exists(second));
    // Nothing else was left behind in the folder.
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(Engine, PageFilesLeftByEndedProcessesAreRemovedOthersStay)
{
    QTemporaryDir folder;
    // A process that has ended, and one that runs.
    QProcess ended;
    // true exits at once, so its id names a process that has ended.
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QProcess running;
    // sleep keeps a process running through the check; it is killed at the end.
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    const qint64 runningPid = running.processId();
    const qint64 self = QCoreApplication::applicationPid();
    struct File {
        QString name;
        bool stays;
    };
    // Only the name with the prefix, an ended process's id and a suffix without an extension is
    // removed. The running process, this process, the ".pdf" name, the non-numeric id and the
    // other prefix all keep their files.
    const File files[] = {
        {QStringLiteral("wokandor-pages-%1-a1B2c3").arg(endedPid), false},
        {QStringLiteral("wokandor-pages-%1-Xy9Zq0").arg(runningPid), true},
        {QStringLiteral("wokandor-pages-%1-q1w2e3").arg(self), true},
        {QStringLiteral("wokandor-pages-%1-a1B2c3.pdf").arg(endedPid), true},
        {QStringLiteral("wokandor-pages-notapid-a1B2c3"), true},
        {QStringLiteral("inny-%1-a1B2c3").arg(endedPid), true},
    };
    for (const File &f : files) {
        QFile out(QDir(folder.path()).filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    // The return value counts the files removed.
    EXPECT_EQ(removeStalePageFiles(folder.path()), 1);
    for (const File &f : files)
        EXPECT_EQ(QFile::exists(QDir(folder.path()).filePath(f.name)), f.stays) << f.name.toStdString();
    running.kill();
    running.waitForFinished();
}

} // namespace
