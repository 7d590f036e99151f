/*
 * Builds and shows the case sheet for one case, identified by its Lp. FormCreate opens the case
 * and each of its lists in the report module's transaction, then BuildLayout arranges them: the
 * case band, then parties, hearing dates beside file history, procedural deadlines when that table
 * exists, costs, fees, and rulings beside notes. Hearing dates and file history share one band;
 * the longer list drives it, while the other is stepped by hand through the report's
 * beforeGenerate, beforePrint and afterPrint hooks and its fields are blanked once it runs out.
 * The preview opens through the previewRequested signal under the sheet's owner, and an event
 * filter on that owner closes it when the owner is hidden.
 */
#include "Frmqrszczegoly.h"

#include "cases/Opendeadlines.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "reports/Datamodulereports.h"
#include "reports/Frmqrszczegolypodglad.h"
#include "store/Datamodule.h"

#include <QEvent>

#include <vector>

TqrSzczegoly *qrSzczegoly = nullptr;

namespace {

// Row and section bands of every list.
constexpr double kHeaderHeight = 7.4;
// The height of every list's row band, applied by SectionHeader.
constexpr double kRowHeight = 6.6;
// How far each field sits below the top of its row.
constexpr double kRowTop = 0.8;
// Where a section's caption starts inside its header band.
constexpr double kCaptionLeft = 4.2;
constexpr double kCaptionTop = 1.1;

// A new font object is built on each call.
QFont regular()
{
    return report::font(QStringLiteral("Times New Roman"), 12);
}

QFont bold()
{
    return report::font(QStringLiteral("Times New Roman"), 12, true);
}

} // namespace

// Every list wrapper is built on a DMRep query, so the report module must exist before a sheet is
// created.
TqrSzczegoly::TqrSzczegoly(QWidget *owner, const QString &lp)
    : QWidget(owner, Qt::Window), lp_(lp), sprawy_(DMRep->Sprawy()), powods_(DMRep->Powods()),
      pozwani_(DMRep->Pozwani()), terminy_(DMRep->Terminy()), historia_(DMRep->Historia()), koszty_(DMRep->Koszty()),
      wynagrodzenia_(DMRep->Wynagrodzenia()), notatki_(DMRep->Notatki()), orzeczenia_(DMRep->Orzeczenia()),
      terminyProcesowe_(DMRep->TerminyProcesowe())
{
    setObjectName(QStringLiteral("qrSzczegoly"));
    // The report and its page store are created before FormCreate because BuildLayout fills both.
    raport2_ = new report::Report(this);
    raport2_->setObjectName(QStringLiteral("Raport2"));
    pages_ = new report::PageStore(this);
    FormCreate();
    // The preview is owned by the sheet's owner, which is the parent that eventFilter checks for.
    connect(raport2_, &report::Report::previewRequested, this,
            [this] { TqrSzczegolyPodglad::ShowPreview(raport2_, pages_, parentWidget()); });
    // With the filter on the owner, eventFilter sees the owner's Hide events.
    if (owner)
        owner->installEventFilter(this);
}

