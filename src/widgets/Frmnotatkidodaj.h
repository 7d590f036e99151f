#pragma once

#include "widgets/Richtexteditor.h"
#include "platform/core/globalref.h"

class TNotatkiDodaj;
extern TNotatkiDodaj *NotatkiDodaj;

// The editor of the free notes of a case.
class TNotatkiDodaj : public TRichTextEditor {
    Q_OBJECT
public:
    explicit TNotatkiDodaj(QWidget *parent = nullptr);

private:
    // Declared last: clears the global first when the object goes.
    GlobalReference<TNotatkiDodaj, NotatkiDodaj> reference_{this};
};
