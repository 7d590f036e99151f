/*
 * Shows an sql::Query's records in a table and keeps the table's current row and the query's
 * current record in step. VelmoGridModel reads cell text from the query row by row, optionally
 * through a row filter that maps shown rows to query rows and back. It turns the data source's
 * reset, fetch and current-record signals into model resets, row inserts and header updates.
 * VelmoGrid selects whole rows: followQuery moves the row after the query, followView moves the
 * query after the row, and syncing_ keeps each from echoing the other. Separate helpers draw
 * cells, turn wheel steps into record moves and step the query from four buttons.
 */
#include "Velmogrid.h"

#include "platform/sql/sql.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

// ---------------------------------------------------------------- cell drawing

QPoint VelmoCentredTextOrigin(const QRect &cell, int textWidth, int textHeight)
{
    // Five pixels stay free on each side, and VelmoDrawCentredCell clips to the same inset.
    // Example: a 100-pixel cell leaves 90, so a 40-pixel text starts 25 in from the inner edge,
    // which is 30 from the cell's edge.
    const QRect inner = cell.adjusted(5, 0, -5, 0);
    // Integer division truncates toward zero; a text larger than the cell
    // starts at the inner rectangle's edge.
    const int x = std::max(0, (inner.width() - textWidth) / 2);
    // The vertical rule is the same. The result is the text's top, so the caller adds the ascent
    // to reach the baseline.
    const int y = std::max(0, (inner.height() - textHeight) / 2);
    return {inner.left() + x, inner.top() + y};
}

void VelmoDrawCentredCell(const VelmoDrawCellEvent &e, const QString &text,
                          const std::function<void(bool selected, QFont &font)> &look)
{
    QPainter *p = e.painter;
    QFont font = p->font();
    font.setPointSize(10);
    // Focused is masked off, so a selected cell is bold whether or not it has the focus. The
    // remaining state must then equal Selected exactly.
    const bool selected =
        (e.state & ~VelmoCellStates(VelmoCellState::Focused)) == VelmoCellStates(VelmoCellState::Selected);
    font.setBold(selected);
    // The caller's look runs after the size and weight are set, so it can override both, and it is
    // told whether the cell counts as selected.
    if (look)
        look(selected, font);
    p->setFont(font);
    // The metrics are taken for the painter's device, so the measured width matches what drawText
    // lays out there.
    const QFontMetrics metrics(font, p->device());
    const QPoint at = VelmoCentredTextOrigin(e.rect, metrics.horizontalAdvance(text), metrics.height());
    // This fills with whatever brush the painter carries. When the grid's drawCell_ hook calls
    // this, the delegate has already set that brush to the highlight or base brush.
    p->fillRect(e.rect, p->brush());
    // save and restore bracket only the clip, so the font set above stays on the painter
    // afterwards.
    p->save();
    p->setClipRect(e.rect.adjusted(5, 0, -5, 0), Qt::IntersectClip);
    p->drawText(QPoint(at.x(), at.y() + metrics.ascent()), text);
    p->restore();
}

// ---------------------------------------------------------------- wheel rule

void VelmoGridWheel(VelmoGrid *grid, VelmoWheelEvent &event)
{
    // One notch is 120, and a positive delta (wheel turned away from the user) moves back.
    // Example: -240 gives n = -2, two records forward. A delta of 60 gives 0, which moves nothing
    // but still counts as handled.
    const int n = event.delta / 120; // C++ division truncates toward zero
    sql::Query *q = grid ? grid->query() : nullptr;
    VelmoGridModel *model = grid ? grid->gridModel() : nullptr;
    // With a filter, the step is counted over shown rows and then mapped to a query row. Without
    // one, the query steps record by record.
    if (q && q->isOpen() && model->hasRowFilter()) {
        // Only the shown rows count.
        const int rows = model->rowCount();
        if (rows > 0) {
            // No current row counts as row 0. Example: from row 5, n = 2 gives row 3, and n = 9 is
            // clamped to row 0.
            const int from = std::max(model->currentRow(), 0);
            q->moveTo(model->sourceRow(std::clamp(from - n, 0, rows - 1)));
        }
    } else if (q && q->isOpen()) {
        // The loops stop once eof or bof is reached, so a step past either end stops there.
        if (n < 0) {
            for (int i = 0; i < -n; ++i) {
                if (q->eof())
                    break;
                q->next();
            }
        } else {
            for (int i = 0; i < n; ++i) {
                if (q->bof())
                    break;
                q->prior();
            }
        }
    }
    if (grid)
        grid->viewport()->update();
    // The event is marked handled even with no grid or no open query, so VelmoGrid::wheelEvent
    // does not hand it on to the table's own scrolling.
    event.handled = true;
}

