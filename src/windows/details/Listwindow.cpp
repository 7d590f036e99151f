/*
 * The base window for a list of one table's rows that are bound to an area of the details session.
 * Build creates the actions, menu, toolbar, grid, navigator and status bar, and the derived
 * constructor must then call Init to bind the query, the transaction, the statements query and the
 * select. Adding and editing run a row dialog whose OK comes back to StoreRow. StoreRow draws a
 * new key or checks that the row is unchanged, then runs the derived class's statement in the
 * area's transaction. Deleting makes the same check. After each of these the rows are read again,
 * with keyToShow_ chosen as the current row.
 */
#include "Listwindow.h"

#include "platform/ui/errors.h"
#include "cases/Desk.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "cases/Rowcheck.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"
#include "widgets/Menus.h"
#include "widgets/Modal.h"
#include "widgets/Names.h"
#include "widgets/Reconnect.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
// One message for a failed add, shared by StoreRow and storeRow.
const QString kAddFailed = QStringLiteral("Wystąpił błąd podczas dodawania wpisu do bazy.");
}

TListWindow::TListWindow(QWidget *owner, const QString &prefix, const QString &lp, ListKind kind)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      kind_(kind), caseLp_(lp)
{
    setModal(true);
    // Build only creates the controls. No rows are read until the derived constructor calls Init.
    Build(prefix);
}

void TListWindow::Build(const QString &prefix)
{
    // Each action shows its shortcut in the menu text. It is named "Action" plus the prefix plus
    // its name, so the prefix "TerminyProcesowe" and "Dodaj" give "ActionTerminyProcesoweDodaj".
    // Every trigger runs through ui::guarded, and the action is added to the window so its
    // shortcut works anywhere in it.
    auto action = [this, &prefix](const QString &text, const char *key, const QString &name,
                                  void (TListWindow::*run)()) {
        const QKeySequence shortcut(QString::fromLatin1(key));
        auto *a = new QAction(MenuItemText(text, shortcut), this);
        a->setShortcut(shortcut);
        a->setObjectName(QStringLiteral("Action") + prefix + name);
        connect(a, &QAction::triggered, this, [this, run] { ui::guarded([&] { (this->*run)(); }); });
        addAction(a);
        return a;
    };
    ActionDodaj =
        action(QStringLiteral("&Dodaj pozycję"), "Ctrl+D", QStringLiteral("Dodaj"), &TListWindow::DodajExecute);
    ActionEdytuj =
        action(QStringLiteral("&Edytuj pozycję"), "Ctrl+E", QStringLiteral("Edytuj"), &TListWindow::EdytujExecute);
    ActionUsun = action(QStringLiteral("&Usuń pozycję"), "Ctrl+U", QStringLiteral("Usun"), &TListWindow::UsunExecute);
    ActionZamknij =
        action(QStringLiteral("&Zamknij okno"), "Ctrl+Z", QStringLiteral("Zamknij"), &TListWindow::ZamknijExecute);

    menuBar_ = new QMenuBar(this);
    Akcja = menuBar_->addMenu(QStringLiteral("&Akcja"));
    Akcja->addAction(ActionDodaj);
    Akcja->addAction(ActionEdytuj);
    Akcja->addAction(ActionUsun);
    Akcja->addSeparator();
    Akcja->addAction(ActionZamknij);

    toolBar_ = new QToolBar(this);
    // The toolbar buttons only trigger the menu's actions. They take no focus, so keyboard focus
    // stays in the grid.
    auto button = [this](const QString &text, QAction *run) {
        auto *b = new QToolButton(toolBar_);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, run, &QAction::trigger);
        toolBar_->addWidget(b);
        return b;
    };
    closeButton_ = button(QStringLiteral("Zamknij"), ActionZamknij);
    addButton_ = button(QStringLiteral("Dodaj"), ActionDodaj);
    editButton_ = button(QStringLiteral("Edytuj"), ActionEdytuj);
    deleteButton_ = button(QStringLiteral("Usuń"), ActionUsun);
    // This must run after the buttons exist, because it enables or disables them along with the
    // actions.
    applyWriteRights();
    // The program's route back to a lost server: the commands that write
    // wait for the connection, and the rows are read anew once it is back.
    connect(&reconnect::notifier(), &reconnect::Notifier::lostChanged, this, &TListWindow::applyWriteRights);
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this,
            [this] { ui::guarded([this] { RefreshList(); }); });

    rowsGrid_ = new VelmoGrid(this);
    QFont gridFont = rowsGrid_->font();
    gridFont.setPointSize(12);
    rowsGrid_->setFont(gridFont);
    QFont titles = gridFont;
    titles.setPointSize(11);
    titles.setBold(true);
    rowsGrid_->setTitleFont(titles);
    // Default drawing is off, so every cell goes through DrawCell and the derived CellLook.
    rowsGrid_->setDefaultDrawing(false);
    rowsGrid_->setDrawCellHandler([this](VelmoDrawCellEvent &e) { DrawCell(e); });
    rowsGrid_->setCellText([this](int row, int column, const QString &value) { return CellText(row, column, value); });
    rowsGrid_->setWheelHandler([this](VelmoWheelEvent &e) { VelmoGridWheel(rowsGrid_, e); });
    connect(rowsGrid_, &VelmoGrid::dblClick, ActionEdytuj, &QAction::trigger);
    // A column dragged elsewhere goes back at once: the order never changes.
    QHeaderView *header = rowsGrid_->horizontalHeader();
    header->setSectionsMovable(true);
    // Moving a section back emits sectionMoved again, and snapping_ makes that second call return
    // at once. For example, a drag from 2 to 4 calls moveSection(4, 2), whose own signal is
    // ignored.
    connect(header, &QHeaderView::sectionMoved, this, [this, header](int, int from, int to) {
        if (snapping_)
            return;
        snapping_ = true;
        header->moveSection(to, from);
        snapping_ = false;
    });

    navigator_ = new VelmoNavigator(this);

    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    captionPanel_ = new QLabel(statusBar_);
    captionPanel_->setAlignment(Qt::AlignCenter);
    countPanel_ = new QLabel(statusBar_);
    statusBar_->addWidget(captionPanel_);
    statusBar_->addWidget(countPanel_);

    // top_ is an empty layout between the toolbar and the grid.
    top_ = new QVBoxLayout;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setMenuBar(menuBar_);
    layout->addWidget(toolBar_);
    layout->addLayout(top_);
    layout->addWidget(rowsGrid_, 1);
    layout->addWidget(navigator_, 0, Qt::AlignLeft);
    layout->addWidget(statusBar_);

    SetObjectNames({{menuBar_, "menuBar"},
                    {Akcja, "Akcja"},
                    {toolBar_, "toolBar"},
                    {closeButton_, "closeButton"},
                    {addButton_, "addButton"},
                    {editButton_, "editButton"},
                    {deleteButton_, "deleteButton"},
                    {rowsGrid_, "rowsGrid"},
                    {navigator_, "navigator"},
                    {statusBar_, "statusBar"},
                    {captionPanel_, "captionPanel"},
                    {countPanel_, "countPanel"}});
}

