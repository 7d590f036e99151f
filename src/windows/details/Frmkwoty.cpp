/*
 * Sets up the shared list window for a case's costs or its counsel's fees, chosen by kind_, and
 * adds a status-bar panel that shows the sum of the amounts. After each refresh the sum is read
 * with a separate aggregate query. In the grid, amounts are normalized through CellText, and rows
 * with a negative amount get a silver or gray background through CellLook. NegativeLook is static,
 * so the same rule can be applied without a window.
 */
#include "Frmkwoty.h"

#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "cases/Entries.h"
#include "cases/Statements.h"
#include "details/Frmkwotydodaj.h"
#include "details/Frmkwotyedytuj.h"
#include "platform/sql/sql.h"
#include "platform/text/formats.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>

TKwoty *Kwoty = nullptr;

TKwoty::TKwoty(QWidget *owner, const store::DetailsSession &session, const QString &lp, ListKind kind)
    : TListWindow(owner, QStringLiteral("Kwoty"), lp, kind)
{
    setObjectName(QStringLiteral("Kwoty"));
    resize(564, 405);
    QFont bar = statusBar_->font();
    bar.setFamily(QStringLiteral("Tahoma"));
    bar.setPixelSize(13);
    statusBar_->setFont(bar);
    captionPanel_->setFixedWidth(230);
    countPanel_->setFixedWidth(110);
    // The sum is drawn bold from the panel's top-left corner.
    sumPanel_ = new QLabel(statusBar_);
    sumPanel_->setObjectName(QStringLiteral("sumPanel"));
    QFont bold = bar;
    bold.setBold(true);
    sumPanel_->setFont(bold);
    sumPanel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sumPanel_->setMinimumWidth(50);
    // Stretch 1 makes the sum panel take whatever width the bar has left.
    statusBar_->addWidget(sumPanel_, 1);
    const bool koszty = kind_ == ListKind::Koszty;
    // The grid shows Data first although the select lists Kwota first. CellText goes by the grid's
    // column positions, not by the order of the query's fields.
    Init(session.Amounts(koszty),
         {QStringLiteral("Select Lp, Kwota, Data, Notka from ") + Table(),
          QStringLiteral("Where Lp_sprawy = :Lp_sprawy"), QStringLiteral("Order by Data")},
         {{QStringLiteral("Data"), QStringLiteral("Data"), 100, Qt::AlignCenter},
          {QStringLiteral("Kwota"), QStringLiteral("Kwota"), 100, Qt::AlignCenter},
          {QStringLiteral("Notka"), QStringLiteral("Uwagi"), 320, Qt::AlignCenter}});
}

bool TKwoty::IsKoszty() const
{
    return kind_ == ListKind::Koszty;
}

QString TKwoty::Table() const
{
    return IsKoszty() ? QStringLiteral("Koszty") : QStringLiteral("Wynagrodzenie");
}

QString TKwoty::Caption() const
{
    return IsKoszty() ? QStringLiteral("Koszt prowadzenia sprawy") : QStringLiteral("Wynagrodzenie radcy prawnego");
}

TRowDialog *TKwoty::CreateDialog(TRowDialog::Mode mode)
{
    if (mode == TRowDialog::Mode::Add)
        return new TKwotyDodaj(this, caseLp_, kind_);
    return new TKwotyEdytuj(this, kind_);
}

void TKwoty::FillDialog(TRowDialog &dialog)
{
    static_cast<TDatedRowDialog &>(dialog).SetRow(CurrentField(QStringLiteral("Data")),
                                                  CurrentField(QStringLiteral("Kwota")),
                                                  CurrentField(QStringLiteral("Notka")));
}

QString TKwoty::Generator() const
{
    return IsKoszty() ? QStringLiteral("G_Koszty") : QStringLiteral("G_Wynagrodzenie");
}

QStringList TKwoty::InsertLines() const
{
    return {QStringLiteral("INSERT INTO ") + Table(), QStringLiteral("(Lp, Lp_sprawy, Kwota, Data, Notka)"),
            QStringLiteral("VALUES(:Lp, :Lp_sprawy, :Kwota, :Data, :Notka)")};
}

QStringList TKwoty::UpdateLines() const
{
    return {QStringLiteral("UPDATE ") + Table(), QStringLiteral("SET Kwota = :Kwota, Data = :Data,"),
            QStringLiteral("Notka = :Notka WHERE Lp = :Lp")};
}

void TKwoty::AfterRefresh()
{
    // Borrows the shared Statements query and closes it through TDM as soon as the single value is
    // read.
    sql::Query *q = Statements;
    cases::SetStatement(
        q, Area,
        {QStringLiteral("SELECT Sum(Kwota) AS Suma from ") + Table(), QStringLiteral("WHERE Lp_Sprawy = :Lp_Sprawy")});
    q->setParam(QStringLiteral("Lp_Sprawy"), caseLp_);
    q->open();
    // No result row and an empty sum text both show as 0. For example, amounts of 100 and -30 show
    // as "Suma: " followed by 70 in normalized form.
    const QString sum = q->eof() ? QString() : q->fieldText(QStringLiteral("Suma"));
    TDM::CloseQuery(q);
    sumPanel_->setText(QStringLiteral("Suma: ") + (sum.isEmpty() ? QStringLiteral("0") : NormalizeAmountText(sum)));
}

QString TKwoty::CellText(int, int column, const QString &value) const
{
    // Columns by position: Data, Kwota, Notka (their order cannot change).
    return column == 1 && !value.isEmpty() ? NormalizeAmountText(value) : value;
}

bool TKwoty::NegativeLook(const QString &kwota, bool selected, QColor &background)
{
    double value = 0;
    // Text that does not parse, zero and positive amounts all return false and leave background
    // untouched. A negative amount such as -5 gives 192,192,192, or 128,128,128 on the selected
    // row.
    if (!text::parseNumber(kwota, value) || value >= 0)
        return false;
    background = selected ? QColor(128, 128, 128) : QColor(192, 192, 192);
    return true;
}

void TKwoty::CellLook(const VelmoDrawCellEvent &e, bool selected, QFont &, QPainter &painter)
{
    // The amount is read by field name from the list's dataset, so this works whatever the column
    // order. The bounds check skips any row the dataset does not hold.
    const int kwota = List->fieldIndex(QStringLiteral("Kwota"));
    QColor background;
    if (kwota >= 0 && e.row >= 0 && e.row < List->recordCount() &&
        NegativeLook(List->text(e.row, kwota), selected, background))
        painter.setBrush(background);
}
