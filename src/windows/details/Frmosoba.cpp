/*
 * Sets up the shared list window for a case's plaintiffs or defendants, adding a Firma check box
 * and an editable display text above the grid. The display text holds one piece per row, in Lp
 * order. After an add, an edit or a delete, the matching piece is appended, replaced or removed
 * through the cases display-text helpers. A failed database write instead restores the text last
 * given to SetDisplayText. The Firma box shows or hides the company-name column, and its state
 * goes to the add and edit dialogs.
 */
#include "Frmosoba.h"

#include "store/Detailssession.h"
#include "cases/Displaytext.h"
#include "details/Frmosobadodaj.h"
#include "details/Frmosobaedytuj.h"
#include "platform/sql/sql.h"
#include "platform/ui/messages.h"
#include "widgets/Names.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

TOsoba *Osoba = nullptr;

TOsoba::TOsoba(QWidget *owner, const store::DetailsSession &session, bool firma, const QString &lp, ListKind kind)
    : TListWindow(owner, QStringLiteral("Osoba"), lp, kind)
{
    setObjectName(QStringLiteral("Osoba"));
    resize(560, 400);
    QFont bar = statusBar_->font();
    bar.setPointSize(10);
    bar.setBold(true);
    statusBar_->setFont(bar);
    captionPanel_->setFixedWidth(100);
    countPanel_->setMinimumWidth(50);

    companyBox_ = new QGroupBox(this);
    cbFirma = new QCheckBox(QStringLiteral("Firma"), companyBox_);
    cbFirma->setChecked(firma);
    (new QHBoxLayout(companyBox_))->addWidget(cbFirma);
    displayBox_ = new QGroupBox(QStringLiteral("Wyświetlanie"), this);
    eWyswietlanie = new QLineEdit(displayBox_);
    QFont font = eWyswietlanie->font();
    font.setPointSize(10);
    eWyswietlanie->setFont(font);
    (new QHBoxLayout(displayBox_))->addWidget(eWyswietlanie);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(companyBox_);
    row->addWidget(displayBox_, 1);
    TopLayout()->addLayout(row);
    connect(cbFirma, &QCheckBox::clicked, this, &TOsoba::cbFirmaClick);
    SetObjectNames({{displayBox_, "displayBox"},
                    {eWyswietlanie, "eWyswietlanie"},
                    {companyBox_, "companyBox"},
                    {cbFirma, "cbFirma"}});

    // The parties in the order they were added, which is the order of their
    // pieces in the display text.
    Init(session.Persons(IsPowod()),
         {QStringLiteral("Select Lp, Nazwa, Nazwisko, Imie from ") + Table(),
          QStringLiteral("where Lp_sprawy = :Lp_sprawy"), QStringLiteral("order by Lp")},
         {{QStringLiteral("Nazwa"), QStringLiteral("Nazwa"), 268, Qt::AlignCenter},
          {QStringLiteral("Nazwisko"), QStringLiteral("Nazwisko"), firma ? 134 : 268, Qt::AlignCenter},
          {QStringLiteral("Imie"), QStringLiteral("Imię"), firma ? 134 : 268, Qt::AlignCenter}});
    // The company-name column is shown only in company mode.
    rowsGrid_->setColumnHidden(0, !firma);
}

bool TOsoba::IsPowod() const
{
    return kind_ == ListKind::Powod;
}

QString TOsoba::Table() const
{
    return IsPowod() ? QStringLiteral("Powods") : QStringLiteral("Pozwani");
}

bool TOsoba::Firma() const
{
    return cbFirma->isChecked();
}

QString TOsoba::Caption() const
{
    return IsPowod() ? QStringLiteral("Powod") : QStringLiteral("Pozwany");
}

void TOsoba::SetDisplayText(const QString &current, const QString &initial)
{
    eWyswietlanie->setText(current);
    // Puts the cursor at the start, so the beginning of a long text stays in view.
    eWyswietlanie->setCursorPosition(0);
    // Kept apart from the shown text, so that a failed write can put it back.
    initialText_ = initial;
}

QString TOsoba::DisplayText() const
{
    return eWyswietlanie->text();
}

