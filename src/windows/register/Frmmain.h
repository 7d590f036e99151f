#pragma once

#include "platform/core/globalref.h"
#include "register/Caselist.h"
#include "widgets/Velmogrid.h"

#include <QDate>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class StatusPanel;

class TMain;
extern TMain *Main;

// The main window: the register of cases, its grid, tool bar, menu and
// status bar, and every command of the application.
class TMain : public QMainWindow, private CaseListObserver {
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // The state of the list (view, order, filter, current case): the
    // register's list, which the search, filter and calendar windows drive
    // too, and which tells this window of its changes.
    CaseList &List() { return list_; }
    const CaseList &List() const { return list_; }
    // Whether activating the window reloads the list.
    bool ReloadOnActivate() const { return reloadOnActivate_; }
    void SetReloadOnActivate(bool reload) { reloadOnActivate_ = reload; }
    // Whether the last click was released on a data cell.
    bool CellClicked() const { return cellClicked_; }

    // Opens the list anew (recomposing the statement when the list's
    // RebuildSql is set), makes its CurrentLp current and shows the count.
    // Catches nothing.
    void LoadCaseList();

    // The details of one case, the way every command that opens them does:
    // a session makes the eight area transactions and starts them, the
    // case's row is read by its key, the details window is built, filled and
    // shown modally; afterwards the eight are committed on OK and rolled
    // back otherwise, and the list is reloaded with the case current. A case
    // that no longer exists is reported, and the list reloaded. An error
    // while the window is built, filled or shown is reported and the eight
    // are rolled back. Returns the window's modal result.
    int OpenCaseDetails(const QString &lp);

    // Closes the search and filter windows and ends any filter, so that the
    // list shows the view from before the filter (the import does this
    // before it replaces the database).
    void EndSearchAndFilter();

    // The Lp of the current row as text, empty when the list has no rows.
    QString CurrentRowLp() const;

    // Where a cell's text starts: centred in the cell narrowed by 5 pixels
    // on each side, but never left of or above that inner rectangle.
    static QPoint CellTextOrigin(const QRect &cell, int textWidth, int textHeight);

