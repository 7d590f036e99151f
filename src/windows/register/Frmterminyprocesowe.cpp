/*
 * Lists procedural deadlines between two dates, optionally with the overdue ones, and lets the
 * user mark one met, open its case, print the list or export it to a sheet. deadlines_ loads the
 * rows into its query, source_ wraps that query for casesGrid_, and LoadTerminy reloads and then
 * refreshes the two status panels and, through UpdateControls, which commands are enabled.
 * Buttons, keys and menu items all trigger the same window-scoped actions, so each command runs
 * one handler under ui::guarded with one enabled state. The reconnect notifier re-enables commands
 * when the connection state changes and reloads the list once the server is back.
 */
#include "Frmterminyprocesowe.h"

#include "cases/Deadlines.h"
#include "cases/Desk.h"
#include "platform/sql/sql.h"
#include "platform/text/formats.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "register/Caselist.h"
#include "widgets/Caselistgrid.h"
#include "widgets/Datepicker.h"
#include "widgets/Gridexport.h"
#include "widgets/Menus.h"
#include "widgets/Reconnect.h"
#include "widgets/Routes.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

TTerminyProcesowe *TerminyProcesowe = nullptr;

namespace {

// The word an overdue row carries for those who do not see its colour.
const QString kOverdue = QStringLiteral("po terminie");

// The days after today the list reaches by default.
constexpr int kDaysAhead = 14;

} // namespace

// One sequence shared by the action, the menu item's text and the button's tooltip, so the three
// cannot disagree.
QKeySequence TTerminyProcesowe::WykonanoShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W);
}

