/*
 * Runs a modal grid of dated rows in which the count field (1 to 100) sets the row count and a
 * date picker, laid over the current "Data" cell, is the only way to write a date. pickerRow_
 * links the picker to its cell, and hiding_ is raised while code hides the picker, so the focus
 * and exit signals this causes neither reopen it nor write twice. Key presses in the amount and
 * note columns are filtered before the grid sees them. Each subclass's OK first commits the open
 * editor and the picker, then checks the rows and replaces entries_ only on success.
 */
#include "Entrydialog.h"

#include "widgets/Entrygrid.h"
#include "platform/ui/beep.h"
#include "platform/ui/clock.h"
#include "platform/text/formats.h"
#include "platform/ui/messages.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int NoteLimit = 30;
constexpr int AmountLimit = 12;
constexpr int StartRows = 9;

} // namespace

// Column indices depend on withAmount: with it Data=0, Kwota=1, Uwagi=2; without it Data=0,
// Uwagi=1, and colKwota_ is -1, which never equals a real column in rowsGridKeyPress.
TEntryDialog::TEntryDialog(QWidget *owner, const QString &caption, bool withAmount, bool signedAmount)
    : TGridDialog(owner,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::WindowMaximizeButtonHint),
      colKwota_(withAmount ? 1 : -1), colUwagi_(withAmount ? 2 : 1), signedAmount_(signedAmount)
{
    setWindowTitle(caption);
    setModal(true);
    if (withAmount)
        resize(394, 274);
    else
        resize(363, 250);

    entriesBox_ = new QGroupBox(caption, this);
    entriesBox_->setObjectName(QStringLiteral("entriesBox"));
    auto *countLabel = new QLabel(QStringLiteral("Ilość:"), entriesBox_);
    eIlosc = new QLineEdit(QStringLiteral("1"), entriesBox_);
    eIlosc->setObjectName(QStringLiteral("eIlosc"));
    eIlosc->setFixedWidth(45);
    countLabel->setBuddy(eIlosc);
    countUpDown_ = new UpDown(entriesBox_);
    countUpDown_->setObjectName(QStringLiteral("countUpDown"));
    // The same 1..100 range is enforced again in eIloscChange and setEntries.
    countUpDown_->setRange(1, 100);
    countUpDown_->setAssociate(eIlosc);

    rowsGrid_ = new EntryGrid(entriesBox_);
    rowsGrid_->setObjectName(QStringLiteral("rowsGrid"));
    QFont gridFont = rowsGrid_->font();
    gridFont.setPointSize(10);
    rowsGrid_->setFont(gridFont);
    if (withAmount)
        rowsGrid_->setTitles({QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")});
    else
        rowsGrid_->setTitles({QStringLiteral("Data"), QStringLiteral("Uwagi")});
    rowsGrid_->setColumnWidths(withAmount ? 110 : 150);
    rowsGrid_->setRowHeight(22);
    rowsGrid_->setDataRowCount(StartRows);
    // Dates cannot be typed; they reach the cell only through writePickerDate.
    rowsGrid_->setColumnReadOnly(ColData, true);
    rowsGrid_->setColumnLimit(colUwagi_, NoteLimit);
    if (withAmount) {
        rowsGrid_->setColumnLimit(colKwota_, AmountLimit);
        // Unsigned amounts get no '-' among their allowed characters.
        rowsGrid_->setColumnCharacters(colKwota_, signedAmount ? QStringLiteral("0-9.-") : QStringLiteral("0-9."));
    }
    rowsGrid_->setAlwaysShowEditor(true);
    rowsGrid_->setCurrentCell(0, ColData);
    // Lets eventFilter re-place the picker when the grid moves or is resized.
    rowsGrid_->installEventFilter(this);

    dtData = new DatePicker(entriesBox_);
    dtData->setObjectName(QStringLiteral("dtData"));

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(eIlosc);
    countRow->addSpacing(-4);
    countRow->addWidget(countUpDown_);
    countRow->addStretch(1);
    auto *groupLayout = new QVBoxLayout(entriesBox_);
    groupLayout->addLayout(countRow);
    groupLayout->addWidget(rowsGrid_, 1);

    QHBoxLayout *buttons = MakeButtons();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entriesBox_, 1);
    layout->addLayout(buttons);

    setTabOrder(eIlosc, rowsGrid_);
    setTabOrder(rowsGrid_, dtData);
    setTabOrder(dtData, okButton_);
    setTabOrder(okButton_, cancelButton_);

    connect(eIlosc, &QLineEdit::textChanged, this, &TEntryDialog::eIloscChange);
    rowsGrid_->setKeyPressHandler([this](QKeyEvent *e) { return rowsGridKeyPress(e); });
    connect(rowsGrid_, &EntryGrid::currentCellMoved, this, &TEntryDialog::rowsGridClick);
    connect(rowsGrid_, &EntryGrid::clicked, this, &TEntryDialog::rowsGridClick);
    connect(rowsGrid_, &EntryGrid::entered, this, &TEntryDialog::rowsGridEnter);
    connect(dtData, &DatePicker::exited, this, &TEntryDialog::dtDataExit);
    connect(dtData, &DatePicker::enterPressed, this, &TEntryDialog::dtDataEnter);
    connect(dtData, &DatePicker::tabbed, this, &TEntryDialog::dtDataTab);
    // Keeps the picker over its cell while the grid scrolls or a column changes width.
    auto follow = [this] {
        if (dtData->isVisible())
            placePicker();
    };
    connect(rowsGrid_->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(rowsGrid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(rowsGrid_->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(okButton_, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // The grid would bring up the picker at once; start in the count field.
    eIlosc->setFocus();
}

TEntryDialog::~TEntryDialog() = default;

void TEntryDialog::eIloscChange()
{
    long long n = 0;
    // Text that is not an integer, or lies outside 1..100 (for example "0" or "abc"), leaves the
    // row count as it was.
    if (!text::parseInteger(eIlosc->text(), n) || n < 1 || n > 100)
        return;
    rowsGrid_->setDataRowCount(int(n));
    // Example: picker on row 7 and count set to 5. The picker is hidden without writing its date,
    // since that cell no longer exists.
    if (pickerRow_ >= n)
        hidePicker(); // its row is gone
}

// Returns true when the key is consumed and must not reach the grid's editor.
bool TEntryDialog::rowsGridKeyPress(QKeyEvent *event)
{
    const int row = rowsGrid_->currentRow(), col = rowsGrid_->currentColumn();
    const bool enter = IsEnterKey(event);
    const QChar c = TypedChar(event);

    if (col == colUwagi_) {
        if (enter) {
            // Enter on the last row does nothing. Otherwise the move to the next row's Data cell
            // fires currentCellMoved, which opens the picker there.
            if (row < rowsGrid_->rowCount() - 1)
                rowsGrid_->setCurrentCell(row + 1, ColData);
            return true;
        }
        // Only printable characters (code 32 and up) are refused at the limit, so Backspace still
        // works on a full note.
        if (!c.isNull() && c.unicode() >= 32 && rowsGrid_->currentText().size() >= NoteLimit) {
            ui::beep();
            return true;
        }
        return false;
    }

    if (col == colKwota_) {
        if (!enter && c.isNull())
            return false; // keys that type nothing: arrows, Delete, Tab
        // FilterAmountKey classifies the typed character against the signed or unsigned rule.
        const AmountKey key = enter ? AmountKey::Accept : FilterAmountKey(c, signedAmount_);
        if (key == AmountKey::Refuse) {
            ui::beep();
            return true;
        }
        if (enter) {
            rowsGrid_->setCurrentCell(row, colUwagi_);
            return true;
        }
        // Refusal at AmountLimit (12) comes after the Refuse check, so a bad key beeps even when
        // the field is full.
        if (c.unicode() >= 32 && rowsGrid_->currentText().size() >= AmountLimit) {
            ui::beep();
            return true;
        }
        if (key == AmountKey::Point) {
            // A Point key is swallowed and a literal "." is inserted in its place.
            if (QLineEdit *editor = rowsGrid_->openEditor())
                editor->insert(QStringLiteral("."));
            return true;
        }
        return false;
    }
    return false;
}

// Keyboard entry into the grid, such as Tab from the count field, opens the picker on the current
// cell.
void TEntryDialog::rowsGridEnter(Qt::FocusReason reason)
{
    // A click is followed by rowsGridClick for the cell clicked.
    if (hiding_ || reason == Qt::MouseFocusReason)
        return;
    rowsGridClick();
}

void TEntryDialog::rowsGridClick()
{
    // hiding_ stops the focus returning to the grid during a hide from reopening the picker at
    // once.
    if (hiding_ || !rowsGrid_->isVisible())
        return;
    const QModelIndex current = rowsGrid_->currentIndex();
    if (!current.isValid() || current.column() != ColData)
        return;
    const int row = current.row();
    // Moving the picker to another row first saves the date shown for the old row.
    if (dtData->isVisible() && pickerRow_ != row)
        writePickerDate();
    QDate date = text::parseDate(rowsGrid_->cellText(row, ColData));
    // An empty or unparsable cell opens the picker at today's date.
    if (!date.isValid())
        date = ui::today();
    pickerRow_ = row;
    dtData->setDate(date);
    // The cell is scrolled into view first, so that placePicker maps a visible rectangle.
    rowsGrid_->scrollTo(current);
    placePicker();
    dtData->show();
    dtData->raise();
    dtData->setFocus(Qt::OtherFocusReason);
}

void TEntryDialog::placePicker()
{
    if (pickerRow_ < 0 || pickerRow_ >= rowsGrid_->rowCount())
        return;
    const QRect cell = rowsGrid_->visualRect(rowsGrid_->model()->index(pickerRow_, ColData));
    // The cell rectangle is in viewport coordinates; it is mapped into the picker's parent. The
    // extra pixel in each direction also covers the grid line.
    const QPoint topLeft = rowsGrid_->viewport()->mapTo(dtData->parentWidget(), cell.topLeft());
    dtData->setGeometry(QRect(topLeft, cell.size() + QSize(1, 1)));
}

void TEntryDialog::writePickerDate()
{
    if (pickerRow_ >= 0 && pickerRow_ < rowsGrid_->rowCount())
        rowsGrid_->setCellText(pickerRow_, ColData, text::dateText(dtData->date()));
}

void TEntryDialog::hidePicker()
{
    // Hiding the focused picker moves the focus, which fires exited and grid entry. The flag makes
    // those handlers do nothing.
    hiding_ = true;
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
}

void TEntryDialog::leavePicker()
{
    if (!dtData->isVisible())
        return;
    writePickerDate();
    hidePicker();
}

// Runs when the focus leaves the picker by the user's action; exits caused by hidePicker are
// ignored.
void TEntryDialog::dtDataExit()
{
    if (!hiding_)
        leavePicker();
}

void TEntryDialog::dtDataEnter()
{
    writePickerDate();
    // Falls back to the grid's current row when no picker row is recorded.
    const int row = pickerRow_ >= 0 ? pickerRow_ : rowsGrid_->currentRow();
    hiding_ = true;
    // The grid takes the focus before the picker hides, so the focus does not move to another
    // widget; hiding_ keeps rowsGridEnter from reopening the picker.
    rowsGrid_->setFocus(Qt::OtherFocusReason);
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
    // ColData + 1 is Kwota in an amount dialog and Uwagi otherwise.
    rowsGrid_->setCurrentCell(row, ColData + 1);
}

// Tab leaves the grid altogether, forward to OK and back to the count field, matching the tab
// order set in the constructor.
void TEntryDialog::dtDataTab(bool forward)
{
    writePickerDate();
    hiding_ = true;
    if (forward)
        okButton_->setFocus(Qt::TabFocusReason);
    else
        eIlosc->setFocus(Qt::BacktabFocusReason);
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
}

void TEntryDialog::done(int result)
{
    // The picker is hidden without writing, so on Cancel or close a date still in the picker is
    // dropped; the OK handlers call leavePicker before this point.
    hidePicker();
    QDialog::done(result);
}

bool TEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == rowsGrid_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        dtData->isVisible())
        placePicker();
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TDatedDialog::TDatedDialog(QWidget *owner, const QString &caption) : TEntryDialog(owner, caption, false, false)
{
}

void TDatedDialog::setEntries(const QVector<DatedEntry> &entries)
{
    // An empty or oversized list is ignored, and the dialog keeps its StartRows (9) blank rows.
    if (entries.isEmpty() || entries.size() > 100)
        return;
    setRows(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        setCell(r, ColData, entries[r].Data);
        setCell(r, ColUwagi(), entries[r].Notka);
    }
}

void TDatedDialog::okButtonClick()
{
    // The open editor's text and the picker's date both reach the cells before they are read.
    rowsGrid_->finishEditing();
    leavePicker(); // pressing OK leaves the picker
    int count = 0;
    // Rows with a note but no date do not count and are not returned.
    for (int r = 0; r < rowCount(); ++r)
        if (!Cell(r, ColData).isEmpty())
            ++count;
    if (count == 0) {
        ui::warning(QStringLiteral("Musisz podać przynajmniej jedną datę"), this);
        return;
    }
    QVector<DatedEntry> entries;
    for (int r = 0; r < rowCount(); ++r)
        if (!Cell(r, ColData).isEmpty())
            entries.append({Cell(r, ColData), Cell(r, ColUwagi())});
    if (entries.size() > count) {
        ui::error(QStringLiteral("Wystąpił nieznany błąd"), this);
        return;
    }
    entries_ = entries;
    accept();
}

// ---------------------------------------------------------------------------

TAmountDialog::TAmountDialog(QWidget *owner, const QString &caption, bool signedAmount)
    : TEntryDialog(owner, caption, true, signedAmount)
{
}

void TAmountDialog::setEntries(const QVector<AmountEntry> &entries)
{
    if (entries.isEmpty() || entries.size() > 100)
        return;
    setRows(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        setCell(r, ColData, entries[r].Data);
        setCell(r, ColKwota(), entries[r].Kwota);
        setCell(r, ColUwagi(), entries[r].Notka);
    }
}

void TAmountDialog::focusKwota(int row)
{
    rowsGrid_->setCurrentCell(row, ColKwota());
    // Repaints the viewport so that the moved current cell shows before the message returns the
    // focus.
    rowsGrid_->viewport()->update();
    rowsGrid_->setFocus(Qt::OtherFocusReason);
}

void TAmountDialog::okButtonClick()
{
    rowsGrid_->finishEditing();
    leavePicker();
    const int K = ColKwota();

    // First pass: every row has both a date and an amount, or neither.
    int count = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const bool hasDate = !Cell(r, ColData).isEmpty();
        const bool hasAmount = !Cell(r, K).isEmpty();
        // Example: a row with a date but an empty amount, or the reverse, stops OK and moves the
        // focus to that row's Kwota cell.
        if (hasDate != hasAmount) {
            ui::warning(QStringLiteral("Musisz podać datę oraz kwotę"), this);
            focusKwota(r);
            return;
        }
        if (hasDate)
            ++count;
    }
    if (count == 0) {
        ui::warning(QStringLiteral("Musisz podać przynajmniej jedną pozycję"), this);
        return;
    }

    // Second pass: check the amounts and bring them to two decimals.
    QVector<AmountEntry> entries;
    for (int r = 0; r < rowCount(); ++r) {
        // Rows with neither a date nor an amount are skipped, together with any note they hold.
        if (Cell(r, ColData).isEmpty() && Cell(r, K).isEmpty())
            continue;
        const QString amount = Cell(r, K);
        switch (CheckAmountText(amount)) {
        case AmountCheck::Invalid:
            ui::error(QStringLiteral("Pola kwota zawiera niepoprawną wartość"), this);
            focusKwota(r);
            return;
        case AmountCheck::OutOfRange:
            ui::error(QStringLiteral("Przekroczono zakres w polu \"Kwota\""), this);
            focusKwota(r);
            return;
        case AmountCheck::Valid: break;
        }
        const QString normalized = NormalizeAmountText(amount);
        // The normalized text is written back to the grid, so earlier rows already show it even if
        // a later row fails.
        setCell(r, K, normalized);
        entries.append({Cell(r, ColData), normalized, Cell(r, ColUwagi())});
        if (entries.size() > count) {
            ui::error(QStringLiteral("Wystąpił nieznany błąd"), this);
            return;
        }
    }
    // entries_ is replaced only after every row has passed both passes.
    entries_ = entries;
    accept();
}
