#pragma once

#include "platform/core/globalref.h"
#include "reports/Preview.h"
#include "reports/Tablereport.h"

#include <QStringList>

#include <vector>

class TRaportWokanda;
extern TRaportWokanda *RaportWokanda;

// The printed hearing calendar: the list as the calendar window shows it
// (its rows, its columns and their titles), with the range it covers, as a
// printed list (TableReport). The case number and the signature have
// columns that hold them whole at their full lengths.
class TRaportWokanda : public TableReport {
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

private:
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