// ---------------------------------------------------------------- model

VelmoGridModel::VelmoGridModel(QObject *parent) : QAbstractTableModel(parent)
{
}

sql::Query *VelmoGridModel::query() const
{
    return source_ ? source_->query() : nullptr;
}

void VelmoGridModel::setDataSource(sql::DataSource *source)
{
    // Setting the same source again leaves the model, its filter and its connections as they are.
    if (source_ == source)
        return;
    // Every connection from the old source to this model is dropped, the destroyed handler
    // included, so that source no longer reaches this grid.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    beginResetModel();
    source_ = source;
    // A row filter lists rows of the old query and has no meaning for the new one.
    filter_.reset();
    if (source_) {
        connect(source_, &sql::DataSource::reset, this, &VelmoGridModel::sourceReset);
        connect(source_, &sql::DataSource::rowsFetched, this, &VelmoGridModel::sourceRowsFetched);
        connect(source_, &sql::DataSource::currentChanged, this, &VelmoGridModel::sourceCurrentChanged);
        // A data source that goes away leaves an empty grid behind.
        connect(source_, &QObject::destroyed, this, [this] {
            beginResetModel();
            rows_ = 0;
            current_ = -1;
            filter_.reset();
            // One entry per column is kept, because data() indexes fieldIndex_ by column.
            fieldIndex_.assign(columns_.size(), -1);
            endResetModel();
        });
    }
    // rows_ and current_ are read from the query as it stands. A closed query gives no rows and no
    // current record.
    sql::Query *q = query();
    rows_ = q && q->isOpen() ? q->recordCount() : 0;
    current_ = q && q->isOpen() ? q->currentRow() : -1;
    resolveFields();
    endResetModel();
    // This is emitted after the reset, so the grid selects the query's current row among the new
    // rows.
    emit currentRecordChanged(current_);
}

void VelmoGridModel::setColumns(const std::vector<VelmoColumn> &columns)
{
    beginResetModel();
    // Views rebuild their columns on this reset, and VelmoGrid carries the column widths across
    // it.
    columns_ = columns;
    resolveFields();
    endResetModel();
}

void VelmoGridModel::resolveFields()
{
    // The array is resized first, so each column has an entry even while the query is closed. An
    // entry of -1 shows empty text.
    fieldIndex_.assign(columns_.size(), -1);
    sql::Query *q = query();
    if (!q || !q->isOpen())
        return;
    // Fields are looked up by name in the open query. data() treats any negative index as a column
    // without a field.
    for (size_t i = 0; i < columns_.size(); ++i)
        fieldIndex_[i] = q->fieldIndex(columns_[i].field);
}

void VelmoGridModel::sourceReset()
{
    // A source reset clears the filter and the current row; sourceCurrentChanged sets the current
    // row again.
    sql::Query *q = query();
    beginResetModel();
    filter_.reset();
    rows_ = q && q->isOpen() ? q->recordCount() : 0;
    current_ = -1;
    resolveFields();
    endResetModel();
}

