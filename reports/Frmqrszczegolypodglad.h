#pragma once

#include "reports/Preview.h"

// The preview of the case-details report, owned by the case-details window;
// it does not stay above that window.
class TqrSzczegolyPodglad : public ReportPreview {
    Q_OBJECT
public:
    TqrSzczegolyPodglad(report::Report *report, report::PageStore *store, QWidget *owner);
    ~TqrSzczegolyPodglad() override;

    // The report's preview event: opens the window on the report's pages
    // (a window already open stays).
    static void ShowPreview(report::Report *report, report::PageStore *store, QWidget *owner);

protected:
    void ClearReference() override;
};

extern TqrSzczegolyPodglad *qrSzczegolyPodglad;
