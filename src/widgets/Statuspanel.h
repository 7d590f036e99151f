#pragma once

#include <QFont>
#include <QLabel>
#include <QStringList>

#include <functional>

// One panel of a status bar, or of the note line above it: a line of text
// in a sunken frame that never draws past its frame.
//
// A panel is either kept whole (keepWhole): never narrower than its text,
// nor than any text it shows in turn, measured in the font in use, so that
// it neither cuts its text nor jumps from one text to the next; or it is
// elastic: it takes the room its row leaves it and, when that is less than
// its text needs, shows as much as fits, ended by "…".
//
// The whole text is the panel's text, its accessible name and (on an elastic
// panel, or with details) its tool tip, followed there by the details.
class StatusPanel : public QLabel {
public:
    StatusPanel(const QFont &font, QWidget *parent);

    // Kept whole: at least `least` pixels wide and wide enough for each of
    // `texts` and for the text shown.
    void keepWhole(int least, const QStringList &texts = {});
    bool keptWhole() const { return whole_; }

    // The text and what the tool tip says after it (the system's own text of
    // a failure, or how to reach more). An empty text hides the panel when
    // hideWhenEmpty is set.
    void setNote(const QString &text, const QString &details = QString());
    void hideWhenEmpty(bool on) { hideWhenEmpty_ = on; }
    // A warning is drawn in red.
    void setWarning(bool on);
    bool warning() const { return warning_; }
    // A click on the panel runs `action` (the pointing hand shows over it).
    void setClickAction(std::function<void()> action);

    // The text as it is drawn: whole, or cut to the panel's width with "…".
    QString shownText() const;
    // The width a text needs in this panel: its advance in the panel's font
    // and the frame and margins around it.
    int widthFor(const QString &text) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateWidth();

    bool whole_ = false;
    int least_ = 0;
    QStringList texts_;
    QString details_;
    bool hideWhenEmpty_ = false;
    bool warning_ = false;
    std::function<void()> click_;
};