void VelmoGridModel::setRowFilter(std::optional<std::vector<int>> rows)
{
    sql::Query *q = query();
    beginResetModel();
    filter_ = std::move(rows);
    filterRowOf_.clear();
    if (filter_ && q && q->isOpen()) {
        // Rows outside the query's records are dropped before the reverse map is built. Example:
        // the filter {4, 9, 2} on 5 records becomes {4, 2}.
        std::erase_if(*filter_, [q](int r) { return r < 0 || r >= q->recordCount(); });
        // filterRowOf_ gives each query row its place in the filter, or -1 when it is filtered
        // out. For {4, 2} on 5 records it is {-1, -1, 1, -1, 0}. A row listed twice maps to its
        // last place.
        filterRowOf_.assign(size_t(q->recordCount()), -1);
        for (size_t i = 0; i < filter_->size(); ++i)
            filterRowOf_[size_t((*filter_)[i])] = int(i);
    }
    // With a filter, the view shows the filter's rows in the filter's order, and an empty filter
    // shows none. Without a filter it shows every record read.
    rows_ = !q || !q->isOpen() ? 0 : filter_ ? int(filter_->size()) : q->recordCount();
    // The query's current record may be filtered out, which leaves no current row (-1).
    current_ = q && q->isOpen() ? viewRow(q->currentRow()) : -1;
    endResetModel();
    emit currentRecordChanged(current_);
}

int VelmoGridModel::sourceRow(int row) const
{
    // Without a filter, view rows are query rows. With one, a view row past the filter maps to -1.
    if (!filter_)
        return row;
    return row >= 0 && row < int(filter_->size()) ? (*filter_)[size_t(row)] : -1;
}

int VelmoGridModel::viewRow(int queryRow) const
{
    // Negative rows pass through unchanged. A query row beyond the map, read after the filter was
    // set, counts as filtered out.
    if (!filter_ || queryRow < 0)
        return queryRow;
    return queryRow < int(filterRowOf_.size()) ? filterRowOf_[size_t(queryRow)] : -1;
}

void VelmoGridModel::sourceRowsFetched(int first, int last)
{
    Q_UNUSED(first);
    sql::Query *q = query();
    // A filtered view does not grow as records are fetched; only the unfiltered view inserts rows.
    if (!q || filter_)
        return;
    // last is limited to the records actually held. Example: with 50 rows shown, last = 99 and 80
    // records, rows 50 to 79 are inserted.
    const int count = std::min(last + 1, q->recordCount());
    // A fetch that falls inside the rows already shown inserts nothing.
    if (count <= rows_)
        return;
    beginInsertRows(QModelIndex(), rows_, count - 1);
    rows_ = count;
    endInsertRows();
}

void VelmoGridModel::sourceCurrentChanged(int queryRow)
{
    const int row = viewRow(queryRow);
    const int old = current_;
    current_ = row;
    // Both the old and the new row title repaint, so the marker moves. Each row is checked against
    // rows_ first, so no section past the end is named.
    if (indicator_) {
        if (old >= 0 && old < rows_)
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0 && row < rows_ && row != old)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit currentRecordChanged(row);
}

int VelmoGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int VelmoGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

void VelmoGridModel::setCellText(CellText cellText)
{
    cellText_ = std::move(cellText);
    // A new text function can change every cell, so the whole range is reported. With no rows or
    // no columns there is nothing to report.
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
}

