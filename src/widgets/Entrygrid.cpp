/*
 * Provides the in-place editing grid and the small controls of the entry windows. EntryGrid
 * installs CellDelegate, which builds a one-line editor for each editable cell from the per-column
 * limit, read-only flag and character class kept in columns_, records it in editor_, and pushes
 * each text change straight into the cell. Key presses reach the grid's handler from the
 * delegate's filter while an editor is open, and Enter from keyPressEvent otherwise. UpDown steps
 * a number held in an associated line edit within a clamped range, and DatePicker is a date edit
 * that reports Enter, Tab and leaving focus as signals.
 */
#include "Entrygrid.h"

#include <QMouseEvent>

#include "platform/ui/beep.h"
#include "platform/text/formats.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// For example, '7' or '.' gives Accept, ',' gives Point so the caller can put a point in its
// place, '-' gives Accept only with allowMinus and Refuse without it, and a letter gives Refuse.
AmountKey FilterAmountKey(QChar c, bool allowMinus)
{
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('\b') ||
        c == QLatin1Char('\r') || (allowMinus && c == QLatin1Char('-')))
        return AmountKey::Accept;
    if (c == QLatin1Char(','))
        return AmountKey::Point;
    return AmountKey::Refuse;
}

// Keys with empty text, such as arrows and function keys, give a null QChar at once; Tab, Backtab,
// Escape and Delete are caught by key code because they can carry text. Only the first character
// of a longer text is returned.
QChar TypedChar(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete: return {};
    default: break;
    }
    // Meta, or Ctrl without Alt, marks a shortcut such as Ctrl+V, whose text must not count as
    // typing.
    const Qt::KeyboardModifiers m = event->modifiers();
    // Ctrl with Alt is AltGr on some systems, which types letters such as ł.
    if ((m & Qt::MetaModifier) || ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)))
        return {};
    return text.at(0);
}

bool IsEnterKey(const QKeyEvent *event)
{
    // Return is the main keyboard key and Enter the keypad one; both count.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---------------------------------------------------------------------------
// The in-place editor and the drawing of the cells.

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(EntryGrid *grid) : QStyledItemDelegate(grid), grid_(grid) { }

    // Returning null for a read-only column leaves the view out of edit mode, which is how
    // setColumnReadOnly takes effect. The new editor is also stored in grid_->editor_, the pointer
    // activeEditor reads.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const EntryGrid::Column c = grid_->column(index.column());
        if (c.readOnly)
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(option.font);
        editor->setAlignment(Qt::AlignCenter);
        if (c.limit > 0)
            editor->setMaxLength(c.limit);
        // The column's characters go inside a bracket expression, so "0-9." becomes ^[0-9.]*$ and
        // text holding any other character is refused; the string is inserted unescaped, so it
        // must be a valid class body.
        if (!c.characters.isEmpty())
            editor->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("^[%1]*$").arg(c.characters)), editor));
        // The cell follows its editor key by key, as the grid's other
        // handlers read what the cell holds.
        QObject::connect(editor, &QLineEdit::textChanged, this, [this, editor] {
            // setEditorData also fires textChanged while copying the cell into the editor; without
            // this check that copy would be written back as an edit.
            if (!loading_)
                emit const_cast<CellDelegate *>(this)->commitData(editor);
        });
        grid_->editor_ = editor;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        loading_ = true;
        QStyledItemDelegate::setEditorData(editor, index);
        loading_ = false;
    }

    // commitData runs on every key stroke and again on close, so the model is written only when
    // the editor's text differs from the cell.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *e = qobject_cast<QLineEdit *>(editor);
        if (e && model->data(index, Qt::EditRole).toString() != e->text())
            model->setData(index, e->text(), Qt::EditRole);
    }

    // The equality check keeps editor_ when it already points at a newer editor than the one being
    // destroyed.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (grid_->editor_ == editor)
            grid_->editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Draws background and selection through the style with the text removed, then draws the text
    // inside the cell less 5 pixels per side: centred when it fits, left-aligned and clipped when
    // not, so a long text shows its start. Example: a 60-pixel column leaves 50 pixels, so a
    // 70-pixel text is drawn from the left and cut at 50.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QRect inner = option.rect.adjusted(5, 0, -5, 0);
        const bool fits = opt.fontMetrics.horizontalAdvance(text) <= inner.width();
        // A disabled grid draws its text in the disabled colours; selected cells use the
        // highlighted-text colour.
        const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setClipRect(inner);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(inner, Qt::AlignVCenter | Qt::TextSingleLine | (fits ? Qt::AlignHCenter : Qt::AlignLeft),
                          text);
        painter->restore();
    }

    // The view installs the delegate as the filter of each editor, so this sees keys typed in the
    // in-place editor. The handler gets first say; Enter is then swallowed whether the handler
    // took it or not, so the base filter neither commits nor closes on it, while Tab and Escape
    // still reach it.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (grid_->keyPress_ && grid_->keyPress_(key))
                return true;
            if (IsEnterKey(key))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            emit grid_->keyReleased();
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid *grid_;
    // Mutable because setEditorData is const.
    mutable bool loading_ = false; // the editor is being given the cell's text
};