TTerminyProcesowe::TTerminyProcesowe(QWidget *owner, CaseList *list) : QMainWindow(owner, Qt::Window), list_(list)
{
    setObjectName(QStringLiteral("TerminyProcesowe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Terminy procesowe"));

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(6);
    // The buttons are not auto-default, so focus on one does not make it take Enter, which belongs
    // to the grid.
    auto button = [centre](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, centre);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };

    // The range, the overdue ones, and the commands on the list.
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *lbOd = new QLabel(QStringLiteral("&Od:"), centre);
    lbOd->setObjectName(QStringLiteral("lbOd"));
    dtOd = MakeDatePicker(centre);
    dtOd->setObjectName(QStringLiteral("dtOd"));
    lbOd->setBuddy(dtOd);
    auto *lbDo = new QLabel(QStringLiteral("D&o:"), centre);
    lbDo->setObjectName(QStringLiteral("lbDo"));
    dtDo = MakeDatePicker(centre);
    dtDo->setObjectName(QStringLiteral("dtDo"));
    lbDo->setBuddy(dtDo);
    btnDwaTygodnie = button(QStringLiteral("Najbliższe &14 dni"), "btnDwaTygodnie");
    cbPoTerminie = new QCheckBox(QStringLiteral("Także &po terminie"), centre);
    cbPoTerminie->setObjectName(QStringLiteral("cbPoTerminie"));
    cbPoTerminie->setChecked(true);
    btnWykonano = button(QStringLiteral("&Wykonano"), "btnWykonano");
    btnWykonano->setToolTip(WykonanoTip());
    btnDrukuj = button(QStringLiteral("&Drukuj..."), "btnDrukuj");
    btnArkusz = button(QStringLiteral("Eksport do &arkusza..."), "btnArkusz");
    top->addWidget(lbOd);
    top->addWidget(dtOd);
    top->addSpacing(6);
    top->addWidget(lbDo);
    top->addWidget(dtDo);
    top->addSpacing(6);
    top->addWidget(btnDwaTygodnie);
    top->addSpacing(6);
    top->addWidget(cbPoTerminie);
    top->addStretch(1);
    top->addWidget(btnWykonano);
    top->addWidget(btnDrukuj);
    top->addWidget(btnArkusz);
    layout->addLayout(top);

    // Why the list is empty, in a register without the deadlines' table.
    lbBrakTabeli = new QLabel(centre);
    lbBrakTabeli->setObjectName(QStringLiteral("lbBrakTabeli"));
    lbBrakTabeli->setWordWrap(true);
    lbBrakTabeli->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbBrakTabeli->hide();
    layout->addWidget(lbBrakTabeli);

    casesGrid_ = MakeCaseListGrid(
        centre, [this](VelmoDrawCellEvent &e) { casesGridDrawColumnCell(e); }, [this] { OpenCaseDetails(); });
    // A non-empty note only on overdue rows; others get an empty string.
    casesGrid_->setRowNote([this](int row) { return RowIsOverdue(row) ? kOverdue : QString(); });
    layout->addWidget(casesGrid_, 1);
    setCentralWidget(centre);
    // source_ owns the wrapper and the grid keeps only its pointer, which is why the destructor
    // detaches the grid first.
    source_ = std::make_unique<sql::DataSource>(deadlines_.query());
    casesGrid_->setDataSource(source_.get());
    SetupColumns();

    const std::vector<QLabel *> panels =
        AddStatusPanels(statusBar(), {{QStringLiteral("countPanel"), 200}, {QStringLiteral("rangePanel"), 320}});
    // Panel 0 holds the count, panel 1 the range or the missing-table notice; StatusPanelText
    // reads them by the same indexes.
    std::copy(panels.begin(), panels.end(), panels_.begin());

    // The commands, in the menu with their keys.
    auto action = [this](const char *name, const QKeySequence &shortcut, void (TTerminyProcesowe::*handler)()) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
        return a;
    };
    ActionOtworz = action("ActionOtworz", {}, &TTerminyProcesowe::OpenCaseDetails);
    ActionWykonano = action("ActionWykonano", WykonanoShortcut(), &TTerminyProcesowe::WykonanoExecute);
    ActionDrukuj = action("ActionDrukuj", {}, &TTerminyProcesowe::DrukujExecute);
    ActionArkusz = action("ActionArkusz", {}, &TTerminyProcesowe::ArkuszExecute);
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Termin"));
    menu->setObjectName(QStringLiteral("MenuTermin"));
    // A menu item only names its keys (MenuItemText) and carries no shortcut itself, so a key
    // press fires the command once, through the action; its enabled state follows the command's
    // through enabledChanged.
    auto item = [menu](const QString &caption, QAction *command, const QKeySequence &keys, const char *name) {
        QAction *i = menu->addAction(MenuItemText(caption, keys));
        i->setObjectName(QString::fromLatin1(name));
        i->setEnabled(command->isEnabled());
        connect(i, &QAction::triggered, command, &QAction::trigger);
        connect(command, &QAction::enabledChanged, i, &QAction::setEnabled);
        return i;
    };
    // Enter belongs to the list (MakeCaseListGrid): the item only names it.
    item(QStringLiteral("&Otwórz sprawę"), ActionOtworz, QKeySequence(Qt::Key_Return), "miOtworz");
    item(QStringLiteral("&Wykonano"), ActionWykonano, WykonanoShortcut(), "miWykonano");
    item(QStringLiteral("&Drukuj..."), ActionDrukuj, {}, "miDrukuj");
    item(QStringLiteral("Eksport do &arkusza..."), ActionArkusz, {}, "miArkusz");
    menu->addSeparator();
    QAction *close = menu->addAction(MenuItemText(QStringLiteral("&Zamknij"), QKeySequence(Qt::Key_Escape)));
    close->setObjectName(QStringLiteral("miZamknij"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);

    {
        // The default range runs from today to today plus kDaysAhead (14) days; the signal blocker
        // keeps these two sets from emitting dateChanged.
        const QDate today = ui::today();
        QSignalBlocker a(dtOd), b(dtDo);
        dtOd->setDate(today);
        dtDo->setDate(today.addDays(kDaysAhead));
    }
    // Wraps a member handler into a slot that runs it under ui::guarded.
    auto run = [this](void (TTerminyProcesowe::*handler)()) {
        return [this, handler] { ui::guarded([&] { (this->*handler)(); }); };
    };
    connect(dtOd, &QDateEdit::dateChanged, this, run(&TTerminyProcesowe::dtOdChange));
    connect(dtDo, &QDateEdit::dateChanged, this, run(&TTerminyProcesowe::dtDoChange));
    connect(cbPoTerminie, &QCheckBox::clicked, this, run(&TTerminyProcesowe::cbPoTerminieClick));
    connect(btnDwaTygodnie, &QPushButton::clicked, this, run(&TTerminyProcesowe::btnDwaTygodnieClick));
    connect(btnWykonano, &QPushButton::clicked, ActionWykonano, &QAction::trigger);
    // The program's route back to a lost server: "Wykonano" waits for the
    // connection, and the list is read anew once it is back.
    connect(&reconnect::notifier(), &reconnect::Notifier::lostChanged, this, &TTerminyProcesowe::UpdateControls);
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this, run(&TTerminyProcesowe::LoadTerminy));
    connect(btnDrukuj, &QPushButton::clicked, ActionDrukuj, &QAction::trigger);
    connect(btnArkusz, &QPushButton::clicked, ActionArkusz, &QAction::trigger);

    resize(1090, 600);
    // Centred on the owner's screen; without an owner the window keeps the position the system
    // gives it.
    if (QScreen *screen = owner ? owner->screen() : nullptr)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    setTabOrder(casesGrid_, dtOd);
    setTabOrder(dtOd, dtDo);
    setTabOrder(dtDo, btnDwaTygodnie);
    setTabOrder(btnDwaTygodnie, cbPoTerminie);
    setTabOrder(cbPoTerminie, btnWykonano);
    setTabOrder(btnWykonano, btnDrukuj);
    setTabOrder(btnDrukuj, btnArkusz);
    // The constructor loads nothing itself; commands start from whatever deadlines_ holds now.
    UpdateControls();
    casesGrid_->setFocus();
}