QVariant VelmoGridModel::data(const QModelIndex &index, int role) const
{
    // Only the display, accessible-text and tool-tip roles carry anything, and rows at or past
    // rows_ answer nothing.
    if ((role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= rows_ || index.column() >= int(columns_.size()))
        return {};
    // The row note is asked for only by the tool-tip and accessible roles, never for drawing.
    const QString note = rowNote_ && role != Qt::DisplayRole ? rowNote_(index.row()) : QString();
    if (role == Qt::ToolTipRole)
        return note.isEmpty() ? QVariant() : QVariant(note);
    const int field = fieldIndex_[size_t(index.column())];
    sql::Query *q = query();
    // Cells are read by query row, so a filtered view shows the filter's records.
    const QString value = field < 0 || !q ? QString() : q->text(sourceRow(index.row()), field);
    // cellText_ receives the view row, the column and the raw text, and its result replaces the
    // text.
    const QString text = cellText_ ? cellText_(index.row(), index.column(), value) : value;
    // Only the first column's accessible text carries the row note, so a screen reader hears it
    // once per row.
    if (role == Qt::AccessibleTextRole && index.column() == 0 && !note.isEmpty())
        return text + QStringLiteral(", ") + note;
    return text;
}

QVariant VelmoGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(columns_.size()))
            return {};
        if (role == Qt::DisplayRole)
            return columns_[size_t(section)].title;
        if (role == Qt::TextAlignmentRole)
            return int(columns_[size_t(section)].titleAlignment);
        return {};
    }
    if (section < 0 || section >= rows_)
        return {};
    if (role == Qt::DisplayRole)
        return indicator_ && section == current_ ? QStringLiteral("\u25B6") : QString();
    // A row's title draws at most the marker; its name is the row's number.
    if (role == Qt::AccessibleTextRole)
        return QString::number(section + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags VelmoGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- delegate

VelmoGridDelegate::VelmoGridDelegate(VelmoGrid *grid) : QStyledItemDelegate(grid), grid_(grid)
{
}

void VelmoGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The selected row keeps the active highlight whether or not the grid
    // has the focus, unless the grid shows it only while focused.
    const QPalette &palette = grid_->palette();
    // Example: with selectionWithoutFocus_ off, an unfocused grid paints its selected row with the
    // base brush and the plain text colour.
    const bool selected =
        (option.state & QStyle::State_Selected) && (grid_->selectionWithoutFocus_ || grid_->hasFocus());
    // Colours come from the Active group in both cases, so a grid in an inactive window paints as
    // an active one.
    const QBrush brush = palette.brush(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    const QColor ink = palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setBrush(brush);
    painter->setPen(ink);
    painter->setFont(grid_->font());
    const QString text = index.data(Qt::DisplayRole).toString();

    // defaultDrawing_ forces the plain drawing even when a drawCell_ hook is set.
    if (!grid_->defaultDrawing_ && grid_->drawCell_) {
        VelmoDrawCellEvent event;
        event.painter = painter;
        event.rect = option.rect;
        event.row = index.row();
        event.column = index.column();
        event.columnDef = &grid_->column(index.column());
        event.text = text;
        // Selected here follows the delegate's own rule above, not only the view's selection
        // state.
        if (selected)
            event.state |= VelmoCellState::Selected;
        if (option.state & QStyle::State_HasFocus)
            event.state |= VelmoCellState::Focused;
        grid_->drawCell_(event);
    } else {
        painter->fillRect(option.rect, brush);
        // The plain drawing insets the text by 2 pixels and clips it there, so a long value is cut
        // off at the cell's edge rather than ended with an ellipsis.
        const QRect inner = option.rect.adjusted(2, 0, -2, 0);
        painter->setClipRect(inner, Qt::IntersectClip);
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    // restore undoes the brush, pen, font and clip before the next cell is painted.
    painter->restore();
}

// ---------------------------------------------------------------- grid

VelmoGrid::VelmoGrid(QWidget *parent) : QTableView(parent), model_(new VelmoGridModel(this))
{
    setModel(model_);
    setItemDelegate(new VelmoGridDelegate(this));
    // There is no editing and the selection is one whole row, which stands for the query's current
    // record.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setAlternatingRowColors(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setSectionsMovable(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setSortIndicatorShown(false);
    titles->setMinimumSectionSize(8);
    // Presses and double clicks on either header reach eventFilter, which reports them as the
    // grid's own mouseDown and dblClick.
    titles->viewport()->installEventFilter(this);

    QHeaderView *marks = verticalHeader();
    marks->setSectionResizeMode(QHeaderView::Fixed);
    marks->setSectionsClickable(false);
    marks->setHighlightSections(false);
    // The row titles form a fixed 14-pixel strip that shows nothing but the marker.
    marks->setFixedWidth(14);
    QFont markFont = marks->font();
    markFont.setPixelSize(9);
    marks->setFont(markFont);
    marks->viewport()->installEventFilter(this);

    // The selected row looks the same with or without the focus.
    QPalette p = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        p.setBrush(QPalette::Inactive, role, p.brush(QPalette::Active, role));
    }
    setPalette(p);

    // Row height follows the grid's font, and changeEvent repeats this when the font changes.
    updateRowHeight();

    // followView moves the query when the user moves the current row. followQuery, connected
    // below, moves the row when the query moves.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &VelmoGrid::followView);
    // A column hidden under the current cell hands it to a shown one (once
    // the header has marked it hidden, which it does after this signal).
    connect(titles, &QHeaderView::sectionResized, this, [this](int, int, int size) {
        if (size == 0)
            QMetaObject::invokeMethod(this, &VelmoGrid::keepCurrentCellShown, Qt::QueuedConnection);
    });
    connect(model_, &VelmoGridModel::currentRecordChanged, this, &VelmoGrid::followQuery);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int section) {
        // A click that is the second click of a double click emits no titleClick. mousePressEvent
        // and eventFilter reset the flag on the next press.
        if (!titleDoubleClicked_ && section >= 0)
            emit titleClick(section);
    });

    // Column widths are the grid's, not the model's: a reopened query keeps
    // the widths the user gave the columns.
    auto widths = std::make_shared<std::vector<int>>();
    // The widths are taken before the reset, while the header still has its old sections. Both
    // handlers share the one list.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, widths] {
        widths->clear();
        for (int c = 0; c < horizontalHeader()->count(); ++c)
            widths->push_back(columnWidth(c));
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this, widths] {
        // Only columns that exist after the reset get their width back. Any further columns keep
        // the header's default width.
        for (int c = 0; c < int(widths->size()) && c < model_->columnCount(); ++c)
            setColumnWidth(c, (*widths)[size_t(c)]);
        widths->clear();
    });
}

