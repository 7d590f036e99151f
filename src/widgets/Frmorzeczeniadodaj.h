#pragma once

#include "widgets/Richtexteditor.h"
#include "platform/core/globalref.h"

class TOrzeczeniaDodaj;
extern TOrzeczeniaDodaj *OrzeczeniaDodaj;

// The editor of the court's rulings of a case.
class TOrzeczeniaDodaj : public TRichTextEditor {
    Q_OBJECT
public:
    explicit TOrzeczeniaDodaj(QWidget *parent = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TOrzeczeniaDodaj, OrzeczeniaDodaj> reference_{this};
};