// ---------------------------------------------------------------------------

EntryGrid::EntryGrid(QWidget *parent) : QTableWidget(parent)
{
    // The delegate is parented to the grid, which therefore deletes it.
    setItemDelegate(new CellDelegate(this));
    verticalHeader()->hide();
    // A minimum of 1 lets setRowHeight go below the header's own minimum height.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setMinimumSectionSize(8);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the current cell opens its editor at once (see the mouse
    // handlers): the view's own delayed opening would swallow what is typed
    // in the meantime.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab moves the focus out of the grid instead of to the next cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Also fixes the title row at 22 pixels.
    setRowHeight(22);
    QFont bold = font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
}

// The header font is set explicitly, so it no longer follows the grid's; each font change rebuilds
// it bold from the new font.
void EntryGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        QFont bold = font();
        bold.setBold(true);
        horizontalHeader()->setFont(bold);
    }
}

void EntryGrid::setTitles(const QStringList &titles)
{
    // The count is set first so each setTitle has a column; fewer titles than columns drops the
    // trailing columns.
    setColumnCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        setTitle(c, titles[c]);
}

QString EntryGrid::title(int col) const
{
    const QTableWidgetItem *it = horizontalHeaderItem(col);
    return it ? it->text() : QString();
}

void EntryGrid::setTitle(int col, const QString &text)
{
    if (QTableWidgetItem *it = horizontalHeaderItem(col))
        it->setText(text);
    else
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
}

void EntryGrid::setRowHeight(int pixels)
{
    rowHeight_ = pixels;
    verticalHeader()->setDefaultSectionSize(pixels);
    horizontalHeader()->setFixedHeight(pixels);
}

void EntryGrid::setColumnWidths(int pixels)
{
    // The default covers columns added later; the loop resizes those already present.
    horizontalHeader()->setDefaultSectionSize(pixels);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, pixels);
}

void EntryGrid::setDataRowCount(int rows)
{
    // Example: going from 3 rows to 5 empties rows 3 and 4; when rows is not larger the loop does
    // nothing.
    const int before = rowCount();
    setRowCount(rows);
    // Rows that come back after a smaller count start empty.
    for (int r = before; r < rows; ++r)
        for (int c = 0; c < columnCount(); ++c)
            delete takeItem(r, c);
}

QString EntryGrid::cellText(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void EntryGrid::setCellText(int row, int col, const QString &text)
{
    // Out-of-range cells are ignored; a cell that has no item yet gets one.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem *it = item(row, col))
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

EntryGrid::Column EntryGrid::column(int col) const
{
    // Unconfigured, negative or past-the-end columns read as the defaults: no limit, editable, any
    // character.
    return (col >= 0 && col < columns_.size()) ? columns_[col] : Column{};
}

void EntryGrid::setColumnLimit(int col, int limit)
{
    // columns_ grows on demand; columns skipped over get the defaults.
    if (col >= columns_.size())
        columns_.resize(col + 1);
    columns_[col].limit = limit;
}

int EntryGrid::columnLimit(int col) const
{
    return column(col).limit;
}

void EntryGrid::setColumnReadOnly(int col, bool readOnly)
{
    if (col >= columns_.size())
        columns_.resize(col + 1);
    columns_[col].readOnly = readOnly;
}

bool EntryGrid::columnReadOnly(int col) const
{
    return column(col).readOnly;
}

void EntryGrid::setColumnCharacters(int col, const QString &characterClass)
{
    if (col >= columns_.size())
        columns_.resize(col + 1);
    columns_[col].characters = characterClass;
}

QString EntryGrid::columnCharacters(int col) const
{
    return column(col).characters;
}

void EntryGrid::setAlwaysShowEditor(bool on)
{
    // Takes effect at the next focus-in or change of current cell, through scheduleEditor.
    alwaysShowEditor_ = on;
}

QLineEdit *EntryGrid::activeEditor() const
{
    // The pointer must still be alive and the view in edit mode; otherwise null.
    return (editor_ && state() == QAbstractItemView::EditingState) ? editor_.data() : nullptr;
}

QLineEdit *EntryGrid::openEditor()
{
    if (QLineEdit *e = activeEditor())
        return e;
    // edit() opens nothing on a read-only or non-editable cell, so the result is null then.
    if (currentIndex().isValid())
        edit(currentIndex());
    return activeEditor();
}

QString EntryGrid::currentText() const
{
    if (QLineEdit *e = activeEditor())
        return e->text();
    // With no current cell this reads row -1, column -1, which has no item, so the text is empty.
    return cellText(currentRow(), currentColumn());
}

void EntryGrid::finishEditing()
{
    if (QLineEdit *e = activeEditor()) {
        // commitData first, so the closed editor's text is in the cell; NoHint leaves the current
        // cell where it is.
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
}

void EntryGrid::scheduleEditor()
{
    if (!alwaysShowEditor_)
        return;
    // A zero-delay timer runs after the focus or current-cell change has finished, so every
    // condition is checked again at that time.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex current = currentIndex();
        if (hasFocus() && current.isValid() && state() != QAbstractItemView::EditingState &&
            !column(current.column()).readOnly)
            edit(current);
    });
}

void EntryGrid::keyPressEvent(QKeyEvent *event)
{
    // Typed characters reach the handler through the editor that they open.
    if (IsEnterKey(event)) {
        // The handler's result is ignored here: Enter is accepted either way, so the base class
        // never handles it.
        if (keyPress_)
            keyPress_(event);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void EntryGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableWidget::keyReleaseEvent(event);
    emit keyReleased();
}

void EntryGrid::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    // entered goes out before the editor is scheduled.
    emit entered(event->reason());
    scheduleEditor();
}

void EntryGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
    emit currentCellMoved();
    scheduleEditor();
}

