/*
 * Lets the user type the parties of one side of a case into a grid with one row per party, as
 * persons (two columns) or companies (three). The count field resizes the grid, and each key
 * release rebuilds the comma-joined display text. Ticking Firma moves the typed cells between the
 * two layouts and resizes the dialog. OK checks the rows, stores the filled ones as entries and
 * accepts the dialog.
 */
#include "Partydialog.h"

#include "widgets/Entrygrid.h"
#include "platform/ui/beep.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int ColumnWidth = 202;
constexpr int PersonsWidth = 472;
// The companies layout adds one column of the same width, so the dialog widens by exactly one
// column: 472 + 202 = 674.
constexpr int CompaniesWidth = PersonsWidth + ColumnWidth;
// Caps the display text: it is the field's maximum length and the point where ComposeDisplayText
// cuts the text.
constexpr int DisplayLimit = 100;

} // namespace

// Starts in the persons layout with one empty row and focus on the grid. The count field starts at
// "1" before its handler is connected, so construction runs no handler.
TPartyDialog::TPartyDialog(QWidget *owner, const QString &caption, const QString &detailsCaption)
    : TGridDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setModal(true);
    resize(PersonsWidth, 275);
    setMinimumSize(400, 269);

    displayBox_ = new QGroupBox(QStringLiteral("Wyświetlanie"), this);
    displayBox_->setObjectName(QStringLiteral("displayBox"));
    eWyswietlanie = new QLineEdit(displayBox_);
    eWyswietlanie->setObjectName(QStringLiteral("eWyswietlanie"));
    eWyswietlanie->setMaxLength(DisplayLimit);
    eWyswietlanie->setFocusPolicy(Qt::ClickFocus);
    auto *displayLayout = new QHBoxLayout(displayBox_);
    displayLayout->addWidget(eWyswietlanie);

    partiesBox_ = new QGroupBox(detailsCaption, this);
    partiesBox_->setObjectName(QStringLiteral("partiesBox"));
    cbFirma = new QCheckBox(QStringLiteral("Firma"), partiesBox_);
    cbFirma->setObjectName(QStringLiteral("cbFirma"));
    auto *countLabel = new QLabel(QStringLiteral("Ilość:"), partiesBox_);
    eIlosc = new QLineEdit(QStringLiteral("1"), partiesBox_);
    eIlosc->setObjectName(QStringLiteral("eIlosc"));
    eIlosc->setFixedWidth(45);
    countLabel->setBuddy(eIlosc);
    countUpDown_ = new UpDown(partiesBox_);
    countUpDown_->setObjectName(QStringLiteral("countUpDown"));
    // The arrows' range matches the 1 to 100 rows that setRowCount and eIloscChange accept.
    countUpDown_->setRange(1, 100);
    countUpDown_->setAssociate(eIlosc);

    rowsGrid_ = new EntryGrid(partiesBox_);
    rowsGrid_->setObjectName(QStringLiteral("rowsGrid"));
    rowsGrid_->setTitles({QStringLiteral("Nazwisko"), QStringLiteral("Imię")});
    rowsGrid_->setColumnWidths(ColumnWidth);
    rowsGrid_->setRowHeight(22);
    rowsGrid_->setDataRowCount(1);
    rowsGrid_->setCurrentCell(0, 0);
    // Sets the two-column limits here; cbFirmaClick applies them again after every switch of
    // layout.
    applyLimits();

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(cbFirma);
    countRow->addStretch(1);
    countRow->addWidget(countLabel);
    countRow->addWidget(eIlosc);
    countRow->addSpacing(-4);
    countRow->addWidget(countUpDown_);
    auto *detailsLayout = new QVBoxLayout(partiesBox_);
    detailsLayout->addLayout(countRow);
    detailsLayout->addWidget(rowsGrid_, 1);

    QHBoxLayout *buttons = MakeButtons();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(displayBox_);
    layout->addWidget(partiesBox_, 1);
    layout->addLayout(buttons);

    setTabOrder(cbFirma, eIlosc);
    setTabOrder(eIlosc, rowsGrid_);
    setTabOrder(rowsGrid_, okButton_);
    setTabOrder(okButton_, cancelButton_);

    connect(eIlosc, &QLineEdit::textChanged, this, &TPartyDialog::eIloscChange);
    connect(cbFirma, &QCheckBox::toggled, this, &TPartyDialog::cbFirmaClick);
    // The handler returns true to consume a key, which is how Enter navigation and the length
    // limit take effect.
    rowsGrid_->setKeyPressHandler([this](QKeyEvent *e) { return rowsGridKeyPress(e); });
    connect(rowsGrid_, &EntryGrid::keyReleased, this, &TPartyDialog::rowsGridKeyUp);
    connect(okButton_, &QPushButton::clicked, this, &TPartyDialog::okButtonClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    rowsGrid_->setFocus();
}

