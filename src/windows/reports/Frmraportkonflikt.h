#pragma once

#include "platform/core/globalref.h"
#include "reports/Preview.h"
#include "reports/Tablereport.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class TRaportKonflikt;
extern TRaportKonflikt *RaportKonflikt;

// The printed conflict list: the rows the conflict window lists, with what
// was searched for, as a printed list (TableReport).
class TRaportKonflikt : public TableReport {
    Q_OBJECT
public:
    // `rows` are the texts of the rows listed, column by column (Fields);
    // `typed` the text searched for; the preview opens over `owner`.
    TRaportKonflikt(const QList<QStringList> &rows, const QString &typed, QWidget *owner);

    // Generates the pages into its preview window and returns when that
    // window has closed.
    void Preview();

    // The fields printed, left to right, and their headings.
    static const QStringList &Fields();
    static const QStringList &Titles();
    // The left edge of each column and the right edge of the last, in millimetres.
    static const std::vector<double> &Edges();

private:
    QPointer<QWidget> owner_;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TRaportKonflikt, RaportKonflikt> reference_{this};
};

class TRaportKonfliktPodglad;
extern TRaportKonfliktPodglad *RaportKonfliktPodglad;

// The preview of the printed conflict list, kept above the other windows.
class TRaportKonfliktPodglad : public PreviewOf<TRaportKonfliktPodglad, RaportKonfliktPodglad> {
    Q_OBJECT
public:
    TRaportKonfliktPodglad(report::Report *report, report::PageStore *store, QWidget *owner);
};
