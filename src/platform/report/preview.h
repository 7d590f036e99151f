#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

namespace report {

class PageStore;

// Shows one page of a page store at a zoom, with scroll bars when the page
// is larger than the view. The wheel does not scroll: it asks for the
// previous or next page (wheelUp / wheelDown). A click gives it the focus.
class PreviewArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewArea(QWidget *parent = nullptr);

    void setStore(PageStore *store);
    PageStore *store() const { return store_; }

    // Zoom in percent; 100 shows the paper at its real size. Values below 2
    // or above 2000 are not applied.
    int zoom() const { return zoom_; }
    void setZoom(int percent);

    // The page shown, 1-based.
    int pageNumber() const { return page_; }
    void setPageNumber(int page);

    // Device pixels per millimetre at the current zoom.
    double scale() const;

signals:
    void wheelUp();
    void wheelDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    QSize paperPixels() const;

    QPointer<PageStore> store_;
    int zoom_ = 100;
    int page_ = 1;
    int wheelAngle_ = 0;
};

} // namespace report