TTerminyProcesowe::~TTerminyProcesowe()
{
    // The grid lets go of the rows before they go.
    casesGrid_->setDataSource(nullptr);
}

void TTerminyProcesowe::SetupColumns()
{
    struct Column {
        const char *field;
        const char *title;
        int width;
    };
    // The field names also drive printing: DrukujExecute reads each row's cells by the grid's
    // columns in this order, so "Uplywa" is cell 0 there.
    const Column columns[] = {
        {"Uplywa", "Upływa", 92},    {"Czynnosc", "Czynność", 200},   {"ZO", "ZO", 60},        {"Powod", "Powód", 180},
        {"Pozwany", "Pozwany", 180}, {"Sygnatura", "Sygnatura", 110}, {"Uwagi", "Uwagi", 200},
    };
    casesGrid_->clearColumns();
    for (const Column &c : columns)
        casesGrid_->addColumn({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, Qt::AlignCenter});
}

// ---------------------------------------------------------------- the list

QDate TTerminyProcesowe::DateFrom() const
{
    return DateRangeFields{dtOd, dtDo}.first();
}

QDate TTerminyProcesowe::DateTo() const
{
    return DateRangeFields{dtOd, dtDo}.last();
}

bool TTerminyProcesowe::WithOverdue() const
{
    return cbPoTerminie->isChecked();
}

void TTerminyProcesowe::SetRange(const QDate &from, const QDate &to)
{
    DateRangeFields{dtOd, dtDo}.set(from, to);
    LoadTerminy();
}

// Used both for the range panel and as the printout's heading, e.g. "Od <from> do <to> oraz po
// terminie" with overdue ones included.
QString TTerminyProcesowe::RangeText() const
{
    QString text =
        QStringLiteral("Od ") + text::dateText(DateFrom()) + QStringLiteral(" do ") + text::dateText(DateTo());
    if (WithOverdue())
        text += QStringLiteral(" oraz po terminie");
    return text;
}