TPartyDialog::~TPartyDialog() = default;

void TPartyDialog::setFirma(bool companies)
{
    cbFirma->setChecked(companies);
}
bool TPartyDialog::Firma() const
{
    return cbFirma->isChecked();
}

void TPartyDialog::setDisplayText(const QString &text)
{
    eWyswietlanie->setText(text);
}
QString TPartyDialog::DisplayText() const
{
    return eWyswietlanie->text();
}

void TPartyDialog::setEntries(const QVector<PartyEntry> &entries)
{
    // An empty list, or one longer than 100, is ignored and leaves the grid and the count field as
    // they were.
    if (entries.isEmpty() || entries.size() > 100)
        return;
    const int n = int(entries.size());
    setRows(n);
    for (int r = 0; r < n; ++r) {
        const PartyEntry &e = entries[r];
        QStringList cells = {e.Nazwisko, e.Imie};
        // The columns follow the checkbox's current state, so Nazwa is written only when the grid
        // already has three columns.
        if (Firma())
            cells.prepend(e.Nazwa);
        for (int c = 0; c < cells.size(); ++c)
            setCell(r, c, cells[c]);
    }
}

QStringList TPartyDialog::rowCells(int row) const
{
    QStringList cells;
    for (int c = 0; c < rowsGrid_->columnCount(); ++c)
        cells << rowsGrid_->cellText(row, c);
    return cells;
}

void TPartyDialog::applyLimits()
{
    // Per-column character limits in the current layout: companies Nazwa 50, Nazwisko 30, Imie 25;
    // persons Nazwisko 30, Imie 25.
    const QVector<int> limits = Firma() ? QVector<int>{50, 30, 25} : QVector<int>{30, 25};
    for (int c = 0; c < limits.size(); ++c)
        rowsGrid_->setColumnLimit(c, limits[c]);
}

void TPartyDialog::eIloscChange()
{
    // Text that is not an integer still recomposes the display. An integer outside 1 to 100
    // returns at once, so typing 0 or 250 leaves both the rows and the display unchanged.
    long long n = 0;
    if (!text::parseInteger(eIlosc->text(), n)) {
        ComposeDisplayText();
        return;
    }
    if (n < 1 || n > 100)
        return;
    rowsGrid_->setDataRowCount(int(n));
    ComposeDisplayText();
}

// dx moves the left edge by half the width change, so the dialog stays centred on its old
// position. Switching to companies moves it 101 pixels left and widens it by 202.
void TPartyDialog::placeForWidth(int width, int dx)
{
    // Before the dialog is first shown it is still to be centred on its owner.
    if (isVisible() || testAttribute(Qt::WA_Moved)) {
        const QRect g = geometry();
        setGeometry(g.x() + dx, g.y(), width, g.height());
    } else {
        resize(width, height());
    }
}

void TPartyDialog::cbFirmaClick(bool companies)
{
    // Commits any open cell editor first, so the text being typed moves with its column.
    rowsGrid_->finishEditing();
    const int rows = rowsGrid_->rowCount();
    if (companies) {
        placeForWidth(CompaniesWidth, -ColumnWidth / 2);
        // The columns shift right starting from the last, so no cell is overwritten before it is
        // copied: Imie moves to column 2, Nazwisko to column 1, and column 0 is left blank for the
        // company name.
        rowsGrid_->setColumnCount(3);
        rowsGrid_->setColumnWidth(2, ColumnWidth);
        rowsGrid_->setTitle(2, rowsGrid_->title(1));
        rowsGrid_->setTitle(1, rowsGrid_->title(0));
        for (int r = 0; r < rows; ++r) {
            rowsGrid_->setCellText(r, 2, rowsGrid_->cellText(r, 1));
            rowsGrid_->setCellText(r, 1, rowsGrid_->cellText(r, 0));
        }
        rowsGrid_->setTitle(0, QStringLiteral("Nazwa firmy"));
        for (int r = 0; r < rows; ++r)
            rowsGrid_->setCellText(r, 0, QString());
    } else {
        // Going back to persons moves Nazwisko and Imie left and drops the third column, so any
        // company name already typed is lost.
        placeForWidth(PersonsWidth, ColumnWidth / 2);
        rowsGrid_->setTitle(0, rowsGrid_->title(1));
        rowsGrid_->setTitle(1, rowsGrid_->title(2));
        for (int r = 0; r < rows; ++r) {
            rowsGrid_->setCellText(r, 0, rowsGrid_->cellText(r, 1));
            rowsGrid_->setCellText(r, 1, rowsGrid_->cellText(r, 2));
        }
        rowsGrid_->setColumnCount(2);
        rowsGrid_->setTitle(0, QStringLiteral("Nazwisko"));
        rowsGrid_->setTitle(1, QStringLiteral("Imię"));
    }
    applyLimits();
}