    // The panels of the status bar (0: "Wokandor", 1: view or filter, 2: count),
    // each as wide as its texts need in the font in use.
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString &text);
    // A note on a line of its own above the status bar ("StatusNote"), hidden
    // while empty: what start-up did of the register's file and its safety
    // copies. A warning shows in red; the tool tip holds the text and
    // `details` (the system's own text).
    void ShowStatusNote(const QString &text, bool warning = false, const QString &details = QString());
    QString StatusNoteText() const;
    // Why the day's safety copy could not be made; the list of copies shows it.
    const QString &SafetyCopyWarning() const { return safetyCopyWarning_; }
    void SetSafetyCopyWarning(const QString &warning) { safetyCopyWarning_ = warning; }
    // The morning view: the hearings of today and the next working day on
    // the status bar ("StatusWokanda", hidden while the text is empty, cut
    // with "…" when the bar is short of room and whole in its tool tip). A
    // click on it opens the hearing calendar on that range, and so does
    // Ctrl+T while the calendar is not open.
    void ShowMorningHearings(const QString &text, const QDate &from, const QDate &to);
    QString MorningHearingsText() const;
    // The procedural deadlines of the morning view, after the hearings
    // ("StatusTerminy", hidden while the text is empty), in red while some
    // are overdue. A click on it opens the deadlines window.
    void ShowMorningDeadlines(const QString &text, bool overdue);
    QString MorningDeadlinesText() const;
    // On a server: who works in which role ("StatusUser", e.g. "anowak ·
    // praca") and "Zmień hasło..."; with a refusal (a person who may only
    // read) every writing command is disabled, the refusal its tool tip.
    void ShowAccess(const QString &text, const QString &writeRefusal);
    // The connection to the server lost (the status bar's "StatusConnection"
    // says so and reconnects on a click; writing commands are disabled) or
    // back.
    void ShowConnection(bool lost);
    // "Baza" / "Połącz ponownie": connects to the server again.
    void ActionPolaczPonownieExecute();
    QString AccessText() const;

    // Window and grid events.
    void FormCreate();
    void FormActivate();
    void SetupColumns();
    void casesGridDrawColumnCell(VelmoDrawCellEvent &event);
    void casesGridMouseWheel(VelmoWheelEvent &event);
    void casesGridTitleClick(int column);
    void casesGridMouseDown();
    void casesGridCellClick();
    void casesGridDblClick();

    // Commands (each runs through its action below).
    void ActionRaport1ListaSprawExecute();
    void ActionNowaExecute();
    void ActionSzczegolyExecute();
    void ActionWokandaExecute();
    // "Terminy procesowe...": the open deadlines of the register (one window).
    void ActionTerminyExecute();
    void ActionKonfliktExecute();
    void ActionWyszukajExecute();
    void ActionFiltrujExecute();
    void ActionKoniecFiltrowaniaExecute();
    void ActionWyswietlanieWszystkieExecute();
    void ActionWyswietlanieADMExecute();
    void ActionWyswietlanieInneExecute();
    void ActionEksportBazyExecute();
    void ActionImportBazyExecute();
    // "Kopie bezpieczeństwa...": the list of safety copies; a chosen one is
    // imported in place of the register (ImportFile).
    void ActionKopieExecute();
    // The import of a file the user chose and confirmed: the register
    // replaced by it, or the refusal and why.
    void ImportFile(const QString &chosen);
    void ActionEksportCSVExecute();
    void ActionEksportXLSXExecute();
    void ActionRodzajeTerminowExecute(); // "Rodzaje terminów...": the dictionary of kinds of deadlines
    void ActionZmienHasloExecute();
    // "Użytkownicy...": the people of an office's register and their roles,
    // for an administrator (WOKANDOR_ADMIN) on a server; hidden on this
    // machine's file, disabled with the reason for the other roles.
    void ActionUzytkownicyExecute();
    void ActionInformacjeExecute();
    void ActionZakonczExecute();
    // "Pomoc" / "Podręcznik": the handbook's first page in the system's
    // browser, or a message saying where it was looked for.
    void ActionPodrecznikExecute();

    // Test seam: called by the import between its steps on the files
    // ("checked", "disconnected", "safety-copy", "replaced", "reopened"),
    // so that a test can stop the process there. Empty in the program.
    static void SetImportStepHook(std::function<void(const char *step)> hook) { importStepHook_ = std::move(hook); }

protected:
    bool event(QEvent *event) override;

