/*
 * Provides a base for grid-style entry dialogs: it owns no controls itself, and its accessors work
 * on Grid1, eIlosc and the two buttons that a subclass creates. A subclass must assign Grid1 and
 * eIlosc before any accessor runs, and it calls MakeButtons to get its OK and Anuluj row.
 */
#include "Griddialog.h"

#include "widgets/Entrygrid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QSignalBlocker>

TGridDialog::TGridDialog(QWidget *owner, Qt::WindowFlags flags) : QDialog(owner, flags)
{
}

void TGridDialog::setRowCount(int rows)
{
    // Row counts outside 1 to 100 are ignored and the grid keeps its current rows, which matches
    // the range of the count spinner in the party dialog.
    if (rows >= 1 && rows <= 100)
        Grid1->setDataRowCount(rows);
}

int TGridDialog::rowCount() const { return Grid1->rowCount(); }

void TGridDialog::setCountText(const QString &text) { eIlosc->setText(text); }
QString TGridDialog::countText() const { return eIlosc->text(); }

void TGridDialog::setBounds(const DialogBounds &bounds)
{
    // Only a set bound is applied, so a dialog with no saved bounds keeps its default size and
    // placement.
    if (bounds)
        setGeometry(*bounds);
}

QRect TGridDialog::Bounds() const { return geometry(); }

void TGridDialog::setCell(int row, int col, const QString &text) { Grid1->setCellText(row, col, text); }
QString TGridDialog::Cell(int row, int col) const { return Grid1->cellText(row, col); }

void TGridDialog::setRows(int rows)
{
    setRowCount(rows);
    // Blocking eIlosc keeps its textChanged handler from firing, so TPartyDialog::eIloscChange
    // neither resizes the grid again nor recomposes the display text while the rows are loaded.
    const QSignalBlocker block(eIlosc);
    eIlosc->setText(QString::number(rows));
}

QHBoxLayout *TGridDialog::MakeButtons()
{
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Anuluj"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter moves through the grid (and the date picker); it must not close the dialog.
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    return buttons;
}
