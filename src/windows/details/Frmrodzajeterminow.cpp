/*
 * Lists the deadline kinds of Rodzaje_terminow on its own KindsSession and gives TListWindow the
 * table, SQL, generator name, row dialog and the way to fill it. Dlugosc is shown as a worded
 * length whose unit comes from the row's Jednostka field, which has no column of its own. After an
 * accepted dialog, after a delete that did not fail, and on closing, the list's query is closed,
 * the area transaction is committed if active, and the list is reread.
 */
#include "Frmrodzajeterminow.h"

#include "cases/Deadlines.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"

#include <QLabel>
#include <QStatusBar>

TRodzajeTerminow *RodzajeTerminow = nullptr;

TRodzajeTerminow::TRodzajeTerminow(QWidget *owner)
    : TListWindow(owner, QStringLiteral("RodzajeTerminow"), QString(), ListKind::RodzajeTerminow),
      session_(std::make_unique<store::KindsSession>())
{
    setObjectName(QStringLiteral("RodzajeTerminow"));
    resize(520, 360);
    QFont bar = statusBar_->font();
    bar.setBold(true);
    statusBar_->setFont(bar);
    captionPanel_->setFixedWidth(170);
    countPanel_->setMinimumWidth(50);
    // Jednostka is selected but given no column: CellText reads it to word the length.
    Init(session_->Kinds(),
         {QStringLiteral("Select Lp, Nazwa, Dlugosc, Jednostka from Rodzaje_terminow"),
          QStringLiteral("Order by Nazwa")},
         {{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 300, Qt::AlignCenter},
          {QStringLiteral("Dlugosc"), QStringLiteral("Długość"), 150, Qt::AlignCenter}});
}

TRodzajeTerminow::~TRodzajeTerminow() = default;

QString TRodzajeTerminow::Table() const
{
    return QStringLiteral("Rodzaje_terminow");
}

QString TRodzajeTerminow::Caption() const
{
    return QStringLiteral("Rodzaje terminów");
}

TRowDialog *TRodzajeTerminow::CreateDialog(TRowDialog::Mode mode)
{
    return new TKindRowDialog(this, mode);
}

void TRodzajeTerminow::FillDialog(TRowDialog &dialog)
{
    // Edit starts from the current row's name, length and unit letter.
    static_cast<TKindRowDialog &>(dialog).SetRow(CurrentField(QStringLiteral("Nazwa")),
                                                 CurrentField(QStringLiteral("Dlugosc")),
                                                 CurrentField(QStringLiteral("Jednostka")));
}

QString TRodzajeTerminow::Generator() const
{
    return QStringLiteral("G_Rodzaje_terminow");
}

QStringList TRodzajeTerminow::InsertLines() const
{
    return {QStringLiteral("INSERT INTO Rodzaje_terminow (Lp, Nazwa, Dlugosc, Jednostka)"),
            QStringLiteral("VALUES(:Lp, :Nazwa, :Dlugosc, :Jednostka)")};
}

QStringList TRodzajeTerminow::UpdateLines() const
{
    return {QStringLiteral("UPDATE Rodzaje_terminow"),
            QStringLiteral("SET Nazwa = :Nazwa, Dlugosc = :Dlugosc, Jednostka = :Jednostka"),
            QStringLiteral("WHERE Lp = :Lp")};
}

// Column 1 is Dlugosc; other columns, and rows outside the list, keep their value. A unit letter
// that maps to no unit also leaves the raw number, and a non-numeric length reaches
// DeadlineLengthText as 0.
QString TRodzajeTerminow::CellText(int row, int column, const QString &value) const
{
    // Columns by position: Nazwa, Dlugosc.
    if (column != 1 || row < 0 || row >= RowCount())
        return value;
    const std::optional<cases::DeadlineUnit> unit =
        cases::DeadlineUnitFromLetter(List->text(row, List->fieldIndex(QStringLiteral("Jednostka"))));
    return unit ? cases::DeadlineLengthText(value.toInt(), *unit) : value;
}

void TRodzajeTerminow::Commit()
{
    // The key is taken before the query closes, so RefreshList can select the same row again
    // through keyToShow_.
    const QString current = CurrentKey();
    TDM::CloseQuery(List);
    if (Area->active())
        Area->commit();
    keyToShow_ = current;
    RefreshList();
}

void TRodzajeTerminow::DialogClosed(TRowDialog &dialog, int result)
{
    // A cancelled dialog or a failed write commits nothing here; done commits what remains when
    // the window closes.
    if (result == QDialog::Accepted && !dialog.failed())
        Commit();
}

void TRodzajeTerminow::Deleted(int, bool failed)
{
    // A failed delete commits nothing here.
    if (!failed)
        Commit();
}

void TRodzajeTerminow::done(int result)
{
    // A failed statement left nothing of its own; what was written before
    // it is kept.
    TDM::CloseQuery(List);
    if (Area->active())
        Area->commit();
    TListWindow::done(result);
}
