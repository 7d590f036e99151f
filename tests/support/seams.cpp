/*
 * Answers the program's seams for the tests: message boxes get the answers queued by
 * Messages::expect, beeps are counted, and Test resets both, the file answers, the clock and the
 * cursor around each test. The queue, the boxes seen and the counters are file-level state shared
 * by the handlers that SeamsEnvironment installs and by the Messages and Beeps functions, so a
 * test must use up its queued answers before its TearDown checks them. The other helpers drive the
 * event loop: waiting for readiness or a modal window, pumping for a time, reading menus and
 * models.
 */
#include "seams.h"

#include "app/Windowroutes.h"
#include "platform/ui/beep.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/serverwait.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QProcess>
#include <QTimer>
#include <QWidget>

// Lets gtest print a QString in its failure messages, quoted.
void PrintTo(const QString &value, std::ostream *out)
{
    *out << '"' << value.toStdString() << '"';
}

namespace testsupport {

namespace {
struct Expected {
    ui::Button answer;
    // Runs while the box is up, before its answer goes back to the program.
    std::function<void()> meanwhile;
};
std::deque<Expected> expected;
std::vector<ui::Message> seenBoxes;
int unexpectedBoxes = 0;
int beeps = 0;
} // namespace

void Messages::expect(ui::Button answer)
{
    expected.push_back({answer, {}});
}
void Messages::expect(ui::Button answer, std::function<void()> meanwhile)
{
    expected.push_back({answer, std::move(meanwhile)});
}
const std::vector<ui::Message> &Messages::seen()
{
    return seenBoxes;
}
const ui::Message &Messages::last()
{
    // A static empty message, so the reference returned stays valid when no box was seen.
    static const ui::Message none;
    return seenBoxes.empty() ? none : seenBoxes.back();
}
int Messages::unexpected()
{
    return unexpectedBoxes;
}
void Messages::reset()
{
    expected.clear();
    seenBoxes.clear();
    unexpectedBoxes = 0;
}

int Beeps::count()
{
    return beeps;
}
void Beeps::reset()
{
    beeps = 0;
}

void SeamsEnvironment::SetUp()
{
    // The routes between the windows are the program's own.
    app::InstallWindowRoutes();
    ui::setMessageHandler([](const ui::Message &m) {
        seenBoxes.push_back(m);
        if (expected.empty()) {
            ++unexpectedBoxes;
            ADD_FAILURE() << "unexpected message box \"" << m.caption.toStdString() << "\": " << m.text.toStdString();
            // An unexpected box gets its most cautious button: Cancel when it has one, else No,
            // else Ok.
            return (m.buttons & ui::Cancel) ? ui::Cancel : ((m.buttons & ui::No) ? ui::No : ui::Ok);
        }
        // Copied before the pop, which destroys the front entry.
        const Expected e = expected.front();
        expected.pop_front();
        if (e.meanwhile)
            e.meanwhile();
        return e.answer;
    });
    ui::setBeepHandler([] { ++beeps; });
}

void SeamsEnvironment::TearDown()
{
    ui::setMessageHandler({});
    ui::setBeepHandler({});
}

void Test::SetUp()
{
    Messages::reset();
    Beeps::reset();
    ui::clearFileAnswers();
    ui::setNow({});
    ui::setDefaultCursor();
}

void Test::TearDown()
{
    closeModalWindows();
    EXPECT_EQ(Messages::unexpected(), 0) << "message boxes that no test expected";
    // Answers queued but never taken mean the boxes a test expected did not appear.
    EXPECT_TRUE(expected.empty()) << expected.size() << " expected message box(es) never appeared";
    Messages::reset();
    ui::clearFileAnswers();
    ui::setNow({});
    ui::setDefaultCursor();
}

void whenReady(QObject *owner, const std::function<bool()> &ready, const std::function<void()> &action)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(10);
    // The timer is the connection's context, so its deletion also ends the connection.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        // A person's action never comes while the windows wait for the
        // server: their keys and clicks wait until it has answered.
        if (ui::waitingForServer() || !ready())
            return;
        timer->stop();
        // deleteLater, because the timer is still inside its own timeout.
        timer->deleteLater();
        action();
    });
    timer->start();
}

QStringList modelColumn(const QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

namespace {
// Reaches QMenu's own preparation of an item's drawing.
struct MenuDrawing : QMenu {
    using QMenu::initStyleOption;
};
} // namespace

QString shownMenuItem(QMenu *menu, QAction *item)
{
    QStyleOptionMenuItem option;
    (menu->*&MenuDrawing::initStyleOption)(&option, item);
    // The tab is added when missing, so the text always has a shortcut part, empty when the item
    // has none.
    return option.text.contains(QLatin1Char('\t')) ? option.text : option.text + QLatin1Char('\t');
}

QString heardMenuItem(QMenu *menu, QAction *item)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface *child = list->child(i);
        if (child && child->object() == item)
            return child->text(QAccessible::Name);
    }
    return QStringLiteral("<not in the menu>");
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    // At least one pass even when ms is 0, each pass handling events for at most 10 ms.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

bool withModal(const std::function<void()> &command, const std::function<void(QWidget *)> &action, int timeoutMs)
{
    // A modal window open before the command is not taken for the command's own.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    bool ran = false;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(5);
    // The timer fires within the event loop the command runs, such as a dialog's exec, so `action`
    // acts on the window while the command has not returned yet.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m != before && m->isVisible()) {
            timer.stop();
            ran = true;
            action(m);
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            timer.stop();
            // Only the polling stops; the command still has to return by itself.
            timedOut = true;
        }
    });
    timer.start();
    command();
    timer.stop();
    if (!ran)
        ADD_FAILURE() << (timedOut ? "no modal window appeared in time"
                                   : "the command returned without a modal window");
    return ran;
}

void closeModalWindows()
{
    // At most 20 rounds, so a window that refuses to close cannot hold the loop.
    for (int guard = 0; guard < 20; ++guard) {
        QWidget *m = QApplication::activeModalWidget();
        if (!m)
            break;
        // A dialog is rejected, so its exec returns as if cancelled.
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
        QApplication::processEvents();
    }
}

QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Waits up to 30 seconds; only standard output is read.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void activateWindow(QWidget *window)
{
    // The activation goes straight to the widget, without the window system.
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(window, &e);
}

} // namespace testsupport
