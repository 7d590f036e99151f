/*
 * Shows rows of text in a read-only table with whole-row selection and fixed 20-pixel rows. Cell
 * items carry the alignment, and an optional delegate draws the amount column with its right
 * margin. Tool tip events are handled by the grid itself, which shows a cell's text only when the
 * cell is too narrow for it. A double-click emits changeRequested so that the owning box can open
 * its editor.
 */
#include "Summarygrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Draws the amount column right-aligned with a 2-pixel margin; every other
// cell keeps the grid's plain style.
class AmountDelegate : public QStyledItemDelegate {
public:
    AmountDelegate(int amountColumn, QObject *parent) : QStyledItemDelegate(parent), amountColumn_(amountColumn) { }

    // Draws the background, selection and focus through the style with the text taken out, then
    // draws the text right-aligned 2 pixels in from the edge. The colour is highlighted text on a
    // selected row, otherwise normal text, in the active or inactive palette group depending on
    // the widget's state.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != amountColumn_) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QPalette::ColorGroup group = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const QPalette::ColorRole role =
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, role));
        painter->drawText(opt.rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    int amountColumn_;
};

} // namespace

// The column count comes from the number of titles, so every row passed to setRows is read against
// these columns.
SummaryGrid::SummaryGrid(const QStringList &titles, int rows, int amountColumn, QWidget *parent)
    : QTableWidget(rows, int(titles.size()), parent), amountColumn_(amountColumn)
{
    setHorizontalHeaderLabels(titles);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(RowHeight);
    verticalHeader()->setVisible(false);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::ClickFocus);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // A grid without an amount column (-1) keeps the default delegate for every column.
    if (amountColumn >= 0)
        setItemDelegate(new AmountDelegate(amountColumn, this));
    horizontalHeader()->setMinimumSectionSize(30);
    horizontalHeader()->setDefaultSectionSize(40);
    // The date and amount columns as wide as their longest usual text, so
    // that the notes get the rest of the box.
    const QFontMetrics fm(font());
    // Column 0 is sized for a date like 2006-12-24 plus 12 pixels of padding, and the amount
    // column for -9999.99 plus 10. The last column stretches to take the rest.
    setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("2006-12-24")) + 12);
    if (amountColumn >= 0)
        setColumnWidth(amountColumn, fm.horizontalAdvance(QStringLiteral("-9999.99")) + 10);
    // The notes column takes what is left; a long note is cut at the box's
    // edge (its tool tip shows it whole) rather than hidden behind a scroll bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fills every row with empty items, so the grid shows its full set of rows before any data
    // arrives.
    setRows(QVector<QStringList>(rows));
}

void SummaryGrid::setRows(const QVector<QStringList> &rows)
{
    // clearContents deletes the old items. value(c) gives an empty text for a row shorter than the
    // column count, and texts beyond the last column are ignored.
    clearContents();
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, cell(rows[r].value(c), c));
}

QTableWidgetItem *SummaryGrid::cell(const QString &text, int column) const
{
    auto *item = new QTableWidgetItem(text);
    // Items are enabled and selectable but never editable.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (column == 0)
        item->setTextAlignment(Qt::AlignCenter);
    else if (column == amountColumn_)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

QString SummaryGrid::cellToolTip(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    if (!it || it->text().isEmpty())
        return {};
    // The cell is cut when its text width plus the style's margins exceeds the visible cell. For
    // example, with a focus margin of 1, a 120-pixel text needs 124 pixels, so a 123-pixel cell
    // shows the tip.
    const QRect rect = visualRect(indexFromItem(it));
    // The text needs its width plus the margins the style leaves on both sides.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const QFontMetrics fm(it->font());
    if (fm.horizontalAdvance(it->text()) + margin <= rect.width())
        return {};
    return it->text();
}

bool SummaryGrid::viewportEvent(QEvent *event)
{
    // Handles every tool tip event itself and returns true, so the base class never shows an
    // item's own tip. Any tip already shown is hidden over a cell that is not cut. Passing the
    // cell's rectangle hides the tip when the pointer leaves that cell.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? cellToolTip(index.row(), index.column()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableWidget::viewportEvent(event);
}

void SummaryGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so the row under the pointer is selected before the signal. The
    // signal is sent even for a double-click on empty space below the rows.
    QTableWidget::mouseDoubleClickEvent(event);
    emit changeRequested();
}