void TTerminyProcesowe::LoadTerminy()
{
    ui::BusyCursor busy;
    sql::Query *q = deadlines_.query();
    // The deadline to keep, or the place of one no longer listed (met).
    const int place = q->isOpen() ? q->currentRow() : -1;
    const QString key = deadlines_.Text(place, "Lp");
    // Read once so the load and the overdue count below use the same day.
    const QDate today = ui::today();
    cases::CheckServer();
    deadlines_.Load(DateFrom(), DateTo(), WithOverdue(), today);
    // After the reload the same deadline is found by its Lp; when it is gone, the cursor moves to
    // its old row clamped to the new end, e.g. place 5 of six rows, one met, five left: min(5, 4)
    // = 4, the last row. A place of 0 leaves the cursor where Load put it.
    if (deadlines_.Present() && !key.isEmpty() && !q->locate(QStringLiteral("Lp"), key, sql::Locate::Exact) &&
        place > 0)
        q->moveTo(std::min(place, deadlines_.Count() - 1));
    casesGrid_->viewport()->update();

    if (!deadlines_.Present()) {
        lbBrakTabeli->setText(cases::DeadlinesMissingText());
        panels_[0]->setText(QStringLiteral("Terminów: 0"));
        panels_[1]->setText(QStringLiteral("Brak tabeli terminów procesowych"));
    } else {
        int overdue = 0;
        // Counts from the top and stops at the first row that is not overdue, so it relies on Load
        // putting the overdue rows first: overdue, overdue, not, overdue counts 2.
        for (int row = 0; row < deadlines_.Count() && deadlines_.IsOverdue(row, today); ++row)
            ++overdue;
        QString count = QStringLiteral("Terminów: ") + QString::number(deadlines_.Count());
        if (overdue > 0)
            count += QStringLiteral(", po terminie: ") + QString::number(overdue);
        panels_[0]->setText(count);
        panels_[1]->setText(RangeText());
    }
    lbBrakTabeli->setVisible(!deadlines_.Present());
    UpdateControls();
}

void TTerminyProcesowe::UpdateControls()
{
    // With the table present but empty, printing stays enabled while marking, opening and
    // exporting are not.
    const bool rows = deadlines_.Count() > 0;
    // A person who may only read sees the deadlines; marking them met is
    // not theirs.
    const QString refusal = cases::WriteRefusal();
    const bool writes = refusal.isEmpty();
    ActionWykonano->setEnabled(rows && writes);
    ActionDrukuj->setEnabled(deadlines_.Present());
    ActionOtworz->setEnabled(rows);
    btnWykonano->setEnabled(rows && writes);
    // When writing is refused, the refusal text replaces the tip, telling the user why the button
    // is disabled; otherwise the tip with the shortcut is restored.
    btnWykonano->setToolTip(writes ? WykonanoTip() : refusal);
    ActionWykonano->setToolTip(writes ? QString() : refusal);
    btnDrukuj->setEnabled(deadlines_.Present());
    ActionArkusz->setEnabled(rows);
    btnArkusz->setEnabled(rows);
}

QString TTerminyProcesowe::WykonanoTip()
{
    return QStringLiteral("Oznacz bieżący termin jako wykonany dziś (") +
        WykonanoShortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
}

// The case's key (Lp_Sprawy), not the deadline's own Lp; empty when the query is closed, which
// makes OpenCaseDetails do nothing.
QString TTerminyProcesowe::CurrentCaseLp() const
{
    const sql::Query *q = deadlines_.query();
    return q->isOpen() ? deadlines_.Text(q->currentRow(), "Lp_Sprawy") : QString();
}

bool TTerminyProcesowe::RowIsOverdue(int row) const
{
    return deadlines_.IsOverdue(row, ui::today());
}

QString TTerminyProcesowe::StatusPanelText(int panel) const
{
    // Any index other than 0 or 1 yields an empty string.
    return panel >= 0 && panel < 2 ? panels_[size_t(panel)]->text() : QString();
}

void TTerminyProcesowe::dtOdChange()
{
    LoadTerminy();
}

void TTerminyProcesowe::dtDoChange()
{
    LoadTerminy();
}

