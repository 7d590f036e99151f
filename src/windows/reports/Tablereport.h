#pragma once

#include "platform/report/report.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace sql {
class Query;
}

// A printed list: a framed table of columns whose headings open every page.
// A4 portrait; the heading, a line under it, the date of printing and the
// count on the first page, page numbers below. No text is cut: a text
// longer than its column continues on further lines of its row. The printed
// hearing calendar and the conflict list are such lists.
class TableReport : public report::Report {
    Q_OBJECT
public:
    struct Layout {
        QString title;             // the page store's title (the print job's name)
        QString heading;           // the first line of the first page
        QString range;             // the line under it
        QString countLabel;        // what precedes the number of rows ("Terminów:")
        QStringList fields;        // the fields printed, left to right
        QStringList titles;        // their headings
        std::vector<double> edges; // the left edge of each column and the right edge of the last, in mm
    };

    // `rows` are a query's buffered rows; `which` the rows to print, in
    // order (every row when null). The rows are copied: printing does not
    // move the query's current row, and its owner may reload it while the
    // pages are laid out.
    TableReport(const sql::Query &rows, const std::vector<int> *which, const Layout &layout, QObject *owner = nullptr);
    // The rows given as their texts, in the order of the layout's fields.
    TableReport(const QList<QStringList> &rows, const Layout &layout, QObject *owner = nullptr);

    // The room between a cell's border and its text, in millimetres.
    static constexpr double Padding = 1.0;
    // The font of the rows.
    static QFont ValueFont();

    // The generated pages.
    report::PageStore *Pages() const { return pages_; }

private:
    void BuildLayout(const Layout &layout);

    report::PageStore *pages_ = nullptr;
    // The rows printed, copied at creation.
    report::Table rows_;
};
