/*
 * Prints the rows of the conflict window as a table, titled with the text that was searched for.
 * Fields, Titles and Edges describe the columns, and the constructor hands them to TableReport.
 * Preview sends the report's preview request to the conflict preview window, starts generating
 * pages and then waits in a local event loop until that window closes. The report and its preview
 * are each reached through a global pointer.
 */
#include "Frmraportkonflikt.h"

#include <QWidget>

TRaportKonflikt *RaportKonflikt = nullptr;
TRaportKonfliktPodglad *RaportKonfliktPodglad = nullptr;

// Matched by index with Titles: the field at position i is printed under the heading at position
// i.
const QStringList &TRaportKonflikt::Fields()
{
    static const QStringList fields = {QStringLiteral("STRONA"),       QStringLiteral("ZO"),
                                       QStringLiteral("NAZWA"),        QStringLiteral("SYGNATURY"),
                                       QStringLiteral("DRUGA_STRONA"), QStringLiteral("RODZAJ_SPRAWY"),
                                       QStringLiteral("KOMORNIK")};
    return fields;
}

const QStringList &TRaportKonflikt::Titles()
{
    static const QStringList titles = {QStringLiteral("Strona"),          QStringLiteral("ZO"),
                                       QStringLiteral("Osoba lub firma"), QStringLiteral("Sygnatury"),
                                       QStringLiteral("Druga strona"),    QStringLiteral("Rodzaj sprawy"),
                                       QStringLiteral("Komornik")};
    return titles;
}

// The eight edges give seven columns of 16, 14, 36, 32, 46, 24 and 22 mm, which add up to 190.
const std::vector<double> &TRaportKonflikt::Edges()
{
    // Strona, ZO, Osoba lub firma, Sygnatury, Druga strona, Rodzaj sprawy,
    // Komornik: 190 mm. The side ("Pozwany") and an eight-character case
    // number ("+1234/06", 11.8 mm) fit their columns on one line; the other
    // texts continue on further lines of their row.
    static const std::vector<double> edges = {0, 16, 30, 66, 98, 144, 168, 190};
    return edges;
}

// The search line trims the typed text and puts it in Polish quotation marks, so "  ABC " prints
// as Szukano: „ABC”. `owner` is held in a QPointer, so it reads as null if that window is
// destroyed before Preview runs.
TRaportKonflikt::TRaportKonflikt(const QList<QStringList> &rows, const QString &typed, QWidget *owner)
    : TableReport(rows,
                  {QStringLiteral("Konflikt interesów - Wokandor"), QStringLiteral("Wokandor: Konflikt interesów"),
                   QStringLiteral("Szukano: \u201E") + typed.trimmed() + QStringLiteral("\u201D"),
                   QStringLiteral("Pozycji:"), Fields(), Titles(), Edges()},
                  owner),
      owner_(owner)
{
}

void TRaportKonflikt::Preview()
{
    // The connection is made before preview() so that a preview request raised while preview()
    // runs reaches ShowPreview.
    connect(this, &report::Report::previewRequested, this,
            [this] { TRaportKonfliktPodglad::ShowPreview(this, Pages(), owner_); });
    preview(*Pages());
    // Returns at once if no conflict preview exists or it is hidden. Otherwise it blocks until
    // that preview closes or is destroyed.
    ReportPreview::WaitClosed(RaportKonfliktPodglad);
}

// ---------------------------------------------------------------- the preview

TRaportKonfliktPodglad::TRaportKonfliktPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("Konflikt interesów"), true, false}, report, store, owner)
{
    // The caption comes from the Kind passed above. The object name is set separately.
    setObjectName(QStringLiteral("RaportKonfliktPodglad"));
}
