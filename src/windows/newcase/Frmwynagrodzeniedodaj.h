#pragma once

#include "newcase/Entrydialog.h"
#include "platform/core/globalref.h"

class TWynagrodzenieDodaj;
extern TWynagrodzenieDodaj *WynagrodzenieDodaj;

// The legal counsel's fees of a new case; an amount may be negative.
class TWynagrodzenieDodaj : public TAmountDialog {
    Q_OBJECT
public:
    explicit TWynagrodzenieDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TWynagrodzenieDodaj, WynagrodzenieDodaj> reference_{this};
};
