#pragma once

#include "platform/ui/messages.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>
#include <ostream>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QAction;
class QMenu;
class QObject;
class QWidget;

// Readable QString values in test failures.
void PrintTo(const QString &value, std::ostream *out);

namespace testsupport {

// Message boxes: a test says which boxes it expects (and how each is
// answered); every box is recorded; a box nobody expected is counted and
// fails the test at its clean-up.
struct Messages {
    static void expect(ui::Button answer = ui::Ok);
    // As above; `meanwhile` runs while the box is open, before it is answered
    // (what happens in the world while a person reads it).
    static void expect(ui::Button answer, std::function<void()> meanwhile);
    static const std::vector<ui::Message> &seen();
    static const ui::Message &last();
    static int unexpected();
    static void reset();
};

// Refused key strokes.
struct Beeps {
    static int count();
    static void reset();
};

// Installs the seams once for the whole test program.
class SeamsEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Base of every test: clean seams before, and after the test the check that
// no unexpected box appeared and that no modal window was left open.
class Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs `command`, which is expected to open a modal window; `action` runs on
// that window while it is open (it should close it). Fails the test when no
// modal window appears within the timeout. Returns whether the action ran.
bool withModal(const std::function<void()> &command, const std::function<void(QWidget *)> &action,
               int timeoutMs = 5000);

// Runs `action` once, from the event loop, as soon as `ready` holds (checked
// every 10 ms while `owner` exists): for a command that keeps the user
// interface running until a window it opened has closed.
// What a window is told when it becomes the active one (a click on it, a
// switch back from another program).
void activateWindow(QWidget *window);

void whenReady(QObject *owner, const std::function<bool()> &ready, const std::function<void()> &action);

// Closes every modal window (and its nested ones) still open.
void closeModalWindows();

// The texts of one column of a model, top to bottom (what a grid shows).
QStringList modelColumn(const QAbstractItemModel *model, int column = 0);

// What a menu draws for one of its items: the caption and, after a tab, the
// shortcut shown beside it (nothing after the tab when it shows none).
QString shownMenuItem(QMenu *menu, QAction *item);

// What a screen reader hears of an item: its accessible name.
QString heardMenuItem(QMenu *menu, QAction *item);

// Processes events for a short while.
void pump(int ms = 0);

// What a program (pdftotext, pdffonts, ...) writes to its standard output.
QString toolOutput(const QString &program, const QStringList &arguments);

} // namespace testsupport