void TOsoba::cbFirmaClick()
{
    // Each branch runs only when the check box and the column disagree, so a click that changes
    // nothing is skipped. Hiding gives each name column half of the company column's width;
    // showing takes half of each name column back. For example, name columns of 201 and 201 give
    // up 100 each, and the company column gets 200. The total width changes by at most one pixel
    // of rounding.
    const bool hidden = rowsGrid_->isColumnHidden(0);
    if (!Firma() && !hidden) {
        const int half = rowsGrid_->columnWidth(0) / 2;
        rowsGrid_->setColumnWidth(1, rowsGrid_->columnWidth(1) + half);
        rowsGrid_->setColumnWidth(2, rowsGrid_->columnWidth(2) + half);
        rowsGrid_->setColumnHidden(0, true);
    } else if (Firma() && hidden) {
        rowsGrid_->setColumnHidden(0, false);
        const int half1 = rowsGrid_->columnWidth(1) / 2;
        const int half2 = rowsGrid_->columnWidth(2) / 2;
        rowsGrid_->setColumnWidth(1, rowsGrid_->columnWidth(1) - half1);
        rowsGrid_->setColumnWidth(2, rowsGrid_->columnWidth(2) - half2);
        rowsGrid_->setColumnWidth(0, half1 + half2);
    }
}

TRowDialog *TOsoba::CreateDialog(TRowDialog::Mode mode)
{
    if (mode == TRowDialog::Mode::Add)
        return new TOsobaDodaj(this, kind_, Firma());
    // Firma() is passed so the dialog knows whether the company name is in use.
    return new TOsobaEdytuj(this, kind_, Firma());
}

void TOsoba::FillDialog(TRowDialog &dialog)
{
    // The company name is filled in person mode too, so that it is written
    // back unchanged and stays part of the piece.
    static_cast<TOsobaRowDialog &>(dialog).SetRow(CurrentField(QStringLiteral("Nazwa")),
                                                  CurrentField(QStringLiteral("Nazwisko")),
                                                  CurrentField(QStringLiteral("Imie")));
}

QString TOsoba::Generator() const
{
    return IsPowod() ? QStringLiteral("G_Powods") : QStringLiteral("G_Pozwani");
}

QStringList TOsoba::InsertLines() const
{
    return {QStringLiteral("INSERT INTO ") + Table(), QStringLiteral("(Lp, Lp_sprawy, Nazwa, Nazwisko, Imie)"),
            QStringLiteral("VALUES(:Lp, :Lp_sprawy, :Nazwa, :Nazwisko, :Imie)")};
}

QStringList TOsoba::UpdateLines() const
{
    return {QStringLiteral("UPDATE ") + Table(), QStringLiteral("SET Nazwa = :Nazwa, Nazwisko = :Nazwisko,"),
            QStringLiteral("Imie = :Imie where Lp = :Lp")};
}

QString TOsoba::UpdateSentence() const
{
    return QStringLiteral("Wystąpił błąd podczas edycji wpisu w bazie.");
}

void TOsoba::Mismatch()
{
    ui::warning(QStringLiteral("Nie potrafię poprawić wyświetlania"), this);
}

void TOsoba::DialogClosed(TRowDialog &dialog, int result)
{
    // The failure is checked first, so the initial text comes back whatever result the dialog
    // closed with.
    if (dialog.failed()) {
        eWyswietlanie->setText(initialText_);
        return;
    }
    if (result != QDialog::Accepted)
        return;
    const QString piece = static_cast<TOsobaRowDialog &>(dialog).Piece();
    const QString text = eWyswietlanie->text();
    if (dialog.mode() == TRowDialog::Mode::Add) {
        eWyswietlanie->setText(cases::AppendDisplayPiece(text, piece));
        return;
    }
    // The piece is replaced at the current row's 1-based position among RowCount pieces. No result
    // means the text's pieces do not line up with the rows, and the user is warned instead.
    if (const std::optional<QString> changed =
            cases::ReplaceDisplayPiece(text, piece, List->currentRow() + 1, RowCount()))
        eWyswietlanie->setText(*changed);
    else
        Mismatch();
}

void TOsoba::Deleted(int position, bool failed)
{
    if (failed) {
        eWyswietlanie->setText(initialText_);
        return;
    }
    // The piece at the deleted row's position is removed. No result means the text and the rows do
    // not line up, and the user is warned.
    if (const std::optional<QString> changed = cases::RemoveDisplayPiece(eWyswietlanie->text(), position, RowCount()))
        eWyswietlanie->setText(*changed);
    else
        Mismatch();
}
