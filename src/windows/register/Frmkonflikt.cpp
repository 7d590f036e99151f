/*
 * Conflict-of-interest dialog. The parties register (ConflictRegister) is read into its query,
 * shown through one DataSource in a case-list grid, and each change of the search box narrows the
 * grid to the query rows Search returns. Before each read or search the current case and side are
 * captured, and they are made current again when still listed. Enter and the arrow keys in the box
 * act on the grid; a case opens through the CaseList's observers, and the parties are read anew
 * afterwards. Printing and spreadsheet export take the found rows as shown.
 */
#include "Frmkonflikt.h"

#include "cases/Desk.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "register/Caselist.h"
#include "widgets/Caselistgrid.h"
#include "store/Datamodule.h"
#include "widgets/Gridexport.h"
#include "widgets/Reconnect.h"
#include "widgets/Routes.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TKonflikt *Konflikt = nullptr;

TKonflikt::TKonflikt(QWidget *owner, CaseList *list)
    : QDialog(owner), list_(list), parties_(std::make_unique<cases::ConflictRegister>())
{
    setObjectName(QStringLiteral("Konflikt"));
    setWindowTitle(QStringLiteral("Sprawdzenie konfliktu interesów"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *top = new QHBoxLayout;
    lbSzukaj = new QLabel(QStringLiteral("&Nazwisko, imię lub firma:"), this);
    lbSzukaj->setObjectName(QStringLiteral("lbSzukaj"));
    eSzukaj = new QLineEdit(this);
    eSzukaj->setObjectName(QStringLiteral("eSzukaj"));
    // TypedLimit caps what can be typed into the box.
    eSzukaj->setMaxLength(cases::ConflictRegister::TypedLimit);
    eSzukaj->setClearButtonEnabled(true);
    // The filter lets Enter and the arrow and page keys typed in the box act on the grid
    // (eventFilter).
    eSzukaj->installEventFilter(this);
    lbSzukaj->setBuddy(eSzukaj);
    top->addWidget(lbSzukaj);
    top->addWidget(eSzukaj, 1);
    layout->addLayout(top);

    // The grid's cell drawing and its open-case action both call back into this dialog.
    casesGrid_ = MakeCaseListGrid(
        this, [this](VelmoDrawCellEvent &e) { casesGridDrawColumnCell(e); }, [this] { OpenCaseDetails(); });
    layout->addWidget(casesGrid_, 1);

    auto *bottom = new QHBoxLayout;
    lbLiczba = new QLabel(this);
    lbLiczba->setObjectName(QStringLiteral("lbLiczba"));
    btnDrukuj = new QPushButton(QStringLiteral("&Drukuj..."), this);
    btnDrukuj->setObjectName(QStringLiteral("btnDrukuj"));
    btnArkusz = new QPushButton(QStringLiteral("Eksport do &arkusza..."), this);
    btnArkusz->setObjectName(QStringLiteral("btnArkusz"));
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    // With autoDefault off no button is pressed by Enter; eventFilter gives Enter in the box its
    // meaning instead.
    for (QPushButton *b : {btnDrukuj, btnArkusz, btnZamknij})
        b->setAutoDefault(false);
    bottom->addWidget(lbLiczba, 1);
    bottom->addWidget(btnDrukuj);
    bottom->addWidget(btnArkusz);
    bottom->addWidget(btnZamknij);
    layout->addLayout(bottom);

    // Every keystroke runs a search; ui::guarded keeps an exception from leaving the slot.
    connect(eSzukaj, &QLineEdit::textChanged, this, [this] { ui::guarded([this] { eSzukajChange(); }); });
    connect(btnDrukuj, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnDrukujClick(); }); });
    connect(btnArkusz, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnArkuszClick(); }); });
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::reject);

    // source_ is made once from the register's query and must exist before LoadParties attaches
    // it; it is attached again after every read.
    source_ = std::make_unique<sql::DataSource>(parties_->query());
    SetupColumns();

    resize(1000, 520);
    if (QScreen *screen = owner ? owner->screen() : nullptr)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    setTabOrder(eSzukaj, casesGrid_);
    setTabOrder(casesGrid_, btnDrukuj);
    setTabOrder(btnDrukuj, btnArkusz);
    setTabOrder(btnArkusz, btnZamknij);
    eSzukaj->setFocus();
    // The program's route back to a lost server: what was read of the
    // parties is read anew once it is back, the search kept.
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this,
            [this] { ui::guarded([this] { LoadParties(); }); });
    // The first read runs inside the constructor, so its failure throws to whoever creates the
    // dialog.
    LoadParties();
}

// Child widgets are deleted in the QWidget destructor, after this class's members are gone, so the
// grid is detached here while source_ and parties_ still exist.
TKonflikt::~TKonflikt()
{
    // The grid lets go of the rows before they go.
    casesGrid_->setDataSource(nullptr);
}

void TKonflikt::SetupColumns()
{
    struct Column {
        const char *field;
        const char *title;
        int width;
    };
    // The fields the cells are made from; each cell shows its text of the
    // list (ConflictRegister::Text), in the order of Column.
    const Column columns[] = {
        {"Kolejnosc", "Strona", 70},           {"ZO", "ZO", 64},
        {"Nazwa", "Osoba lub firma", 190},     {"Sygnatura1", "Sygnatury", 150},
        {"Druga_strona", "Druga strona", 210}, {"Rodzaj_sprawy", "Rodzaj sprawy", 130},
        {"Data_komornika", "Komornik", 110},
    };
    casesGrid_->clearColumns();
    for (const Column &c : columns)
        casesGrid_->addColumn({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, Qt::AlignCenter});
    // The grid row is mapped to the query row through sourceRow, because the row filter hides
    // rows. The grid column index is cast directly to ConflictRegister::Column, so the columns
    // above must stay in that enum's order.
    casesGrid_->setCellText([this](int row, int column, const QString &) {
        return parties_->Text(casesGrid_->gridModel()->sourceRow(row), cases::ConflictRegister::Column(column));
    });
}

