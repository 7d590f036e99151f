/*
 * Main window of the register. Every command is a window-wide QAction, mirrored by a menu item
 * and, for some, a tool button, both following its enabled state. The window holds the CaseList
 * (list_) and, as its observer, attaches the grid, shows the count and the view in the status bar
 * and opens case details on request. Commands change the list through CaseList, open the single
 * calendar, deadlines, conflict, search and filter windows with &list_, and export or import the
 * database, the import releasing and reloading the list through hooks. Activation reloads the list
 * unless that is turned off, and a lost server is shown and reconnected through the reconnect
 * notifier.
 */
#include "Frmmain.h"

#include "platform/ui/errors.h"
#include "cases/Casedetails.h"
#include "cases/Export.h"
#include "cases/Desk.h"
#include "cases/Import.h"
#include "cases/Safetycopies.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"
#include "store/Places.h"
#include "cases/Deadlines.h"
#include "platform/fs/files.h"
#include "platform/sql/filecopy.h"
#include "platform/sql/server.h"
#include "register/Frmkopie.h"
#include "register/Frmkonflikt.h"
#include "register/Frmsprawyfiltruj.h"
#include "register/Frmsprawywyszukaj.h"
#include "platform/sql/sql.h"
#include "platform/ui/browser.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include "register/Frmterminyprocesowe.h"
#include "register/Frmuzytkownicy.h"
#include "register/Frmwokanda.h"
#include "widgets/Changehistorywindow.h"
#include "widgets/Frmlogowanie.h"
#include "widgets/Gridexport.h"
#include "widgets/Menus.h"
#include "widgets/Statuspanel.h"
#include "widgets/Modal.h"
#include "widgets/Names.h"
#include "widgets/Openfailure.h"
#include "widgets/Reconnect.h"
#include "widgets/Routes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include "register/Frmuzytkownicy.h"
#include "register/Frmzmianahasla.h"
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TMain *Main = nullptr;

// Passed as hooks.step to every import; empty unless something sets it.
std::function<void(const char *step)> TMain::importStepHook_;

namespace {

// The bar is 21 pixels high and keeps 3 above and 2 below its items.
constexpr int kStatusPanelHeight = 16;

// All four view texts are given to panels_[1].keepWhole, so that panel is as wide as the widest of
// them.
const QString kViewAll = QStringLiteral("Wyświetlanie: wszystkie sprawy");
const QString kViewAdm = QStringLiteral("Wyświetlanie: sprawy ADM");
const QString kViewOther = QStringLiteral("Wyświetlanie: sprawy inne");
const QString kViewFiltered = QStringLiteral("Wyświetlanie: filtrowane");

// ImportFile adds kOlderEngine or kNewerEngine as a second line when the check names an older or
// newer structure.
const QString kImportFailed = QStringLiteral("Baza nie została poprawnie zaimportowana");
// The second line of that message for a file the engine cannot read.
const QString kOlderEngine =
    QStringLiteral("Plik zapisała starsza wersja serwera bazy danych, której ten program nie otwiera.");
const QString kNewerEngine =
    QStringLiteral("Plik zapisała nowsza wersja serwera bazy danych, której ten program nie otwiera.");

} // namespace

