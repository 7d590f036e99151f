/*
 * Sets up the shared list window for a case's hearing dates or its file history. kind_ alone picks
 * the table, the caption, the generator and the SQL text, so both lists share one class. The
 * constructor gives Init the session's dataset, the select split into lines with the case
 * parameter, and two visible columns. The other overrides supply the base class with the dialogs
 * and the statements that write a row.
 */
#include "Frmdaty.h"

#include "store/Detailssession.h"
#include "details/Frmdatydodaj.h"
#include "details/Frmdatyedytuj.h"

#include <QLabel>
#include <QStatusBar>

TDaty *Daty = nullptr;

TDaty::TDaty(QWidget *owner, const store::DetailsSession &session, const QString &lp, ListKind kind)
    : TListWindow(owner, QStringLiteral("Daty"), lp, kind)
{
    setObjectName(QStringLiteral("Daty"));
    resize(542, 379);
    QFont bar = statusBar_->font();
    bar.setFamily(QStringLiteral("Tahoma"));
    bar.setPixelSize(13);
    bar.setBold(true);
    statusBar_->setFont(bar);
    captionPanel_->setFixedWidth(150);
    countPanel_->setMinimumWidth(50);
    // Lp is selected but never shown: it is the key that UpdateLines matches on.
    Init(session.Dated(kind_ == ListKind::Historia),
         {QStringLiteral("Select Lp, Data, Notka from ") + Table(), QStringLiteral("Where Lp_sprawy = :Lp_sprawy"),
          QStringLiteral("Order by Data")},
         {{QStringLiteral("Data"), QStringLiteral("Data"), 170, Qt::AlignCenter},
          {QStringLiteral("Notka"), QStringLiteral("Uwagi"), 330, Qt::AlignCenter}});
}

bool TDaty::IsHistoria() const
{
    return kind_ == ListKind::Historia;
}

QString TDaty::Table() const
{
    return IsHistoria() ? QStringLiteral("Historia_akt") : QStringLiteral("Terminy");
}

QString TDaty::Caption() const
{
    return IsHistoria() ? QStringLiteral("Historia akt") : QStringLiteral("Terminy rozpraw");
}

TRowDialog *TDaty::CreateDialog(TRowDialog::Mode mode)
{
    if (mode == TRowDialog::Mode::Add)
        return new TDatyDodaj(this, caseLp_, kind_);
    return new TDatyEdytuj(this, kind_);
}

void TDaty::FillDialog(TRowDialog &dialog)
{
    // Dates carry no amount, so the middle of the three values is an empty string.
    static_cast<TDatedRowDialog &>(dialog).SetRow(CurrentField(QStringLiteral("Data")), QString(),
                                                  CurrentField(QStringLiteral("Notka")));
}

QString TDaty::Generator() const
{
    return IsHistoria() ? QStringLiteral("G_Historia_akt") : QStringLiteral("G_Terminy");
}

QStringList TDaty::InsertLines() const
{
    // The parameter names match the field names in the select, and Lp_sprawy ties the new row to
    // the case.
    return {QStringLiteral("INSERT INTO ") + Table(), QStringLiteral("(Lp, Lp_sprawy, Data, Notka)"),
            QStringLiteral("VALUES(:Lp, :Lp_sprawy, :Data, :Notka)")};
}

QStringList TDaty::UpdateLines() const
{
    return {QStringLiteral("UPDATE ") + Table(), QStringLiteral("SET Data = :Data, Notka = :Notka"),
            QStringLiteral("WHERE Lp = :Lp")};
}