// ---------------------------------------------------------------- the list

void TKonflikt::LoadParties()
{
    // The current case and side are taken while the old rows are still there. As in
    // CaseList::Load, the server is checked before the grid lets go of its rows, and the grid
    // stays detached while the register reads.
    ui::BusyCursor busy;
    const CaseSide current = CurrentCaseSide();
    cases::CheckServer();
    casesGrid_->setDataSource(nullptr);
    parties_->Load();
    casesGrid_->setDataSource(source_.get());
    SearchKeeping(current);
}

void TKonflikt::Search()
{
    // Like LoadParties without the read: the current row is kept when it is still found.
    SearchKeeping(CurrentCaseSide());
}

TKonflikt::CaseSide TKonflikt::CurrentCaseSide() const
{
    const sql::Query *q = parties_->query();
    // Empty when the query is closed or the grid has no current row, as after a search that found
    // nothing.
    if (!q->isOpen() || q->currentRow() < 0 || casesGrid_->gridModel()->currentRow() < 0)
        return {};
    return {parties_->CaseLp(q->currentRow()), parties_->SideOf(q->currentRow())};
}

void TKonflikt::SearchKeeping(const CaseSide &current)
{
    // A search through the word index may read the rows anew: the row kept
    // is found by its case and side.
    found_ = parties_->Search(eSzukaj->text());
    sql::Query *q = parties_->query();
    VelmoGridModel *model = casesGrid_->gridModel();
    // Only the query rows in found_ stay visible in the grid.
    model->setRowFilter(found_);
    // The current row stays when it is still listed; else the first one.
    int chosen = found_.empty() ? -1 : found_.front();
    if (!current.lp.isEmpty()) {
        for (int row : found_) {
            if (parties_->CaseLp(row) == current.lp && parties_->SideOf(row) == current.side) {
                chosen = row;
                break;
            }
        }
    }
    // The query moves only when the chosen row differs or the grid shows no current row, so a
    // repeated search leaves the cursor where it is.
    if (chosen >= 0 && (chosen != q->currentRow() || model->currentRow() < 0))
        q->moveTo(chosen);
    lbLiczba->setText(QStringLiteral("Pozycji: ") + QString::number(found_.size()));
    // Print and export are enabled only while rows are listed.
    btnDrukuj->setEnabled(!found_.empty());
    btnArkusz->setEnabled(!found_.empty());
}

QString TKonflikt::CurrentCaseLp() const
{
    const sql::Query *q = parties_->query();
    // Unlike CurrentCaseSide, only the grid's current row is checked here.
    if (!q->isOpen() || casesGrid_->gridModel()->currentRow() < 0)
        return {};
    return parties_->CaseLp(q->currentRow());
}

int TKonflikt::RowCount() const
{
    // The rows found by the box, not every party read.
    return int(found_.size());
}

QString TKonflikt::CountText() const
{
    return lbLiczba->text();
}

void TKonflikt::eSzukajChange()
{
    Search();
}

// ---------------------------------------------------------------- the grid

void TKonflikt::casesGridDrawColumnCell(VelmoDrawCellEvent &e)
{
    DrawCaseListCell(e);
}

bool TKonflikt::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid opens the case (MakeCaseListGrid); so it does in the box.
    if (event->type() == QEvent::KeyPress && watched == eSzukaj) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui::guarded([this] { OpenCaseDetails(); });
            // Returning true keeps the key from reaching the box.
            return true;
        }
        // From the box the arrows and page keys move through the list.
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_PageDown ||
            key->key() == Qt::Key_PageUp) {
            casesGrid_->setFocus();
            // A new key event with the same type, key and modifiers is sent to the grid, which has
            // just taken the focus, so the list moves as if the key had been pressed there.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(casesGrid_, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TKonflikt::OpenCaseDetails()
{
    // Without a current case nothing opens and nothing is read again.
    const QString lp = CurrentCaseLp();
    if (lp.isEmpty())
        return;
    // RequestDetails tells the list's observers; TMain, an observer of its list, opens the details
    // dialog in notifyDetailsRequested.
    if (list_)
        list_->RequestDetails(lp);
    // The case's parties may have changed.
    LoadParties();
    // The focus goes back to the grid after the read.
    casesGrid_->setFocus();
}

// ---------------------------------------------------------------- printing

void TKonflikt::btnDrukujClick()
{
    // With nothing found there is nothing to print.
    if (found_.empty())
        return;
    // The rows come from a callback: each found row in list order, one cell per grid column from
    // ConflictRegister::Text, with the box's text passed alongside.
    Routes().PrintConflict(
        this,
        [this] {
            // The rows as the list shows them.
            QList<QStringList> rows;
            for (int row : found_) {
                QStringList cells;
                for (int c = 0; c < casesGrid_->columnCount(); ++c)
                    cells << parties_->Text(row, cases::ConflictRegister::Column(c));
                rows << cells;
            }
            return rows;
        },
        eSzukaj->text());
}

void TKonflikt::btnArkuszClick()
{
    // GridTable reads the grid itself, so the workbook holds only the rows the filter shows, in
    // their columns.
    ExportSheet(this, GridTable(*casesGrid_),
                {QStringLiteral("Eksport do arkusza"), QStringLiteral("konflikt.xlsx"), QStringLiteral("Konflikt")});
}
