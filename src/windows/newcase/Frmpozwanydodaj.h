#pragma once

#include "newcase/Partydialog.h"
#include "platform/core/globalref.h"

class TPozwanyDodaj;
extern TPozwanyDodaj *PozwanyDodaj;

// The defendants of a new case.
class TPozwanyDodaj : public TPartyDialog {
    Q_OBJECT
public:
    explicit TPozwanyDodaj(QWidget *owner = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TPozwanyDodaj, PozwanyDodaj> reference_{this};
};