VelmoGrid::~VelmoGrid() = default;

void VelmoGrid::setDataSource(sql::DataSource *source)
{
    model_->setDataSource(source);
}

sql::DataSource *VelmoGrid::dataSource() const
{
    return model_->dataSource();
}

sql::Query *VelmoGrid::query() const
{
    return model_->query();
}

void VelmoGrid::clearColumns()
{
    model_->setColumns({});
}

void VelmoGrid::addColumn(const VelmoColumn &column)
{
    // The current widths are collected and set again after the reset, with the new column taking
    // its own width. Example: widths {80, 120} and a column of width 60 give {80, 120, 60}.
    std::vector<VelmoColumn> columns = model_->columns();
    std::vector<int> widths;
    for (int c = 0; c < int(columns.size()); ++c)
        widths.push_back(columnWidth(c));
    columns.push_back(column);
    widths.push_back(column.width);
    model_->setColumns(columns);
    for (int c = 0; c < int(widths.size()); ++c)
        setColumnWidth(c, widths[size_t(c)]);
}

void VelmoGrid::setIndicator(bool on)
{
    indicator_ = on;
    model_->setIndicator(on);
    // The row titles show only together with the indicator, because they hold nothing else.
    verticalHeader()->setVisible(on);
}

void VelmoGrid::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

QFont VelmoGrid::titleFont() const
{
    return horizontalHeader()->font();
}

int VelmoGrid::selectedRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    // The current index counts only while its row is still selected, so after the selection is
    // cleared the result is -1.
    return current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()) ? current.row() : -1;
}