// The actions are made first because buildMenu and buildToolBar mirror them. The central widget is
// set before buildStatusBar, which adds the note and connection lines to its layout.
// SetObjectNames runs once menus, buttons and panels all exist.
TMain::TMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Wokandor"));

    // Commands.
    ActionRaport1ListaSpraw = makeAction("ActionRaport1ListaSpraw", {}, &TMain::ActionRaport1ListaSprawExecute);
    ActionNowa = makeAction("ActionNowa", QKeySequence(Qt::CTRL | Qt::Key_N), &TMain::ActionNowaExecute);
    ActionSzczegoly = makeAction("ActionSzczegoly", QKeySequence(Qt::CTRL | Qt::Key_S), &TMain::ActionSzczegolyExecute);
    ActionWokanda = makeAction("ActionWokanda", QKeySequence(Qt::CTRL | Qt::Key_T), &TMain::ActionWokandaExecute);
    ActionTerminy = makeAction("ActionTerminy", QKeySequence(Qt::CTRL | Qt::Key_D), &TMain::ActionTerminyExecute);
    // Ctrl+K belongs to "Wróć".
    ActionKonflikt =
        makeAction("ActionKonflikt", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &TMain::ActionKonfliktExecute);
    ActionWyszukaj = makeAction("ActionWyszukaj", {}, &TMain::ActionWyszukajExecute);
    ActionFiltruj = makeAction("ActionFiltruj", QKeySequence(Qt::CTRL | Qt::Key_F), &TMain::ActionFiltrujExecute);
    ActionKoniecFiltrowania = makeAction("ActionKoniecFiltrowania", QKeySequence(Qt::CTRL | Qt::Key_K),
                                         &TMain::ActionKoniecFiltrowaniaExecute);
    ActionWyswietlanieWszystkie =
        makeAction("ActionWyswietlanieWszystkie", QKeySequence(Qt::Key_F1), &TMain::ActionWyswietlanieWszystkieExecute);
    ActionWyswietlanieADM =
        makeAction("ActionWyswietlanieADM", QKeySequence(Qt::Key_F2), &TMain::ActionWyswietlanieADMExecute);
    ActionWyswietlanieInne =
        makeAction("ActionWyswietlanieInne", QKeySequence(Qt::Key_F3), &TMain::ActionWyswietlanieInneExecute);
    ActionEksportBazy =
        makeAction("ActionEksportBazy", QKeySequence(Qt::CTRL | Qt::Key_E), &TMain::ActionEksportBazyExecute);
    ActionImportBazy =
        makeAction("ActionImportBazy", QKeySequence(Qt::CTRL | Qt::Key_R), &TMain::ActionImportBazyExecute);
    ActionKopie = makeAction("ActionKopie", {}, &TMain::ActionKopieExecute);
    ActionEksportCSV = makeAction("ActionEksportCSV", {}, &TMain::ActionEksportCSVExecute);
    ActionEksportXLSX = makeAction("ActionEksportXLSX", {}, &TMain::ActionEksportXLSXExecute);
    ActionRodzajeTerminow = makeAction("ActionRodzajeTerminow", {}, &TMain::ActionRodzajeTerminowExecute);
    ActionZmienHaslo = makeAction("ActionZmienHaslo", {}, &TMain::ActionZmienHasloExecute);
    ActionUzytkownicy = makeAction("ActionUzytkownicy", {}, &TMain::ActionUzytkownicyExecute);
    // Enabled by ShowAccess only for a person cases::Administers accepts.
    ActionUzytkownicy->setEnabled(false);
    ActionInformacje =
        makeAction("ActionInformacje", QKeySequence(Qt::CTRL | Qt::Key_I), &TMain::ActionInformacjeExecute);
    ActionZakoncz = makeAction("ActionZakoncz", QKeySequence(Qt::CTRL | Qt::Key_X), &TMain::ActionZakonczExecute);
    // F1 shows all cases; the handbook takes the key beside it.
    ActionPodrecznik =
        makeAction("ActionPodrecznik", QKeySequence(Qt::SHIFT | Qt::Key_F1), &TMain::ActionPodrecznikExecute);
    ActionPolaczPonownie = makeAction("ActionPolaczPonownie", {}, &TMain::ActionPolaczPonownieExecute);
    // "Wróć" is enabled only while a filter is in force.
    ActionKoniecFiltrowania->setEnabled(false);

    buildMenu();
    buildToolBar();

    // The grid between the tool bar and the navigator.
    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    casesGrid_ = new VelmoGrid(centre);
    casesGrid_->setObjectName(QStringLiteral("casesGrid"));
    Navigator = new VelmoNavigator(centre);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setFixedHeight(25);
    layout->addWidget(casesGrid_, 1);
    layout->addWidget(Navigator);
    setCentralWidget(centre);

    buildStatusBar();

    QFont cells(QStringLiteral("MS Sans Serif"));
    cells.setPixelSize(16);
    casesGrid_->setFont(cells);
    QFont titles(QStringLiteral("MS Sans Serif"));
    titles.setPixelSize(15);
    titles.setBold(true);
    casesGrid_->setTitleFont(titles);
    // With default drawing off, every cell is drawn by casesGridDrawColumnCell, which centres its
    // text.
    casesGrid_->setIndicator(true);
    casesGrid_->setDefaultDrawing(false);
    casesGrid_->setDrawCellHandler([this](VelmoDrawCellEvent &e) { casesGridDrawColumnCell(e); });
    casesGrid_->setWheelHandler([this](VelmoWheelEvent &e) { casesGridMouseWheel(e); });
    // Title clicks are guarded because sorting loads the list, and the load may throw.
    connect(casesGrid_, &VelmoGrid::titleClick, this,
            [this](int column) { ui::guarded([&] { casesGridTitleClick(column); }); });
    connect(casesGrid_, &VelmoGrid::mouseDown, this, [this] { casesGridMouseDown(); });
    connect(casesGrid_, &VelmoGrid::cellClick, this, [this] { casesGridCellClick(); });
    connect(casesGrid_, &VelmoGrid::dblClick, this, [this] { ui::guarded([&] { casesGridDblClick(); }); });

    // 737 x 546, centred on the desktop.
    resize(737, 546);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    // Registered for the window's whole life; the destructor removes it.
    list_.AddObserver(this);

    setObjectName(QStringLiteral("Main"));
    SetObjectNames({{MenuSprawy, "MenuSprawy"},
                    {MenuWyszukiwanie, "MenuWyszukiwanie"},
                    {MenuWyswietl, "MenuWyswietl"},
                    {MenuBaza, "MenuBaza"},
                    {MenuInne, "MenuInne"},
                    {miWydrukListySpraw, "miWydrukListySpraw"},
                    {miNowaSprawa, "miNowaSprawa"},
                    {miSzczegoly, "miSzczegoly"},
                    {miWyszukaj, "miWyszukaj"},
                    {miFiltruj, "miFiltruj"},
                    {miWroc, "miWroc"},
                    {miWszystkieSprawy, "miWszystkieSprawy"},
                    {miSprawyADM, "miSprawyADM"},
                    {miSprawyInne, "miSprawyInne"},
                    {miEksportBazy, "miEksportBazy"},
                    {miImportBazy, "miImportBazy"},
                    {miKopie, "miKopie"},
                    {miInformacje, "miInformacje"},
                    {miZakoncz, "miZakoncz"},
                    {MenuPomoc, "MenuPomoc"},
                    {miPodrecznik, "miPodrecznik"},
                    {ToolButtons[0], "quitButton"},
                    {ToolButtons[1], "printButton"},
                    {ToolButtons[2], "newCaseButton"},
                    {ToolButtons[3], "detailsButton"},
                    {ToolButtons[4], "searchButton"},
                    {ToolButtons[5], "filterButton"},
                    {ToolButtons[6], "backButton"},
                    {statusBar(), "StatusBar"},
                    {panels_[0], "programPanel"},
                    {panels_[1], "viewPanel"},
                    {panels_[2], "countPanel"}});
    FormCreate();
}

TMain::~TMain()
{
    list_.RemoveObserver(this);
}

// Each handler runs inside ui::guarded, so an exception is shown instead of leaving the slot.
// addAction with WindowShortcut makes the shortcut work anywhere in this window, with no menu
// open.
QAction *TMain::makeAction(const char *name, const QKeySequence &shortcut, void (TMain::*handler)())
{
    auto *action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action); // the shortcut works wherever the focus is in the window
    connect(action, &QAction::triggered, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    return action;
}

// The item is its own QAction that triggers the command and follows its enabled state. Its text
// shows ownShortcut when one is given, else the command's shortcut. An own shortcut belongs to the
// item alone, so the command and its tool button have none (Wyszukaj).
QAction *TMain::makeMenuItem(QMenu *menu, const QString &caption, QAction *command, const QKeySequence &ownShortcut)
{
    QAction *item = menu->addAction(caption);
    if (!ownShortcut.isEmpty()) {
        item->setShortcut(ownShortcut);
        item->setShortcutContext(Qt::WindowShortcut);
    }
    item->setText(MenuItemText(caption, ownShortcut.isEmpty() ? command->shortcut() : ownShortcut));
    item->setEnabled(command->isEnabled());
    connect(item, &QAction::triggered, command, &QAction::trigger);
    connect(command, &QAction::enabledChanged, item, &QAction::setEnabled);
    return item;
}

