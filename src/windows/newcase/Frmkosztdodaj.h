#pragma once

#include "newcase/Entrydialog.h"
#include "platform/core/globalref.h"

class TKosztDodaj;
extern TKosztDodaj *KosztDodaj;

// The costs of conducting a new case; amounts are not negative.
class TKosztDodaj : public TAmountDialog {
    Q_OBJECT
public:
    explicit TKosztDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TKosztDodaj, KosztDodaj> reference_{this};
};
