#pragma once

#include "newcase/Entrydialog.h"
#include "platform/core/globalref.h"

class TTerminyDodaj;
extern TTerminyDodaj *TerminyDodaj;

// The hearing dates of a new case.
class TTerminyDodaj : public TDatedDialog {
    Q_OBJECT
public:
    explicit TTerminyDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TTerminyDodaj, TerminyDodaj> reference_{this};
};