void TMain::buildMenu()
{
    MenuSprawy = menuBar()->addMenu(QStringLiteral("&Sprawy"));
    miWydrukListySpraw = makeMenuItem(MenuSprawy, QStringLiteral("Wydruk &listy spraw"), ActionRaport1ListaSpraw);
    MenuSprawy->addSeparator();
    miNowaSprawa = makeMenuItem(MenuSprawy, QStringLiteral("&Nowa sprawa"), ActionNowa);
    miSzczegoly = makeMenuItem(MenuSprawy, QStringLiteral("Szczegóły"), ActionSzczegoly);
    miWokanda = makeMenuItem(MenuSprawy, QStringLiteral("&Wokanda..."), ActionWokanda);
    miWokanda->setObjectName(QStringLiteral("miWokanda"));
    miTerminy = makeMenuItem(MenuSprawy, QStringLiteral("&Terminy procesowe..."), ActionTerminy);
    miTerminy->setObjectName(QStringLiteral("miTerminy"));
    miKonflikt = makeMenuItem(MenuSprawy, QStringLiteral("Sprawdź &konflikt..."), ActionKonflikt);
    miKonflikt->setObjectName(QStringLiteral("miKonflikt"));

    MenuWyszukiwanie = menuBar()->addMenu(QStringLiteral("&Wyszukiwanie"));
    // This shortcut belongs to the menu item, not to the command.
    miWyszukaj =
        makeMenuItem(MenuWyszukiwanie, QStringLiteral("Wy&szukaj"), ActionWyszukaj, QKeySequence(Qt::CTRL | Qt::Key_W));
    miFiltruj = makeMenuItem(MenuWyszukiwanie, QStringLiteral("&Filtruj"), ActionFiltruj);
    miWroc = makeMenuItem(MenuWyszukiwanie, QStringLiteral("W&róć"), ActionKoniecFiltrowania);
    MenuWyswietl = MenuWyszukiwanie->addMenu(QStringLiteral("W&yświetl"));
    miWszystkieSprawy = makeMenuItem(MenuWyswietl, QStringLiteral("Ws&zystkie sprawy"), ActionWyswietlanieWszystkie);
    miSprawyADM = makeMenuItem(MenuWyswietl, QStringLiteral("Sprawy &ADM"), ActionWyswietlanieADM);
    miSprawyInne = makeMenuItem(MenuWyswietl, QStringLiteral("Sprawy &Inne"), ActionWyswietlanieInne);
    // Checkable so that checkView can mark the view the list shows.
    for (QAction *item : {miWszystkieSprawy, miSprawyADM, miSprawyInne})
        item->setCheckable(true);
    miWszystkieSprawy->setChecked(true);

    MenuBaza = menuBar()->addMenu(QStringLiteral("&Baza"));
    miEksportBazy = makeMenuItem(MenuBaza, QStringLiteral("&Eksport bazy"), ActionEksportBazy);
    miImportBazy = makeMenuItem(MenuBaza, QStringLiteral("I&mport bazy"), ActionImportBazy);
    MenuBaza->addSeparator();
    miKopie = makeMenuItem(MenuBaza, QStringLiteral("&Kopie bezpieczeństwa..."), ActionKopie);
    miEksportCSV = makeMenuItem(MenuBaza, QStringLiteral("Eksport listy do pliku &CSV..."), ActionEksportCSV);
    miEksportCSV->setObjectName(QStringLiteral("miEksportCSV"));
    miEksportXLSX = makeMenuItem(MenuBaza, QStringLiteral("Eksport listy do &arkusza (.xlsx)..."), ActionEksportXLSX);
    miEksportXLSX->setObjectName(QStringLiteral("miEksportXLSX"));
    // The register's record of changes, by person and days.
    auto *historyCommand = new QAction(this);
    historyCommand->setObjectName(QStringLiteral("ActionHistoriaZmian"));
    connect(historyCommand, &QAction::triggered, this,
            [this] { ui::guarded([this] { ChangeHistoryWindow::ShowRegister(this); }); });
    makeMenuItem(MenuBaza, QStringLiteral("&Historia zmian..."), historyCommand)
        ->setObjectName(QStringLiteral("miHistoriaZmian"));
    // Only on an office's server, where each person has a password.
    miZmienHaslo = makeMenuItem(MenuBaza, QStringLiteral("&Zmień hasło..."), ActionZmienHaslo);
    miZmienHaslo->setObjectName(QStringLiteral("miZmienHaslo"));
    // ShowAccess shows this item, and Użytkownicy, whenever there is access text.
    miZmienHaslo->setVisible(false);
    // The people of the register, for its administrators; on a server only.
    miUzytkownicy = makeMenuItem(MenuBaza, QStringLiteral("&Użytkownicy..."), ActionUzytkownicy);
    miUzytkownicy->setObjectName(QStringLiteral("miUzytkownicy"));
    miUzytkownicy->setVisible(false);
    // Only while the server is lost.
    miPolaczPonownie = makeMenuItem(MenuBaza, QStringLiteral("&Połącz ponownie"), ActionPolaczPonownie);
    miPolaczPonownie->setObjectName(QStringLiteral("miPolaczPonownie"));
    // ShowConnection shows this item while the server is lost.
    miPolaczPonownie->setVisible(false);
    for (QMenu *menu : {MenuSprawy, MenuBaza})
        menu->setToolTipsVisible(true);

    MenuInne = menuBar()->addMenu(QStringLiteral("&Inne"));
    miRodzajeTerminow = makeMenuItem(MenuInne, QStringLiteral("&Rodzaje terminów..."), ActionRodzajeTerminow);
    miRodzajeTerminow->setObjectName(QStringLiteral("miRodzajeTerminow"));
    miInformacje = makeMenuItem(MenuInne, QStringLiteral("I&nformacje"), ActionInformacje);
    MenuInne->addSeparator();
    miZakoncz = makeMenuItem(MenuInne, QStringLiteral("&Zakończ"), ActionZakoncz);

    MenuPomoc = menuBar()->addMenu(QStringLiteral("&Pomoc"));
    miPodrecznik = makeMenuItem(MenuPomoc, QStringLiteral("&Podręcznik"), ActionPodrecznik);
}

// With NoFocus a click leaves the focus where it was. The button follows the command's enabled
// state, as menu items do.
QToolButton *TMain::makeToolButton(const QString &caption, QAction *command)
{
    auto *button = new QToolButton(ToolBar);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedSize(75, 22);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(command->isEnabled());
    connect(button, &QToolButton::clicked, command, &QAction::trigger);
    connect(command, &QAction::enabledChanged, button, &QToolButton::setEnabled);
    ToolBar->addWidget(button);
    return button;
}

void TMain::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(29);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    // The captions in the small dialog font, so that "Nowa sprawa" fits 75 pixels.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    ToolBar->setFont(font);
    // The order is fixed: SetObjectNames names these buttons by index, and applyWriteRights sets
    // the tool tip of ToolButtons[2], "Nowa sprawa".
    ToolButtons = {
        makeToolButton(QStringLiteral("Zakończ"), ActionZakoncz),
        makeToolButton(QStringLiteral("Wydruk"), ActionRaport1ListaSpraw),
        makeToolButton(QStringLiteral("Nowa sprawa"), ActionNowa),
        makeToolButton(QStringLiteral("Szczegóły"), ActionSzczegoly),
        makeToolButton(QStringLiteral("Wyszukaj"), ActionWyszukaj),
        makeToolButton(QStringLiteral("Filtruj"), ActionFiltruj),
        makeToolButton(QStringLiteral("Wróć"), ActionKoniecFiltrowania),
    };
    btnWokanda = makeToolButton(QStringLiteral("Wokanda"), ActionWokanda);
    btnWokanda->setObjectName(QStringLiteral("btnWokanda"));
    btnKonflikt = makeToolButton(QStringLiteral("Konflikt"), ActionKonflikt);
    btnKonflikt->setObjectName(QStringLiteral("btnKonflikt"));
}

void TMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setFixedHeight(21);
    // The panels are the whole bar: the bar draws no frames of its own
    // around them (those showed as a strip of separators below the panels),
    // and each panel fills the height the bar leaves its items.
    bar->setStyleSheet(QStringLiteral("QStatusBar::item { border: 0px; }"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    bar->setFont(font);
    // Left to right: "Wokandor"; the view or filter, as wide as the widest
    // of them; the count, as wide as it needs and taking the room the
    // others leave; the morning's hearings, cut when the bar is short of
    // room (whole in the tool tip).
    for (int i = 0; i < 3; ++i) {
        auto *panel = new StatusPanel(font, bar);
        panel->setFixedHeight(kStatusPanelHeight);
        // Only the count panel (index 2) stretches, so it takes the room the others leave.
        bar->addWidget(panel, i == 2 ? 1 : 0);
        panels_[size_t(i)] = panel;
    }
    panels_[0]->keepWhole(180);
    panels_[0]->setAlignment(Qt::AlignCenter);
    panels_[0]->setNote(QStringLiteral("Wokandor"));
    panels_[1]->keepWhole(250, {kViewAll, kViewAdm, kViewOther, kViewFiltered});
    panels_[1]->setNote(kViewAll);
    panels_[2]->keepWhole(50);
    morning_ = new StatusPanel(font, bar);
    morning_->setObjectName(QStringLiteral("StatusWokanda"));
    morning_->setFixedHeight(kStatusPanelHeight);
    morning_->hideWhenEmpty(true);
    // A click opens the calendar, or turns an open one, to the morning range; openReading retries
    // once when a lost connection has come back.
    morning_->setClickAction([this] { ui::guarded([this] { openReading([this] { openWokanda(true); }); }); });
    morning_->hide();
    bar->addWidget(morning_);
    // The deadlines follow the hearings ("... · terminy: ..."); a click opens
    // the deadlines window.
    morningDeadlines_ = new StatusPanel(font, bar);
    morningDeadlines_->setObjectName(QStringLiteral("StatusTerminy"));
    morningDeadlines_->setFixedHeight(kStatusPanelHeight);
    morningDeadlines_->hideWhenEmpty(true);
    // Not guarded here: trigger runs the command's own guarded handler.
    morningDeadlines_->setClickAction([this] { ActionTerminy->trigger(); });
    morningDeadlines_->hide();
    bar->addWidget(morningDeadlines_);

    // What start-up did of the register's file and its copies has a line
    // of its own above the bar, as wide as the window: a warning is read
    // whole whatever the bar shows.
    note_ = new StatusPanel(font, centralWidget());
    note_->setObjectName(QStringLiteral("StatusNote"));
    note_->setFixedHeight(kStatusPanelHeight + 2);
    note_->hideWhenEmpty(true);
    note_->hide();
    centralWidget()->layout()->addWidget(note_);
    access_ = new StatusPanel(font, bar);
    access_->setObjectName(QStringLiteral("StatusUser"));
    access_->setFixedHeight(kStatusPanelHeight);
    access_->hideWhenEmpty(true);
    access_->hide();
    // As a permanent widget the access panel stays at the right end of the bar.
    bar->addPermanentWidget(access_);
    // A server lost has a line of its own above the bar too, as wide as the
    // window: among the bar's panels it was cut to "Brak p…".
    connection_ = new StatusPanel(font, centralWidget());
    connection_->setObjectName(QStringLiteral("StatusConnection"));
    connection_->setFixedHeight(kStatusPanelHeight + 2);
    connection_->hideWhenEmpty(true);
    connection_->setWarning(true);
    connection_->setClickAction([this] { ActionPolaczPonownie->trigger(); });
    connection_->hide();
    centralWidget()->layout()->addWidget(connection_);

    // The program's route back to a lost server: this window follows it.
    connect(&reconnect::notifier(), &reconnect::Notifier::lostChanged, this, &TMain::ShowConnection);
    connect(&reconnect::notifier(), &reconnect::Notifier::reconnected, this, &TMain::reloadAfterReconnect);
}

void TMain::ShowConnection(bool lost)
{
    // An empty note hides the line (hideWhenEmpty).
    connection_->setNote(lost ? QStringLiteral("Brak połączenia z serwerem \u2013 Połącz ponownie") : QString());
    miPolaczPonownie->setVisible(lost);
    applyWriteRights();
}

void TMain::ActionPolaczPonownieExecute()
{
    reconnect::Reconnect();
}

void TMain::reloadAfterReconnect()
{
    // The Lp to return to is the current row's when there is one; otherwise CurrentLp keeps what
    // it held.
    ui::guarded([this] {
        if (!CurrentRowLp().isEmpty())
            list_.SetCurrentLp(CurrentRowLp());
        LoadCaseList();
    });
}

void TMain::applyWriteRights()
{
    // An empty refusal means writing is allowed; the same text becomes the tool tip, so an empty
    // one clears it. Kopie and Rodzaje terminów depend only on the connection.
    const QString refusal = cases::WriteRefusal();
    const bool lost = cases::ConnectionLost();
    ActionNowa->setEnabled(refusal.isEmpty());
    ActionImportBazy->setEnabled(refusal.isEmpty());
    ActionKopie->setEnabled(!lost);
    ActionRodzajeTerminow->setEnabled(!lost);
    for (QAction *a : {ActionNowa, miNowaSprawa, ActionImportBazy, miImportBazy})
        a->setToolTip(refusal);
    ToolButtons[2]->setToolTip(refusal);
}

void TMain::ShowAccess(const QString &text, const QString &writeRefusal)
{
    access_->setNote(text);
    miZmienHaslo->setVisible(!text.isEmpty());
    miUzytkownicy->setVisible(!text.isEmpty());
    // The password and user menu items appear with any access text. writeRefusal is only tested
    // for emptiness; applyWriteRights reads cases::WriteRefusal itself.
    const bool manages = cases::Administers();
    ActionUzytkownicy->setEnabled(manages);
    const QString peopleTip = manages
        ? QString()
        : QStringLiteral("Niedostępne: zarządzanie użytkownikami wymaga roli %1.").arg(store::kRoleAdmin);
    for (QAction *a : {ActionUzytkownicy, miUzytkownicy})
        a->setToolTip(peopleTip);
    if (writeRefusal.isEmpty())
        return;
    applyWriteRights();
}

void TMain::ActionUzytkownicyExecute()
{
    // Checked again when run, not only through the enabled state.
    if (!cases::Administers())
        return;
    TUzytkownicy::Show(this, cases::DatabasePath(), cases::UserName());
}

QString TMain::AccessText() const
{
    return access_->text();
}

void TMain::ActionZmienHasloExecute()
{
    // Only a register on a server has passwords to change.
    if (!cases::OnServer())
        return;
    TZmianaHasla window(cases::DatabasePath(), cases::UserName(), this);
    ExecModal(window);
}

QString TMain::StatusPanelText(int panel) const
{
    // Indices 0 to 2 address the three panels; any other index reads as empty, and writes to it
    // are ignored.
    return panel >= 0 && panel < 3 ? panels_[size_t(panel)]->text() : QString();
}

void TMain::SetStatusPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 3)
        panels_[size_t(panel)]->setNote(text);
}

