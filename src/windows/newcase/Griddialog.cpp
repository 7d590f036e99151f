/*
 * Gives the entry dialogs shared access to the count field, the row grid and the OK and Anuluj
 * buttons. The subclass constructors create these controls before any of these methods are used.
 * setRows keeps the count field and the grid in step without running the count field's change
 * handler.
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
    // A count outside 1 to 100 is ignored and the grid keeps its rows, so 0 or 101 changes
    // nothing.
    if (rows >= 1 && rows <= 100)
        rowsGrid_->setDataRowCount(rows);
}

int TGridDialog::rowCount() const
{
    return rowsGrid_->rowCount();
}

void TGridDialog::setCountText(const QString &text)
{
    eIlosc->setText(text);
}
QString TGridDialog::countText() const
{
    return eIlosc->text();
}

void TGridDialog::setBounds(const DialogBounds &bounds)
{
    if (bounds)
        setGeometry(*bounds);
}

QRect TGridDialog::Bounds() const
{
    return geometry();
}

void TGridDialog::setCell(int row, int col, const QString &text)
{
    rowsGrid_->setCellText(row, col, text);
}
QString TGridDialog::Cell(int row, int col) const
{
    return rowsGrid_->cellText(row, col);
}

void TGridDialog::setRows(int rows)
{
    setRowCount(rows);
    // Blocking the field's signals stops its textChanged handler from resizing the grid again and
    // recomposing text while the caller is still filling the cells.
    const QSignalBlocker block(eIlosc);
    eIlosc->setText(QString::number(rows));
}

// Neither button is the default, so Enter stays with the grid and never accepts or rejects the
// dialog.
QHBoxLayout *TGridDialog::MakeButtons()
{
    okButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    cancelButton_ =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Anuluj"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Enter moves through the grid (and the date picker); it must not close the dialog.
    for (QPushButton *b : {okButton_, cancelButton_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    return buttons;
}