// The query, the area and the statements query all come from the session's RowList. The query is
// closed before its SQL is replaced. Lp_sprawy is bound only when a case key was given, so every
// select used with a case must name that parameter. The grid's columns are replaced entirely by
// the given ones.
void TListWindow::Init(const store::RowList &rows, const QStringList &select, const QList<VelmoColumn> &columns)
{
    List = rows.query;
    Area = rows.area;
    Statements = rows.statements;
    sql::DataSource *source = rows.source;
    TDM::CloseQuery(List);
    List->clearSql();
    List->setTransaction(Area);
    List->setSql(select);
    if (!caseLp_.isEmpty())
        List->setParam(QStringLiteral("Lp_sprawy"), caseLp_);
    rowsGrid_->setDataSource(source);
    navigator_->setDataSource(source);
    rowsGrid_->clearColumns();
    for (const VelmoColumn &c : columns)
        rowsGrid_->addColumn(c);
    setWindowTitle(Caption());
    captionPanel_->setText(Caption());
    RefreshList();
}

int TListWindow::RowCount() const
{
    // Zero when no query is bound or it is closed. CurrentRow then gives -1, and CurrentField
    // gives empty text.
    return List && List->isOpen() ? List->recordCount() : 0;
}

int TListWindow::CurrentRow() const
{
    return RowCount() > 0 ? List->currentRow() : -1;
}

QString TListWindow::CurrentField(const QString &field) const
{
    if (RowCount() == 0 || List->currentRow() < 0)
        return {};
    return List->fieldText(field);
}

QString TListWindow::CurrentKey() const
{
    return CurrentField(QStringLiteral("Lp"));
}

// An empty refusal means writing is allowed, and the empty tooltip then clears any earlier reason.
// This runs again every time the notifier reports a change in whether the server is lost.
void TListWindow::applyWriteRights()
{
    // A person who may only read sees the rows; changing them is not theirs,
    // nor anyone's while the server is lost.
    const QString refusal = cases::WriteRefusal();
    for (QAction *a : {ActionDodaj, ActionEdytuj, ActionUsun}) {
        a->setEnabled(refusal.isEmpty());
        a->setToolTip(refusal);
    }
    for (QToolButton *b : {addButton_, editButton_, deleteButton_}) {
        b->setEnabled(refusal.isEmpty());
        b->setToolTip(refusal);
    }
}

