#pragma once

#include "details/Listwindow.h"

// The procedural deadlines of a case: what must be done, from which day,
// for how long or until the day the court set, when it ends and whether it
// was met; sorted by the day they end.
class TTerminySprawy : public TListWindow {
    Q_OBJECT
public:
    TTerminySprawy(QWidget *owner, const store::DetailsSession &session, const QString &lp);

    QString Table() const override;

    // The text of the length column: "2 tygodnie", "14 dni", or "sądowy" for
    // a day the court set.
    static QString LengthText(const QString &dlugosc, const QString &jednostka, const QString &terminSadowy);

protected:
    QString Caption() const override;
    TRowDialog *CreateDialog(TRowDialog::Mode mode) override;
    void FillDialog(TRowDialog &dialog) override;
    QString Generator() const override;
    QStringList InsertLines() const override;
    QStringList UpdateLines() const override;
    QString CellText(int row, int column, const QString &value) const override;
    void CellLook(const VelmoDrawCellEvent &event, bool selected, QFont &font, QPainter &painter) override;
};

extern TTerminySprawy *TerminySprawy;