private:
    bool reloadOnActivate_ = true;
    bool cellClicked_ = false;
    QString safetyCopyWarning_;
    static std::function<void(const char *step)> importStepHook_;
    // The grid of cases and its navigator.
    VelmoGrid *casesGrid_ = nullptr;
    VelmoNavigator *Navigator = nullptr;
    QToolBar *ToolBar = nullptr;

    // The commands. Menu items and tool bar buttons only trigger these.
    QAction *ActionRaport1ListaSpraw = nullptr;
    QAction *ActionNowa = nullptr;
    QAction *ActionSzczegoly = nullptr;
    QAction *ActionWokanda = nullptr;
    QAction *ActionTerminy = nullptr;
    QAction *ActionKonflikt = nullptr;
    QAction *ActionWyszukaj = nullptr;
    QAction *ActionFiltruj = nullptr;
    QAction *ActionKoniecFiltrowania = nullptr;
    QAction *ActionWyswietlanieWszystkie = nullptr;
    QAction *ActionWyswietlanieADM = nullptr;
    QAction *ActionWyswietlanieInne = nullptr;
    QAction *ActionEksportBazy = nullptr;
    QAction *ActionImportBazy = nullptr;
    QAction *ActionKopie = nullptr;
    QAction *ActionEksportCSV = nullptr;
    QAction *ActionEksportXLSX = nullptr;
    QAction *ActionRodzajeTerminow = nullptr;
    QAction *ActionZmienHaslo = nullptr;
    QAction *ActionUzytkownicy = nullptr;
    QAction *ActionInformacje = nullptr;
    QAction *ActionZakoncz = nullptr;
    QAction *ActionPodrecznik = nullptr;
    QAction *ActionPolaczPonownie = nullptr;

    // The menu.
    QMenu *MenuSprawy = nullptr;
    QMenu *MenuWyszukiwanie = nullptr;
    QMenu *MenuWyswietl = nullptr;
    QMenu *MenuBaza = nullptr;
    QMenu *MenuInne = nullptr;
    QMenu *MenuPomoc = nullptr;
    QAction *miWydrukListySpraw = nullptr;
    QAction *miNowaSprawa = nullptr;
    QAction *miSzczegoly = nullptr;
    QAction *miWokanda = nullptr;
    QAction *miTerminy = nullptr;
    QAction *miKonflikt = nullptr;
    QAction *miWyszukaj = nullptr;
    QAction *miFiltruj = nullptr;
    QAction *miWroc = nullptr;
    QAction *miWszystkieSprawy = nullptr; // the three view items carry check marks
    QAction *miSprawyADM = nullptr;
    QAction *miSprawyInne = nullptr;
    QAction *miEksportBazy = nullptr;
    QAction *miImportBazy = nullptr;
    QAction *miKopie = nullptr;
    QAction *miEksportCSV = nullptr;
    QAction *miEksportXLSX = nullptr;
    QAction *miRodzajeTerminow = nullptr;
    QAction *miZmienHaslo = nullptr;
    QAction *miUzytkownicy = nullptr;
    QAction *miInformacje = nullptr;
    QAction *miZakoncz = nullptr;
    QAction *miPodrecznik = nullptr;
    QAction *miPolaczPonownie = nullptr;

    // The tool bar buttons, left to right.
    std::array<QToolButton *, 7> ToolButtons{};
    // The hearing calendar's button, after "Wróć".
    QToolButton *btnWokanda = nullptr;
    // The conflict check's button, after the calendar's.
    QToolButton *btnKonflikt = nullptr;

    QAction *makeAction(const char *name, const QKeySequence &shortcut, void (TMain::*handler)());
    // An item that runs `command`; its shortcut, shown beside the caption, is
    // the command's, or `ownShortcut` when the key belongs to the item.
    QAction *makeMenuItem(QMenu *menu, const QString &caption, QAction *command, const QKeySequence &ownShortcut = {});
    QToolButton *makeToolButton(const QString &caption, QAction *command);
    void buildMenu();
    void buildToolBar();
    void buildStatusBar();
    // What the list tells: the grid bound and repainted, the count, the
    // view's check mark and status, the filter's "Wróć", the commands other
    // windows ask for.
    void notifyLoading() override;
    void notifyFetched() override;
    void notifyLoaded(int rows) override;
    void notifyViewChanged() override;
    void notifyFilterApplied() override;
    void notifyDetailsRequested(const QString &lp) override;
    void notifyRegisterWanted() override;
    // Shows the export (save) or import (open) dialog of database files and
    // handles a dialog that ended without a file; the chosen path, if any.
    std::optional<QString> chooseDatabaseFile(bool forExport);
    // Before a list export: the register loaded when it was never loaded or
    // its statement changed, so that the export writes what is on screen.
    void ShowListForExport();
    void checkView(QAction *checkedItem); // null: no view item carries the check mark
    // The status bar's view and the menu's check mark, for the rows shown.
    void showView();

    CaseList list_;
    std::array<StatusPanel *, 3> panels_{};
    StatusPanel *morning_ = nullptr;
    StatusPanel *morningDeadlines_ = nullptr;
    StatusPanel *note_ = nullptr;
    StatusPanel *access_ = nullptr;
    StatusPanel *connection_ = nullptr;
    // The writing commands enabled as the person's rights and the
    // connection allow, with the refusal as their tool tip.
    void applyWriteRights();
    // After a reconnection: the list read anew as it was (view, order,
    // filter, current case).
    void reloadAfterReconnect();
    QDate morningFrom_, morningTo_;
    void openWokanda(bool onMorningRange);
    void openTerminy();
    void openKonflikt();
    // A command whose window reads the register as it opens: a server found
    // lost asks (the program's route); once connected again the window
    // opens as asked, and without a connection none opens (an empty list
    // of deadlines or conflicts would read as "none").
    void openReading(const std::function<void()> &open);
    // A reload on activation failed: the activation that follows the error
    // box closing does not try again at once.
    QElapsedTimer reloadFailedAt_; // when a reload on activation last failed

    // Declared last: clears the global first when the object goes.
    GlobalReference<TMain, Main> reference_{this};
};
