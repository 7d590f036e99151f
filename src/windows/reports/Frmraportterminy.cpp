#include "Frmraportterminy.h"

#include <QWidget>

TRaportTerminy *RaportTerminy = nullptr;
TRaportTerminyPodglad *RaportTerminyPodglad = nullptr;

const QStringList &TRaportTerminy::Fields()
{
    static const QStringList fields = {
        QStringLiteral("UPLYWA"),  QStringLiteral("CZYNNOSC"),  QStringLiteral("ZO"),   QStringLiteral("POWOD"),
        QStringLiteral("POZWANY"), QStringLiteral("SYGNATURA"), QStringLiteral("UWAGI")};
    return fields;
}

const QStringList &TRaportTerminy::Titles()
{
    static const QStringList titles = {
        QStringLiteral("Upływa"),  QStringLiteral("Czynność"),  QStringLiteral("ZO"),   QStringLiteral("Powód"),
        QStringLiteral("Pozwany"), QStringLiteral("Sygnatura"), QStringLiteral("Uwagi")};
    return titles;
}

const std::vector<double> &TRaportTerminy::Edges()
{
    // Upływa, Czynność, ZO, Powód, Pozwany, Sygnatura, Uwagi: 190 mm. The
    // date, an eight-character case number ("+1234/06", 11.8 mm) and a
    // twenty-character signature ("XXVIII GNc 123456/26", 28.5 mm) fit their
    // columns on one line ("po terminie" goes under an overdue date); the
    // other texts continue on further lines of their row.
    static const std::vector<double> edges = {0, 19, 57, 71, 103, 135, 166, 190};
    return edges;
}

TRaportTerminy::TRaportTerminy(const QList<QStringList> &rows, const QString &range, QWidget *owner)
    : TableReport(rows,
                  {QStringLiteral("Terminy procesowe - Wokandor"), QStringLiteral("Wokandor: Terminy procesowe"), range,
                   QStringLiteral("Terminów:"), Fields(), Titles(), Edges()},
                  owner),
      owner_(owner)
{
}

void TRaportTerminy::Preview()
{
    connect(this, &report::Report::previewRequested, this,
            [this] { TRaportTerminyPodglad::ShowPreview(this, Pages(), owner_); });
    preview(*Pages());
    ReportPreview::WaitClosed(RaportTerminyPodglad);
}

// ---------------------------------------------------------------- the preview

TRaportTerminyPodglad::TRaportTerminyPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("Terminy procesowe"), true, false}, report, store, owner)
{
    setObjectName(QStringLiteral("RaportTerminyPodglad"));
}
