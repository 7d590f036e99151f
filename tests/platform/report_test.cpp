// The banded report engine: bands and elements laid out in millimetres,
// page breaks, sub-lists, growing and clipped rich text, and the PDF it
// writes (read back with poppler's pdftotext and pdffonts).

#include "platform/report/report.h"
#include "platform/ui/clock.h"

#include "support/seams.h"

#include <QImage>

#include <QPainter>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>

using namespace report;
using testsupport::Test;

namespace {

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
    int n = 0;
    for (const PlacedBand &b : page.bands)
        n += b.name == name;
    return n;
}

const Item *textItem(const Page &page, const QString &text)
{
    for (const Item &i : page.items)
        if (i.kind == Item::Text && page.textOf(i) == text)
            return &i;
    return nullptr;
}

class Engine : public Test {
protected:
    // Title 30 mm, detail 10 mm, footer 5 mm on A4 with margins 15/10/10/10:
    // page 1 holds (297 - 10 - 5 - 15 - 30) / 10 = 23 rows, later pages 26.
    void build(Table *rows) { build(r, rows); }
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
    Report r;
    PageStore store;
};

TEST_F(Engine, PageBreaksFollowThePageHeightMarginsAndBandHeights)
{
    struct Case {
        int rows;
        std::vector<int> perPage;
    };
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {23, {23}},
        {24, {23, 1}},
        {23 + 26, {23, 26}},
        {23 + 26 + 1, {23, 26, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        Report fresh;
        Table rows({QStringLiteral("N")}, numberedRows(c.rows));
        build(fresh, &rows);
        ASSERT_TRUE(fresh.generate(store));
        ASSERT_EQ(store.count(), int(c.perPage.size()));
        for (int p = 0; p < store.count(); ++p) {
            const Page &page = store.page(p);
            EXPECT_EQ(bandsNamed(page, QStringLiteral("detail")), c.perPage[size_t(p)]) << "page " << p + 1;
            // The title only on page 1, the footer on every page.
            EXPECT_EQ(bandsNamed(page, QStringLiteral("title")), p == 0 ? 1 : 0);
            EXPECT_EQ(bandsNamed(page, QStringLiteral("pageFooter")), 1);
            EXPECT_DOUBLE_EQ(page.bands.back().top, 297 - 10 - 5);
            EXPECT_NE(textItem(page, QString::number(p + 1)), nullptr);
        }
        // Page 2 starts with a detail band right at the top margin.
        if (store.count() > 1) {
            EXPECT_EQ(store.page(1).bands.front().name, QStringLiteral("detail"));
            EXPECT_DOUBLE_EQ(store.page(1).bands.front().top, 15);
        }
        EXPECT_TRUE(store.complete());
    }
}

TEST_F(Engine, ElementsArePlacedInMillimetresFromTheBandsCorner)
{
    Table rows({QStringLiteral("N"), QStringLiteral("V")},
               {{QStringLiteral("a"), QStringLiteral("1500")}, {QStringLiteral("b"), QString()}});
    build(&rows);
    const QFont f = font(QStringLiteral("Times New Roman"), 10);
    r.detail.addField(30, 2, &rows, QStringLiteral("V"), f, Align::Right, 20);   // ends at 50
    r.detail.addLabel(60, 2, QStringLiteral("środek"), f, Align::Center, 30);    // centred in 60..90
    r.detail.addRect(100, -0.5, 40, 7.5, Qt::black, Qt::white);
    r.titleBand.addSystem(0, 3, System::RowCount, f, Align::Right, r.bandWidth())->text = QStringLiteral("n=");
    ASSERT_TRUE(r.generate(store));
    const Page &page = store.page(0);

    const Item *title = textItem(page, QStringLiteral("Tytuł"));
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->x, 10 + 5);
    EXPECT_FLOAT_EQ(title->y, 15 + 2);
    const Item *count = textItem(page, QStringLiteral("n=2"));
    ASSERT_NE(count, nullptr);
    EXPECT_NEAR(count->x + count->w, 200, 1e-4);

    // First detail band at 15 + 30 = 45, the second at 55.
    const Item *amount = textItem(page, QStringLiteral("1500"));
    ASSERT_NE(amount, nullptr);
    EXPECT_NEAR(amount->x + amount->w, 10 + 50, 1e-4);
    EXPECT_NEAR(amount->w, textWidth(f, QStringLiteral("1500")), 1e-4);
    EXPECT_FLOAT_EQ(amount->y, 45 + 2);
    const Item *centred = textItem(page, QStringLiteral("środek"));
    ASSERT_NE(centred, nullptr);
    EXPECT_NEAR(centred->x + centred->w / 2, 10 + 75, 1e-4);
    // An empty value prints nothing; the label prints in every band.
    EXPECT_EQ(page.allTexts().count(QStringLiteral("środek")), 2);
    EXPECT_EQ(page.allTexts().filter(QStringLiteral("1500")).size(), 1);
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
    int sideRow = 0;
    Text *s = r.detail.addField(80, 1, &side, QStringLiteral("S"), font(QStringLiteral("Arial"), 10));
    Text *hidden = r.detail.addLabel(120, 1, QStringLiteral("ukryty"), font(QStringLiteral("Arial"), 10));
    hidden->visible = false;
    r.beforeGenerate = [&] {
        sideRow = 0;
        side.moveTo(0);
        s->visible = true;
    };
    r.detail.beforePrint = [&](Band &) { s->visible = sideRow < side.count(); };
    r.detail.afterPrint = [&](Band &) {
        if (++sideRow < side.count())
            side.moveTo(sideRow);
    };
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(r.generate(store));
        const QStringList texts = store.page(0).allTexts();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Tytuł"), QStringLiteral("1"), QStringLiteral("x"),
                                      QStringLiteral("2"), QStringLiteral("y"), QStringLiteral("3"),
                                      QStringLiteral("1")}))
            << "pass " << pass;
    }
}