void TTerminyProcesowe::cbPoTerminieClick()
{
    LoadTerminy();
}

void TTerminyProcesowe::btnDwaTygodnieClick()
{
    SetRange(ui::today(), ui::today().addDays(kDaysAhead));
}

// ---------------------------------------------------------------- the grid

void TTerminyProcesowe::casesGridDrawColumnCell(VelmoDrawCellEvent &e)
{
    // Overdue rows are drawn in dark red except when selected, where the selection's own colours
    // are kept; the shared cell routine then draws with that pen.
    if (RowIsOverdue(e.row) && !(e.state & VelmoCellState::Selected))
        e.painter->setPen(QColor(0xc0, 0, 0));
    DrawCaseListCell(e);
}

void TTerminyProcesowe::OpenCaseDetails()
{
    const QString lp = CurrentCaseLp();
    if (lp.isEmpty())
        return;
    // The register's own details routine, as the hearing calendar opens it.
    if (list_)
        list_->RequestDetails(lp);
    // The list is read again after the request, keeping the current deadline by its Lp.
    LoadTerminy();
    casesGrid_->setFocus();
}

// ---------------------------------------------------------------- commands

void TTerminyProcesowe::WykonanoExecute()
{
    const sql::Query *q = deadlines_.query();
    const int row = q->isOpen() ? q->currentRow() : -1;
    // A closed query gives row -1 and is refused the same way as a row past the end.
    if (row < 0 || row >= deadlines_.Count()) {
        ui::warning(QStringLiteral("Brak pozycji w tabeli"), this);
        return;
    }
    const QString question = QStringLiteral("Czy oznaczyć termin „") + deadlines_.Text(row, "Czynnosc") +
        QStringLiteral("” w sprawie ") + deadlines_.Text(row, "ZO") + QStringLiteral(" (upływa ") +
        deadlines_.Text(row, "Uplywa") + QStringLiteral(") jako wykonany dziś?");
    if (ui::showMessage({question, QStringLiteral("Uwaga"), ui::Icon::Question, ui::Yes | ui::No, this}) != ui::Yes)
        return;
    std::optional<QString> failure;
    try {
        // The busy cursor lives only inside the try, so it is gone before any message appears.
        ui::BusyCursor busy;
        failure = deadlines_.MarkMet(row, ui::today());
    } catch (const sql::ConnectionLost &lost) {
        // Nothing was written; once connected again the list is read anew.
        ui::showFailure(QStringLiteral("Termin nie został oznaczony jako wykonany."), lost);
        return;
    }
    // MarkMet reports other failures as a message rather than throwing; the list is reloaded
    // either way, so a met deadline drops out or stays as the server has it.
    if (failure)
        ui::error(*failure, this);
    LoadTerminy();
    casesGrid_->setFocus();
}

void TTerminyProcesowe::ArkuszExecute()
{
    // Exports the grid's table as shown, offering terminy.xlsx with a sheet named Terminy.
    ExportSheet(this, GridTable(*casesGrid_),
                {QStringLiteral("Eksport do arkusza"), QStringLiteral("terminy.xlsx"), QStringLiteral("Terminy")});
}

void TTerminyProcesowe::DrukujExecute()
{
    // Without the deadlines' table there is nothing to print, though the command stays enabled
    // only while the table is present.
    if (!deadlines_.Present())
        return;
    Routes().PrintDeadlines(
        this,
        [this] {
            // The rows as the list shows them, an overdue end with its word.
            const QDate today = ui::today();
            QList<QStringList> rows;
            for (int row = 0; row < deadlines_.Count(); ++row) {
                QStringList cells;
                for (int c = 0; c < casesGrid_->columnCount(); ++c)
                    cells << deadlines_.Text(row, casesGrid_->column(c).field.toLatin1().constData());
                if (deadlines_.IsOverdue(row, today))
                    cells[0] += QLatin1Char(' ') + kOverdue;
                rows << cells;
            }
            return rows;
        },
        RangeText());
}
