/*
 * Paints one page of a PageStore on the viewport, as a white sheet with a shadow on a grey ground,
 * at a zoom in percent. The scroll bar ranges come from the paper's pixel size plus the grey gap,
 * set against the viewport's size. They are recomputed when the store, the zoom or the size
 * changes, or when a page is added. Scrolling only repaints, because paintEvent places the sheet
 * from the scroll bar values. Wheel notches are turned into page-change signals instead of
 * scrolling.
 */
#include "preview.h"

#include "report.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace report {

namespace {
constexpr int kGap = 10; // pixels of grey around the paper
}

PreviewArea::PreviewArea(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The view follows the thumbs while they are dragged.
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void PreviewArea::setStore(PageStore *store)
{
    // Disconnects the old store so that its later pages no longer repaint or resize this view.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        connect(store_, &PageStore::pageAdded, this, [this](int count) {
            // Repaints only when the page just added is the one shown, or when the first page
            // arrives.
            if (count == page_ || count == 1)
                viewport()->update();
            updateScrollBars();
        });
    }
    updateScrollBars();
    viewport()->update();
}

void PreviewArea::setZoom(int percent)
{
    if (percent < 2 || percent > 2000 || percent == zoom_)
        return;
    zoom_ = percent;
    updateScrollBars();
    viewport()->update();
}

void PreviewArea::setPageNumber(int page)
{
    if (page == page_)
        return;
    page_ = page;
    viewport()->update();
}

double PreviewArea::scale() const
{
    // At 96 logical dpi and zoom 100 this is 96 / 25.4 ≈ 3.78 pixels per millimetre, so 210 mm
    // becomes about 794 pixels.
    return logicalDpiY() / 25.4 * zoom_ / 100.0;
}

QSize PreviewArea::paperPixels() const
{
    // Without a store the paper is 210 × 297 mm.
    const double w = store_ ? store_->paperWidth : 210;
    const double h = store_ ? store_->paperHeight : 297;
    return QSize(int(std::lround(w * scale())), int(std::lround(h * scale())));
}

void PreviewArea::updateScrollBars()
{
    const QSize paper = paperPixels() + QSize(2 * kGap, 2 * kGap);
    const QSize view = viewport()->size();
    // With a paper 794 pixels wide plus 20 pixels of gap in a 600-pixel view, the range is 0..214.
    horizontalScrollBar()->setRange(0, std::max(0, paper.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, paper.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void PreviewArea::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QSize paper = paperPixels();
    const QSize view = viewport()->size();
    // Centred when smaller than the view, scrolled otherwise.
    const int x = paper.width() + 2 * kGap <= view.width() ? (view.width() - paper.width()) / 2
                                                           : kGap - horizontalScrollBar()->value();
    const int y = paper.height() + 2 * kGap <= view.height() ? (view.height() - paper.height()) / 2
                                                             : kGap - verticalScrollBar()->value();
    const QRect sheet(QPoint(x, y), paper);
    painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
    painter.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
    painter.fillRect(sheet, Qt::white);
    // A page number beyond the pages generated so far shows a blank sheet.
    if (store_ && page_ >= 1 && page_ <= store_->count())
        store_->paint(painter, page_ - 1, sheet.topLeft(), scale(), logicalDpiY());
}

void PreviewArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PreviewArea::scrollContentsBy(int, int)
{
    // Nothing is scrolled pixel by pixel; the whole view is redrawn from the new scroll values.
    viewport()->update();
}

void PreviewArea::wheelEvent(QWheelEvent *event)
{
    // One page per notch of the wheel.
    wheelAngle_ += event->angleDelta().y();
    // Small deltas from fine-grained wheels add up: two events of 60 give one wheelUp.
    while (wheelAngle_ >= 120) {
        wheelAngle_ -= 120;
        emit wheelUp();
    }
    while (wheelAngle_ <= -120) {
        wheelAngle_ += 120;
        emit wheelDown();
    }
    event->accept();
}

void PreviewArea::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::mousePressEvent(event);
}

} // namespace report
