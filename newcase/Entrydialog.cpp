/*
 * Multi-row entry dialogs for dated lists and for dated amounts. A count field sets how many rows
 * the grid has. The read-only date column is edited through a date picker laid over the current
 * row's date cell, while the amount and note cells are typed into with their keys screened. The
 * picker serves one row at a time (pickerRow_); its date is written back into that row whenever it
 * is left, and hiding_ stops the focus changes caused by hiding it from reopening it. TDatedDialog
 * and TAmountDialog fill the grid from a list and, on OK, check the rows and keep them in entries_
 * before accepting.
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

// Character limits of the note and amount cells. They are set both as the grid's column limits and
// in Grid1KeyPress, which beeps at a printable key once a cell is full.
constexpr int NoteLimit = 30;
constexpr int AmountLimit = 12;
// Rows the grid has until the count field is edited. The field shows 1 because its textChanged
// signal is connected only after that text is set, so the initial text does not resize the grid.
constexpr int StartRows = 9;

} // namespace

// Column indices follow withAmount. With amounts they are Data 0, Kwota 1 and Uwagi 2. Without
// amounts colKwota_ is -1, which matches no column of the grid, and Uwagi is 1.
TEntryDialog::TEntryDialog(QWidget *owner, const QString &caption, bool withAmount, bool signedAmount)
    : TGridDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      colKwota_(withAmount ? 1 : -1), colUwagi_(withAmount ? 2 : 1), signedAmount_(signedAmount)
{
    setWindowTitle(caption);
    setModal(true);
    if (withAmount)
        resize(394, 274);
    else
        resize(363, 250);

    GroupBox1 = new QGroupBox(caption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *countLabel = new QLabel(QStringLiteral("Ilość:"), GroupBox1);
    eIlosc = new QLineEdit(QStringLiteral("1"), GroupBox1);
    eIlosc->setObjectName(QStringLiteral("eIlosc"));
    eIlosc->setFixedWidth(45);
    countLabel->setBuddy(eIlosc);
    UpDown1 = new UpDown(GroupBox1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // The up-down buttons keep the count within 1 to 100, the same range eIloscChange accepts.
    UpDown1->setRange(1, 100);
    UpDown1->setAssociate(eIlosc);

    Grid1 = new EntryGrid(GroupBox1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    QFont gridFont = Grid1->font();
    gridFont.setPointSize(10);
    Grid1->setFont(gridFont);
    if (withAmount)
        Grid1->setTitles({QStringLiteral("Data"), QStringLiteral("Kwota"), QStringLiteral("Uwagi")});
    else
        Grid1->setTitles({QStringLiteral("Data"), QStringLiteral("Uwagi")});
    Grid1->setColumnWidths(withAmount ? 110 : 150);
    Grid1->setRowHeight(22);
    Grid1->setDataRowCount(StartRows);
    // The date column cannot be typed into; dates reach it only through the picker.
    Grid1->setColumnReadOnly(ColData, true);
    Grid1->setColumnLimit(colUwagi_, NoteLimit);
    if (withAmount) {
        Grid1->setColumnLimit(colKwota_, AmountLimit);
        // Signed amounts also admit the minus sign among the characters the amount cell takes.
        Grid1->setColumnCharacters(colKwota_, signedAmount ? QStringLiteral("0-9.-") : QStringLiteral("0-9."));
    }
    Grid1->setAlwaysShowEditor(true);
    Grid1->setCurrentCell(0, ColData);
    // The filter moves the picker back over its cell when the grid itself is moved or resized.
    Grid1->installEventFilter(this);

    // The picker is a child of the group box, not of the grid, so placePicker maps the cell's
    // position from the grid's viewport into the box's coordinates.
    dtData = new DatePicker(GroupBox1);
    dtData->setObjectName(QStringLiteral("dtData"));

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(eIlosc);
    // Negative spacing pulls the up-down buttons against the count field.
    countRow->addSpacing(-4);
    countRow->addWidget(UpDown1);
    countRow->addStretch(1);
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addLayout(countRow);
    groupLayout->addWidget(Grid1, 1);

    QHBoxLayout *buttons = MakeButtons();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);

    setTabOrder(eIlosc, Grid1);
    setTabOrder(Grid1, dtData);
    setTabOrder(dtData, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connect(eIlosc, &QLineEdit::textChanged, this, &TEntryDialog::eIloscChange);
    Grid1->onKeyPress = [this](QKeyEvent *e) { return Grid1KeyPress(e); };
    connect(Grid1, &EntryGrid::currentCellMoved, this, &TEntryDialog::Grid1Click);
    connect(Grid1, &EntryGrid::clicked, this, &TEntryDialog::Grid1Click);
    connect(Grid1, &EntryGrid::entered, this, &TEntryDialog::Grid1Enter);
    connect(dtData, &DatePicker::exited, this, &TEntryDialog::dtDataExit);
    connect(dtData, &DatePicker::enterPressed, this, &TEntryDialog::dtDataEnter);
    connect(dtData, &DatePicker::tabbed, this, &TEntryDialog::dtDataTab);
    // Scrolling and column resizing move the date cell, so a visible picker is placed over it
    // again.
    auto follow = [this] {
        if (dtData->isVisible())
            placePicker();
    };
    connect(Grid1->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(Grid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The grid would bring up the picker at once; start in the count field.
    eIlosc->setFocus();
}

TEntryDialog::~TEntryDialog() = default;

void TEntryDialog::eIloscChange()
{
    long long n = 0;
    // Text that is not a whole number from 1 to 100 leaves the grid as it is, so a half-typed or
    // emptied field drops no rows.
    if (!text::parseInteger(eIlosc->text(), n) || n < 1 || n > 100)
        return;
    Grid1->setDataRowCount(int(n));
    // When rows are dropped under an open picker, it is hidden without writing its date, because
    // its row no longer exists.
    if (pickerRow_ >= n)
        hidePicker();   // its row is gone
}

bool TEntryDialog::Grid1KeyPress(QKeyEvent *event)
{
    const int row = Grid1->currentRow(), col = Grid1->currentColumn();
    const bool enter = IsEnterKey(event);
    const QChar c = TypedChar(event);

    // In the note column, Enter moves to the date cell of the next row, which opens the picker
    // there through currentCellMoved. On the last row Enter is swallowed and the cursor stays.
    // Returning true consumes the key; false leaves it to the grid.
    if (col == colUwagi_) {
        if (enter) {
            if (row < Grid1->rowCount() - 1)
                Grid1->setCurrentCell(row + 1, ColData);
            return true;
        }
        if (!c.isNull() && c.unicode() >= 32 && Grid1->currentText().size() >= NoteLimit) {
            ui::beep();
            return true;
        }
        return false;
    }

    // In the amount column FilterAmountKey decides each typed character. Refuse beeps, Point
    // inserts "." through the opened editor instead of the typed character, and Accept lets the
    // grid type it. Enter moves to the note cell of the same row. The length limit is checked only
    // after the filter.
    if (col == colKwota_) {
        if (!enter && c.isNull())
            return false;   // keys that type nothing: arrows, Delete, Tab
        const AmountKey key = enter ? AmountKey::Accept : FilterAmountKey(c, signedAmount_);
        if (key == AmountKey::Refuse) {
            ui::beep();
            return true;
        }
        if (enter) {
            Grid1->setCurrentCell(row, colUwagi_);
            return true;
        }
        if (c.unicode() >= 32 && Grid1->currentText().size() >= AmountLimit) {
            ui::beep();
            return true;
        }
        if (key == AmountKey::Point) {
            if (QLineEdit *editor = Grid1->openEditor())
                editor->insert(QStringLiteral("."));
            return true;
        }
        return false;
    }
    return false;
}

void TEntryDialog::Grid1Enter(Qt::FocusReason reason)
{
    // A click is followed by Grid1Click for the cell clicked.
    if (hiding_ || reason == Qt::MouseFocusReason)
        return;
    // Focus that arrives by keyboard on the date column opens the picker at once.
    Grid1Click();
}

void TEntryDialog::Grid1Click()
{
    // Ignored while the picker is being hidden, so the focus coming back to the grid does not
    // reopen it, and while the dialog is not shown.
    if (hiding_ || !Grid1->isVisible())
        return;
    const QModelIndex current = Grid1->currentIndex();
    if (!current.isValid() || current.column() != ColData)
        return;
    const int row = current.row();
    // Moving from one row's date to another's writes the first row's date before the picker is
    // taken over by the new row.
    if (dtData->isVisible() && pickerRow_ != row)
        writePickerDate();
    // An empty or unreadable cell opens the picker on today's date. The cell itself is written
    // only when the picker is left.
    QDate date = text::parseDate(Grid1->cellText(row, ColData));
    if (!date.isValid())
        date = ui::today();
    pickerRow_ = row;
    dtData->setDate(date);
    // The cell is scrolled into view before placing, so visualRect gives its position after the
    // scroll.
    Grid1->scrollTo(current);
    placePicker();
    dtData->show();
    dtData->raise();
    dtData->setFocus(Qt::OtherFocusReason);
}

void TEntryDialog::placePicker()
{
    if (pickerRow_ < 0 || pickerRow_ >= Grid1->rowCount())
        return;
    const QRect cell = Grid1->visualRect(Grid1->model()->index(pickerRow_, ColData));
    const QPoint topLeft = Grid1->viewport()->mapTo(dtData->parentWidget(), cell.topLeft());
    // The picker takes the cell's rectangle, one pixel wider and taller.
    dtData->setGeometry(QRect(topLeft, cell.size() + QSize(1, 1)));
}

void TEntryDialog::writePickerDate()
{
    // The row check covers a picker row removed by the count field.
    if (pickerRow_ >= 0 && pickerRow_ < Grid1->rowCount())
        Grid1->setCellText(pickerRow_, ColData, text::dateText(dtData->date()));
}

void TEntryDialog::hidePicker()
{
    // hiding_ is set while the picker hides, so that dtDataExit, Grid1Enter and Grid1Click ignore
    // the exit and focus events the hiding causes.
    hiding_ = true;
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
}

void TEntryDialog::leavePicker()
{
    // The date is written only while the picker shows, so OK pressed with the picker closed leaves
    // the cells unchanged.
    if (!dtData->isVisible())
        return;
    writePickerDate();
    hidePicker();
}

void TEntryDialog::dtDataExit()
{
    // The picker lost the focus to something else, such as a click elsewhere, and its date is
    // kept.
    if (!hiding_)
        leavePicker();
}

void TEntryDialog::dtDataEnter()
{
    // Enter confirms the date and moves to column 1 of the same row: the amount with amounts,
    // otherwise the note. The row falls back to the grid's current row when the picker has none.
    // The grid is focused while hiding_ is set, so Grid1Enter does not reopen the picker, and the
    // move to a non-date column does not open it either.
    writePickerDate();
    const int row = pickerRow_ >= 0 ? pickerRow_ : Grid1->currentRow();
    hiding_ = true;
    Grid1->setFocus(Qt::OtherFocusReason);
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
    Grid1->setCurrentCell(row, ColData + 1);
}

void TEntryDialog::dtDataTab(bool forward)
{
    // Tab from the picker writes its date and leaves the grid, going forward to OK or backward to
    // the count field.
    writePickerDate();
    hiding_ = true;
    if (forward)
        BitBtn1->setFocus(Qt::TabFocusReason);
    else
        eIlosc->setFocus(Qt::BacktabFocusReason);
    dtData->hide();
    hiding_ = false;
    pickerRow_ = -1;
}

void TEntryDialog::done(int result)
{
    // Every close, by OK or by cancel, hides the picker and forgets its row. The date it shows is
    // not written here; OK has already written it through leavePicker.
    hidePicker();
    QDialog::done(result);
}

bool TEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && dtData->isVisible())
        placePicker();
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TDatedDialog::TDatedDialog(QWidget *owner, const QString &caption) : TEntryDialog(owner, caption, false, false) {}

void TDatedDialog::setEntries(const QVector<DatedEntry> &entries)
{
    // An empty list, or one longer than the grid's 100 rows, leaves the dialog with its default
    // rows.
    if (entries.isEmpty() || entries.size() > 100)
        return;
    setRows(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        setCell(r, ColData, entries[r].Data);
        setCell(r, ColUwagi(), entries[r].Notka);
    }
}

void TDatedDialog::BitBtn1Click()
{
    // Commits the cell being typed, so Cell reads what is on screen.
    Grid1->finishEditing();
    leavePicker();   // pressing OK leaves the picker
    // Only rows with a date count, and a note on a row without a date is dropped. With no date at
    // all, the dialog stays open after the warning.
    int count = 0;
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
    // The second pass collects exactly the rows the first counted. A longer list ends with a
    // general error, and the dialog stays open.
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
    // Moving to the amount column and focusing the grid opens no picker, because Grid1Click acts
    // only on the date column. The repaint shows the new current cell at once.
    Grid1->setCurrentCell(row, ColKwota());
    Grid1->viewport()->update();
    Grid1->setFocus(Qt::OtherFocusReason);
}

void TAmountDialog::BitBtn1Click()
{
    Grid1->finishEditing();
    leavePicker();
    const int K = ColKwota();

    // First pass: every row has both a date and an amount, or neither.
    int count = 0;
    // A row has both a date and an amount, or neither; a row with only a note counts as empty and
    // is dropped. For example, a row with a date but no amount stops here, with the cursor on its
    // amount cell.
    for (int r = 0; r < rowCount(); ++r) {
        const bool hasDate = !Cell(r, ColData).isEmpty();
        const bool hasAmount = !Cell(r, K).isEmpty();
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
    // Amounts are checked in row order. The first bad one stops the dialog with its cell focused,
    // and amounts already normalized in earlier rows stay normalized in the grid.
    for (int r = 0; r < rowCount(); ++r) {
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
        case AmountCheck::Valid:
            break;
        }
        const QString normalized = NormalizeAmountText(amount);
        // The normalized text replaces the typed one in the grid as well as in the entry.
        setCell(r, K, normalized);
        entries.append({Cell(r, ColData), normalized, Cell(r, ColUwagi())});
        // As in the dated dialog, more entries than rows counted ends with a general error.
        if (entries.size() > count) {
            ui::error(QStringLiteral("Wystąpił nieznany błąd"), this);
            return;
        }
    }
    entries_ = entries;
    accept();
}