int VelmoGrid::shownColumn(int preferred) const
{
    // The preferred column is returned when it exists and is shown. Otherwise the first shown
    // column in visual order is returned, or -1 when every column is hidden or there are none.
    if (preferred >= 0 && preferred < model_->columnCount() && !isColumnHidden(preferred))
        return preferred;
    const QHeaderView *titles = horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (logical >= 0 && !titles->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void VelmoGrid::keepCurrentCellShown()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int column = shownColumn(current.column());
    // Nothing changes when every column is hidden or when the current column is already shown.
    if (column < 0 || column == current.column())
        return;
    // The same row: the record does not move.
    selectionModel()->setCurrentIndex(model_->index(current.row(), column), QItemSelectionModel::NoUpdate);
}

QModelIndex VelmoGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A cell of a hidden column has no neighbours for the table's own moves.
    keepCurrentCellShown();
    sql::Query *q = query();
    // A current cell with no shown column falls back to column 0 for the moves below.
    const int column = std::max(shownColumn(currentIndex().column()), 0);
    switch (action) {
    case MoveHome:
        // The grid selects whole rows: Home and End go to the first and the
        // last record, as Ctrl+Home and Ctrl+End do.
        return model_->rowCount() > 0 ? model_->index(0, column) : QModelIndex();
    case MoveEnd:
        // End reads every record first, so the last row is the query's last record and not just
        // the last one read so far.
        if (q && q->isOpen())
            q->fetchAll();
        return model_->rowCount() > 0 ? model_->index(model_->rowCount() - 1, column) : QModelIndex();
    case MoveDown:
    case MoveNext:
    case MovePageDown:
        // Rows the query has not read yet are read when the move would pass
        // the last row read.
        if (q && q->isOpen() && !q->allFetched()) {
            const int current = currentIndex().isValid() ? currentIndex().row() : -1;
            // A page is the number of rows that fit in the viewport, at least 1. Example: a
            // 300-pixel viewport with 20-pixel rows gives 15. At row 90 of 100 read rows the move
            // would reach 105, so every record is read first.
            const int step = action == MovePageDown ? std::max(1, viewport()->height() / std::max(1, rowHeight(0))) : 1;
            if (current + step >= model_->rowCount())
                q->fetchAll();
        }
        break;
    default: break;
    }
    // The table's own move picks the new cell, and the change of current row reaches the query
    // through followView.
    return QTableView::moveCursor(action, modifiers);
}

void VelmoGrid::followQuery(int row)
{
    // When syncing_ is set, this change came from followView moving the query, and following it
    // back would start a loop.
    if (syncing_)
        return;
    QScopedValueRollback<bool> guard(syncing_, true);
    // A record outside the shown rows, such as a filtered-out one, leaves no row selected.
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // The current column is kept while it is shown, so following the query moves only the row.
    const int column = shownColumn(currentIndex().isValid() ? currentIndex().column() : 0);
    const QModelIndex index = model_->index(row, std::max(column, 0));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Bring the row into view without scrolling sideways.
    const int across = horizontalScrollBar()->value();
    scrollTo(index, QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(across);
}

void VelmoGrid::followView(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous);
    if (syncing_ || !current.isValid())
        return;
    sql::Query *q = query();
    const int row = model_->sourceRow(current.row());
    // Rows the filter maps to -1 are ignored, and the query is moved only when the record really
    // differs.
    if (!q || !q->isOpen() || row < 0 || q->currentRow() == row)
        return;
    // While the guard is set, any followQuery reached during moveTo returns at once.
    QScopedValueRollback<bool> guard(syncing_, true);
    q->moveTo(row);
}

void VelmoGrid::updateRowHeight()
{
    // Rows are 4 pixels taller than the font's height: a 16-pixel font gives 20-pixel rows. No row
    // is made smaller than that.
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void VelmoGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // The delegate paints the selection differently with and without focus only when
    // selectionWithoutFocus_ is off, so only then does the view repaint.
    if (!selectionWithoutFocus_)
        viewport()->update();
}

void VelmoGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (!selectionWithoutFocus_)
        viewport()->update();
}

void VelmoGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void VelmoGrid::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A zero vertical delta, as a purely horizontal scroll gives, or a grid with no wheel_ hook
    // keeps the table's own scrolling.
    if (delta == 0 || !wheel_) {
        QTableView::wheelEvent(event);
        return;
    }
    VelmoWheelEvent wheel;
    wheel.shift = event->modifiers();
    wheel.pos = event->position().toPoint();
    wheel.delta = delta;
    // The hook decides. A hook that leaves handled false lets the table scroll as usual.
    wheel_(wheel);
    if (wheel.handled) {
        event->accept();
        return;
    }
    QTableView::wheelEvent(event);
}

void VelmoGrid::mousePressEvent(QMouseEvent *event)
{
    // A press on the cells starts a new click sequence, so a later title click is not taken for
    // the second click of a double click.
    titleDoubleClicked_ = false;
    QTableView::mousePressEvent(event);
    // The position is given in grid coordinates, as the header presses in eventFilter are.
    emit mouseDown(event->button(), event->modifiers(), viewport()->mapTo(this, event->position().toPoint()));
}

void VelmoGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A release outside every cell emits nothing.
    if (index.isValid())
        emit cellClick(index.column());
}

void VelmoGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double click is taken whole, so the table's own double-click handling does not run.
    event->accept();
    emit dblClick();
}

bool VelmoGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool onHeader = watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport();
    if (onHeader) {
        // The cast holds because watched has just been matched to a header viewport.
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            titleDoubleClicked_ = false;
            emit mouseDown(mouse->button(), mouse->modifiers(), widget->mapTo(this, mouse->position().toPoint()));
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // The second click of a double click sorts nothing more.
            titleDoubleClicked_ = true;
            emit dblClick();
        }
    }
    // Each event goes on to the base class's filter after being reported here.
    return QTableView::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigator

namespace {

// Draws a 16-pixel arrow in the given ink: a triangle pointing left for First and Prior and right
// for Next and Last. First and Last also get a bar on the side of the tip.
QIcon arrowIcon(VelmoNavigator::Button which, const QColor &ink)
{
    const int s = 16;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const bool left = which == VelmoNavigator::First || which == VelmoNavigator::Prior;
    const bool bar = which == VelmoNavigator::First || which == VelmoNavigator::Last;
    QPainterPath triangle;
    if (left) {
        triangle.moveTo(11, 3);
        triangle.lineTo(11, 13);
        triangle.lineTo(5, 8);
    } else {
        triangle.moveTo(5, 3);
        triangle.lineTo(5, 13);
        triangle.lineTo(11, 8);
    }
    triangle.closeSubpath();
    p.drawPath(triangle);
    if (bar)
        p.drawRect(left ? QRectF(3, 3, 2, 10) : QRectF(11, 3, 2, 10));
    return QIcon(pixmap);
}

} // namespace

VelmoNavigator::VelmoNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Button(i) takes the loop index as the button, so these arrays follow the enum's order.
    const char *names[] = {"First", "Prior", "Next", "Last"};
    const QString tips[] = {QStringLiteral("Pierwszy"), QStringLiteral("Poprzedni"), QStringLiteral("Następny"),
                            QStringLiteral("Ostatni")};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setIcon(arrowIcon(Button(i), palette().color(QPalette::ButtonText)));
        b->setToolTip(tips[i]);
        // NoFocus keeps the keyboard focus where it was when a button is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { move(Button(i)); });
        buttons_[i] = b;
    }
    updateButtons();
}

void VelmoNavigator::setDataSource(sql::DataSource *source)
{
    // Only the connections made here are dropped, unlike the model's disconnect of everything from
    // its source.
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        connections_.push_back(connect(source_, &sql::DataSource::reset, this, &VelmoNavigator::updateButtons));
        connections_.push_back(connect(source_, &sql::DataSource::rowsFetched, this, &VelmoNavigator::updateButtons));
        connections_.push_back(
            connect(source_, &sql::DataSource::currentChanged, this, &VelmoNavigator::updateButtons));
        connections_.push_back(connect(source_, &QObject::destroyed, this, &VelmoNavigator::updateButtons));
    }
    updateButtons();
}

void VelmoNavigator::move(Button which)
{
    sql::Query *q = source_ ? source_->query() : nullptr;
    // With no open query a button does nothing; updateButtons also disables the buttons in that
    // case.
    if (!q || !q->isOpen())
        return;
    switch (which) {
    case First: q->first(); break;
    case Prior: q->prior(); break;
    case Next: q->next(); break;
    case Last: q->last(); break;
    }
}

void VelmoNavigator::updateButtons()
{
    sql::Query *q = source_ ? source_->query() : nullptr;
    const bool rows = q && q->isOpen() && q->recordCount() > 0;
    const int row = rows ? q->currentRow() : -1;
    // Going back needs a current record after the first.
    const bool back = rows && row > 0;
    // Going forward stays enabled while records remain unread, even on the last row read. Example:
    // on row 49 of 50 read, with more still to fetch, Next and Last are enabled.
    const bool ahead = rows && (row < q->recordCount() - 1 || !q->allFetched());
    buttons_[First]->setEnabled(back);
    buttons_[Prior]->setEnabled(back);
    buttons_[Next]->setEnabled(ahead);
    buttons_[Last]->setEnabled(ahead);
}
