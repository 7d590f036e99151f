/*
 * Keeps the case-details preview reachable through the global qrSzczegolyPodglad. The constructor
 * sets the global, and ClearReference clears it only while it still points at this object.
 * ShowPreview reuses the window the global points at, creating one only when it is null, and then
 * opens it.
 */
#include "Frmqrszczegolypodglad.h"

TqrSzczegolyPodglad *qrSzczegolyPodglad = nullptr;

TqrSzczegolyPodglad::TqrSzczegolyPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : ReportPreview({QStringLiteral("qrSzczegolyPodglad"), false, true}, report, store, owner)
{
    setObjectName(QStringLiteral("qrSzczegolyPodglad"));
    qrSzczegolyPodglad = this;
}

TqrSzczegolyPodglad::~TqrSzczegolyPodglad()
{
    ClearReference();
}

void TqrSzczegolyPodglad::ClearReference()
{
    if (qrSzczegolyPodglad == this)
        qrSzczegolyPodglad = nullptr;
}

void TqrSzczegolyPodglad::ShowPreview(report::Report *report, report::PageStore *store, QWidget *owner)
{
    if (!qrSzczegolyPodglad)
        new TqrSzczegolyPodglad(report, store, owner);
    qrSzczegolyPodglad->Open();
}
