#pragma once

#include "platform/core/globalref.h"

#include <QPixmap>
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

    // Declared last: clears the global first when the object goes.
    GlobalReference<TSplash, Splash> reference_{this};
};
