#include "Frmraportwokanda.h"

#include "platform/sql/sql.h"

TRaportWokanda *RaportWokanda = nullptr;
TRaportWokandaPodglad *RaportWokandaPodglad = nullptr;

QFont TRaportWokanda::ValueFont()
{
    return report::font(QStringLiteral("Arial"), 8);
}

const QStringList &TRaportWokanda::Fields()
{
    static const QStringList fields = {QStringLiteral("DATA"),   QStringLiteral("DZIEN"),   QStringLiteral("ZO"),
                                       QStringLiteral("SYGNATURA"), QStringLiteral("POWOD"), QStringLiteral("POZWANY"),
                                       QStringLiteral("ADRES"),  QStringLiteral("UWAGI")};
    return fields;
}

const std::vector<double> &TRaportWokanda::Edges()
{
    // Data, Dzień, ZO, Sygnatura, Powód, Pozwany, Adres, Uwagi: 190 mm. The
    // date, the weekday, the case number and the signature columns hold
    // their widest values on one line in the font of the rows: a date, the
    // longest weekday ("poniedziałek", 15.7 mm), an eight-character case
    // number ("+1234/06", 11.8 mm) and a twenty-character signature
    // ("XXVIII GNc 123456/26", 28.5 mm).
    static const std::vector<double> edges = {0, 17, 35, 49, 82, 114, 146, 170, 190};
    return edges;
}

TRaportWokanda::TRaportWokanda(const sql::Query &rows, const QStringList &titles, const QString &range,
                               const QString &countLabel, QObject *owner)
    : report::Report(owner), Rows(Fields())
{
    title = QStringLiteral("Wokanda - Wokandor");
    Pages = new report::PageStore(this);
    Pages->title = title;
    // A copy of the rows: printing does not move the window's current row,
    // and the window may reload its list while the pages are laid out.
    std::vector<int> columns;
    for (const QString &field : Fields())
        columns.push_back(rows.fieldIndex(field));
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList row;
        for (int column : columns)
            row << (column >= 0 ? rows.text(r, column) : QString());
        Rows.append(row);
    }
    Rows.moveTo(0);
    BuildLayout(titles, range, countLabel);
}

void TRaportWokanda::BuildLayout(const QStringList &titles, const QString &range, const QString &countLabel)
{
    using report::Align;
    list = &Rows;
    const QFont arial = defaultFont;
    const QFont heading = report::font(QStringLiteral("Times New Roman"), 10, true);
    const QFont value = ValueFont();
    const double width = bandWidth();
    const std::vector<double> &x = Edges();

    titleBand.height = 17.1;
    titleBand.addLabel(0, 1.5, QStringLiteral("Wokandor: Wokanda"), report::font(QStringLiteral("Times New Roman"), 14, true));
    titleBand.addLabel(0, 9.5, range, arial)->name = QStringLiteral("Zakres");
    titleBand.addLabel(146.3, 0.3, QStringLiteral("Data:"), arial);
    titleBand.addSystem(0, 0.3, report::System::DateTime, arial, Align::Right, width)->name = QStringLiteral("Data");
    titleBand.addLabel(146.3, 6.6, countLabel, arial);
    titleBand.addSystem(0, 6.6, report::System::RowCount, arial, Align::Right, width)->name = QStringLiteral("Liczba");

    // The headings, on every page; a heading wider than its column takes
    // two lines, its cells growing with it.
    columnHeader.height = 6.4;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        columnHeader.addRect(x[i], 0, x[i + 1] - x[i], columnHeader.height)->stretch = true;
        report::Text *t = columnHeader.addLabel(x[i] + Padding, 1.1, titles.value(int(i)), heading, Align::Center,
                                                x[i + 1] - x[i] - 2 * Padding);
        t->wrap = true;
    }

    // One framed row per line of the list, as high as its longest text.
    detail.height = 5.6;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        detail.addRect(x[i], 0, x[i + 1] - x[i], detail.height)->stretch = true;
        report::Text *t = detail.addField(x[i] + Padding, 1.2, &Rows, Fields().at(int(i)), value, Align::Left,
                                          x[i + 1] - x[i] - 2 * Padding);
        t->wrap = true;
    }

    pageFooter.height = 5.3;
    pageFooter.addSystem(0, 0.5, report::System::PageNumber, arial, Align::Center, width)->name =
        QStringLiteral("Strona");
}

void TRaportWokanda::Preview(QWidget *owner)
{
    connect(this, &report::Report::previewRequested, this,
            [this, owner] { TRaportWokandaPodglad::ShowPreview(this, Pages, owner); });
    preview(*Pages);
    ReportPreview::WaitClosed(RaportWokandaPodglad);
}

// ---------------------------------------------------------------- the preview

TRaportWokandaPodglad::TRaportWokandaPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("Wokanda"), true, false}, report, store, owner)
{
    setObjectName(QStringLiteral("RaportWokandaPodglad"));
}