void TMain::ShowStatusNote(const QString &text, bool warning, const QString &details)
{
    note_->setNote(text, details);
    note_->setWarning(warning);
}

QString TMain::StatusNoteText() const
{
    return note_->text();
}

void TMain::ShowMorningHearings(const QString &text, const QDate &from, const QDate &to)
{
    morning_->setNote(text, QStringLiteral("Wokanda (Ctrl+T)"));
    // The dates are kept only with a text, so a valid morningFrom_ means a morning range exists;
    // openWokanda opens on it.
    morningFrom_ = text.isEmpty() ? QDate() : from;
    morningTo_ = text.isEmpty() ? QDate() : to;
}

QString TMain::MorningHearingsText() const
{
    return morning_->text();
}

void TMain::ShowMorningDeadlines(const QString &text, bool overdue)
{
    // After the hearings the deadlines follow them as the morning text
    // joins the two ("... · terminy: ...").
    const QString shown = morning_->text().isEmpty() || text.isEmpty() ? text : QStringLiteral("· ") + text;
    morningDeadlines_->setNote(shown,
                               QStringLiteral("Terminy procesowe (") +
                                   ActionTerminy->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    morningDeadlines_->setWarning(overdue);
}

QString TMain::MorningDeadlinesText() const
{
    return morningDeadlines_->text();
}

// ---------------------------------------------------------------- window events

void TMain::FormCreate()
{
    // Dates and numbers already travel in the fixed forms of platform/ui
    // (2006-12-24, 12.5, 13:05:09) whatever the locale, so there is nothing
    // to switch here.
    SetupColumns();
}

void TMain::SetupColumns()
{
    struct Column {
        const char *field;
        QString title;
        int width;
    };
    const Column columns[] = {
        {"ZO", QStringLiteral("ZO"), 70},
        {"Rejon", QStringLiteral("Rejon"), 50},
        {"Powod", QStringLiteral("Powód"), 210},
        {"Pozwany", QStringLiteral("Pozwany"), 210},
        {"Adres", QStringLiteral("Adres"), 150},
        {"Miejscowosc", QStringLiteral("Miejscowość"), 100},
        {"Rodzaj_Sprawy", QStringLiteral("Rodzaj sprawy"), 140},
        {"Sygnatura1", QStringLiteral("Sygnatura 1"), 100},
        {"Sygnatura2", QStringLiteral("Sygnatura 2"), 100},
        {"Sygnatura3", QStringLiteral("Sygnatura 3"), 100},
    };
    casesGrid_->clearColumns();
    for (const Column &c : columns)
        casesGrid_->addColumn({QString::fromLatin1(c.field), c.title, c.width, Qt::AlignCenter});
}

bool TMain::event(QEvent *e)
{
    // The base class handles the event first; FormActivate then runs under ui::guarded, so its
    // errors do not change what is returned.
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        ui::guarded([this] { FormActivate(); });
    return result;
}

void TMain::FormActivate()
{
    // An activation that arrives while the list loads (the load lets pending
    // events through once) neither loads again nor touches the cursor.
    if (list_.Loading())
        return;
    // While the server is lost the list stays as last shown.
    if (reloadOnActivate_ && !cases::ConnectionLost()) {
        // After a failed reload the error box gives the window back at once;
        // that activation does not try again (it would fail the same way,
        // box after box). A later activation does.
        if (reloadFailedAt_.isValid() && reloadFailedAt_.elapsed() < 2000) {
            // The skipped activation clears the mark, so the next activation tries again even
            // within 2 seconds.
            reloadFailedAt_.invalidate();
        } else {
            reloadFailedAt_.invalidate();
            try {
                LoadCaseList();
            } catch (...) {
                // The cursor is reset before the error box, and the 2-second mark starts only
                // after showException returns.
                ui::setDefaultCursor();
                ui::showException(std::current_exception());
                reloadFailedAt_.start();
            }
        }
    }
    // The cursor is reset and the grid focused whether or not a load ran.
    ui::setDefaultCursor();
    casesGrid_->setFocus();
}

// ---------------------------------------------------------------- the list

void TMain::LoadCaseList()
{
    list_.Load();
}

void TMain::notifyLoading()
{
    // The grid and navigator are attached only when the source differs, so a load does not reset
    // them each time.
    if (sql::DataSource *source = cases::CaseListSource(); casesGrid_->dataSource() != source) {
        casesGrid_->setDataSource(source);
        Navigator->setDataSource(source);
    }
}

void TMain::notifyFetched()
{
    // repaint draws at once, before the current case is located and the count is told.
    casesGrid_->repaint();
}

void TMain::notifyLoaded(int rows)
{
    // The count goes to panel 2, then showView names the view and sets "Wróć".
    SetStatusPanelText(2, QStringLiteral("Pozycji: ") + QString::number(rows));
    showView();
}

void TMain::notifyViewChanged()
{
    showView();
}

void TMain::showView()
{
    // The view of the rows on screen: a view command whose load failed
    // (the server lost, "Nie") names the rows still shown.
    switch (list_.ShownView()) {
    case CaseList::View::Wszystkie:
        checkView(miWszystkieSprawy);
        SetStatusPanelText(1, kViewAll);
        break;
    case CaseList::View::ADM:
        checkView(miSprawyADM);
        SetStatusPanelText(1, kViewAdm);
        break;
    case CaseList::View::Inne:
        checkView(miSprawyInne);
        SetStatusPanelText(1, kViewOther);
        break;
    case CaseList::View::Filtrowane:
        checkView(nullptr);
        SetStatusPanelText(1, kViewFiltered);
        break;
    }
    // "Wróć" while a filter is in force, whatever view a command shows, and
    // while its rows are still shown.
    ActionKoniecFiltrowania->setEnabled(list_.FilterActive() || list_.ShownView() == CaseList::View::Filtrowane);
}

void TMain::notifyFilterApplied()
{
    casesGrid_->setFocus();
}

void TMain::notifyDetailsRequested(const QString &lp)
{
    OpenCaseDetails(lp);
}

void TMain::notifyRegisterWanted()
{
    // Clearing reloadOnActivate_ before the window is shown and activated makes FormActivate skip
    // its reload.
    reloadOnActivate_ = false;
    show();
    raise();
    activateWindow();
}

QString TMain::CurrentRowLp() const
{
    return list_.CurrentRowLp();
}

void TMain::checkView(QAction *checkedItem)
{
    // nullptr unchecks all three, as for a filtered list.
    for (QAction *item : {miWszystkieSprawy, miSprawyADM, miSprawyInne})
        item->setChecked(item == checkedItem);
}

void TMain::ActionWyswietlanieWszystkieExecute()
{
    list_.ShowView(CaseList::View::Wszystkie);
}

void TMain::ActionWyswietlanieADMExecute()
{
    list_.ShowView(CaseList::View::ADM);
}

void TMain::ActionWyswietlanieInneExecute()
{
    list_.ShowView(CaseList::View::Inne);
}

void TMain::casesGridTitleClick(int column)
{
    // Each column set up by SetupColumns has a row in kSortOrders, so SortBy returns false only
    // for a field outside that table.
    if (column < 0 || column >= casesGrid_->columnCount())
        return;
    list_.SortBy(casesGrid_->column(column).field);
}

// ---------------------------------------------------------------- grid events

QPoint TMain::CellTextOrigin(const QRect &cell, int textWidth, int textHeight)
{
    // Text sits at the origin VelmoCentredTextOrigin gives for the cell and text size.
    return VelmoCentredTextOrigin(cell, textWidth, textHeight);
}

void TMain::casesGridDrawColumnCell(VelmoDrawCellEvent &e)
{
    VelmoDrawCentredCell(e, e.text);
}

void TMain::casesGridMouseWheel(VelmoWheelEvent &e)
{
    VelmoGridWheel(casesGrid_, e);
}

void TMain::casesGridMouseDown()
{
    // mouseDown clears cellClicked_ and cellClick sets it, so a double click opens details only
    // when a cell click came after the last press.
    cellClicked_ = false;
}

void TMain::casesGridCellClick()
{
    cellClicked_ = true;
}

void TMain::casesGridDblClick()
{
    if (cellClicked_)
        ActionSzczegoly->trigger();
}

// ---------------------------------------------------------------- commands

void TMain::ActionRaport1ListaSprawExecute()
{
    // The callback keeps the current case, loads first only when the statement must be composed,
    // and then clears the flag, so the printout copies the view in force.
    Routes().PrintCaseList(this, [this] {
        list_.SetCurrentLp(list_.CurrentRowLp());
        // A register whose statement was never composed (no load yet) is
        // loaded first, so the printout copies the view in force.
        if (list_.RebuildSql())
            LoadCaseList();
        list_.SetRebuildSql(false);
    });
}

void TMain::ActionNowaExecute()
{
    list_.SetCurrentLp(list_.CurrentRowLp());
    // NewCase's callback records the new case's Lp, so the reload after acceptance lands on it; on
    // cancel the earlier Lp stays and nothing reloads.
    const int result = Routes().NewCase(this, [this](const QString &lp) { list_.SetCurrentLp(lp); });
    if (result == QDialog::Accepted) {
        LoadCaseList();
        casesGrid_->setFocus();
    }
}

void TMain::ActionSzczegolyExecute()
{
    sql::Query *q = cases::CaseListQuery();
    // No query, a closed one or an empty list gets a warning instead of an empty details window.
    if (!q || !q->isOpen() || q->recordCount() == 0) {
        ui::warning(QStringLiteral("Brak spraw w tabeli"), this);
        return;
    }
    OpenCaseDetails(CurrentRowLp());
}

// A details session exists for the dialog and is ended on every path before the list reloads; on
// acceptance it is committed first. Returns the dialog's result, or Rejected when the case is gone
// or a std::exception is caught.
int TMain::OpenCaseDetails(const QString &lp)
{
    int result = QDialog::Rejected;
    std::optional<store::DetailsSession> session;
    {
        ui::BusyCursor busy;
        session.emplace();
    }
    // Set before the read so the reload after the dialog comes back to this case.
    list_.SetCurrentLp(lp);
    try {
        std::optional<cases::CaseRecord> row;
        {
            ui::BusyCursor busy;
            row = cases::ReadCaseRow(*session, lp);
        }
        if (!row) {
            // The session is ended before the warning and the reload.
            session.reset();
            ui::warning(QStringLiteral("Wybrana sprawa nie istnieje już w bazie danych."), this);
            LoadCaseList();
            casesGrid_->setFocus();
            ui::setDefaultCursor();
            return result;
        }
        result = Routes().CaseDetails(this, *session, lp, *row);
    } catch (const std::exception &e) {
        ui::setDefaultCursor();
        ui::error(ui::exceptionText(e), this);
        session.reset();
        ui::setDefaultCursor();
        return QDialog::Rejected;
    }
    if (result == QDialog::Accepted)
        session->Commit();
    session.reset();
    LoadCaseList();
    casesGrid_->setFocus();
    ui::setDefaultCursor();
    return result;
}

void TMain::ActionWokandaExecute()
{
    openReading([this] { openWokanda(false); });
}

void TMain::openReading(const std::function<void()> &open)
{
    // A lost connection shows its box; when the server is back afterwards the open runs once more,
    // and a second failure goes to the caller's guard.
    try {
        open();
    } catch (const sql::ConnectionLost &lost) {
        ui::showConnectionLost(lost);
        if (!cases::ConnectionLost())
            open();
    }
}

void TMain::openWokanda(bool onMorningRange)
{
    // One calendar window: the command brings an open one to the front; the
    // morning view's range is where a new one opens, and where a click on
    // the view turns an open one.
    const bool morning = morningFrom_.isValid();
    if (!Wokanda) {
        {
            // Created under a busy cursor, shown, then loaded; if the load throws the window is
            // deleted before the error moves on.
            ui::BusyCursor busy;
            Wokanda = new TWokanda(this, &list_);
        }
        Wokanda->show();
        try {
            if (morning)
                Wokanda->SetRange(morningFrom_, morningTo_);
            else
                Wokanda->LoadWokanda();
        } catch (...) {
            // No empty calendar stays open.
            delete Wokanda;
            throw;
        }
    } else {
        // An open window is restored from minimised and turned to the morning range only for a
        // click on the morning panel.
        Wokanda->showNormal();
        if (morning && onMorningRange)
            Wokanda->SetRange(morningFrom_, morningTo_);
    }
    Wokanda->raise();
    Wokanda->activateWindow();
}

void TMain::ActionTerminyExecute()
{
    openReading([this] { openTerminy(); });
}

void TMain::openTerminy()
{
    // One deadlines window: the command brings an open one to the front.
    if (!TerminyProcesowe) {
        {
            ui::BusyCursor busy;
            TerminyProcesowe = new TTerminyProcesowe(this, &list_);
        }
        TerminyProcesowe->show();
        try {
            TerminyProcesowe->LoadTerminy();
        } catch (...) {
            // No empty list of deadlines stays open.
            delete TerminyProcesowe;
            throw;
        }
    } else {
        TerminyProcesowe->showNormal();
    }
    TerminyProcesowe->raise();
    TerminyProcesowe->activateWindow();
}

void TMain::ActionKonfliktExecute()
{
    openReading([this] { openKonflikt(); });
}

void TMain::openKonflikt()
{
    // A case opened from the list takes the register's one details route,
    // as from the calendar.
    RunModal<TKonflikt>({.create = [this] { return new TKonflikt(this, &list_); }, .reference = &Konflikt});
    // The focus returns to the grid when the modal window closes.
    casesGrid_->setFocus();
}

void TMain::ActionWyszukajExecute()
{
    // reloadOnActivate_ is cleared, so FormActivate skips its reload.
    reloadOnActivate_ = false;
    {
        ui::BusyCursor busy;
        if (!SprawyWyszukaj) {
            SprawyWyszukaj = new TSprawyWyszukaj(this, &list_);
            // Just above the main window, its left edges aligned; the top of
            // the screen at the highest.
            const QRect main = frameGeometry();
            const int frame = main.height() - height(); // title bar and borders
            // Example: a main frame at top 300, a search window 200 high and a 30-pixel frame give
            // 300 - 230 = 70; a main frame at top 100 gives -130, held at 0.
            SprawyWyszukaj->move(main.left(), std::max(0, main.top() - (SprawyWyszukaj->height() + frame)));
        }
        // WindowNoState brings a minimised or maximised window back to its normal size.
        SprawyWyszukaj->setWindowState(Qt::WindowNoState);
    }
    SprawyWyszukaj->show();
    SprawyWyszukaj->raise();
    SprawyWyszukaj->activateWindow();
}

void TMain::ActionFiltrujExecute()
{
    reloadOnActivate_ = false;
    {
        ui::BusyCursor busy;
        // The filter window is made once and kept; Present decides how it appears.
        if (!SprawyFiltruj)
            SprawyFiltruj = new TSprawyFiltruj(this, &list_);
    }
    SprawyFiltruj->Present();
}

void TMain::ActionKoniecFiltrowaniaExecute()
{
    list_.EndFilter();
    casesGrid_->setFocus();
}

void TMain::EndSearchAndFilter()
{
    // Closes the search and filter windows; with a filter window open, "Wróć" runs, and it runs
    // again while a filter is still marked active, so the list ends on the saved view.
    if (SprawyWyszukaj)
        SprawyWyszukaj->close();
    if (SprawyFiltruj) {
        SprawyFiltruj->close();
        ActionKoniecFiltrowaniaExecute();
    }
    if (list_.FilterActive())
        ActionKoniecFiltrowaniaExecute();
}

std::optional<QString> TMain::chooseDatabaseFile(bool forExport)
{
    ui::FileDialog dialog;
    dialog.caption =
        forExport ? QStringLiteral("Zapisz bazę jako:") : QStringLiteral("Wybierz bazę do zaimportowania:");
    // The register's own file; a database on a server has none here, and the
    // copy goes to the user's home folder unless chosen otherwise.
    dialog.directory = cases::OnServer() ? QDir::homePath() + QStringLiteral("/WokandorDB.gdb") : cases::DatabasePath();
    dialog.filter = QStringLiteral("Plik bazy danych (*.gdb)");
    dialog.defaultSuffix = QStringLiteral("gdb");
    dialog.parent = this;
    // A dialog that rejects its parameters is shown once more with their
    // older form; a second rejection ends the command.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<QString> chosen = forExport ? ui::saveFileName(dialog) : ui::openFileName(dialog);
        if (chosen && !chosen->isEmpty())
            return chosen;
        // Returns nullopt for a cancel, a second rejection or any other error.
        const unsigned code = ui::fileDialogError();
        if (code == 1 && !dialog.olderStructure) {
            dialog.olderStructure = true;
            continue;
        }
        // Other codes get a box with the error's name, or "Błąd" when it has none.
        if (code != 0 && code != 1) {
            const QString name = ui::fileDialogErrorName(code);
            ui::showMessage(
                {name.isEmpty() ? QStringLiteral("Błąd") : name, ui::applicationTitle(), ui::Icon::None, ui::Ok, this});
        }
        break;
    }
    return std::nullopt;
}

