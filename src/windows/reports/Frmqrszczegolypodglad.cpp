/*
 * Defines the global pointer to the case-details preview and builds that preview over a report's
 * pages, naming the window qrSzczegolyPodglad.
 */
#include "Frmqrszczegolypodglad.h"

TqrSzczegolyPodglad *qrSzczegolyPodglad = nullptr;

TqrSzczegolyPodglad::TqrSzczegolyPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("qrSzczegolyPodglad"), false, true}, report, store, owner)
{
    setObjectName(QStringLiteral("qrSzczegolyPodglad"));
}
