#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

// A one-line label that takes whatever width its layout leaves it (none,
// when the others need it all) and shows as much of its text as fits, ended
// by "…" when cut; the whole text stays the label's text.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};
