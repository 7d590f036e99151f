#include "Frmlistaspraw.h"

#include "cases/Desk.h"
#include "store/Datamodule.h"
#include "reports/Datamodulereports.h"

#include <QApplication>

TRaport1 *Raport1 = nullptr;
TListaSpraw *ListaSpraw = nullptr;

TRaport1::TRaport1(QObject *owner) : report::Report(owner), sprawy_(DMRep->Sprawy())
{
    title = QStringLiteral("Lista spraw - Wokandor");
    pages_ = new report::PageStore(this);
    pages_->title = title;

    // The register's statement as it stands (view, filter, order, and any
    // values bound to it), in the report data module's own transaction.
    sql::Query *q = DMRep->Sprawy();
    TDM::CloseQuery(q);
    q->setTransaction(DMRep->tSzczegoly());
    q->copyStatement(*cases::CaseListQuery());
    q->prepare();
    sprawy_.restart();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    BuildLayout();
    // A later generation (a second one of the same report) reads the rows again.
    beforeGenerate = [this] {
        if (sprawy_.walked())
            sprawy_.restart();
    };
    // The preview event opens the list preview, owned by the report's owner.
    connect(this, &report::Report::previewRequested, this,
            [this] { TListaSpraw::ShowPreview(this, pages_, qobject_cast<QWidget *>(parent())); });
}

void TRaport1::BuildLayout()
{
    using report::Align;
    list = &sprawy_;
    defaultFont = report::font(QStringLiteral("Arial"), 10);
    const QFont arial = defaultFont;
    const QFont heading = report::font(QStringLiteral("Times New Roman"), 11, true);
    const QFont value = report::font(QStringLiteral("Times New Roman"), 10);
    const QFont valueBold = report::font(QStringLiteral("Times New Roman"), 10, true);
    const double width = bandWidth();
    constexpr double kCell = 7.4;

    // Title band: the title, date, count and the two rows of headings.
    titleBand.height = 33.9;
    titleBand.addLabel(8.5, 3.2, QStringLiteral("Wokandor: Lista spraw"),
                       report::font(QStringLiteral("Times New Roman"), 14, true));
    titleBand.addLabel(146.3, 0.3, QStringLiteral("Data:"), arial);
    titleBand.addSystem(0, 0.3, report::System::DateTime, arial, Align::Right, width)->name = QStringLiteral("Data");
    titleBand.addLabel(146.3, 6.6, QStringLiteral("Spraw:"), arial);
    titleBand.addSystem(158.2, 6.6, report::System::RowCount, arial)->name = QStringLiteral("Spraw");
    struct Heading {
        double from, to;
        const char *text;
        double left;
    };
    const Heading row1[] = {{0.0, 18.0, "ZO", 7.1},
                            {17.7, 29.1, "ROM", 18.3},
                            {28.8, 96.5, "Powód", 30.4},
                            {94.5, 162.5, "Pozwany", 96.8},
                            {162.2, 190.0, "Sygnatura 1", 166.2}};
    const Heading row2[] = {{11.9, 74.9, "Adres lokalu", 17.2},
                            {74.6, 114.0, "Rodzaj sprawy", 85.5},
                            {113.8, 135.0, "WPS", 119.9},
                            {134.7, 162.5, "Sygnatura 2", 137.8},
                            {162.2, 190.0, "Sygnatura 3", 165.9}};
    for (const Heading &h : row1) {
        titleBand.addRect(h.from, 19.3, h.to - h.from, kCell);
        titleBand.addLabel(h.left, 20.6, QString::fromUtf8(h.text), heading);
    }
    for (const Heading &h : row2) {
        titleBand.addRect(h.from, 26.5, h.to - h.from, kCell);
        titleBand.addLabel(h.left, 27.8, QString::fromUtf8(h.text), heading);
    }

    // Detail band: two rows of cells per case. Each cell's white fill is
    // drawn after the text to its left, so an overlong text is hidden from
    // the next cell's border on.
    detail.height = 14.0;
    report::List *rows = &sprawy_;
    detail.addRect(0.0, -0.3, 18.0, kCell);
    detail.addField(1.1, 1.3, rows, QStringLiteral("ZO"), valueBold, Align::Right, 15.9 - 1.1);
    detail.addRect(17.7, -0.3, 27.2 - 17.7, kCell);
    detail.addField(18.3, 1.3, rows, QStringLiteral("REJON"), value, Align::Center, 26.5 - 18.3);
    detail.addRect(27.0, -0.3, 94.7 - 27.0, kCell);
    detail.addField(28.3, 1.3, rows, QStringLiteral("POWOD"), value);
    detail.addRect(94.5, -0.3, 162.8 - 94.5, kCell);
    detail.addField(95.5, 1.3, rows, QStringLiteral("POZWANY"), value);
    // Keeps an overlong defendant text from reaching the right margin.
    detail.addRect(185.5, -0.3, width + marginRight - 185.5, kCell, Qt::transparent, Qt::white)->name =
        QStringLiteral("Margines");
    detail.addRect(162.2, -0.3, 190.0 - 162.2, kCell);
    detail.addField(163.2, 1.3, rows, QStringLiteral("SYGNATURA1"), value);

    detail.addRect(11.9, 6.9, 74.9 - 11.9, kCell);
    detail.addField(14.0, 8.5, rows, QStringLiteral("ADRES"), value);
    detail.addRect(74.6, 6.9, 114.0 - 74.6, kCell);
    detail.addField(76.2, 8.5, rows, QStringLiteral("RODZAJ_SPRAWY"), value);
    detail.addRect(113.8, 6.9, 135.0 - 113.8, kCell);
    detail.addField(113.8, 8.5, rows, QStringLiteral("WARTOSC_SPRAWY"), value, Align::Right, 130.5 - 113.8);
    detail.addLabel(131.5, 8.5, QStringLiteral("zł"), value)->name = QStringLiteral("zl");
    detail.addRect(134.7, 6.9, 162.5 - 134.7, kCell);
    detail.addField(135.7, 8.5, rows, QStringLiteral("SYGNATURA2"), value);
    detail.addRect(162.2, 6.9, 190.0 - 162.2, kCell);
    detail.addField(163.2, 8.5, rows, QStringLiteral("SYGNATURA3"), value);

    // Page footer: the page number, centred.
    pageFooter.height = 5.3;
    pageFooter.addSystem(0, 0.5, report::System::PageNumber, arial, Align::Center, width)->name =
        QStringLiteral("Strona");
}

void TRaport1::Preview()
{
    preview(*pages_);
    ReportPreview::WaitClosed(ListaSpraw);
}

// ---------------------------------------------------------------- the preview

TListaSpraw::TListaSpraw(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("Lista spraw"), true, false}, report, store, owner)
{
    setObjectName(QStringLiteral("ListaSpraw"));
}
