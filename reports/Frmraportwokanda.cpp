#include "Frmraportwokanda.h"

#include "platform/sql/sql.h"

TRaportWokanda *RaportWokanda = nullptr;
TRaportWokandaPodglad *RaportWokandaPodglad = nullptr;

namespace {
// The room between a cell's border and its text, in millimetres.
constexpr double kPadding = 1.0;
} // namespace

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
    // Data, Dzień, ZO, Sygnatura, Powód, Pozwany, Adres, Uwagi: 190 mm.
    static const std::vector<double> edges = {0, 17, 36, 49, 71, 104, 137, 164, 190};
    return edges;
}

TRaportWokanda::TRaportWokanda(const sql::Query &rows, const QStringList &titles, const QString &range,
                               const QString &countLabel, QObject *owner)
    : report::Report(owner), Rows(Fields())
{
    title = QStringLiteral("Wokanda - Wokandor");
    Pages = new report::PageStore(this);
    Pages->title = title;
    // A copy of the rows (printing does not move the window's current row),
    // each text shortened with "…" to what its cell holds.
    std::vector<int> columns;
    for (const QString &field : Fields())
        columns.push_back(rows.fieldIndex(field));
    const QFont font = ValueFont();
    const std::vector<double> &x = Edges();
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList row;
        for (size_t i = 0; i < columns.size(); ++i) {
            QString text = columns[i] >= 0 ? rows.text(r, columns[i]) : QString();
            const double room = x[i + 1] - x[i] - 2 * kPadding;
            if (report::textWidth(font, text) > room) {
                while (!text.isEmpty() && report::textWidth(font, text + QStringLiteral("…")) > room)
                    text.chop(1);
                text = text.trimmed() + QStringLiteral("…");
            }
            row << text;
        }
        Rows.append(row);
    }
    Rows.moveTo(0);
    BuildLayout(titles, range, countLabel);
}

TRaportWokanda::~TRaportWokanda()
{
    if (RaportWokanda == this)
        RaportWokanda = nullptr;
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

    titleBand.height = 23.5;
    titleBand.addLabel(0, 1.5, QStringLiteral("Wokandor: Wokanda"), report::font(QStringLiteral("Times New Roman"), 14, true));
    titleBand.addLabel(0, 9.5, range, arial)->name = QStringLiteral("Zakres");
    titleBand.addLabel(146.3, 0.3, QStringLiteral("Data:"), arial);
    titleBand.addSystem(0, 0.3, report::System::DateTime, arial, Align::Right, width)->name = QStringLiteral("Data");
    titleBand.addLabel(146.3, 6.6, countLabel, arial);
    titleBand.addSystem(0, 6.6, report::System::RowCount, arial, Align::Right, width)->name = QStringLiteral("Liczba");
    constexpr double kHead = 6.4;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        titleBand.addRect(x[i], 17.1, x[i + 1] - x[i], kHead);
        titleBand.addLabel(x[i], 18.2, titles.value(int(i)), heading, Align::Center, x[i + 1] - x[i]);
    }

    // One framed row per line of the list.
    constexpr double kRow = 5.6;
    detail.height = kRow;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        detail.addRect(x[i], 0, x[i + 1] - x[i], kRow);
        detail.addField(x[i] + kPadding, 1.2, &Rows, Fields().at(int(i)), value);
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