// ---------------------------------------------------------------------------

UpDown::UpDown(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // NoFocus keeps the focus in the associated edit when an arrow is clicked; auto-repeat steps
    // again while a button is held.
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    for (QToolButton *b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(17, 11);
        layout->addWidget(b);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setAssociate(QLineEdit *edit)
{
    edit_ = edit;
    // Keys typed into the edit pass through eventFilter below before the edit sees them.
    edit->installEventFilter(this);
    // A paste brings no other characters than typing does.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), edit));
}

void UpDown::setRange(int min, int max)
{
    min_ = min;
    max_ = max;
    // Example: position 7 with a new range 1..5 becomes 5.
    position_ = qBound(min, position_, max);
}

void UpDown::step(int delta)
{
    if (!edit_)
        return;
    long long typed = 0;
    // The edit's text wins over the stored position when it parses, clamped as a 64-bit value so a
    // huge number fits in int. Example: range 1..10, text "12", step +1: 12 clamps to 10, 11
    // clamps to 10, the edit shows 10. Text that does not parse leaves the stored position to step
    // from.
    if (text::parseInteger(edit_->text(), typed))
        position_ = int(qBound(static_cast<long long>(min_), typed, static_cast<long long>(max_)));
    position_ = qBound(min_, position_ + delta, max_);
    edit_->setText(QString::number(position_));
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        // Null characters (arrows, Tab, Delete, Ctrl shortcuts such as a paste) pass on; the
        // validator then limits what a paste brings.
        const QChar c = TypedChar(key);
        if (!c.isNull() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('\b')) {
            ui::beep();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    // Month and day names of the calendar in Polish; the text stays year-month-day.
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    QFont f = font();
    // A fixed 10-point size, whatever the parent's font.
    f.setPointSize(10);
    setFont(f);
    hide();
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        // interpretText turns the typed text into the date first, so a listener of enterPressed
        // reads what was typed.
        interpretText();
        event->accept();
        emit enterPressed();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent *event)
{
    QDateEdit::focusOutEvent(event);
    // No exited when the focus goes to the calendar pop-up or to another window.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit exited();
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Returns true without moving the focus; the receiver of tabbed decides where it goes.
    emit tabbed(next);
    return true;
}

void EntryGrid::mousePressEvent(QMouseEvent *event)
{
    // Only a left click on the cell already current is recorded; a press elsewhere just moves the
    // current cell as usual.
    const QModelIndex at = indexAt(event->position().toPoint());
    pressedOnCurrent_ =
        (event->button() == Qt::LeftButton && at.isValid() && at == currentIndex()) ? at : QModelIndex();
    QTableWidget::mousePressEvent(event);
}

void EntryGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    // The editor opens only when press and release hit the same current, editable cell and no
    // editor is open; the field is reset afterwards so a later release cannot reuse it.
    if (pressedOnCurrent_.isValid() && at == pressedOnCurrent_ && state() != QAbstractItemView::EditingState &&
        (model()->flags(at) & Qt::ItemIsEditable))
        edit(at);
    pressedOnCurrent_ = QModelIndex();
}
