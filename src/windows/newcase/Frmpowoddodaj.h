#pragma once

#include "newcase/Partydialog.h"
#include "platform/core/globalref.h"

class TPowodDodaj;
extern TPowodDodaj *PowodDodaj;

// The plaintiffs of a new case.
class TPowodDodaj : public TPartyDialog {
    Q_OBJECT
public:
    explicit TPowodDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TPowodDodaj, PowodDodaj> reference_{this};
};