// Every row is fetched, so the count is complete. The first row is current unless a row whose Lp
// equals keyToShow_ is found, and then that row is current. Three rows show "Pozycji: 3".
void TListWindow::RefreshList()
{
    ui::BusyCursor busy;
    // The rows stay as last shown when the server is found gone.
    cases::CheckServer();
    TDM::CloseQuery(List);
    List->prepare();
    List->open();
    List->fetchAll();
    List->first();
    const int lp = List->fieldIndex(QStringLiteral("Lp"));
    for (int row = 0; row < List->recordCount(); ++row) {
        if (List->text(row, lp) == keyToShow_) {
            List->moveTo(row);
            break;
        }
    }
    rowsGrid_->viewport()->update();
    countPanel_->setText(QStringLiteral("Pozycji: ") + QString::number(List->recordCount()));
    AfterRefresh();
}

bool TListWindow::event(QEvent *event)
{
    // Each time the window becomes active, the caption is set again and the grid takes focus.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TListWindow::FormActivate()
{
    setWindowTitle(Caption());
    captionPanel_->setText(Caption());
    rowsGrid_->setFocus();
}

QStringList TListWindow::DeleteLines() const
{
    // The default delete, keyed by Lp in the derived Table().
    return {QStringLiteral("DELETE from ") + Table() + QStringLiteral(" where Lp = :Lp")};
}

QString TListWindow::UpdateSentence() const
{
    return QStringLiteral("Wystąpił błąd podczas edytowania wpisu w bazie.");
}

void TListWindow::ZamknijExecute()
{
    accept();
}

TRowDialog::Outcome TListWindow::StoreRow(TRowDialog &dialog, QString &key)
{
    // Whether this is an add is read before the try, so the right message can be chosen after the
    // connection is lost.
    const bool add = dialog.mode() == TRowDialog::Mode::Add;
    try {
        return storeRow(dialog, key);
    } catch (const sql::ConnectionLost &lost) {
        // The area's transaction went with the server, and this row with
        // it: the dialog stays open with what was typed, for the same "OK"
        // once connected again.
        ui::showFailure(add ? kAddFailed : UpdateSentence(), lost);
        return TRowDialog::Outcome::Stay;
    }
}

// For an add, Lp and, with a case, Lp_sprawy come first, followed by the dialog's values. For an
// edit, the dialog's values come first and the key given at setup is appended as Lp. An edit first
// checks that the row still matches editedAsRead_, so another desk's change is not overwritten.
TRowDialog::Outcome TListWindow::storeRow(TRowDialog &dialog, QString &key)
{
    ui::BusyCursor busy;
    sql::Query *q = Statements;
    const bool add = dialog.mode() == TRowDialog::Mode::Add;
    cases::TextParams params;
    if (add) {
        try {
            key = cases::NextKey(q, Area, Generator());
            TDM::CloseQuery(q);
        } catch (const sql::ConnectionLost &) {
            throw;
        } catch (const std::exception &e) {
            // Nothing was inserted: the dialog stays open with what was typed.
            try {
                TDM::CloseQuery(q);
            } catch (const std::exception &) {
            }
            ui::error(ui::exceptionText(e), &dialog);
            return TRowDialog::Outcome::Stay;
        }
        params = {{QStringLiteral("Lp"), key}};
        if (!caseLp_.isEmpty())
            params.append({QStringLiteral("Lp_sprawy"), caseLp_});
    }
    params += dialog.Values();
    if (!add)
        params.append({QStringLiteral("Lp"), key});
    // The database undoes a failed statement by itself; the transaction and
    // the user's earlier changes in it stay.
    std::optional<QString> failure;
    if (!add)
        failure = CheckRow(key, editedColumns_, editedAsRead_, UpdateSentence());
    if (!failure)
        failure = cases::RunStatement(q, Area, add ? InsertLines() : UpdateLines(), params,
                                      add ? kAddFailed : UpdateSentence());
    // The statements query is closed whether or not the statement failed.
    TDM::CloseQuery(q);
    if (!failure)
        return TRowDialog::Outcome::Stored;
    ui::error(*failure, &dialog);
    return TRowDialog::Outcome::Failed;
}

int TListWindow::RunDialog(TRowDialog::Mode mode)
{
    // An edit records the current key and a snapshot of the row before filling the dialog. An add
    // passes empty text, and storeRow fills the key in.
    const auto fill = [this, mode](TRowDialog &dialog) {
        QString key;
        if (mode == TRowDialog::Mode::Edit) {
            key = CurrentKey();
            editedAsRead_ = CurrentValues(editedColumns_);
            FillDialog(dialog);
        }
        dialog.setup(key, [this](TRowDialog &d, QString &k) { return StoreRow(d, k); });
    };
    const auto closed = [this](TRowDialog &dialog, int result) {
        // After OK the stored row (for an add, the new one) becomes current. Otherwise the row
        // that was current stays current. While the connection is lost the list is not read again.
        keyToShow_ = result == QDialog::Accepted ? dialog.key() : CurrentKey();
        // While the server is lost the rows stay as last shown.
        if (!cases::ConnectionLost())
            RefreshList();
        DialogClosed(dialog, result);
        rowsGrid_->setFocus();
    };
    return RunModal<TRowDialog>(
        {.create = [this, mode] { return CreateDialog(mode); }, .prepare = fill, .closed = closed});
}

void TListWindow::DodajExecute()
{
    RunDialog(TRowDialog::Mode::Add);
}

void TListWindow::EdytujExecute()
{
    // With no rows there is nothing to edit.
    if (RowCount() == 0) {
        ui::warning(QStringLiteral("Brak pozycji w tabeli"), this);
        return;
    }
    RunDialog(TRowDialog::Mode::Edit);
}

void TListWindow::UsunExecute()
{
    if (RowCount() == 0) {
        ui::warning(QStringLiteral("Brak pozycji w tabeli"), this);
        return;
    }
    if (ui::showMessage({QStringLiteral("Czy na pewno chcesz usunąć pozycję?"), QStringLiteral("Uwaga"),
                         ui::Icon::Question, ui::Yes | ui::No, this}) != ui::Yes)
        return;
    // The 1-based position of the removed row, passed to Deleted together with whether the removal
    // failed.
    const int position = List->currentRow() + 1;
    const QString key = CurrentKey();
    QStringList columns;
    // The snapshot that CheckRow compares the locked row against.
    const QList<QVariant> asRead = CurrentValues(columns);
    const QString sentence = QStringLiteral("Wystąpił błąd podczas usuwania wybranej pozycji.");
    std::optional<QString> failure;
    try {
        ui::BusyCursor busy;
        // A row changed by another desk since it was shown is not removed
        // with their change; one they removed already is said so.
        failure = CheckRow(key, columns, asRead, sentence);
        if (!failure)
            failure = cases::RunStatement(Statements, Area, DeleteLines(), {{QStringLiteral("Lp"), key}}, sentence);
        TDM::CloseQuery(Statements);
    } catch (const sql::ConnectionLost &lost) {
        // The row stays; once connected again the list is read anew.
        ui::showFailure(sentence, lost);
        return;
    }
    if (failure)
        ui::error(*failure, this);
    // After a successful delete no row has this key, so the first row becomes current. After a
    // failure the same row stays current.
    keyToShow_ = key;
    RefreshList();
    Deleted(position, failure.has_value());
    rowsGrid_->setFocus();
}

// The current row's fields, each as text, with their names put in columns in the same order. A
// field named LP is left out. Both lists are empty when no row is current.
QList<QVariant> TListWindow::CurrentValues(QStringList &columns) const
{
    columns.clear();
    QList<QVariant> values;
    const int row = CurrentRow();
    if (row < 0)
        return values;
    for (int c = 0; c < List->fieldCount(); ++c) {
        const QString name = List->fieldName(c);
        if (name == QStringLiteral("LP"))
            continue;
        columns << name;
        values << QVariant(List->text(row, c));
    }
    return values;
}

// The row is locked and compared with the snapshot. Only the AsRead state lets the change go
// ahead. Any other state, or an SQL error, becomes a failure text built on the given sentence.
std::optional<QString> TListWindow::CheckRow(const QString &key, const QStringList &columns,
                                             const QList<QVariant> &asRead, const QString &sentence)
{
    try {
        const cases::RowState state = cases::LockRowAsRead(Area, Table(), QStringLiteral("Lp"), key, columns, asRead);
        if (state == cases::RowState::AsRead)
            return std::nullopt;
        return cases::FailureText(sentence, cases::RowStateText(state, false));
    } catch (const sql::Error &e) {
        return cases::FailureText(sentence, e.message());
    }
}

void TListWindow::DrawCell(VelmoDrawCellEvent &e)
{
    // Each cell's text is centred, and CellLook may change the font or pen before it is drawn.
    VelmoDrawCentredCell(e, e.text,
                         [this, &e](bool selected, QFont &font) { CellLook(e, selected, font, *e.painter); });
}
