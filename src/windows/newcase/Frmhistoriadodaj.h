#pragma once

#include "newcase/Entrydialog.h"
#include "platform/core/globalref.h"

class THistoriaDodaj;
extern THistoriaDodaj *HistoriaDodaj;

// The history of the files of a new case.
class THistoriaDodaj : public TDatedDialog {
    Q_OBJECT
public:
    explicit THistoriaDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<THistoriaDodaj, HistoriaDodaj> reference_{this};
};
