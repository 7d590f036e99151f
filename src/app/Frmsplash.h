#pragma once

#include "platform/core/globalref.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>

class TSplash;
extern TSplash *Splash;

// The splash window: an oval of 585 x 308 pixels, yellow, without a frame,
// on top of other windows and centred on the screen, shown while start-up runs.
class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);
    ~TSplash() override;

    // The picture of the window, drawn in code (no image file is needed).
    static QPixmap Picture(const QSize &size);

    // Shows the window and returns once it is on screen and painted (or
    // after timeoutMs, should the windowing system never show it). Input
    // events wait meanwhile.
    void ShowPainted(int timeoutMs = 2000);
    // Whether the window has been painted since it was shown.
    bool Painted() const { return painted_; }

    // Says what start-up is doing and how far it has gone, under the name
    // ("Przygotowanie indeksu nazw stron... 45%", with a bar): painted at
    // once the first time and at 100 per cent, otherwise when a tenth of a
    // second has passed since the last paint, so that a long task costs
    // little more for being shown. Input events wait meanwhile.
    void ShowProgress(const QString &task, int percent);
    // The text shown under the name; empty when there is none.
    QString Message() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // A modal window or message box that opens while the splash is up (a
    // failed start-up) must not be hidden under it: the splash steps aside.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    QPixmap picture_;
    bool painted_ = false;
    QString task_;
    int percent_ = -1;
    QElapsedTimer lastPaint_;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSplash, Splash> reference_{this};
};
