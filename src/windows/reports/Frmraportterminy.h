#pragma once

#include "platform/core/globalref.h"
#include "reports/Preview.h"
#include "reports/Tablereport.h"

#include <QPointer>
#include <QStringList>

#include <vector>

class TRaportTerminy;
extern TRaportTerminy *RaportTerminy;

// The printed list of open procedural deadlines: the rows the deadlines
// window lists, with the range they cover, as a printed list (TableReport).
// An overdue deadline's end carries the words "po terminie".
class TRaportTerminy : public TableReport {
    Q_OBJECT
public:
    // `rows` are the texts of the rows listed, column by column (Fields);
    // `range` the line under the title; the preview opens over `owner`.
    TRaportTerminy(const QList<QStringList> &rows, const QString &range, QWidget *owner);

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
    GlobalReference<TRaportTerminy, RaportTerminy> reference_{this};
};

class TRaportTerminyPodglad;
extern TRaportTerminyPodglad *RaportTerminyPodglad;

// The preview of the printed deadlines, kept above the other windows.
class TRaportTerminyPodglad : public PreviewOf<TRaportTerminyPodglad, RaportTerminyPodglad> {
    Q_OBJECT
public:
    TRaportTerminyPodglad(report::Report *report, report::PageStore *store, QWidget *owner);
};
