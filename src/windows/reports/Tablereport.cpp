/*
 * Builds a printed list as a framed table. Each constructor copies its rows into the report's own
 * table, either from a query's buffered rows (optionally only chosen ones) or from texts given
 * directly. It then creates the page store, titled from the layout, and calls BuildLayout.
 * BuildLayout lays out four bands: a title band, a column header repeated on every page, a detail
 * band with one framed cell per column, and a footer with the page number. All horizontal
 * positions come from the layout's column edges.
 */
#include "Tablereport.h"

#include "platform/sql/sql.h"

QFont TableReport::ValueFont()
{
    return report::font(QStringLiteral("Arial"), 8);
}

TableReport::TableReport(const sql::Query &rows, const std::vector<int> *which, const Layout &layout, QObject *owner)
    : report::Report(owner), rows_(layout.fields)
{
    title = layout.title;
    pages_ = new report::PageStore(this);
    pages_->title = title;
    std::vector<int> columns;
    for (const QString &field : layout.fields)
        columns.push_back(rows.fieldIndex(field));
    auto copy = [&](int r) {
        QStringList row;
        for (int column : columns)
            row << (column >= 0 ? rows.text(r, column) : QString());
        rows_.append(row);
    };
    // Indices outside 0..recordCount()-1 are skipped, while order and duplicates are kept: with 5
    // rows, which = {4, 1, 9, 1} copies rows 4, 1 and 1.
    if (which) {
        for (int r : *which)
            if (r >= 0 && r < rows.recordCount())
                copy(r);
    } else {
        for (int r = 0; r < rows.recordCount(); ++r)
            copy(r);
    }
    // The table is put on its first row before BuildLayout binds the detail fields to it.
    rows_.moveTo(0);
    BuildLayout(layout);
}

TableReport::TableReport(const QList<QStringList> &rows, const Layout &layout, QObject *owner)
    : report::Report(owner), rows_(layout.fields, rows)
{
    title = layout.title;
    pages_ = new report::PageStore(this);
    pages_->title = title;
    rows_.moveTo(0);
    BuildLayout(layout);
}

void TableReport::BuildLayout(const Layout &layout)
{
    using report::Align;
    list = &rows_;
    const QFont arial = defaultFont;
    const QFont heading = report::font(QStringLiteral("Times New Roman"), 10, true);
    const QFont value = ValueFont();
    const double width = bandWidth();
    const std::vector<double> &x = layout.edges;

    titleBand.height = 17.1;
    titleBand.addLabel(0, 1.5, layout.heading, report::font(QStringLiteral("Times New Roman"), 14, true));
    titleBand.addLabel(0, 9.5, layout.range, arial)->name = QStringLiteral("Zakres");
    titleBand.addLabel(146.3, 0.3, QStringLiteral("Data:"), arial);
    // Placed at x 0 with the full band width and right alignment, so the date ends at the right
    // margin while its label sits at 146.3 mm.
    titleBand.addSystem(0, 0.3, report::System::DateTime, arial, Align::Right, width)->name = QStringLiteral("Data");
    titleBand.addLabel(146.3, 6.6, layout.countLabel, arial);
    titleBand.addSystem(0, 6.6, report::System::RowCount, arial, Align::Right, width)->name = QStringLiteral("Liczba");

    // The headings, on every page; a heading wider than its column takes
    // two lines, its cells growing with it.
    columnHeader.height = 6.4;
    // n + 1 edges make n columns, and fewer than two edges make none. Column i spans x[i]..x[i+1],
    // and its text starts Padding in and is 2 * Padding narrower: edges 10 and 40 give a 30 mm
    // frame with 28 mm of text from 11 mm.
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        columnHeader.addRect(x[i], 0, x[i + 1] - x[i], columnHeader.height)->stretch = true;
        report::Text *t = columnHeader.addLabel(x[i] + Padding, 1.1, layout.titles.value(int(i)), heading,
                                                Align::Center, x[i + 1] - x[i] - 2 * Padding);
        t->wrap = true;
    }

    // One framed row per line of the list, as high as its longest text.
    detail.height = 5.6;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        detail.addRect(x[i], 0, x[i + 1] - x[i], detail.height)->stretch = true;
        // fields needs an entry for every column (at()), whereas titles may run short: value()
        // gives a missing heading as empty text.
        report::Text *t = detail.addField(x[i] + Padding, 1.2, &rows_, layout.fields.at(int(i)), value, Align::Left,
                                          x[i + 1] - x[i] - 2 * Padding);
        t->wrap = true;
    }

    pageFooter.height = 5.3;
    pageFooter.addSystem(0, 0.5, report::System::PageNumber, arial, Align::Center, width)->name =
        QStringLiteral("Strona");
}
