#pragma once

#include "details/Listwindow.h"

// The costs ("KOSZTY") or the legal counsel's fees ("WYNAGRODZENIE") of a
// case, with their sum.
class TKwoty : public TListWindow {
    Q_OBJECT
public:
    TKwoty(QWidget *owner, const store::DetailsSession &session, const QString &lp, ListKind kind);

    bool IsKoszty() const;          // the captions: anything else is fees
    QString Table() const override; // Koszty or Wynagrodzenie

    // How a row is drawn: negative amounts on silver, gray and bold when
    // selected; other rows in the grid's colours.
    static bool NegativeLook(const QString &kwota, bool selected, QColor &background);

protected:
    QString Caption() const override;
    TRowDialog *CreateDialog(TRowDialog::Mode mode) override;
    void FillDialog(TRowDialog &dialog) override;
    QString Generator() const override;
    QStringList InsertLines() const override;
    QStringList UpdateLines() const override;
    void AfterRefresh() override;
    QString CellText(int row, int column, const QString &value) const override;
    void CellLook(const VelmoDrawCellEvent &event, bool selected, QFont &font, QPainter &painter) override;

private:
    QLabel *sumPanel_ = nullptr; // "Suma: " and the sum of the amounts
};

extern TKwoty *Kwoty;