void TMain::ActionEksportBazyExecute()
{
    const std::optional<QString> target = chooseDatabaseFile(true);
    if (!target)
        return;
    // Checked before any password is asked.
    if (cases::ExportTargetRefused(*target)) {
        ui::error(QStringLiteral("Nie można zamienić pliku"), this);
        return;
    }
    // The server's backup service logs in anew: a person who logged in at
    // the start (no password kept) types theirs once more, used for this
    // copy alone.
    QString password;
    if (cases::ExportNeedsPassword()) {
        TLogowanie window(cases::ServerText(), cases::UserName(), this);
        window.KeepUser(QStringLiteral("Eksport bazy: podaj swoje hasło."));
        if (ExecModal(window) != QDialog::Accepted)
            return;
        password = window.TakePassword();
    }
    cases::ExportOutcome outcome;
    {
        ui::BusyCursor busy;
        outcome = cases::ExportDatabase(*target, password);
    }
    switch (outcome.result) {
    case cases::ExportResult::Exported: ui::information(QStringLiteral("Baza została wyeksportowana"), this); return;
    case cases::ExportResult::RefusedTarget: ui::error(QStringLiteral("Nie można zamienić pliku"), this); return;
    case cases::ExportResult::LoginRefused:
        ui::error(QStringLiteral("Baza nie została wyeksportowana: nieprawidłowe hasło."), this);
        return;
    // A frozen outcome shows its note above the bar, then, like Failed, ends with the error box
    // after the switch.
    case cases::ExportResult::StillFrozen: {
        const cases::StartupNote frozen = cases::StillFrozenNote(outcome.details);
        ShowStatusNote(frozen.text, frozen.warning, frozen.details);
        break;
    }
    case cases::ExportResult::Failed: break;
    }
    ui::error(QStringLiteral("Baza nie została poprawnie wyeksportowana"), this);
}