TEST_F(Engine, SubListsPrintTheirHeaderAndRowsUnderEachMainRow)
{
    Table cases({QStringLiteral("N")}, numberedRows(1));
    Table people({QStringLiteral("P")}, {{QStringLiteral("Kowalski")}, {QStringLiteral("Nowak")}});
    Table none({QStringLiteral("P")});
    build(&cases);
    const QFont f = font(QStringLiteral("Times New Roman"), 12);
    SubDetail *a = r.addSubDetail(&people);
    a->header.name = QStringLiteral("headerA");
    a->header.height = 7.4;
    a->header.addLabel(4.2, 1.1, QStringLiteral("Powód:"), f);
    a->detail.name = QStringLiteral("rowA");
    a->detail.height = 6.6;
    a->detail.frameLeft = a->detail.frameRight = true;
    a->detail.addField(4.2, 0.8, &people, QStringLiteral("P"), f);
    SubDetail *b = r.addSubDetail(&none);
    b->header.name = QStringLiteral("headerB");
    b->header.height = 7.4;
    b->header.addLabel(4.2, 1.1, QStringLiteral("Koszty:"), f);
    b->detail.name = QStringLiteral("rowB");
    b->detail.height = 6.6;
    b->detail.addLabel(56.4, 0.8, QStringLiteral("zł"), f);
    SubDetail *c = r.addSubDetail(nullptr);
    c->detail.name = QStringLiteral("once");
    c->detail.height = 5;
    ASSERT_TRUE(r.generate(store));
    const Page &page = store.page(0);
    QStringList order;
    for (const PlacedBand &band : page.bands)
        order << band.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("title"), QStringLiteral("detail"), QStringLiteral("headerA"),
                                  QStringLiteral("rowA"), QStringLiteral("rowA"), QStringLiteral("headerB"),
                                  QStringLiteral("rowB"), QStringLiteral("once"), QStringLiteral("pageFooter")}));
    EXPECT_THAT(page.allTexts(), testing::IsSupersetOf({QStringLiteral("Kowalski"), QStringLiteral("Nowak"),
                                                        QStringLiteral("Koszty:"), QStringLiteral("zł")}));
    // Frame lines at the band's left and right edge, as high as the band.
    int frames = 0;
    for (const Item &i : page.items)
        if (i.kind == Item::Rect && i.w == 0.0f && std::abs(i.h - 6.6f) < 1e-4f)
            ++frames;
    EXPECT_EQ(frames, 4);

    // Without printIfEmpty an empty list prints only its header.
    b->printIfEmpty = false;
    ASSERT_TRUE(r.generate(store));
    EXPECT_EQ(bandsNamed(store.page(0), QStringLiteral("rowB")), 0);
    EXPECT_EQ(bandsNamed(store.page(0), QStringLiteral("headerB")), 1);
}