bool TqrSzczegoly::eventFilter(QObject *watched, QEvent *event)
{
    // The preview is closed only when it belongs to this same parent and that parent is really no
    // longer visible.
    if (event->type() == QEvent::Hide && watched == parentWidget() && !parentWidget()->isVisible() &&
        qrSzczegolyPodglad && qrSzczegolyPodglad->parentWidget() == parentWidget())
        qrSzczegolyPodglad->close();
    // The event is always passed on; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

void TqrSzczegoly::PrintCase(QWidget *owner, const QString &lp)
{
    // owner and lp are captured by reference, so the factory has to be called before PrintCase
    // returns.
    RunPrintCommand<TqrSzczegoly>(qrSzczegoly, qrSzczegolyPodglad, owner, [&] { return new TqrSzczegoly(owner, lp); });
}

void TqrSzczegoly::Preview()
{
    raport2_->preview(*pages_);
    // After the report has been handed its pages, the call blocks until the preview window is
    // gone.
    ReportPreview::WaitClosed(qrSzczegolyPodglad);
}

void TqrSzczegoly::FormCreate()
{
    // The case and its lists as last committed, read in the report data
    // module's own transaction; every statement is prepared anew.
    struct Statement {
        sql::Query *query;
        QStringList lines;
        const char *param;
    };
    // Nine statements are always opened; the procedural-deadline statement is added below only
    // when that table exists.
    const Statement statements[] = {
        {DMRep->Sprawy(),
         {QStringLiteral("Select Lp, ZO, Rejon,"), QStringLiteral("Powod, Pozwany, Adres, Miejscowosc,"),
          QStringLiteral("Rodzaj_Sprawy, Wartosc_sprawy, Sygnatura1,"), QStringLiteral("Sygnatura2, Sygnatura3,"),
          QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika"), QStringLiteral("from Sprawy"),
          QStringLiteral("Where Lp = :Lp")},
         "Lp"},
        {DMRep->Powods(),
         {QStringLiteral("Select Nazwa, Nazwisko, Imie from Powods"), QStringLiteral("where Lp_Sprawy = :Lp_Sprawy")},
         "Lp_Sprawy"},
        {DMRep->Pozwani(),
         {QStringLiteral("Select Nazwa, Nazwisko, Imie from Pozwani"), QStringLiteral("where Lp_Sprawy = :Lp_Sprawy")},
         "Lp_Sprawy"},
        {DMRep->Terminy(),
         {QStringLiteral("Select Data, Notka from Terminy"),
          QStringLiteral("Where Lp_Sprawy = :Lp_Sprawy order by Data")},
         "Lp_Sprawy"},
        {DMRep->Historia(),
         {QStringLiteral("Select Data, Notka from Historia_akt"),
          QStringLiteral("Where Lp_Sprawy = :Lp_Sprawy order by Data")},
         "Lp_Sprawy"},
        {DMRep->Koszty(),
         {QStringLiteral("Select Kwota, Data, Notka from Koszty"),
          QStringLiteral("Where Lp_Sprawy = :Lp_Sprawy order by Data")},
         "Lp_Sprawy"},
        {DMRep->Wynagrodzenia(),
         {QStringLiteral("Select Kwota, Data, Notka from Wynagrodzenie"),
          QStringLiteral("Where Lp_Sprawy = :Lp_Sprawy order by Data")},
         "Lp_Sprawy"},
        {DMRep->Notatki(), {QStringLiteral("Select Notatki from Szczegoly where Lp_Sprawy = :Lp_Sprawy")}, "Lp_Sprawy"},
        {DMRep->Orzeczenia(),
         {QStringLiteral("Select Orzeczenia from Szczegoly where Lp_Sprawy = :Lp_Sprawy")},
         "Lp_Sprawy"},
    };
    // Every query is closed first, including the deadline query even when it will not be reopened,
    // so no rows from an earlier case stay open.
    for (const Statement &s : statements)
        TDM::CloseQuery(s.query);
    TDM::CloseQuery(DMRep->TerminyProcesowe());
    // This one check decides both whether the deadline statement is opened and, through
    // deadlinesListed_, whether BuildLayout adds its section.
    deadlinesListed_ = cases::DeadlinesPresent(DMRep->Connection());
    // The statements are copied into a vector so that the optional deadline statement can be
    // appended.
    std::vector<Statement> opened(std::begin(statements), std::end(statements));
    if (deadlinesListed_)
        opened.push_back({DMRep->TerminyProcesowe(),
                          {QStringLiteral("Select Uplywa, Czynnosc, Wykonano, Uwagi from Terminy_procesowe"),
                           QStringLiteral("Where Lp_Sprawy = :Lp_Sprawy order by Uplywa, Lp")},
                          "Lp_Sprawy"});
    // Each query gets its text in the report transaction, has its single parameter bound to the
    // case's Lp, and is prepared and opened. Every row is then fetched and the cursor set back on
    // the first row before the counts and the layout below read it.
    for (const Statement &s : opened) {
        cases::SetStatement(s.query, DMRep->tSzczegoly(), s.lines);
        s.query->setParam(QString::fromLatin1(s.param), lp_);
        s.query->prepare();
        s.query->open();
        s.query->fetchAll();
        s.query->first();
    }

    // The longer of the hearing dates and the file history drives the
    // combined band; on equal counts the hearing dates do.
    const bool historyLonger = historia_.count() > terminy_.count();
    driving_ = historyLonger ? &historia_ : &terminy_;
    secondary_ = historyLonger ? &terminy_ : &historia_;

    BuildLayout();
}

// Sets up a section's header and row bands and returns the header for the caller's captions. The
// header takes the section name plus "Naglowek" (e.g. "Koszty" becomes "KosztyNaglowek") and is
// framed on top and both sides. The rows are framed on both sides only, so consecutive rows and
// sections read as one open box.
report::Band &TqrSzczegoly::SectionHeader(report::SubDetail &section, const QString &name, double height)
{
    report::Band &header = section.header;
    header.name = name + QStringLiteral("Naglowek");
    header.height = height;
    header.frameTop = header.frameLeft = header.frameRight = true;
    section.detail.name = name;
    section.detail.height = kRowHeight;
    section.detail.frameLeft = section.detail.frameRight = true;
    return header;
}

// For a company side, NAZWA sits at 4.2, followed by NAZWISKO at 100.5 and IMIE at 153.5.
// Otherwise NAZWA is kept but hidden and white, and NAZWISKO takes its place at 4.2, with IMIE at
// 59.5.
void TqrSzczegoly::PartyRows(report::SubDetail &section, report::QueryList &list, const QString &name,
                             const QString &caption, bool company)
{
    SectionHeader(section, name, kHeaderHeight).addLabel(kCaptionLeft, kCaptionTop, caption, bold());
    report::Band &row = section.detail;
    report::Text *nazwa = row.addField(4.2, kRowTop, &list, QStringLiteral("NAZWA"), regular());
    if (company) {
        row.addField(100.5, kRowTop, &list, QStringLiteral("NAZWISKO"), regular());
        row.addField(153.5, kRowTop, &list, QStringLiteral("IMIE"), regular());
    } else {
        nazwa->visible = false;
        nazwa->color = Qt::white;
        row.addField(4.2, kRowTop, &list, QStringLiteral("NAZWISKO"), regular());
        row.addField(59.5, kRowTop, &list, QStringLiteral("IMIE"), regular());
    }
}

void TqrSzczegoly::AmountRows(report::SubDetail &section, report::QueryList &list, const QString &name,
                              const QString &caption)
{
    SectionHeader(section, name, kHeaderHeight).addLabel(kCaptionLeft, kCaptionTop, caption, bold());
    report::Band &row = section.detail;
    row.addField(4.2, kRowTop, &list, QStringLiteral("DATA"), regular());
    // The date and the amount both start at 4.2. The amount is right-aligned in a 48.4-wide box,
    // so it ends at 52.6, just before the currency label at 56.4.
    row.addField(4.2, kRowTop, &list, QStringLiteral("KWOTA"), regular(), report::Align::Right, 52.6 - 4.2);
    report::Text *zl = row.addLabel(56.4, kRowTop, QStringLiteral("zł"), regular());
    zl->name = QStringLiteral("zl");
    // A list without rows prints one blank row, without its currency.
    if (list.count() == 0) {
        zl->visible = false;
        zl->color = Qt::white;
    }
    row.addField(74.9, kRowTop, &list, QStringLiteral("NOTKA"), regular());
}

void TqrSzczegoly::DeadlineRows(report::SubDetail &section)
{
    // The end, what is to be done, the day it was met and the note; the
    // longer texts continue on further lines of their row.
    report::Band &header = SectionHeader(section, QStringLiteral("TerminyProcesowe"), kHeaderHeight);
    header.addLabel(kCaptionLeft, kCaptionTop, QStringLiteral("Terminy procesowe:"), bold());
    header.addLabel(110.0, kCaptionTop, QStringLiteral("Wykonano:"), bold());
    report::Band &row = section.detail;
    struct Column {
        double left, width;
        const char *field, *name;
    };
    const Column columns[] = {{4.2, 0, "UPLYWA", "TerminyProcesoweUplywa"},
                              {33.1, 75.0, "CZYNNOSC", "TerminyProcesoweCzynnosc"},
                              {110.0, 0, "WYKONANO", "TerminyProcesoweWykonano"},
                              {139.0, 48.0, "UWAGI", "TerminyProcesoweUwagi"}};
    // A width of 0 leaves the field unwrapped at its natural width. The two wrapped columns stay
    // clear of their neighbours: CZYNNOSC runs from 33.1 to 108.1, before WYKONANO at 110.0, and
    // UWAGI runs from 139.0 to 187.0.
    for (const Column &c : columns) {
        report::Text *t = row.addField(c.left, kRowTop, &terminyProcesowe_, QString::fromLatin1(c.field), regular(),
                                       report::Align::Left, c.width);
        t->name = QString::fromLatin1(c.name);
        t->wrap = c.width > 0;
    }
}

// Shows or blanks the two fields of the secondary list, setting both the visibility and the
// colour.
void TqrSzczegoly::SecondaryShown(bool shown)
{
    for (report::Text *t : secondaryFields_) {
        t->visible = shown;
        t->color = shown ? QColor(Qt::black) : QColor(Qt::white);
    }
}

// Relies on FormCreate having opened every query and chosen driving_ and secondary_.
void TqrSzczegoly::BuildLayout()
{
    using report::Align;
    report::Report &r = *raport2_;
    r.title = QStringLiteral("Szczegóły sprawy - Wokandor");
    pages_->title = r.title;
    r.defaultFont = regular();
    // The main list is the case query, filtered by Lp in FormCreate; its detail band is the case
    // block.
    r.list = &sprawy_;
    const double width = r.bandWidth();
    const QFont arial = report::font(QStringLiteral("Arial"), 10);

    // Title band.
    r.titleBand.height = 13.5;
    r.titleBand.addLabel(8.5, 3.2, QStringLiteral("Wokandor: Szczegóły sprawy"),
                         report::font(QStringLiteral("Times New Roman"), 14, true));
    r.titleBand.addLabel(146.3, 4.0, QStringLiteral("Data:"), arial);
    r.titleBand.addSystem(0, 4.0, report::System::DateTime, arial, Align::Right, width)->name = QStringLiteral("Data");

    // The case: labels regular, values bold; signatures to the right of a
    // vertical line.
    report::Band &c = r.detail;
    c.name = QStringLiteral("Sprawa");
    c.height = 28.6;
    c.frameTop = c.frameLeft = c.frameRight = true;
    // The full-height line at 143.4 separates the signatures on the right from the rest of the
    // case.
    c.addLine(143.4, 0, 0, c.height)->name = QStringLiteral("Linia");
    struct Label {
        double left, top;
        const char *text;
    };
    const Label labels[] = {{2.1, 3.4, "ZO:"},
                            {25.4, 3.4, "Rodzaj sprawy:"},
                            {107.7, 3.4, "WPS:"},
                            {139.2, 3.4, "zł"},
                            {2.1, 11.4, "Adres lokalu:"},
                            {114.6, 11.4, "Rejon:"},
                            {2.1, 19.8, "Miejscowość:"},
                            {70.9, 19.8, "Przekazano do komornika:"},
                            {146.1, 2.1, "Sygnatury:"}};
    for (const Label &l : labels)
        c.addLabel(l.left, l.top, QString::fromUtf8(l.text), regular());
    struct Value {
        double left, top;
        const char *field;
        // Example: WARTOSC_SPRAWY is right-aligned from 118.3 to 137.9 (19.6 wide), ending just
        // before the "zł" label at 139.2.
        double right; // right-aligned, ending here; 0: from `left`
    };
    const Value values[] = {{10.3, 3.2, "ZO", 0},
                            {51.6, 3.2, "RODZAJ_SPRAWY", 0},
                            {118.3, 3.2, "WARTOSC_SPRAWY", 137.9},
                            {25.4, 11.1, "ADRES", 0},
                            {126.5, 11.1, "REJON", 0},
                            {25.4, 19.6, "MIEJSCOWOSC", 0},
                            {118.3, 19.6, "DATA_KOMORNIKA", 139.2},
                            {146.1, 8.2, "SYGNATURA1", 0},
                            {146.1, 14.8, "SYGNATURA2", 0},
                            {146.1, 21.4, "SYGNATURA3", 0}};
    for (const Value &v : values) {
        if (v.right > 0)
            c.addField(v.left, v.top, &sprawy_, QString::fromLatin1(v.field), bold(), Align::Right, v.right - v.left);
        else
            c.addField(v.left, v.top, &sprawy_, QString::fromLatin1(v.field), bold());
    }

    // Plaintiffs and defendants, laid out by their sides' company flags.
    auto isCompany = [this](const char *flag) {
        // The flag is read from the case query's current row, which FormCreate left on the first
        // row; only "T" gives the company layout, and any other value, including an empty one,
        // gives the person layout.
        return sprawy_.text(sprawy_.column(QString::fromLatin1(flag))) == QLatin1String("T");
    };
    PartyRows(*r.addSubDetail(&powods_), powods_, QStringLiteral("Powod"), QStringLiteral("Powód:"),
              isCompany("POWODFIRMA"));
    PartyRows(*r.addSubDetail(&pozwani_), pozwani_, QStringLiteral("Pozwany"), QStringLiteral("Pozwany:"),
              isCompany("POZWANYFIRMA"));

    // Hearing dates beside the file history, one row per row of the longer
    // list; the other list is stepped along by hand and its columns stay
    // blank after its last row.
    report::SubDetail &dates = *r.addSubDetail(driving_);
    report::Band &datesHeader = SectionHeader(dates, QStringLiteral("Terminy"), kHeaderHeight);
    datesHeader.addLabel(kCaptionLeft, kCaptionTop, QStringLiteral("Terminy rozpraw:"), bold());
    datesHeader.addLabel(93.1, kCaptionTop, QStringLiteral("Historia akt:"), bold());
    report::Band &pair = dates.detail;
    struct Column {
        report::QueryList *list;
        double left;
        const char *field;
        const char *name;
    };
    const Column columns[] = {{&terminy_, 4.2, "DATA", "TerminyData"},
                              {&terminy_, 33.1, "NOTKA", "TerminyNotka"},
                              {&historia_, 93.1, "DATA", "HistoriaData"},
                              {&historia_, 122.0, "NOTKA", "HistoriaNotka"}};
    // Each of the two lists has two columns here, so exactly two entries of secondaryFields_ are
    // filled.
    int secondary = 0;
    for (const Column &col : columns) {
        report::Text *t = pair.addField(col.left, kRowTop, col.list, QString::fromLatin1(col.field), regular());
        t->name = QString::fromLatin1(col.name);
        if (col.list == secondary_)
            secondaryFields_[secondary++] = t;
    }
    sql::Query *stepped = secondary_->query();
    // A second generation rewinds the stepped list and shows its fields again, so it starts over
    // from its first row.
    r.beforeGenerate = [this, stepped] {
        stepped->first();
        SecondaryShown(true);
    };
    // Example: history drives with 5 rows and hearing dates have 3. After each of the first three
    // rows afterPrint advances the hearing dates, and after the third they are at their end, so
    // rows 4 and 5 print with those columns blank.
    pair.beforePrint = [this, stepped](report::Band &) {
        if (stepped->eof())
            SecondaryShown(false);
    };
    // Once the stepped list is at its end it is no longer advanced, so it stays there for the
    // remaining driving rows.
    pair.afterPrint = [stepped](report::Band &) {
        if (!stepped->eof())
            stepped->next();
    };

    if (deadlinesListed_)
        DeadlineRows(*r.addSubDetail(&terminyProcesowe_));

    // Costs and fees.
    AmountRows(*r.addSubDetail(&koszty_), koszty_, QStringLiteral("Koszty"),
               QStringLiteral("Koszt prowadzenia sprawy:"));
    AmountRows(*r.addSubDetail(&wynagrodzenia_), wynagrodzenia_, QStringLiteral("Wynagrodzenia"),
               QStringLiteral("Wynagrodzenie radcy prawnego:"));

    // The rulings, growing with their text, beside the notes, cut at their
    // box; the band closes the frame around the case.
    report::SubDetail &texts = *r.addSubDetail(nullptr);
    report::Band &textsHeader = SectionHeader(texts, QStringLiteral("Orzeczenia"), 8.5);
    textsHeader.addLabel(4.2, 2.1, QStringLiteral("Orzeczenie:"), bold());
    textsHeader.addLabel(103.5, 2.1, QStringLiteral("Notatki:"), bold());
    report::Band &docs = texts.detail;
    docs.height = 16.1;
    docs.frameBottom = true;
    // Both boxes are 12.2 high in a 16.1 band. The rulings run from 4.2 to 91.5 and the notes from
    // 103.5 to 185.8; the last argument is true for the rulings and false for the notes.
    docs.addRichText(4.2, 2.1, 87.3, 12.2, &orzeczenia_, QStringLiteral("ORZECZENIA"), true)->font = regular();
    docs.addRichText(103.5, 2.1, 82.3, 12.2, &notatki_, QStringLiteral("NOTATKI"), false)->font = regular();

    // Page footer: the page number, centred.
    r.pageFooter.height = 5.3;
    r.pageFooter.addSystem(0, 0.5, report::System::PageNumber, regular(), Align::Center, width)->name =
        QStringLiteral("Strona");
}