bool TPartyDialog::rowsGridKeyPress(QKeyEvent *event)
{
    const int row = rowsGrid_->currentRow(), col = rowsGrid_->currentColumn();
    // Enter moves to the next cell in the row, then to the first cell of the next row. On the last
    // cell it stays put, and the key is consumed in every case.
    if (IsEnterKey(event)) {
        if (col < rowsGrid_->columnCount() - 1)
            rowsGrid_->setCurrentCell(row, col + 1);
        else if (row < rowsGrid_->rowCount() - 1)
            rowsGrid_->setCurrentCell(row + 1, 0);
        return true;
    }
    const QChar c = TypedChar(event);
    // A printable character is refused with a beep once the cell already holds its column's limit.
    // A limit of 0 or less means no limit. Control keys pass through to the grid.
    if (!c.isNull() && c.unicode() >= 32) {
        const int limit = rowsGrid_->columnLimit(col);
        if (limit > 0 && rowsGrid_->currentText().size() >= limit) {
            ui::beep();
            return true;
        }
    }
    return false;
}

void TPartyDialog::rowsGridKeyUp()
{
    // Runs after every key release, so the display follows the typing.
    ComposeDisplayText();
}

// Joins the non-empty item texts of all rows with ", ". Past 100 characters the text is cut to 97
// and "..." is appended, which makes exactly 100, the field's maximum length.
void TPartyDialog::ComposeDisplayText()
{
    QString result;
    for (int r = 0; r < rowsGrid_->rowCount(); ++r) {
        const QString item = PartyItemText(rowCells(r));
        if (item.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += item;
    }
    if (result.size() > DisplayLimit)
        result = result.left(DisplayLimit - 3) + QStringLiteral("...");
    eWyswietlanie->setText(result);
}

void TPartyDialog::okButtonClick()
{
    // Commits the open editor so that the last typed cell counts as filled.
    rowsGrid_->finishEditing();
    // A row counts as filled if any one of its cells has text.
    auto filled = [this](int row) {
        for (const QString &cell : rowCells(row))
            if (!cell.isEmpty())
                return true;
        return false;
    };

    int count = 0;
    for (int r = 0; r < rowsGrid_->rowCount(); ++r)
        if (filled(r))
            ++count;
    if (count == 0) {
        ui::warning(QStringLiteral("Musisz uzupełnić przynajmniej jedną pozycję"), this);
        return;
    }
    // The display text can still be empty with filled rows, for example if it was cleared by hand;
    // OK is refused then.
    if (eWyswietlanie->text().isEmpty()) {
        ui::warning(QStringLiteral("Pole Wyświetlanie nie może zostać puste"), this);
        return;
    }

    QVector<PartyEntry> entries;
    for (int r = 0; r < rowsGrid_->rowCount(); ++r) {
        if (!filled(r))
            continue;
        const QStringList cells = rowCells(r);
        // The cell indices follow the current layout: three cells with Firma, two without, and a
        // person's entry gets an empty Nazwa.
        if (Firma())
            entries.append({cells[0], cells[1], cells[2]});
        else
            entries.append({QString(), cells[0], cells[1]});
    }
    if (entries.size() > count) {
        ui::error(QStringLiteral("Wystąpił nieznany błąd"), this);
        return;
    }
    // entries_ is replaced only on a successful OK; a cancelled or refused dialog keeps the
    // previous list.
    entries_ = entries;
    accept();
}
