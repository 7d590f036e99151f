#pragma once

#include "details/Rowdialog.h"
#include "widgets/Velmogrid.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QAction;
class QFont;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace sql {
class DataSource;
class Query;
class Transaction;
}
namespace store {
class DetailsSession;
struct RowList;
}

// What the persons, dated-entries and amounts windows of the details window
// have in common: the "&Akcja" menu and the tool bar with their four
// actions, the list of the case's rows with its navigator, the reload that
// makes the row to show current, the cell drawing, and the add, edit and
// delete flows. Every statement runs in the window's area transaction and
// nothing is committed here: the details window applies or discards it all.
class TListWindow : public QDialog {
    Q_OBJECT
public:
    int RowCount() const;
    int CurrentRow() const;     // 0-based, -1 when none
    QString CurrentKey() const; // Lp of the current row, empty when none
    QString CurrentField(const QString &field) const;
    // The table of the window's rows.
    virtual QString Table() const = 0;

    // Reopens the list in the area transaction, makes the row with
    // keyToShow_ current (else the first) and shows the count.
    void RefreshList();

    void ZamknijExecute(); // closes with the OK result
    void DodajExecute();
    void EdytujExecute();
    void UsunExecute();

protected:
    const ListKind kind_;
    const QString caseLp_;                    // the case key; empty for rows of no case (a dictionary)
    QString keyToShow_ = QStringLiteral("0"); // Lp made current by the next reload

    // prefix: "Daty", "Kwoty", "Osoba"; the window is built by Init.
    TListWindow(QWidget *owner, const QString &prefix, const QString &lp, ListKind kind);
    // Binds the list query to the area transaction with its statement and
    // the case key, sets the columns and loads the rows; the window's
    // statements run through the rows' statements query.
    void Init(const store::RowList &rows, const QStringList &select, const QList<VelmoColumn> &columns);
    // Where a window puts its own controls above the list.
    QVBoxLayout *TopLayout() const { return top_; }

    // The controls each window sizes or fills itself.
    VelmoGrid *rowsGrid_ = nullptr;
    QStatusBar *statusBar_ = nullptr;
    QLabel *captionPanel_ = nullptr; // the window's caption
    QLabel *countPanel_ = nullptr;   // "Pozycji: " and the row count

    sql::Query *List = nullptr;
    sql::Transaction *Area = nullptr;
    sql::Query *Statements = nullptr;

    // What each window gives: its caption, its dialogs and its statements.
    virtual QString Caption() const = 0;
    virtual TRowDialog *CreateDialog(TRowDialog::Mode mode) = 0;
    // Fills an edit dialog from the current row.
    virtual void FillDialog(TRowDialog &dialog) = 0;
    virtual QString Generator() const = 0;
    virtual QStringList InsertLines() const = 0;
    virtual QStringList UpdateLines() const = 0;
    QStringList DeleteLines() const;
    virtual QString UpdateSentence() const;

    // Hooks after the reload of each flow (the dialog still exists).
    virtual void AfterRefresh() { }
    virtual void DialogClosed(TRowDialog &, int /*result*/) { }
    virtual void Deleted(int /*position*/, bool /*failed*/) { }
    // The text a cell shows for its field's value (also what it reports to
    // the accessibility bus), and its look; the font is 10-point, bold on
    // the selected row.
    virtual QString CellText(int /*row*/, int /*column*/, const QString &value) const { return value; }
    virtual void CellLook(const VelmoDrawCellEvent &, bool /*selected*/, QFont &, QPainter &) { }

    // Draws a new key into `key` (adding) and writes the dialog's row under
    // it. A failed key keeps the dialog open; a failed statement is reported
    // and the transaction kept with its earlier changes. A row another desk
    // changed or removed since the list showed it is not written over.
    TRowDialog::Outcome StoreRow(TRowDialog &dialog, QString &key);

    bool event(QEvent *event) override;

private:
    // StoreRow without its handling of a lost server.
    TRowDialog::Outcome storeRow(TRowDialog &dialog, QString &key);
    // The writing commands enabled as the person's rights and the
    // connection allow, with the refusal as their tool tip.
    void applyWriteRights();
    QMenuBar *menuBar_ = nullptr;
    QMenu *Akcja = nullptr;
    QToolBar *toolBar_ = nullptr;
    QToolButton *closeButton_ = nullptr;  // "Zamknij"
    QToolButton *addButton_ = nullptr;    // "Dodaj"
    QToolButton *editButton_ = nullptr;   // "Edytuj"
    QToolButton *deleteButton_ = nullptr; // "Usuń"
    QAction *ActionZamknij = nullptr;     // object names carry the window's prefix,
    QAction *ActionDodaj = nullptr;       // e.g. ActionDatyDodaj
    QAction *ActionEdytuj = nullptr;
    QAction *ActionUsun = nullptr;
    VelmoNavigator *navigator_ = nullptr;

    // The current row's columns (all but its key) as the list shows them.
    QList<QVariant> CurrentValues(QStringList &columns) const;
    // Locks the row `key` in the area transaction and compares it with what
    // the list showed (`columns`, `asRead`): a failure text made of
    // `sentence` and why (another desk changed or removed it, or holds it
    // changed right now), nothing when the row may be written.
    std::optional<QString> CheckRow(const QString &key, const QStringList &columns, const QList<QVariant> &asRead,
                                    const QString &sentence);
    void Build(const QString &prefix);
    int RunDialog(TRowDialog::Mode mode);
    void DrawCell(VelmoDrawCellEvent &event);
    void FormActivate();

    QVBoxLayout *top_ = nullptr;
    bool snapping_ = false;
    // The edited row as the list showed it when its dialog opened.
    QStringList editedColumns_;
    QList<QVariant> editedAsRead_;
};
