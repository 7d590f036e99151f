#pragma once

#include "platform/core/globalref.h"
#include "platform/report/report.h"
#include "reports/Preview.h"

#include <QStringList>

#include <memory>

namespace sql {
class Query;
}

class TRaportWokanda;
extern TRaportWokanda *RaportWokanda;

// The printed hearing calendar: the list as the calendar window shows it
// (its rows, its columns and their titles), with the range it covers.
// A4 portrait; the title, the range, the date of printing and the count on
// the first page, a framed table of the columns whose headings open every
// page, page numbers below. No text is cut: the case number and the
// signature have columns that hold them whole at their full lengths, and a
// text longer than its column continues on further lines of its row.
class TRaportWokanda : public report::Report {
    Q_OBJECT
public:
    // `rows` are the list's buffered rows; `titles` the titles of the eight
    // columns as the window shows them; `range` the line under the title;
    // `countLabel` what precedes the number of rows ("Terminów:").
    TRaportWokanda(const sql::Query &rows, const QStringList &titles, const QString &range, const QString &countLabel,
                   QObject *owner = nullptr);

    // Generates the pages into its preview window and returns when that
    // window has closed.
    void Preview(QWidget *owner);

    // The fields printed, left to right.
    static const QStringList &Fields();
    // The left edge of each column and the right edge of the last, in millimetres.
    static const std::vector<double> &Edges();
    // The room between a cell's border and its text, in millimetres.
    static constexpr double Padding = 1.0;
    // The font of the rows.
    static QFont ValueFont();

    report::PageStore *Pages = nullptr;
    report::Table Rows;

private:
    void BuildLayout(const QStringList &titles, const QString &range, const QString &countLabel);

    // Declared last: clears the global first when the object goes.
    GlobalReference<TRaportWokanda, RaportWokanda> reference_{this};
};

class TRaportWokandaPodglad;
extern TRaportWokandaPodglad *RaportWokandaPodglad;

// The preview of the printed calendar, kept above the other windows and
// owned by the calendar window.
class TRaportWokandaPodglad : public PreviewOf<TRaportWokandaPodglad, RaportWokandaPodglad> {
    Q_OBJECT
public:
    TRaportWokandaPodglad(report::Report *report, report::PageStore *store, QWidget *owner);
};
