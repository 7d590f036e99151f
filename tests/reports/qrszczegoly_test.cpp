// The case-details report: its layout in millimetres (bands, frame, rows of
// every list, the hearing dates beside the file history, the rulings and
// notes), what it reads (committed data only), its PDF, and the print
// command that shows it in the case-details preview.

#include "reports/Frmqrszczegoly.h"
#include "reports/Frmqrszczegolypodglad.h"

#include "cases/Deadlines.h"
#include "store/Datamodule.h"
#include "platform/report/preview.h"
#include "platform/report/print.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "reports/Datamodulereports.h"

#include "store/Detailssession.h"
#include "support/controls.h"
#include "support/dbfixture.h"
#include "support/previewchecks.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

using testsupport::DbTest;
using testsupport::Messages;
using namespace report;

namespace {

// The band corner on every page: left margin 10, top margin 15.
constexpr double kLeft = 10;
constexpr double kTop = 15;
// Height of the title band in millimetres; the case band and the frame start right below it, at
// kTop + kTitle = 28.5.
constexpr double kTitle = 13.5;
// Height of the case band; the vertical line through that band ends at 28.5 + 28.6 = 57.1.
constexpr double kCase = 28.6;

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-3;
}

// Each test inserts a case (its key kept in lp), adds rows to that case's lists, builds a fresh
// TqrSzczegoly for lp and fills its page store, then reads back the placed bands and items by name
// and position. The report and preview globals are freed in TearDown, so every test starts without
// them.
class DetailsReport : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The clock is pinned so that the title band's date reads "2006-11-27 14:05:33", as the
        // title and PDF tests expect.
        ui::setNow(QDateTime(QDate(2006, 11, 27), QTime(14, 5, 33)));
        owner = std::make_unique<QWidget>();
        // The owner is the parent of every report container built here; the print tests check that
        // it owns the container and that closing or hiding it frees or closes what hangs off it.
        owner->setObjectName(QStringLiteral("Szczegoly"));
    }
    void TearDown() override
    {
        // The PDF print test installs a handler that captures its locals by reference; resetting
        // it keeps a later test from calling into a finished one.
        report::setPrintDialogHandler({});
        // Deleting a null pointer does nothing, so tests that never built a preview or report
        // still tear down cleanly.
        delete qrSzczegolyPodglad;
        // Deleting the container before the owner takes it out of the owner's children, so
        // owner.reset() does not destroy it a second time.
        delete qrSzczegoly;
        // The widgets go before the database fixture is torn down.
        owner.reset();
        DbTest::TearDown();
    }

    // A case with every field of its own filled.
    static CaseRow filledCase()
    {
        // The two company flags are left unset, so the parties of this case print in the person
        // layout.
        CaseRow c;
        c.zo = QStringLiteral("123/06");
        c.rejon = QStringLiteral("12");
        c.adres = QStringLiteral("ul. Źródlana 5/7");
        c.miejscowosc = QStringLiteral("Łódź");
        c.rodzaj = QStringLiteral("Zapłata");
        c.wartosc = QStringLiteral("1500.00");
        c.sygnatura1 = QStringLiteral("I C 100/06");
        c.sygnatura2 = QStringLiteral("II Ca 20/06");
        c.sygnatura3 = QStringLiteral("Km 3/06");
        c.dataKomornika = QStringLiteral("2006-11-14");
        return c;
    }

    // Every later helper (addRows, texts, generate) keys on lp, so newCase must come first; a
    // second call switches to a new case, and the earlier case's rows stay in the database.
    QString newCase(const CaseRow &row = {})
    {
        lp = insertCase(row);
        return lp;
    }
    // Rows of a list of the case, each given as its values after Lp_Sprawy.
    void addRows(const QString &table, const QString &generator, const QString &columns,
                 const QList<QStringList> &values)
    {
        // An empty list inserts nothing, and exec is not called at all.
        if (values.isEmpty())
            return;
        // One INSERT per row: each row gets a fresh key from the generator and the current case
        // key in Lp_Sprawy.
        QStringList statements;
        for (const QStringList &v : values) {
            QStringList quoted;
            for (const QString &s : v)
                quoted << (s.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + s + QLatin1Char('\''));
            // GEN_ID(gen, 1) is the Firebird call that advances the named generator and yields its
            // new value; lp goes in unquoted as a number.
            statements << QStringLiteral("INSERT INTO %1 (Lp, Lp_Sprawy, %2) VALUES (GEN_ID(%3, 1), %4, %5)")
                              .arg(table, columns, generator, lp, quoted.join(QStringLiteral(", ")));
        }
        // All the statements of one call go to the database together.
        exec(statements);
    }
    void dates(const QString &table, const QString &generator, int n, const QString &prefix)
    {
        // Row i (counting from 0) is dated the first day of month i + 1, and its note is the
        // prefix followed by i + 1; for example, n = 3 with "T" gives 2006-01-01 T1, 2006-02-01 T2
        // and 2006-03-01 T3. n must stay at 12 or below for the dates to be valid.
        QList<QStringList> v;
        for (int i = 0; i < n; ++i)
            v << QStringList{QStringLiteral("2006-%1-01").arg(i + 1, 2, 10, QLatin1Char('0')),
                             prefix + QString::number(i + 1)};
        addRows(table, generator, QStringLiteral("Data, Notka"), v);
    }
    // Hearing dates have notes T1, T2 and so on, and file-history entries (below) have H1, H2 and
    // so on, so the combined band's two sides can be told apart.
    void terminy(int n) { dates(QStringLiteral("Terminy"), QStringLiteral("G_TERMINY"), n, QStringLiteral("T")); }
    void historia(int n)
    {
        dates(QStringLiteral("Historia_akt"), QStringLiteral("G_Historia_akt"), n, QStringLiteral("H"));
    }
    void parties(const QString &table, const QString &generator, const QList<QStringList> &rows)
    {
        addRows(table, generator, QStringLiteral("Nazwa, Nazwisko, Imie"), rows);
    }
    void amounts(const QString &table, const QString &generator, const QList<QStringList> &rows)
    {
        addRows(table, generator, QStringLiteral("Kwota, Data, Notka"), rows);
    }
    // The case's rulings and notes (null bytes store NULL).
    void texts(const QByteArray &rulings, const QByteArray &notes)
    {
        // The row is written in its own transaction and committed at the end, because the report
        // reads committed data only.
        sql::Transaction t(&DM->Connection());
        t.setParams(TDM::TransactionParams());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({QStringLiteral("INSERT INTO Szczegoly (Lp_Sprawy, Orzeczenia, Notatki) VALUES (:Lp, :O, :N)")});
        q.setParam(QStringLiteral("Lp"), lp);
        if (rulings.isNull())
            q.setParamNull(QStringLiteral("O"));
        else
            q.setParamBlob(QStringLiteral("O"), rulings);
        if (notes.isNull())
            q.setParamNull(QStringLiteral("N"));
        else
            q.setParamBlob(QStringLiteral("N"), notes);
        q.execute();
        t.commit();
    }

    // Each call replaces the previous container with a new one for the current lp and generates
    // into its page store. A failed generation is reported but the container is still returned, so
    // the checks that follow still run.
    TqrSzczegoly &generate()
    {
        delete qrSzczegoly;
        qrSzczegoly = new TqrSzczegoly(owner.get(), lp);
        EXPECT_TRUE(qrSzczegoly->Raport2()->generate(*qrSzczegoly->Pages()));
        return *qrSzczegoly;
    }
    // The store of the container last built by generate (or by PrintCase); it is only valid while
    // qrSzczegoly is set.
    PageStore &pages() { return *qrSzczegoly->Pages(); }
    // The pages of these small reports stay in the store's memory.
    const Page &page(int i) { return *pages().page(i); }

    // A band placing together with the index of the page it was placed on.
    struct Placed {
        int page;
        PlacedBand band;
    };
    // Every placing of the named band, page by page.
    std::vector<Placed> bands(const QString &name)
    {
        // The result is in page order, and within a page in the order the bands were placed.
        std::vector<Placed> out;
        for (int p = 0; p < pages().count(); ++p)
            for (const PlacedBand &b : page(p).bands)
                if (b.name == name)
                    out.push_back({p, b});
        return out;
    }
    // The names of the bands placed on page p, in placing order; several tests compare this whole
    // sequence.
    QStringList bandNames(int p)
    {
        QStringList out;
        for (const PlacedBand &b : page(p).bands)
            out << b.name;
        return out;
    }
    // The text items inside a placed band.
    std::vector<const Item *> itemsIn(const Placed &b)
    {
        // Only Text items whose top lies in [top, top + height) count, with 0.0001 mm of slack at
        // both ends, so an item at exactly the next band's top belongs to that band. For example,
        // a band at 50 with height 6.6 takes tops from 49.9999 up to 56.5999.
        std::vector<const Item *> out;
        for (const Item &i : page(b.page).items)
            if (i.kind == Item::Text && i.y >= b.band.top - 1e-4 && i.y < b.band.top + b.band.height - 1e-4)
                out.push_back(&i);
        return out;
    }
    // For every placing of the band, the texts starting at the given lefts
    // (band coordinates), joined by "|".
    QStringList rows(const QString &band, const QList<double> &lefts)
    {
        // One string per placing; a column with no item at its left gives an empty cell, which is
        // how blank sides read as "||2006-03-01|H3". If two items share a left, the later one
        // wins.
        QStringList out;
        for (const Placed &b : bands(band)) {
            QStringList cells;
            for (double left : lefts) {
                QString cell;
                for (const Item *i : itemsIn(b))
                    if (near(i->x, kLeft + left))
                        cell = page(b.page).textOf(*i);
                cells << cell;
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The text item of a placed band with this text.
    const Item *textIn(const Placed &b, const QString &text)
    {
        // The first item whose text matches exactly, or nullptr when there is none; callers assert
        // on it before dereferencing.
        for (const Item *i : itemsIn(b))
            if (page(b.page).textOf(*i) == text)
                return i;
        return nullptr;
    }
    // Items hold an index into the store's font table rather than a font of their own.
    const QFont &fontOf(const Item *i) { return pages().fontAt(i->font); }
    // The rich-text items of a placed band, the one starting at `left`.
    std::vector<const Item *> richIn(const Placed &b, double left)
    {
        // Unlike itemsIn, this keeps Rich items and has no slack at the bottom bound; each slice
        // of a rulings document that runs over several pages is a separate item in the band part
        // on its page.
        std::vector<const Item *> out;
        for (const Item &i : page(b.page).items)
            if (i.kind == Item::Rich && near(i.x, kLeft + left) && i.y >= b.band.top - 1e-4 &&
                i.y < b.band.top + b.band.height)
                out.push_back(&i);
        return out;
    }
    QString pdfText()
    {
        // The PDF goes into the fixture's directory; pdftotext -layout writes its text to standard
        // output ("-") and ends each page with a form feed, which the tests count against the page
        // count.
        const QString pdf = dir->filePath(QStringLiteral("szczegoly.pdf"));
        EXPECT_TRUE(writePdf(pages(), pdf));
        return testsupport::toolOutput(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }

    // Runs `action` once the case-details preview shows a complete report.
    void whenPreviewReady(std::function<void()> action)
    {
        // The condition waits for both globals and for a complete page store. PrintCase returns
        // only once the preview closes, so the action is where a test must close or hide it, or
        // the test would not continue.
        testsupport::whenReady(
            owner.get(), [] { return qrSzczegolyPodglad && qrSzczegoly && qrSzczegoly->Pages()->complete(); },
            std::move(action));
    }

    // The parent of every container and preview built here; destroying it is how a test closes the
    // details window.
    std::unique_ptr<QWidget> owner;
    // Key of the current case, as text; changing it by hand (as the missing-case test does) makes
    // generate report on another key.
    QString lp;
};

// An RTF document of numbered paragraphs.
QByteArray rtfLines(const QString &prefix, int n)
{
    // The header selects code page 1250 and Times New Roman at \fs24, which is 12 pt because RTF
    // sizes are in half-points. Each paragraph is "prefix i" ended by \par; for example,
    // ("Wiersz", 2) gives "Wiersz 1\par Wiersz 2\par }". The prefix is converted with toLatin1, so
    // it must be Latin-1.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs24 ";
    for (int i = 1; i <= n; ++i)
        out += prefix.toLatin1() + ' ' + QByteArray::number(i) + "\\par ";
    return out + '}';
}

// ---------------------------------------------------------------- the combined band

TEST_F(DetailsReport, HearingDatesBesideHistoryFollowTheLongerList)
{
    // Hearing date and note at 4.2 and 33.1, the file-history date and note at 93.1 and 122.0 of
    // the same band.
    const QList<double> columns = {4.2, 33.1, 93.1, 122.0};
    struct Case {
        int terminy, historia;
        QStringList expected;
    };
    // The band is placed once per entry of the longer list, and the shorter side is left blank.
    // Equal lengths pair the lists up row by row, and two empty lists still give one blank row.
    const Case cases[] = {
        {2,
         5,
         {u"2006-01-01|T1|2006-01-01|H1"_s, u"2006-02-01|T2|2006-02-01|H2"_s, u"||2006-03-01|H3"_s,
          u"||2006-04-01|H4"_s, u"||2006-05-01|H5"_s}},
        {4,
         4,
         {u"2006-01-01|T1|2006-01-01|H1"_s, u"2006-02-01|T2|2006-02-01|H2"_s, u"2006-03-01|T3|2006-03-01|H3"_s,
          u"2006-04-01|T4|2006-04-01|H4"_s}},
        {3, 1, {u"2006-01-01|T1|2006-01-01|H1"_s, u"2006-02-01|T2||"_s, u"2006-03-01|T3||"_s}},
        {0, 2, {u"||2006-01-01|H1"_s, u"||2006-02-01|H2"_s}},
        {0, 0, {u"|||"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.terminy << " hearing dates, " << c.historia << " history entries");
        // A new case on each pass, so rows from earlier passes do not join this one's lists.
        newCase();
        terminy(c.terminy);
        historia(c.historia);
        TqrSzczegoly &r = generate();
        // The longer list drives the band and ties go to the hearing dates: 2/5 is driven by
        // history, while 4/4, 3/1 and 0/0 are driven by the hearing dates.
        EXPECT_EQ(r.Driving() == nullptr ? nullptr : r.Driving()->query(),
                  c.historia > c.terminy ? DMRep->Historia() : DMRep->Terminy());
        EXPECT_EQ(rows(QStringLiteral("Terminy"), columns), c.expected);
        // Every generation rewinds the list stepped by hand: a second one
        // (a print after the preview) prints the same rows.
        EXPECT_TRUE(r.Raport2()->generate(*r.Pages()));
        EXPECT_EQ(rows(QStringLiteral("Terminy"), columns), c.expected);
        // Generating into a separate, fresh store gives the same first-page texts as the stored
        // pages.
        PageStore again;
        EXPECT_TRUE(r.Raport2()->generate(again));
        EXPECT_EQ(again.page(0)->allTexts(), page(0).allTexts());
    }
}

// ---------------------------------------------------------------- procedural deadlines

TEST_F(DetailsReport, DeadlinesInABandOfTheirOwnAfterTheHearings)
{
    // Creates the deadlines table in this register; without that call the report lists no
    // deadlines, as the next test shows.
    cases::PrepareDeadlines(DM->Connection());
    // Another case's deadline, "Cudza", must not show up: only two deadline rows are expected
    // below.
    const QString other = newCase();
    addRows(u"Terminy_procesowe"_s, u"G_Terminy_procesowe"_s, u"Czynnosc, Uplywa"_s, {{u"Cudza"_s, u"2006-11-01"_s}});
    newCase();
    terminy(2);
    historia(1);
    const QString longNote = u"Nadana w UP Łódź 1 za zwrotnym potwierdzeniem odbioru, kopia w aktach sprawy"_s;
    // The second row has an earlier end date than the first, so the expected order shows that rows
    // are sorted by Uplywa rather than by insertion; the empty strings store NULL.
    addRows(u"Terminy_procesowe"_s, u"G_Terminy_procesowe"_s,
            u"Czynnosc, Od_dnia, Dlugosc, Jednostka, Uplywa, Wykonano, Uwagi"_s,
            {{u"Skarga kasacyjna"_s, u"2006-11-20"_s, u"2"_s, u"M"_s, u"2007-01-22"_s, QString(), QString()},
             {u"Apelacja"_s, u"2006-11-02"_s, u"2"_s, u"T"_s, u"2006-11-16"_s, u"2006-11-10"_s, longNote}});
    generate();
    EXPECT_TRUE(qrSzczegoly->DeadlinesListed());
    // After the hearing dates and file history, before the costs.
    const QStringList names = bandNames(0);
    // indexOf gives -1 when the header is missing, and the assert stops the test before
    // names[header - 1] is read.
    const int header = int(names.indexOf(u"TerminyProcesoweNaglowek"_s));
    ASSERT_GE(header, 0);
    EXPECT_EQ(names[header - 1], u"Terminy"_s);
    // Two deadline rows follow the caption directly, then the costs caption.
    EXPECT_EQ(names.mid(header + 1, 3),
              (QStringList{u"TerminyProcesowe"_s, u"TerminyProcesowe"_s, u"KosztyNaglowek"_s}));
    const Placed caption = bands(u"TerminyProcesoweNaglowek"_s).front();
    for (const auto &[text, left] : {std::pair{u"Terminy procesowe:"_s, 4.2}, std::pair{u"Wykonano:"_s, 110.0}}) {
        const Item *i = textIn(caption, text);
        ASSERT_NE(i, nullptr) << text.toStdString();
        EXPECT_NEAR(i->x, kLeft + left, 1e-4);
        EXPECT_NEAR(i->y, caption.band.top + 1.1, 1e-4);
        EXPECT_TRUE(fontOf(i).bold());
    }
    // The case's own, by their ends; a long note continues on further lines
    // of its row, inside the frame, and the row grows with it.
    const std::vector<Placed> placed = bands(u"TerminyProcesowe"_s);
    ASSERT_EQ(placed.size(), 2u);
    // The "Skarga kasacyjna" row has no completion date, so its Wykonano cell is empty.
    EXPECT_EQ(rows(u"TerminyProcesowe"_s, {4.2, 33.1, 110.0}),
              (QStringList{u"2006-11-16|Apelacja|2006-11-10"_s, u"2007-01-22|Skarga kasacyjna|"_s}));
    QStringList noteLines;
    // Every wrapped line of the note starts at 139 and ends at or before 187 mm into the band,
    // inside the frame's right side at 190.
    for (const Item *i : itemsIn(placed[0]))
        if (near(i->x, kLeft + 139.0)) {
            noteLines << page(placed[0].page).textOf(*i);
            EXPECT_LE(i->x + i->w, kLeft + 187.0 + 1e-3);
        }
    EXPECT_GT(noteLines.size(), 1);
    // Joined with spaces, the lines give back the whole note, so wrapping breaks only at spaces
    // and drops no words.
    EXPECT_EQ(noteLines.join(u' '), longNote);
    // The wrapped row grows past its usual 6.6 mm, while the next row keeps 6.6 mm and starts
    // exactly where the grown one ends.
    EXPECT_GT(placed[0].band.height, 6.6 + 1);
    EXPECT_NEAR(placed[1].band.height, 6.6, 1e-4);
    EXPECT_NEAR(placed[1].band.top, placed[0].band.top + placed[0].band.height, 1e-4);
    // Silences the unused-variable warning; the other case exists only to put a foreign deadline
    // in the table.
    static_cast<void>(other);
}

TEST_F(DetailsReport, DeadlinesOfACaseWithoutThemOrOfARegisterWithoutTheirTable)
{
    newCase();
    // A register that could not be given the table prints without the band.
    generate();
    // The deadlines table has not been created yet here, so no caption is placed, while the costs
    // section still prints.
    EXPECT_FALSE(qrSzczegoly->DeadlinesListed());
    EXPECT_TRUE(bands(u"TerminyProcesoweNaglowek"_s).empty());
    EXPECT_FALSE(bands(u"KosztyNaglowek"_s).empty());
    // With the table, a case without deadlines: the caption over one blank
    // row, as the other lists print.
    cases::PrepareDeadlines(DM->Connection());
    // The same case is generated again after the table exists.
    generate();
    EXPECT_TRUE(qrSzczegoly->DeadlinesListed());
    EXPECT_EQ(bands(u"TerminyProcesoweNaglowek"_s).size(), 1u);
    EXPECT_EQ(rows(u"TerminyProcesowe"_s, {4.2, 33.1, 110.0, 139.0}), QStringList{u"|||"_s});
}

// ---------------------------------------------------------------- bands and frame

TEST_F(DetailsReport, TitleAndCaseBandsAtTheirPositionsAndFonts)
{
    newCase(filledCase());
    TqrSzczegoly &r = generate();
    // The margins are in millimetres; a band width of 190 spans the page from the left margin at
    // 10 to 200 mm.
    EXPECT_EQ(r.Raport2()->title, QStringLiteral("Szczegóły sprawy - Wokandor"));
    EXPECT_EQ(r.Lp(), lp);
    EXPECT_DOUBLE_EQ(r.Raport2()->marginTop, 15);
    EXPECT_DOUBLE_EQ(r.Raport2()->marginBottom, 10);
    EXPECT_DOUBLE_EQ(r.Raport2()->bandWidth(), 190);
    // With every own field filled and all lists empty, the case fits on one page.
    ASSERT_EQ(pages().count(), 1);
    EXPECT_EQ(
        bandNames(0),
        (QStringList{u"title"_s, u"Sprawa"_s, u"PowodNaglowek"_s, u"Powod"_s, u"PozwanyNaglowek"_s, u"Pozwany"_s,
                     u"TerminyNaglowek"_s, u"Terminy"_s, u"KosztyNaglowek"_s, u"Koszty"_s, u"WynagrodzeniaNaglowek"_s,
                     u"Wynagrodzenia"_s, u"OrzeczeniaNaglowek"_s, u"Orzeczenia"_s, u"pageFooter"_s}));
    // Heights in the order of bandNames; the loop skips the last band (the footer) and checks that
    // the others stack with no gap, e.g. title 15 to 28.5, then the case band 28.5 to 57.1.
    const double heights[] = {13.5, 28.6, 7.4, 6.6, 7.4, 6.6, 7.4, 6.6, 7.4, 6.6, 7.4, 6.6, 8.5, 16.1, 5.3};
    double top = kTop;
    for (size_t i = 0; i + 1 < page(0).bands.size(); ++i) {
        const PlacedBand &b = page(0).bands[i];
        EXPECT_NEAR(b.height, heights[i], 1e-6) << b.name.toStdString();
        EXPECT_NEAR(b.top, top, 1e-6) << b.name.toStdString();
        top += b.height;
    }
    // The footer sits at the page bottom, not after the last band: 297 − 10 − 5.3 = 281.7 on an A4
    // page.
    EXPECT_NEAR(page(0).bands.back().top, 297 - 10 - 5.3, 1e-6);

    const Placed title = bands(QStringLiteral("title")).front();
    // Title positions are relative to the page corner (kLeft, kTop), because the title band starts
    // at the top margin.
    const Item *heading = textIn(title, QStringLiteral("Wokandor: Szczegóły sprawy"));
    ASSERT_NE(heading, nullptr);
    EXPECT_NEAR(heading->x, kLeft + 8.5, 1e-4);
    EXPECT_NEAR(heading->y, kTop + 3.2, 1e-4);
    EXPECT_EQ(fontOf(heading).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(fontOf(heading).pointSizeF(), 14);
    EXPECT_TRUE(fontOf(heading).bold());
    const Item *data = textIn(title, QStringLiteral("Data:"));
    ASSERT_NE(data, nullptr);
    EXPECT_NEAR(data->x, kLeft + 146.3, 1e-4);
    EXPECT_NEAR(data->y, kTop + 4.0, 1e-4);
    EXPECT_EQ(fontOf(data).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(fontOf(data).pointSizeF(), 10);
    const Item *now = textIn(title, QStringLiteral("2006-11-27 14:05:33"));
    ASSERT_NE(now, nullptr);
    // The current date is right-aligned: its right edge is on the band's right edge at 200.
    EXPECT_NEAR(now->x + now->w, kLeft + 190, 1e-4);
    EXPECT_NEAR(now->y, kTop + 4.0, 1e-4);

    const Placed sprawa = bands(QStringLiteral("Sprawa")).front();
    const double y = sprawa.band.top;
    struct At {
        const char *text;
        double left, top;
        bool bold;
    };
    // Lefts and tops are relative to the case band. Labels are regular and values bold, all serif
    // 12 pt; the signatures column at 146.1 lies right of the middle line at 143.4.
    const At left[] = {{"ZO:", 2.1, 3.4, false},
                       {"123/06", 10.3, 3.2, true},
                       {"Rodzaj sprawy:", 25.4, 3.4, false},
                       {"Zapłata", 51.6, 3.2, true},
                       {"WPS:", 107.7, 3.4, false},
                       {"zł", 139.2, 3.4, false},
                       {"Adres lokalu:", 2.1, 11.4, false},
                       {"ul. Źródlana 5/7", 25.4, 11.1, true},
                       {"Rejon:", 114.6, 11.4, false},
                       {"12", 126.5, 11.1, true},
                       {"Miejscowość:", 2.1, 19.8, false},
                       {"Łódź", 25.4, 19.6, true},
                       {"Przekazano do komornika:", 70.9, 19.8, false},
                       {"Sygnatury:", 146.1, 2.1, false},
                       {"I C 100/06", 146.1, 8.2, true},
                       {"II Ca 20/06", 146.1, 14.8, true},
                       {"Km 3/06", 146.1, 21.4, true}};
    for (const At &t : left) {
        SCOPED_TRACE(t.text);
        const Item *i = textIn(sprawa, QString::fromUtf8(t.text));
        ASSERT_NE(i, nullptr);
        EXPECT_NEAR(i->x, kLeft + t.left, 1e-4);
        EXPECT_NEAR(i->y, y + t.top, 1e-4);
        EXPECT_EQ(fontOf(i).family(), QStringLiteral("Liberation Serif"));
        EXPECT_EQ(fontOf(i).pointSizeF(), 12);
        EXPECT_EQ(fontOf(i).bold(), t.bold);
    }
    // Right-aligned values: the claim in its shortest form, the bailiff date.
    const Item *wps = textIn(sprawa, QStringLiteral("1500"));
    ASSERT_NE(wps, nullptr);
    EXPECT_NEAR(wps->x + wps->w, kLeft + 137.9, 1e-4);
    EXPECT_NEAR(wps->y, y + 3.2, 1e-4);
    EXPECT_TRUE(fontOf(wps).bold());
    const Item *komornik = textIn(sprawa, QStringLiteral("2006-11-14"));
    ASSERT_NE(komornik, nullptr);
    // The bailiff date's right edge lines up with the left of "zł" above it, at 139.2.
    EXPECT_NEAR(komornik->x + komornik->w, kLeft + 139.2, 1e-4);
    EXPECT_NEAR(komornik->y, y + 19.6, 1e-4);

    // The page number, centred in the footer.
    const Placed footer = bands(QStringLiteral("pageFooter")).front();
    const Item *number = textIn(footer, QStringLiteral("1"));
    ASSERT_NE(number, nullptr);
    // Centred means its midpoint is at 10 + 95 = 105, halfway across the 190 mm band.
    EXPECT_NEAR(number->x + number->w / 2, kLeft + 95, 1e-4);
    EXPECT_NEAR(number->y, footer.band.top + 0.5, 1e-4);
    EXPECT_EQ(fontOf(number).pointSizeF(), 12);
}

TEST_F(DetailsReport, SectionCaptionsAndOneBoxAroundTheCase)
{
    newCase();
    terminy(1);
    generate();
    struct Caption {
        const char *band, *text;
        double left, top;
    };
    // The captions all sit 1.1 mm into their bands, except the rulings caption band, where both
    // captions sit 2.1 mm down.
    const Caption captions[] = {{"PowodNaglowek", "Powód:", 4.2, 1.1},
                                {"PozwanyNaglowek", "Pozwany:", 4.2, 1.1},
                                {"TerminyNaglowek", "Terminy rozpraw:", 4.2, 1.1},
                                {"TerminyNaglowek", "Historia akt:", 93.1, 1.1},
                                {"KosztyNaglowek", "Koszt prowadzenia sprawy:", 4.2, 1.1},
                                {"WynagrodzeniaNaglowek", "Wynagrodzenie radcy prawnego:", 4.2, 1.1},
                                {"OrzeczeniaNaglowek", "Orzeczenie:", 4.2, 2.1},
                                {"OrzeczeniaNaglowek", "Notatki:", 103.5, 2.1}};
    for (const Caption &c : captions) {
        SCOPED_TRACE(c.text);
        const Placed b = bands(QString::fromLatin1(c.band)).front();
        const Item *i = textIn(b, QString::fromUtf8(c.text));
        ASSERT_NE(i, nullptr);
        EXPECT_NEAR(i->x, kLeft + c.left, 1e-4);
        EXPECT_NEAR(i->y, b.band.top + c.top, 1e-4);
        EXPECT_TRUE(fontOf(i).bold());
        EXPECT_EQ(fontOf(i).pointSizeF(), 12);
    }

    // The frame: both sides run unbroken from the case band's top to the
    // bottom of the rulings band; a line across above every section and
    // below the last; a line at 143.4 through the case band; none in the
    // title band.
    const Page &p = page(0);
    // The frame starts below the title band: 15 + 13.5 = 28.5.
    const double caseTop = kTop + kTitle;
    const Placed last = bands(QStringLiteral("Orzeczenia")).front();
    const double bottom = last.band.top + last.band.height;
    QList<double> across;
    // Vertical segments are grouped by their x rounded to 0.1 mm (e.g. 10.00001 becomes 10.0), so
    // pieces of one line drawn in different bands land in the same entry.
    std::map<double, std::vector<std::pair<double, double>>> sides;
    for (const Item &i : p.items) {
        if (i.kind != Item::Rect)
            continue;
        // A horizontal line here has zero height and spans the full 190 mm from the left margin; a
        // zero-width rectangle is a vertical segment.
        if (i.h == 0 && near(i.x, kLeft) && near(i.w, 190))
            across << i.y;
        else if (i.w == 0)
            sides[std::round(double(i.x) * 10) / 10].push_back({i.y, i.y + i.h});
    }
    // The expected lines across are the case band's top, the top of each of the six section
    // captions, and the bottom of the rulings band: eight in all.
    QList<double> expected = {caseTop};
    for (const char *header : {"PowodNaglowek", "PozwanyNaglowek", "TerminyNaglowek", "KosztyNaglowek",
                               "WynagrodzeniaNaglowek", "OrzeczeniaNaglowek"})
        expected << bands(QString::fromLatin1(header)).front().band.top;
    expected << bottom;
    ASSERT_EQ(across.size(), expected.size());
    std::sort(across.begin(), across.end());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(across[i], expected[i], 1e-4);
    // Segments are walked in order of their tops; a gap shows as a segment starting below the
    // furthest end reached so far. Overlaps are allowed, and the walk must end at the rulings
    // band's bottom.
    for (double x : {kLeft, kLeft + 190}) {
        auto &segments = sides[x];
        std::sort(segments.begin(), segments.end());
        ASSERT_FALSE(segments.empty()) << x;
        EXPECT_NEAR(segments.front().first, caseTop, 1e-4);
        double reached = segments.front().first;
        for (auto &s : segments) {
            EXPECT_LE(s.first, reached + 1e-4) << "a gap in the side at " << x;
            reached = std::max(reached, s.second);
        }
        EXPECT_NEAR(reached, bottom, 1e-4);
    }
    // The middle line is a single segment that spans only the case band, from 28.5 to 57.1.
    const auto &middle = sides[std::round((kLeft + 143.4) * 10) / 10];
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_NEAR(middle.front().first, caseTop, 1e-4);
    EXPECT_NEAR(middle.front().second, caseTop + kCase, 1e-4);
}

// ---------------------------------------------------------------- rows of the lists

TEST_F(DetailsReport, PartyRowsLaidOutByTheCompanyFlags)
{
    struct Side {
        QString powodFirma, pozwanyFirma;
        QStringList powod, pozwany;
    };
    // Company layout puts name, surname and first name at 4.2, 100.5 and 153.5; person layout puts
    // surname and first name at 4.2 and 59.5.
    const QList<double> columns = {4.2, 59.5, 100.5, 153.5};
    // Each flag governs only its own side; in the second case the defendant's "T" gives the
    // company layout while the claimant's lowercase "t" does not.
    const Side sides[] = {
        // Companies: name, surname, first name at 4.2, 100.5, 153.5.
        {u"T"_s, u"N"_s, {u"Spółdzielnia Żuraw||Łęcki|Jan"_s, u"Zakład Ćma||Óść|Ewa"_s}, {u"Gąska|Zofia||"_s}},
        // Persons: surname at 4.2, first name at 59.5, no company column;
        // only an exact "T" counts.
        {u"t"_s, u"T"_s, {u"Łęcki|Jan||"_s, u"Óść|Ewa||"_s}, {u"Firma Ślad||Gąska|Zofia"_s}},
        {u""_s, u""_s, {u"Łęcki|Jan||"_s, u"Óść|Ewa||"_s}, {u"Gąska|Zofia||"_s}},
    };
    for (const Side &s : sides) {
        SCOPED_TRACE((s.powodFirma + QLatin1Char('/') + s.pozwanyFirma).toStdString());
        CaseRow c;
        c.powodFirma = s.powodFirma;
        c.pozwanyFirma = s.pozwanyFirma;
        newCase(c);
        parties(QStringLiteral("Powods"), QStringLiteral("G_Powods"),
                {{u"Spółdzielnia Żuraw"_s, u"Łęcki"_s, u"Jan"_s}, {u"Zakład Ćma"_s, u"Óść"_s, u"Ewa"_s}});
        parties(QStringLiteral("Pozwani"), QStringLiteral("G_Pozwani"), {{u"Firma Ślad"_s, u"Gąska"_s, u"Zofia"_s}});
        generate();
        EXPECT_EQ(rows(QStringLiteral("Powod"), columns), s.powod);
        EXPECT_EQ(rows(QStringLiteral("Pozwany"), columns), s.pozwany);
        // Every claimant row is 6.6 mm high with its texts 0.8 mm down, in regular 12 pt.
        for (const Placed &b : bands(QStringLiteral("Powod"))) {
            EXPECT_NEAR(b.band.height, 6.6, 1e-6);
            for (const Item *i : itemsIn(b)) {
                EXPECT_NEAR(i->y, b.band.top + 0.8, 1e-4);
                EXPECT_FALSE(fontOf(i).bold());
                EXPECT_EQ(fontOf(i).pointSizeF(), 12);
            }
        }
    }
}

TEST_F(DetailsReport, CostAndFeeRowsAndTheCurrencyOfAnEmptyList)
{
    newCase();
    // The third cost has a NULL date, which sorts before the dated rows under the report's "order
    // by Data".
    amounts(QStringLiteral("Koszty"), QStringLiteral("G_Koszty"),
            {{u"1500.00"_s, u"2006-03-01"_s, u"Wpis sądowy"_s},
             {u"12.50"_s, u"2006-04-02"_s, u""_s},
             {u"0.30"_s, u""_s, u"Opłata"_s}});
    generate();
    const QList<double> columns = {4.2, 56.4, 74.9};
    EXPECT_EQ(rows(QStringLiteral("Koszty"), columns),
              (QStringList{u"|zł|Opłata"_s, u"2006-03-01|zł|Wpis sądowy"_s, u"2006-04-02|zł|"_s})); // NULL first
    const std::vector<Placed> costs = bands(QStringLiteral("Koszty"));
    ASSERT_EQ(costs.size(), 3u);
    // Amounts print in their shortest form, right-aligned at 52.6: 0.30 as 0.3, 1500.00 as 1500,
    // 12.50 as 12.5; the order follows the sorted rows.
    const char *amountTexts[] = {"0.3", "1500", "12.5"};
    for (size_t k = 0; k < costs.size(); ++k) {
        const Item *kwota = textIn(costs[k], QString::fromLatin1(amountTexts[k]));
        ASSERT_NE(kwota, nullptr) << amountTexts[k];
        EXPECT_NEAR(kwota->x + kwota->w, kLeft + 52.6, 1e-4);
        EXPECT_NEAR(kwota->y, costs[k].band.top + 0.8, 1e-4);
    }
    // No fees: the header and one empty row, without "zł".
    EXPECT_EQ(bands(QStringLiteral("WynagrodzeniaNaglowek")).size(), 1u);
    const std::vector<Placed> fees = bands(QStringLiteral("Wynagrodzenia"));
    ASSERT_EQ(fees.size(), 1u);
    // The empty fee row has no text items at all.
    EXPECT_TRUE(itemsIn(fees.front()).empty());
    // The currency element of that sub-detail's band is hidden, which is why the empty fee row
    // shows no "zł".
    EXPECT_FALSE(qrSzczegoly->Raport2()->subDetails[4]->detail.find(QStringLiteral("zl"))->visible);
}

TEST_F(DetailsReport, CaseWithoutABailiffDatePrintsTheLabelAlone)
{
    newCase(); // no bailiff date, no claim value, no region
    generate();
    const Placed sprawa = bands(QStringLiteral("Sprawa")).front();
    QStringList texts;
    // Only the lower row of the case band (more than 19 mm down), between 60 mm and the middle
    // line at 143.4, where the bailiff label and date go.
    for (const Item *i : itemsIn(sprawa))
        if (i->y > sprawa.band.top + 19 && i->x > kLeft + 60 && i->x < kLeft + 143.4)
            texts << page(0).textOf(*i);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Przekazano do komornika:")});
    // The claim's "zł" is always printed.
    EXPECT_NE(textIn(sprawa, QStringLiteral("zł")), nullptr);
}

// ---------------------------------------------------------------- what it reads

TEST_F(DetailsReport, ShowsOnlyCommittedData)
{
    newCase();
    terminy(1);
    // A hearing date added in the details window's area transaction, not
    // yet applied.
    const store::DetailsSession session;
    // Rows written in this transaction stay invisible to other transactions until it commits.
    sql::Transaction *terminy = session.Dated(false).area;
    sql::Query insert(&DM->Connection(), terminy);
    // A fixed key of 100 is used instead of the generator; the row stays uncommitted until the
    // commit below.
    insert.setSql({QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (100, :Lp, "
                                  "'2007-01-15', 'Niezapisany')")});
    insert.setParam(QStringLiteral("Lp"), lp);
    insert.execute();
    const QList<double> columns = {4.2, 33.1};
    generate();
    // Only the committed row is listed, so the report does not read through the session's open
    // transaction.
    EXPECT_EQ(rows(QStringLiteral("Terminy"), columns), QStringList{QStringLiteral("2006-01-01|T1")});
    terminy->commit();
    generate();
    // After the commit the row appears, sorted after the 2006 date.
    EXPECT_EQ(rows(QStringLiteral("Terminy"), columns),
              (QStringList{QStringLiteral("2006-01-01|T1"), QStringLiteral("2007-01-15|Niezapisany")}));
}

TEST_F(DetailsReport, EveryQueryGetsItsLinesAndTheCaseKey)
{
    newCase();
    generate();
    struct Expected {
        sql::Query *query;
        QStringList lines;
    };
    // The exact SQL line by line: the case by its key, and every list by Lp_Sprawy, the dated
    // lists ordered by Data. Rulings and notes are two separate queries on the same Szczegoly row.
    const Expected expected[] = {
        {DMRep->Sprawy(),
         {u"Select Lp, ZO, Rejon,"_s, u"Powod, Pozwany, Adres, Miejscowosc,"_s,
          u"Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,"_s, u"Sygnatura2, Sygnatura3,"_s,
          u"PowodFirma, PozwanyFirma, Data_komornika"_s, u"from Sprawy"_s, u"Where Lp = :Lp"_s}},
        {DMRep->Powods(), {u"Select Nazwa, Nazwisko, Imie from Powods"_s, u"where Lp_Sprawy = :Lp_Sprawy"_s}},
        {DMRep->Pozwani(), {u"Select Nazwa, Nazwisko, Imie from Pozwani"_s, u"where Lp_Sprawy = :Lp_Sprawy"_s}},
        {DMRep->Terminy(), {u"Select Data, Notka from Terminy"_s, u"Where Lp_Sprawy = :Lp_Sprawy order by Data"_s}},
        {DMRep->Historia(),
         {u"Select Data, Notka from Historia_akt"_s, u"Where Lp_Sprawy = :Lp_Sprawy order by Data"_s}},
        {DMRep->Koszty(),
         {u"Select Kwota, Data, Notka from Koszty"_s, u"Where Lp_Sprawy = :Lp_Sprawy order by Data"_s}},
        {DMRep->Wynagrodzenia(),
         {u"Select Kwota, Data, Notka from Wynagrodzenie"_s, u"Where Lp_Sprawy = :Lp_Sprawy order by Data"_s}},
        {DMRep->Notatki(), {u"Select Notatki from Szczegoly where Lp_Sprawy = :Lp_Sprawy"_s}},
        {DMRep->Orzeczenia(), {u"Select Orzeczenia from Szczegoly where Lp_Sprawy = :Lp_Sprawy"_s}},
    };
    // Each query is open, fully fetched, and runs in the report's own transaction.
    for (const Expected &e : expected) {
        EXPECT_EQ(e.query->sql(), e.lines);
        EXPECT_TRUE(e.query->isOpen());
        EXPECT_TRUE(e.query->allFetched());
        EXPECT_EQ(e.query->transaction(), DMRep->tSzczegoly());
    }
    // The case query finds exactly the one row of the current key.
    EXPECT_EQ(DMRep->Sprawy()->recordCount(), 1);
    EXPECT_EQ(DMRep->Sprawy()->fieldText(QStringLiteral("LP")), lp);
}

TEST_F(DetailsReport, MissingCaseRowGivesAnEmptyReport)
{
    newCase();
    terminy(2);
    // The hearing dates were stored under the real key; the report is built for a key with no case
    // row.
    lp = QStringLiteral("999");
    generate();
    ASSERT_EQ(pages().count(), 1);
    // Without a case row nothing but the title and the footer is placed, and the lists do not
    // print either.
    EXPECT_EQ(bandNames(0), (QStringList{QStringLiteral("title"), QStringLiteral("pageFooter")}));
}

// ---------------------------------------------------------------- rulings and notes

TEST_F(DetailsReport, RulingsGrowTheLastBandByTheirHeightBeyondTheBox)
{
    newCase();
    // 20 paragraphs of rulings and no notes (the default {} stores NULL).
    texts(rtfLines(QStringLiteral("Uzasadnienie"), 20), {});
    generate();
    ASSERT_EQ(pages().count(), 1);
    const Placed b = bands(QStringLiteral("Orzeczenia")).front();
    const std::vector<const Item *> rulings = richIn(b, 4.2);
    ASSERT_EQ(rulings.size(), 1u);
    // The text is taller than five of its 12.2 mm boxes, so it cannot fit in the band as drawn.
    EXPECT_GT(rulings.front()->h, 12.2 * 5);
    // The band grows by exactly the overflow: 16.1 + h − 12.2; for example, h = 80 gives a band of
    // 83.9 mm.
    EXPECT_NEAR(b.band.height, 16.1 + rulings.front()->h - 12.2, 1e-3);
    EXPECT_NEAR(rulings.front()->y, b.band.top + 2.1, 1e-4);
}

TEST_F(DetailsReport, RulingsOfManyPagesAndNotesCutAtTheirBox)
{
    newCase();
    // 300 paragraphs of rulings, enough for at least three pages, and 30 notes, far more than
    // their box holds.
    texts(rtfLines(QStringLiteral("Wiersz"), 300), rtfLines(QStringLiteral("Notatka"), 30));
    generate();
    EXPECT_GE(pages().count(), 3);
    // The rulings band continues over the pages; the slices of the
    // document follow one another without a gap or an overlap.
    const std::vector<Placed> parts = bands(QStringLiteral("Orzeczenia"));
    // The rulings band is placed once on every page, and each part carries one slice of the same
    // document.
    ASSERT_EQ(int(parts.size()), pages().count());
    double offset = 0;
    for (const Placed &b : parts) {
        const std::vector<const Item *> slice = richIn(b, 4.2);
        ASSERT_EQ(slice.size(), 1u) << "page " << b.page + 1;
        // Each slice starts where the one before ended in document coordinates, so nothing is
        // skipped or drawn twice at a page break.
        EXPECT_NEAR(slice.front()->offset, offset, 1e-3);
        EXPECT_NEAR(slice.front()->w, 87.3, 1e-4);
        offset += slice.front()->h;
    }
    QTextDocument *doc = page(parts.front().page).documents.front().get();
    // The sum of the slice heights in millimetres equals the document's laid-out height divided by
    // 100.
    EXPECT_NEAR(offset, doc->documentLayout()->documentSize().height() / 100.0, 0.01);
    // The notes: one box of 82.3 x 12.2 mm on the first page only.
    const std::vector<const Item *> notes = richIn(parts.front(), 103.5);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes.front()->w, 82.3, 1e-4);
    EXPECT_NEAR(notes.front()->h, 12.2, 1e-4);
    EXPECT_NEAR(notes.front()->y, parts.front().band.top + 2.1, 1e-4);
    for (size_t k = 1; k < parts.size(); ++k)
        EXPECT_TRUE(richIn(parts[k], 103.5).empty());

    // Read back from the PDF: every line of the rulings once, the notes
    // only as far as their box reaches.
    const QString text = pdfText();
    for (int i = 1; i <= 300; ++i) {
        // The negative lookahead stops "Wiersz 1" from also matching "Wiersz 10" or "Wiersz 100",
        // so each count is of one line alone.
        const QRegularExpression line(QStringLiteral("Wiersz %1(?!\\d)").arg(i));
        EXPECT_EQ(text.count(line), 1) << i;
    }
    // The first note fits in the box; later ones fall below it and are not printed.
    EXPECT_TRUE(text.contains(QStringLiteral("Notatka 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Notatka 5")));
    EXPECT_FALSE(text.contains(QStringLiteral("Notatka 30")));
    // pdftotext ends each page with a form feed, so this checks that the PDF has as many pages as
    // the store.
    EXPECT_EQ(text.count(QLatin1Char('\f')), pages().count());
}

TEST_F(DetailsReport, RulingsThatAreNotRtfPrintAsPlainText)
{
    newCase();
    // Plain UTF-8 with a newline, not RTF; it is shown as plain text with its line break kept.
    texts(QStringLiteral("Sąd oddalił powództwo.\nKoszty po stronie pozwanego.").toUtf8(), {});
    generate();
    const Placed b = bands(QStringLiteral("Orzeczenia")).front();
    ASSERT_EQ(richIn(b, 4.2).size(), 1u);
    EXPECT_EQ(page(0).documents.front()->toPlainText(),
              QStringLiteral("Sąd oddalił powództwo.\nKoszty po stronie pozwanego."));
    // Two lines fit in the box, so the band keeps its drawn 16.1 mm.
    EXPECT_NEAR(b.band.height, 16.1, 1e-6);
}

// ---------------------------------------------------------------- the PDF

TEST_F(DetailsReport, PdfOfAFullCaseHoldsEveryValue)
{
    CaseRow c = filledCase();
    // The claim is stored as 2500.50 and printed as 2500.5; the claimant side is set to the
    // company layout.
    c.wartosc = QStringLiteral("2500.50");
    c.powodFirma = QStringLiteral("T");
    newCase(c);
    parties(QStringLiteral("Powods"), QStringLiteral("G_Powods"),
            {{u"Spółdzielnia Mieszkaniowa Świt"_s, u"Źrebiec"_s, u"Łukasz"_s}});
    // The defendant's empty name is stored as NULL.
    parties(QStringLiteral("Pozwani"), QStringLiteral("G_Pozwani"), {{u""_s, u"Wężyk"_s, u"Bożena"_s}});
    terminy(2);
    historia(3);
    amounts(QStringLiteral("Koszty"), QStringLiteral("G_Koszty"), {{u"320.00"_s, u"2006-02-03"_s, u"Opłata sądowa"_s}});
    amounts(QStringLiteral("Wynagrodzenie"), QStringLiteral("G_Wynagrodzenie"),
            {{u"1200.40"_s, u"2006-05-06"_s, u"Zastępstwo procesowe"_s}});
    // Both RTF texts use code page 1250 hex escapes; the PDF must show the resulting Polish
    // letters, as listed in the expected values.
    texts("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Zas\\'b3\\'f3d\\'bf \\b "
          "oddalony\\b0\\par}",
          "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Zadzwoni\\'e6 do s\\'b9du\\par}");
    generate();
    const QString text = pdfText();
    const QStringList values = {u"Wokandor: Szczegóły sprawy"_s,
                                u"2006-11-27 14:05:33"_s,
                                u"123/06"_s,
                                u"Zapłata"_s,
                                u"2500.5"_s,
                                u"ul. Źródlana 5/7"_s,
                                u"12"_s,
                                u"Łódź"_s,
                                u"Przekazano do komornika:"_s,
                                u"2006-11-14"_s,
                                u"I C 100/06"_s,
                                u"II Ca 20/06"_s,
                                u"Km 3/06"_s,
                                u"Spółdzielnia Mieszkaniowa Świt"_s,
                                u"Źrebiec"_s,
                                u"Łukasz"_s,
                                u"Wężyk"_s,
                                u"Bożena"_s,
                                u"T1"_s,
                                u"T2"_s,
                                u"H1"_s,
                                u"H2"_s,
                                u"H3"_s,
                                u"2006-03-01"_s,
                                u"320"_s,
                                u"Opłata sądowa"_s,
                                u"1200.4"_s,
                                u"Zastępstwo procesowe"_s,
                                u"Zasłódż oddalony"_s,
                                u"Zadzwonić do sądu"_s,
                                u"Miejscowość:"_s,
                                u"Wynagrodzenie radcy prawnego:"_s};
    for (const QString &v : values)
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << " in\n" << text.toStdString();
    // The whole filled case fits on one page.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);
}

// ---------------------------------------------------------------- the print command

TEST_F(DetailsReport, PrintCommandShowsThePreviewAndWaitsUntilItCloses)
{
    newCase();
    terminy(2);
    // The owner is shown so that the preview has a visible parent window.
    owner->show();
    bool seen = false;
    // Runs inside PrintCase, which is still blocked waiting for the preview.
    whenPreviewReady([&] {
        seen = true;
        testsupport::expectOpenPreview(qrSzczegolyPodglad, QStringLiteral("qrSzczegolyPodglad"), false, owner.get());
        EXPECT_EQ(qrSzczegoly->Pages()->count(), 1);
        // The container is owned by the details window and never shown.
        ASSERT_NE(qrSzczegoly, nullptr);
        EXPECT_EQ(qrSzczegoly->parentWidget(), owner.get());
        EXPECT_FALSE(qrSzczegoly->isVisible());
        EXPECT_EQ(qrSzczegoly->Lp(), lp);
        // A second print while the preview is open keeps this printout.
        TqrSzczegoly *shown = qrSzczegoly;
        TqrSzczegoly::PrintCase(owner.get(), lp);
        EXPECT_EQ(qrSzczegoly, shown);
        // Escape on the preview area closes the preview, which lets the outer PrintCase return.
        QTest::keyClick(control<report::PreviewArea>(*qrSzczegolyPodglad, u"previewArea"), Qt::Key_Escape);
    });
    TqrSzczegoly::PrintCase(owner.get(), lp);
    EXPECT_TRUE(seen);
    // Once closed, the preview is destroyed and its global cleared, while the container stays and
    // its pages are released.
    EXPECT_EQ(qrSzczegolyPodglad, nullptr);
    ASSERT_NE(qrSzczegoly, nullptr);
    // The closed preview's pages are let go of.
    EXPECT_EQ(qrSzczegoly->Pages()->count(), 0);
    // The busy cursor set during the print is fully unwound.
    EXPECT_EQ(ui::busyCursorDepth(), 0);
    EXPECT_FALSE(ui::isBusyCursor());

    // The next print frees the previous container; a print from the preview
    // prints the same rows as the preview shows.
    QPointer<TqrSzczegoly> previous = qrSzczegoly;
    const QString pdf = dir->filePath(QStringLiteral("druk.pdf"));
    // The print dialog is answered by this handler, which checks the document name and sends the
    // output to a PDF file read back below.
    report::setPrintDialogHandler([&](QPrinter &printer, int) {
        EXPECT_EQ(printer.docName(), QStringLiteral("Szczegóły sprawy - Wokandor"));
        printer.setOutputFileName(pdf);
        return true;
    });
    whenPreviewReady([&] {
        // Prints from the preview, then closes it so that PrintCase can return.
        control<QToolButton>(*qrSzczegolyPodglad, u"btnDrukuj")->click();
        control<QToolButton>(*qrSzczegolyPodglad, u"btnZamknij")->click();
    });
    TqrSzczegoly::PrintCase(owner.get(), lp);
    EXPECT_TRUE(previous.isNull());
    ASSERT_NE(qrSzczegoly, nullptr);
    const QString printed =
        testsupport::toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The print after the preview still holds both hearing dates, so the second generation does
    // not start past the rows already stepped through.
    EXPECT_TRUE(printed.contains(QStringLiteral("T1"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("T2")));

    // Closing the details window frees the container with it.
    previous = qrSzczegoly;
    // Destroying the owner destroys its child container and clears the global with it.
    owner.reset();
    EXPECT_TRUE(previous.isNull());
    EXPECT_EQ(qrSzczegoly, nullptr);
}

TEST_F(DetailsReport, ClosingTheDetailsWindowClosesItsPreview)
{
    newCase();
    owner->show();
    bool seen = false;
    whenPreviewReady([&] {
        seen = true;
        // Hiding the details window closes its preview, which ends the wait in PrintCase; the
        // container is kept.
        owner->hide();
    });
    TqrSzczegoly::PrintCase(owner.get(), lp);
    EXPECT_TRUE(seen);
    EXPECT_EQ(qrSzczegolyPodglad, nullptr);
    EXPECT_NE(qrSzczegoly, nullptr);
}

TEST_F(DetailsReport, StatementThatCannotBeOpenedShowsTheFailureAndNoPreview)
{
    newCase();
    // A container is built first, so the test can check that a failed print also frees it.
    generate();
    QPointer<TqrSzczegoly> previous = qrSzczegoly;
    Messages::expect();
    // A key that is not a number makes the case statement fail to open, which should show exactly
    // one error box.
    TqrSzczegoly::PrintCase(owner.get(), QStringLiteral("nie liczba"));
    ASSERT_EQ(Messages::seen().size(), 1u);
    EXPECT_EQ(Messages::last().text, QStringLiteral("Raportu nie udało się utworzyć"));
    EXPECT_EQ(Messages::last().caption, QStringLiteral("Błąd"));
    EXPECT_EQ(Messages::last().icon, ui::Icon::Error);
    // On failure the old container is freed and no container or preview is left behind, and the
    // busy cursor is restored.
    EXPECT_TRUE(previous.isNull());
    EXPECT_EQ(qrSzczegoly, nullptr);
    EXPECT_EQ(qrSzczegolyPodglad, nullptr);
    EXPECT_FALSE(ui::isBusyCursor());
}

} // namespace
