#include "Statuspanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QColor kWarningColor(0xc0, 0x00, 0x00);
}

StatusPanel::StatusPanel(const QFont &font, QWidget *parent) : QLabel(parent)
{
    setFont(font);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setContentsMargins(2, 0, 2, 0);
}

void StatusPanel::keepWhole(int least, const QStringList &texts)
{
    whole_ = true;
    least_ = least;
    texts_ = texts;
    updateWidth();
}

void StatusPanel::setNote(const QString &text, const QString &details)
{
    details_ = details;
    setText(text);
    setAccessibleName(text);
    // A whole panel shows all there is; an elastic one may cut its text.
    if (!whole_ || !details.isEmpty())
        setToolTip(details.isEmpty() || text.isEmpty() ? text : text + QLatin1Char('\n') + details);
    else
        setToolTip(QString());
    if (hideWhenEmpty_)
        setVisible(!text.isEmpty());
    updateWidth();
    updateGeometry();
}

void StatusPanel::setWarning(bool on)
{
    warning_ = on;
    // Only the text's colour is the panel's own; the rest comes from the bar.
    QPalette own;
    if (on)
        own.setColor(QPalette::WindowText, kWarningColor);
    setPalette(on ? own : QPalette());
    update();
}

void StatusPanel::setClickAction(std::function<void()> action)
{
    click_ = std::move(action);
    if (click_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

QString StatusPanel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

int StatusPanel::widthFor(const QString &text) const
{
    // The frame and margins are what the whole rectangle has beyond the
    // contents, whatever the panel's size.
    // The advance is measured as the eliding measures it, in fractions of a
    // pixel (whole pixels can be short of it by one).
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + width() - contentsRect().width();
}

QSize StatusPanel::sizeHint() const
{
    int w = widthFor(text());
    if (whole_)
        w = std::max(w, minimumWidth());
    return {w, QLabel::sizeHint().height()};
}

QSize StatusPanel::minimumSizeHint() const
{
    // An elastic panel gives up its room when the row needs it, all but its
    // first letters and "…", which say that there is more in its tool tip.
    const int least = text().isEmpty() ? 0 : widthFor(text().left(2) + QChar(0x2026));
    return {whole_ ? sizeHint().width() : least, QLabel::minimumSizeHint().height()};
}

void StatusPanel::updateWidth()
{
    if (!whole_)
        return;
    int w = std::max(least_, widthFor(text()));
    for (const QString &t : std::as_const(texts_))
        w = std::max(w, widthFor(t));
    setMinimumWidth(w);
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.drawText(area, int(alignment() | Qt::TextSingleLine), shownText());
}

void StatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (click_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        click_();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void StatusPanel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Every width was measured in the old font.
    if (event->type() == QEvent::FontChange) {
        updateWidth();
        updateGeometry();
    }
}