void TMain::ActionImportBazyExecute()
{
    // The office's register on a server is not replaced from one desk while
    // the others work on it.
    if (cases::OnServer()) {
        ui::warning(QStringLiteral("Import bazy nie jest możliwy, gdy program pracuje na wspólnej bazie biura na "
                                   "serwerze.\nBazę biura odtwarza z kopii zapasowej administrator serwera."),
                    this);
        casesGrid_->setFocus();
        return;
    }
    const std::optional<QString> chosen = chooseDatabaseFile(false);
    if (!chosen) {
        ui::setDefaultCursor();
        casesGrid_->setFocus();
        return;
    }
    ui::setDefaultCursor();
    // Choosing the open file itself is refused before any question.
    if (fs::sameFile(*chosen, cases::DatabasePath())) {
        ui::error(QStringLiteral("Wybrano aktualną bazę danych"), this);
        return;
    }
    if (ui::showMessage({QStringLiteral("Obecna baza zostanie stracona. Czy kontynuować?"), QStringLiteral("Uwaga"),
                         ui::Icon::Question, ui::Yes | ui::No, this}) != ui::Yes)
        return;
    ImportFile(*chosen);
}

void TMain::ActionKopieExecute()
{
    QString chosen;
    // The closed callback copies the choice while the window still exists; the import runs only
    // after RunModal returns.
    RunModal<TKopie>({.create = [this] { return new TKopie(this, safetyCopyWarning_); },
                      .closed = [&chosen](TKopie &w, int) { chosen = w.ChosenCopy(); },
                      .reference = &Kopie});
    if (!chosen.isEmpty())
        ImportFile(chosen);
}

