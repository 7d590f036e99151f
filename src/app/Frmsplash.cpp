/*
 * Draws and runs the start-up splash: an oval, frameless, topmost window whose picture is painted
 * in code once, in the constructor, and scaled into each paint. ShowPainted spins a local event
 * loop until a paint has happened and the native window is exposed, or the timeout passes.
 * ShowProgress stores a task and a percentage and repaints at a limited rate. An application-wide
 * event filter hides the splash whenever a top-level modal window is shown. painted_ links
 * paintEvent to ShowPainted and is cleared on each wait and on hide.
 */
#include "Frmsplash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

TSplash *Splash = nullptr;

TSplash::TSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(585, 308);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    setPalette(pal);
    // The picture is made once at the fixed size, so each paint only scales it.
    picture_ = Picture(size());
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centred on the primary screen; without one, the window stays where it was created.
        move(g.center() - rect().center());
    }
    // Filtering every object's events lets eventFilter see modal windows from anywhere in the
    // application; the destructor removes the filter.
    qApp->installEventFilter(this);
}

TSplash::~TSplash()
{
    qApp->removeEventFilter(this);
}

void TSplash::ShowPainted(int timeoutMs)
{
    // Cleared first, so only a paint after this show can end the wait.
    painted_ = false;
    show();
    raise();
    QElapsedTimer clock;
    clock.start();
    auto done = [&] {
        // Needs both a paint and exposure of the native window; reaching the timeout ends the wait
        // in any case.
        return (painted_ && windowHandle() && windowHandle()->isExposed()) || clock.elapsed() >= timeoutMs;
    };
    QEventLoop loop;
    QTimer poll;
    // The loop ends through polling every 5 ms, not through a signal from paintEvent.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start();
    // User input stays queued while the loop runs; the loop returns on the first timer tick at
    // which done() holds.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool TSplash::event(QEvent *e)
{
    // The mask is set again on every show and every activation.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    // A hidden splash counts as unpainted until it is painted again.
    if (e->type() == QEvent::Hide)
        painted_ = false;
    return QWidget::event(e);
}

bool TSplash::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto *w = static_cast<QWidget *>(watched);
        // Only top-level modal widgets make the splash hide.
        if (w->isWindow() && w->isModal())
            hide();
    }
    // The event is never consumed; the filter only reacts to it.
    return false;
}

void TSplash::FormActivate()
{
    // The window's shape is the ellipse inscribed in its client rectangle
    // (headless platforms have no window shapes).
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The ellipse touches all four sides of the rectangle: for 585 x 308, an oval 585 wide and 308
    // high.
    setMask(QRegion(0, 0, width(), height(), QRegion::Ellipse));
}

void TSplash::paintEvent(QPaintEvent *)
{
    painted_ = true;
    // Restarts the clock ShowProgress uses for its rate limit, so a paint asked for by the
    // windowing system counts as well.
    lastPaint_.start();
    QPainter p(this);
    p.fillRect(rect(), Qt::yellow);
    // The picture fills the client area, scaled proportionally and centred.
    const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The offsets are half the leftover space on each axis; a scaled picture the size of the
    // window is drawn at 0, 0.
    p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    if (task_.isEmpty())
        return;
    // What start-up is doing, under the name's line, and a bar of how far
    // it has gone.
    const double w = width(), h = height();
    const QColor ink(90, 60, 10);
    QFont font(QStringLiteral("Liberation Sans"));
    // The text height is 5% of the window height: int(308 * 0.05) = 15 pixels.
    font.setPixelSize(int(h * 0.05));
    p.setFont(font);
    p.setPen(ink);
    const QRectF line(w * 0.40, h * 0.67, w * 0.52, h * 0.08);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Message());
    const QRectF bar(w * 0.40, h * 0.77, w * 0.46, h * 0.03);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    // The filled part is percent_ clamped to 0..100, so a negative percentage (no figure) leaves
    // an empty frame, and 45 fills 45% of the width.
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * std::clamp(percent_, 0, 100) / 100.0, bar.height()), ink);
}

QString TSplash::Message() const
{
    if (task_.isEmpty())
        return {};
    // A negative percentage shows the task alone; 45 shows the task followed by " 45%".
    return percent_ < 0 ? task_ : task_ + QLatin1Char(' ') + QString::number(percent_) + QLatin1Char('%');
}

void TSplash::ShowProgress(const QString &task, int percent)
{
    // Any change of the task text counts as a first report and is painted at once.
    const bool first = task != task_;
    task_ = task;
    percent_ = percent;
    // While the window is hidden, the values are only stored for the next paint.
    if (!isVisible())
        return;
    // Repaints when the task changed, at 100 or more, before any paint, or once 100 ms have passed
    // since the last one; any other report only updates the stored values.
    if (first || percent >= 100 || !lastPaint_.isValid() || lastPaint_.elapsed() >= 100) {
        repaint();
        lastPaint_.start();
        // What the windowing system asks meanwhile (the window uncovered).
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

QPixmap TSplash::Picture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(QColor(255, 236, 64));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();

    // Soft rays from the centre.
    QRadialGradient glow(QPointF(w / 2, h / 2), w / 2);
    glow.setColorAt(0, QColor(255, 255, 190));
    glow.setColorAt(1, QColor(255, 220, 40));
    p.fillRect(pm.rect(), glow);

    // The scales of justice.
    const QColor ink(90, 60, 10);
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
    // Positions are fractions of the size, so the drawing follows the picture's size; the stand
    // sits at 24% of the width.
    const double cx = w * 0.24, top = h * 0.22, beam = w * 0.13;
    p.drawLine(QPointF(cx, top - 8), QPointF(cx, h * 0.74));
    p.drawLine(QPointF(cx - beam, top + 6), QPointF(cx + beam, top + 6));
    p.drawLine(QPointF(cx - beam * 0.7, h * 0.78), QPointF(cx + beam * 0.7, h * 0.78));
    p.drawLine(QPointF(cx - beam * 0.35, h * 0.74), QPointF(cx + beam * 0.35, h * 0.74));
    p.setBrush(ink);
    p.drawEllipse(QPointF(cx, top - 10), 6, 6);
    for (int side : {-1, 1}) {
        const double x = cx + side * beam;
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(x, top + 6), QPointF(x - 22, h * 0.52));
        p.drawLine(QPointF(x, top + 6), QPointF(x + 22, h * 0.52));
        QPainterPath pan;
        pan.moveTo(x - 30, h * 0.52);
        // Each pan is the lower half of a 60 by 32 ellipse, swept from 180 degrees through 180
        // more and closed by its chord.
        pan.arcTo(QRectF(x - 30, h * 0.52 - 16, 60, 32), 180, 180);
        pan.closeSubpath();
        p.setBrush(QColor(150, 105, 30));
        p.drawPath(pan);
    }

    // The name and a line below it.
    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(int(h * 0.2));
    title.setBold(true);
    p.setFont(title);
    p.setPen(ink);
    const QRectF textRect(w * 0.40, h * 0.28, w * 0.55, h * 0.26);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Wokandor"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(int(h * 0.065));
    p.setFont(sub);
    p.drawText(QRectF(w * 0.40, h * 0.54, w * 0.55, h * 0.12), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Rejestr spraw sądowych kancelarii"));
    p.setPen(QPen(ink, 2));
    // The rule sits at 54% of the height, the top of the subtitle's box, between the name and the
    // subtitle.
    p.drawLine(QPointF(w * 0.40, h * 0.54), QPointF(w * 0.86, h * 0.54));
    return pm;
}