TEST_F(Engine, RichTextGrowsItsBandOverPagesOrIsClipped)
{
    Table cases({QStringLiteral("N")}, numberedRows(1));
    build(&cases);
    QString lines;
    for (int i = 1; i <= 150; ++i)
        lines += QStringLiteral("Wiersz %1 orzeczenia\n").arg(i);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 1; i <= 150; ++i)
        rtf += "Wiersz " + QByteArray::number(i) + " orzeczenia\\par ";
    rtf += "}";
    SubDetail *s = r.addSubDetail(nullptr);
    s->detail.name = QStringLiteral("rich");
    s->detail.height = 16.1;
    s->detail.frameBottom = true;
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
        const Page &page = store.page(p);
        EXPECT_EQ(bandsNamed(page, QStringLiteral("pageFooter")), 1);
        for (const PlacedBand &b : page.bands) {
            if (b.name == QStringLiteral("rich")) {
                EXPECT_LE(b.top + b.height, 297 - 10 - 5 + 1e-6);
            }
        }
        for (const Item &i : page.items) {
            if (i.kind != Item::Rich)
                continue;
            if (i.x == 10 + 4.2f) {
                EXPECT_NEAR(i.offset, total, 1e-3);   // slices follow each other
                total += i.h;
            } else {
                ++clippedSlices;
                EXPECT_NEAR(i.h, 12.2, 1e-4);
            }
        }
    }
    EXPECT_EQ(clippedSlices, 1);
    EXPECT_GT(total, 150 * 4.0);
    // The pages break between lines: each slice but the last ends on a line.
    const Page &first = store.page(0);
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
        int firstPage;   // where the growing band starts
    };
    for (const Case &c : {Case{20, 1}, Case{120, 0}}) {
        SCOPED_TRACE(c.lines);
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int i = 1; i <= c.lines; ++i)
            rtf += "Wiersz " + QByteArray::number(i) + "\\par ";
        rtf += "}";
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
            if (bandsNamed(pages.page(p), QStringLiteral("rich")) > 0)
                first = p;
        EXPECT_EQ(first, c.firstPage);
        ASSERT_GE(first, 0);
        const auto &placed = pages.page(first).bands;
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
    int cancelAt = 2;
    QObject::connect(&r, &Report::pageAvailable, &r, [&](int n) {
        pages = n;
        if (n == cancelAt)
            r.cancel();
    });
    std::vector<int> progress;
    QObject::connect(&r, &Report::progress, &r, [&](int p) { progress.push_back(p); });
    EXPECT_FALSE(r.generate(store, true));
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(store.complete());
    EXPECT_FALSE(r.generating());
    // A full run reports every percentage once: rows printed * 100 / rows,
    // so 0 after the first of 500 rows.
    progress.clear();
    cancelAt = -1;
    EXPECT_TRUE(r.generate(store));
    ASSERT_EQ(progress.size(), 101u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(Engine, PdfHoldsSelectableTextWithPolishLettersAndEmbeddedFonts)
{
    ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(14, 5, 33)));
    Table rows({QStringLiteral("N")}, {{QStringLiteral("Zażółć gęślą jaźń")},
                                       {QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ")},
                                       {QStringLiteral("Łódź, ul. Źródlana 5")}});
    build(&rows);
    r.title = QStringLiteral("Próba");
    r.titleBand.addSystem(0, 10, System::DateTime, font(QStringLiteral("Arial"), 10), Align::Right, r.bandWidth());
    ASSERT_TRUE(r.generate(store));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(writePdf(store, pdf));

    const QString text =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList expected = {QStringLiteral("Tytuł"), QStringLiteral("2006-11-27 14:05:33"),
                                  QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
                                  QStringLiteral("Łódź, ul. Źródlana 5")};
    qsizetype at = 0;
    for (const QString &e : expected) {
        const qsizetype found = text.indexOf(e, at);
        EXPECT_GE(found, 0) << e.toStdString() << " not after position " << at << " in:\n" << text.toStdString();
        if (found >= 0)
            at = found + e.size();
    }

    const QStringList fonts =
        testsupport::toolOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(fonts.size(), 3) << fonts.join(QLatin1Char('\n')).toStdString();
    std::vector<std::string> names;
    for (const QString &line : fonts.mid(2)) {
        // name type encoding emb sub uni object ID
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        names.push_back(cols.first().toStdString());
        const qsizetype emb = cols.size() - 5;
        EXPECT_EQ(cols.value(emb), QStringLiteral("yes")) << line.toStdString();
    }
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("LiberationSans")));
    EXPECT_THAT(names, testing::Contains(testing::HasSubstr("LiberationSerif")));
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
    EXPECT_EQ(image.pixelColor(int(45 * 4), int(50 * 4)), QColor(Qt::white));
}

} // namespace