void TMain::ImportFile(const QString &chosen)
{
    cases::ImportHooks hooks;
    // releaseRegister ends search and filter and deletes the calendar and deadlines windows before
    // the file is replaced; reloadRegister loads the list afterwards.
    hooks.releaseRegister = [this] {
        ui::setBusyCursor();
        EndSearchAndFilter();
        // The hearing calendar and the deadlines show rows of the register
        // being replaced.
        delete Wokanda;
        delete TerminyProcesowe;
        ui::setBusyCursor();
    };
    hooks.reloadRegister = [this] {
        ui::setBusyCursor();
        LoadCaseList();
        casesGrid_->setFocus();
        ui::setDefaultCursor();
    };
    hooks.step = importStepHook_;
    ui::setBusyCursor();
    // Imported gives an information box. Failed gives an error, with a second line for an older or
    // newer structure and the check's reason and details. NotReopened shows the open failure and
    // closes the window.
    const cases::ImportOutcome outcome = cases::ImportDatabase(chosen, hooks);
    switch (outcome.result) {
    case cases::ImportResult::Imported:
        ui::setDefaultCursor();
        ui::showMessage({QStringLiteral("Baza została zaimportowana"), QStringLiteral("Informacja"),
                         ui::Icon::Information, ui::Ok, this});
        ui::setDefaultCursor();
        casesGrid_->setFocus();
        return;
    case cases::ImportResult::Failed: {
        // A file the engine cannot read at all gets a second line saying why.
        QString text = kImportFailed;
        if (outcome.check.error == sql::ErrorKind::OlderStructure)
            text += QLatin1Char('\n') + kOlderEngine;
        else if (outcome.check.error == sql::ErrorKind::NewerStructure)
            text += QLatin1Char('\n') + kNewerEngine;
        ui::setDefaultCursor();
        ui::showMessage(
            {text, QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, this, outcome.check.reason, outcome.check.details});
        return;
    }
    case cases::ImportResult::NotReopened:
        ShowOpenFailure(outcome.check);
        close();
        return;
    }
}

void TMain::ShowListForExport()
{
    // The list as it is on screen; a register never loaded is loaded first.
    if (list_.RebuildSql() || !cases::CaseListQuery()->isOpen()) {
        list_.SetCurrentLp(list_.CurrentRowLp());
        LoadCaseList();
    }
}

void TMain::ActionEksportCSVExecute()
{
    ShowListForExport();
    const std::optional<QString> path = ui::saveFileName(
        {QStringLiteral("Eksport listy do pliku CSV"), QDir::home().filePath(QStringLiteral("sprawy.csv")),
         QStringLiteral("Plik CSV (*.csv)"), QStringLiteral("csv"), this});
    if (!path || path->isEmpty())
        return;
    QByteArray bytes;
    {
        ui::BusyCursor busy;
        ExportProgress progress(this);
        // The CSV is made from the grid with a progress function; the count reported is the grid
        // model's row count.
        bytes = GridCsv(*casesGrid_, progress.function());
    }
    if (ui::writeChosenFile(*path, bytes, this))
        ui::information(QStringLiteral("Zapisano pozycji: ") + QString::number(casesGrid_->gridModel()->rowCount()),
                        this);
}

void TMain::ActionEksportXLSXExecute()
{
    ShowListForExport();
    ExportSheet(this, GridTable(*casesGrid_),
                {QStringLiteral("Eksport listy do arkusza"), QStringLiteral("sprawy.xlsx"), QStringLiteral("Sprawy")});
}

void TMain::ActionRodzajeTerminowExecute()
{
    // Without the deadline tables the command only explains what is missing.
    if (!cases::DeadlinesReady()) {
        ui::showMessage(
            {cases::DeadlinesMissingText(), QStringLiteral("Informacja"), ui::Icon::Information, ui::Ok, this});
        return;
    }
    Routes().DeadlineKinds(this);
}

void TMain::ActionInformacjeExecute()
{
    Routes().About(this);
}

void TMain::ActionZakonczExecute()
{
    close();
}

void TMain::ActionPodrecznikExecute()
{
    const QString page = store::HandbookPage(QCoreApplication::applicationDirPath());
    // The file is checked first so that the box can name the path searched; a browser that fails
    // to start gets a box naming the file.
    if (!QFileInfo(page).isFile()) {
        ui::showMessage({QStringLiteral("Nie znaleziono podręcznika programu."), QStringLiteral("Błąd"),
                         ui::Icon::Error, ui::Ok, this,
                         QStringLiteral("Szukano pliku %1.").arg(QDir::toNativeSeparators(page))});
        return;
    }
    if (!ui::openInBrowser(QUrl::fromLocalFile(page)))
        ui::showMessage({QStringLiteral("Nie można otworzyć podręcznika w przeglądarce."), QStringLiteral("Błąd"),
                         ui::Icon::Error, ui::Ok, this,
                         QStringLiteral("Podręcznik jest w pliku %1.").arg(QDir::toNativeSeparators(page))});
}
