#pragma once

#include "reports/Preview.h"

class TqrSzczegolyPodglad;
extern TqrSzczegolyPodglad *qrSzczegolyPodglad;

// The preview of the case-details report, owned by the case-details window;
// it does not stay above that window.
class TqrSzczegolyPodglad : public PreviewOf<TqrSzczegolyPodglad, qrSzczegolyPodglad> {
    Q_OBJECT
public:
    TqrSzczegolyPodglad(report::Report *report, report::PageStore *store, QWidget *owner);
};
