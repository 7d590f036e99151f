#include "store/Datamodule.h"
#include "app/Frmsplash.h"
#include "app/Startup.h"
#include "cases/Safetycopies.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "platform/fs/files.h"
#include "platform/sql/filecopy.h"
#include "platform/sql/sql.h"
#include "platform/ui/clock.h"

#include "support/dbfixture.h"
#include "support/controls.h"
#include "support/program.h"
#include "widgets/Statuspanel.h"
#include "support/smalldisk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using testsupport::lockedByEngine;

class Startup : public testsupport::Test { };

// Runs the program on a register until its window has been up for 800 ms:
// then `meanwhile` runs (with the main window shown, unless the start ended
// early) and the window closes. Returns the program's exit code.
int runBriefly(const QString &path, const std::function<void()> &meanwhile = {})
{
    // 800 ms after the main window shows: a start that takes longer (a busy
    // machine, a register that gets its index) is waited for, so the window
    // is never closed before it is up and the run never waits for a person.
    // A start that ends without the window returns at once.
    QTimer poll;
    QElapsedTimer shown;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Main || !Main->isVisible())
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 800)
            return;
        poll.stop();
        if (meanwhile)
            meanwhile();
        if (Main)
            Main->close();
    });
    poll.start(20);
    return app::Run(*qApp, path);
}

// The status bar's note 800 ms into such a run ("<not read>" when the
// window was not up then); the exit code in `rc`.
QString statusNoteOfABriefRun(const QString &path, int &rc)
{
    QString note = QStringLiteral("<not read>");
    rc = runBriefly(path, [&note] {
        if (Main)
            note = Main->StatusNoteText();
    });
    return note;
}

TEST_F(Startup, DatabasePathDependsOnlyOnTheExecutablesFolder)
{
    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString expected =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/Baza/WokandorDB.gdb"));
    EXPECT_EQ(TDM::DefaultDatabasePath(), expected);
    QDir::setCurrent(saved);
}

// Makes a file read-only also for the superuser (who may write any file
// whatever its permissions); returns false where that is not possible.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A display server with a window manager of its own (Xvfb and openbox), and
// what the X tools say about its windows.
class Desktop {
public:
    ~Desktop()
    {
        for (QProcess *p : {&wm_, &x_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
            }
        }
    }
    // Starts both; false when either cannot be started here.
    bool start()
    {
        x_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x900x24")});
        if (!x_.waitForStarted(3000) || !x_.waitForReadyRead(5000))
            return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(x_.readLine().trimmed());
        wm_.setProcessEnvironment(environment());
        wm_.start(QStringLiteral("openbox"), {});
        if (!wm_.waitForStarted(3000))
            return false;
        // The manager is up once it announces itself on the root window.
        for (int i = 0; i < 100; ++i) {
            if (tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1Char('#')))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
    QString tool(const QString &program, const QStringList &arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The shown normal windows and dialogs of a process with the given title
    // (a splash window comes and goes under the program's title).
    QStringList windows(qint64 pid, const QString &title) const
    {
        QStringList out;
        for (const QString &id : tool(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(pid)})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed() == title) {
                const QString type =
                    tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
                if (type.contains(QRegularExpression(QStringLiteral("_NET_WM_WINDOW_TYPE_(NORMAL|DIALOG)"))) &&
                    !type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_SPLASH")))
                    out << id;
            }
        return out;
    }
    // The managed windows from the bottom of the stack to its top.
    QList<qulonglong> stacking() const
    {
        QList<qulonglong> out;
        const QString line =
            tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        for (const QString &id : line.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << id.trimmed().toULongLong(nullptr, 16);
        return out;
    }
    QString state(const QString &window) const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    }
    QString active() const { return tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(); }

private:
    QProcess x_, wm_;
    QString display_;
};

// Whether the process has the file open.
bool holds(qint64 pid, const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == canonical)
            return true;
    return false;
}

// A file that cannot be opened as the database: the message with the reason
// and the file's path, the database's own text behind it, a clean end, and
// the file left as it was.
TEST_F(Startup, UnusableDatabaseShowsTheMessageAndEndsTheProgram)
{
    QTemporaryDir dir;
    enum Prepare { Nothing, File, Folder, Foreign, InUse, ReadOnly };
    struct Case {
        const char *name;
        QString path;
        QByteArray content;
        Prepare prepare;
        QString reason;
    };
    const Case cases[] = {
        {"missing",
         dir.filePath(QStringLiteral("missing.gdb")),
         {},
         Nothing,
         QStringLiteral("Nie znaleziono pliku bazy danych")},
        {"not a database", dir.filePath(QStringLiteral("text.gdb")), QByteArray("to nie jest baza danych\n"), File,
         QStringLiteral("Plik nie jest bazą danych")},
        {"empty file", dir.filePath(QStringLiteral("empty.gdb")), QByteArray(), File,
         QStringLiteral("Plik nie jest bazą danych")},
        {"a large file of zeros", dir.filePath(QStringLiteral("zeros.gdb")), QByteArray(65536, '\0'), File,
         QStringLiteral("Plik nie jest bazą danych")},
        {"a folder",
         dir.filePath(QStringLiteral("folder.gdb")),
         {},
         Folder,
         QStringLiteral("W miejscu pliku bazy danych jest folder")},
        {"a database of another program",
         dir.filePath(QStringLiteral("foreign.gdb")),
         {},
         Foreign,
         QStringLiteral("Plik nie jest bazą danych tego programu (brak jego tabel)")},
        {"open in another program",
         dir.filePath(QStringLiteral("inuse.gdb")),
         {},
         InUse,
         QStringLiteral("Baza danych jest otwarta w innej kopii programu")},
        {"read-only",
         dir.filePath(QStringLiteral("readonly.gdb")),
         {},
         ReadOnly,
         QStringLiteral(
             "Nie można zapisywać w pliku bazy danych (brak uprawnień do zapisu lub nośnik tylko do odczytu)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess holder;
        switch (c.prepare) {
        case Nothing: break;
        case File: {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
            break;
        }
        case Folder: QDir().mkpath(c.path); break;
        case Foreign:
            sql::Connection::createDatabase(c.path,
                                            QStringLiteral("CREATE TABLE Klienci (Nazwa VARCHAR(20)); "
                                                           "INSERT INTO Klienci VALUES ('Kowalski');"),
                                            false);
            break;
        case InUse:
            // Another process has the register open (here the database
            // tool; a second copy of the program holds it the same way).
            testsupport::createDatabase(dir.path(), QFileInfo(c.path).fileName());
            holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), c.path});
            ASSERT_TRUE(holder.waitForStarted(5000));
            for (int i = 0; i < 100 && !lockedByEngine(c.path); ++i)
                QThread::msleep(50);
            ASSERT_TRUE(lockedByEngine(c.path));
            break;
        case ReadOnly:
            testsupport::createDatabase(dir.path(), QFileInfo(c.path).fileName());
            QFile::setPermissions(c.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            if (::geteuid() == 0 && !setImmutable(c.path, true)) {
                std::cout << "[  NOTE    ] a file read-only for the superuser cannot be made here; case left out\n";
                continue;
            }
            break;
        }
        testsupport::Messages::reset();
        testsupport::Messages::expect(ui::Ok);
        // Should the event loop be entered after all, it is ended from here.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        guard.start(5000);
        EXPECT_EQ(app::Run(*qApp, c.path), 0);
        EXPECT_TRUE(guard.isActive()) << "the event loop ran";
        if (c.prepare == ReadOnly)
            setImmutable(c.path, false);
        if (c.prepare == InUse) {
            holder.closeWriteChannel();
            if (!holder.waitForFinished(5000))
                holder.kill();
        }
        ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
        const ui::Message &m = testsupport::Messages::last();
        EXPECT_EQ(m.text, QStringLiteral("Błąd otwarcia bazy danych"));
        EXPECT_EQ(m.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(m.icon, ui::Icon::Error);
        EXPECT_EQ(m.parent, nullptr);
        EXPECT_EQ(m.informativeText, c.reason + QStringLiteral(":\n") + QDir::toNativeSeparators(c.path));
        EXPECT_FALSE(m.detailedText.isEmpty()) << "the database's own text";
        EXPECT_TRUE(app::terminationRequested());
        EXPECT_EQ(DM, nullptr);
        EXPECT_EQ(Main, nullptr);
        EXPECT_EQ(DMRep, nullptr);
        if (c.prepare == File) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content);
        } else if (c.prepare == Nothing) {
            EXPECT_FALSE(QFileInfo::exists(c.path));
        } else if (c.prepare == Foreign) {
            // The other program's data is there as it was, and nothing was added.
            EXPECT_EQ(testsupport::fileRows(c.path,
                                            QStringLiteral("SELECT (SELECT COUNT(*) FROM RDB$RELATIONS "
                                                           "WHERE RDB$SYSTEM_FLAG = 0), Nazwa FROM Klienci")),
                      (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Kowalski")}}));
        }
    }
}

// The splash window is on screen and painted before the main window and the
// data module are made, and the pause keeps processing what the windowing
// system asks (painting) instead of blocking.
TEST_F(Startup, SplashIsPaintedAtOnceAndDuringThePause)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    int ticksWithSplash = 0;
    int ticksUnpainted = 0;
    bool mainBeforeSplashWent = false;
    QTimer sample;
    sample.setInterval(10);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        // From the making of the main window on, the splash has been shown
        // and painted; until then start-up may still be waiting for that.
        if (Splash && Main) {
            ++ticksWithSplash;
            if (!Splash->Painted() || !Splash->isVisible())
                ++ticksUnpainted;
            if (Main && Main->isVisible())
                mainBeforeSplashWent = true;
        } else if (!Splash && Main && Main->isVisible()) {
            Main->close();
        }
    });
    sample.start();
    EXPECT_EQ(app::Run(*qApp, path), 0);
    EXPECT_GE(ticksWithSplash, 10) << "events were not processed while the splash was up";
    EXPECT_EQ(ticksUnpainted, 0);
    EXPECT_FALSE(mainBeforeSplashWent);
}

// A long task of the start is shown on the splash: what it is, how far it
// has gone, painted at once.
TEST_F(Startup, SplashShowsTheTaskAndHowFarItHasGone)
{
    TSplash splash;
    splash.ShowPainted();
    const QImage bare = splash.grab().toImage();
    EXPECT_EQ(splash.Message(), QString());
    splash.ShowProgress(QStringLiteral("Przygotowanie indeksu nazw stron..."), 45);
    EXPECT_EQ(splash.Message(), QStringLiteral("Przygotowanie indeksu nazw stron... 45%"));
    const QImage at45 = splash.grab().toImage();
    EXPECT_NE(at45, bare);
    // The bar grows with the figure.
    splash.ShowProgress(QStringLiteral("Przygotowanie indeksu nazw stron..."), 100);
    EXPECT_EQ(splash.Message(), QStringLiteral("Przygotowanie indeksu nazw stron... 100%"));
    const QImage done = splash.grab().toImage();
    EXPECT_NE(done, at45);
    // The text stands inside the oval, apart from the name and the scales.
    int inked = 0;
    for (int y = int(done.height() * 0.67); y < int(done.height() * 0.75); ++y)
        for (int x = int(done.width() * 0.40); x < int(done.width() * 0.92); ++x)
            inked += done.pixel(x, y) != bare.pixel(x, y);
    EXPECT_GT(inked, 100);
}

// The start-up message is not hidden under the splash window, which stays on
// top of other windows: the splash steps aside while a box is open.
TEST_F(Startup, StartUpMessageIsNotHiddenUnderTheSplash)
{
    QTemporaryDir dir;
    ui::setMessageHandler({}); // the real box
    bool splashVisible = true;
    bool boxVisible = false;
    QString informative;
    testsupport::withModal([&] { app::Run(*qApp, dir.filePath(QStringLiteral("missing.gdb"))); },
                           [&](QWidget *w) {
                               splashVisible = Splash && Splash->isVisible();
                               boxVisible = w->isVisible();
                               auto *box = qobject_cast<QMessageBox *>(w);
                               ASSERT_NE(box, nullptr);
                               informative = box->informativeText();
                               box->button(QMessageBox::Ok)->click();
                           });
    testsupport::SeamsEnvironment().SetUp(); // the recording handler again
    EXPECT_TRUE(boxVisible);
    EXPECT_FALSE(splashVisible);
    EXPECT_TRUE(informative.startsWith(QStringLiteral("Nie znaleziono pliku bazy danych")));
}

// The start-up message has no owner window: it stays above other windows
// until answered, is the active window with the focus on its button, and
// answering it with the keyboard ends the start-up.
TEST_F(Startup, StartUpMessageStaysOnTopTakesTheFocusAndEndsTheProgramWhenAnswered)
{
    QTemporaryDir dir;
    ui::setMessageHandler({}); // the real box
    Qt::WindowFlags flags;
    bool ownerless = false, active = false, focused = false;
    bool ran =
        testsupport::withModal([&] { EXPECT_EQ(app::Run(*qApp, dir.filePath(QStringLiteral("missing.gdb"))), 0); },
                               [&](QWidget *w) {
                                   auto *box = qobject_cast<QMessageBox *>(w);
                                   ASSERT_NE(box, nullptr);
                                   for (int i = 0; i < 200 && QApplication::activeWindow() != box; ++i)
                                       testsupport::pump(10);
                                   flags = box->windowFlags();
                                   ownerless = box->parentWidget() == nullptr;
                                   active = QApplication::activeWindow() == box;
                                   focused = box->isAncestorOf(QApplication::focusWidget());
                                   QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                               });
    testsupport::SeamsEnvironment().SetUp(); // the recording handler again
    EXPECT_TRUE(ran);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(ownerless);
    EXPECT_TRUE(active);
    EXPECT_TRUE(focused);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is still open";
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(DM, nullptr);
}

TEST_F(Startup, GoodDatabaseRunsTheEventLoopUntilTheMainWindowCloses)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    bool shown = false;
    bool connected = false;
    EXPECT_EQ(runBriefly(path,
                         [&] {
                             shown = Main && Main->isVisible();
                             connected = DM && DM->Connection().connected() && DMRep;
                         }),
              0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(app::terminationRequested());
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(Main, nullptr);
}

// The day's copy that cannot be written (its folder cannot be made) on a
// morning with hearings: at the window's first size the warning is read
// whole, in red, beside the morning's hearings; the tool tip holds it and
// the reason, a screen reader hears it.
TEST_F(Startup, AFailedCopysWarningIsReadWholeBesideTheMorningsHearings)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    testsupport::fileExecute(path, QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (1, '1/06', 1)"));
    testsupport::fileExecute(path,
                             QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka) VALUES (1, 1, '%1', '')")
                                 .arg(QDate::currentDate().toString(Qt::ISODate)));
    // A file where the copies' folder would be: the folder cannot be made,
    // whoever runs the program.
    QFile blocker(QFileInfo(path).absoluteDir().filePath(QStringLiteral("Kopie")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct {
        QSize window;
        QString morning, text, shown, toolTip, heard;
        int advance = -1, room = -1;
        bool visible = false, warning = false, morningVisible = false;
    } seen;
    EXPECT_EQ(runBriefly(path,
                         [&seen] {
                             if (!Main)
                                 return;
                             seen.window = Main->size();
                             seen.morning = Main->MorningHearingsText();
                             auto *morning = Main->findChild<StatusPanel *>(QStringLiteral("StatusWokanda"));
                             seen.morningVisible = morning && morning->isVisible();
                             auto *note = Main->findChild<StatusPanel *>(QStringLiteral("StatusNote"));
                             if (!note)
                                 return;
                             seen.text = note->text();
                             seen.shown = note->shownText();
                             seen.toolTip = note->toolTip();
                             seen.heard = note->accessibleName();
                             seen.advance = QFontMetrics(note->font()).horizontalAdvance(note->text());
                             seen.room = note->contentsRect().width();
                             seen.visible = note->isVisible();
                             seen.warning = note->warning();
                         }),
              0);
    EXPECT_EQ(seen.window, QSize(737, 546));
    EXPECT_EQ(seen.morning, QStringLiteral("Dziś: 1 rozprawa"));
    EXPECT_TRUE(seen.morningVisible);
    const QString warning = QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy");
    EXPECT_EQ(seen.text, warning);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.warning);
    EXPECT_EQ(seen.shown, warning);
    EXPECT_LE(seen.advance, seen.room);
    EXPECT_EQ(seen.heard, warning);
    EXPECT_TRUE(seen.toolTip.startsWith(warning + QLatin1Char('\n'))) << seen.toolTip.toStdString();
    EXPECT_TRUE(seen.toolTip.contains(QStringLiteral("Nie można utworzyć folderu"))) << seen.toolTip.toStdString();
}

// A register without the parties' word index of the new-case check (one
// of an older program) gets it at the start; a party written since, noted
// by the file, gets its keys at the next start.
TEST_F(Startup, TheStartKeepsThePartiesWordIndex)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    testsupport::fileExecute(path, QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp) VALUES (1, '1/06', 1)"));
    testsupport::fileExecute(
        path, QStringLiteral("INSERT INTO Powods (Lp, Lp_Sprawy, Nazwisko, Imie) VALUES (1, 1, 'Nowak', 'Jan')"));
    auto count = [&path](const char *table) {
        return testsupport::fileRows(path, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    };
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "a file without the index" : "a party noted since");
        // What the splash says meanwhile.
        QStringList said;
        QTimer sample;
        sample.setInterval(0);
        QObject::connect(&sample, &QTimer::timeout, [&said] {
            if (Splash && !Splash->Message().isEmpty() && !said.contains(Splash->Message()))
                said << Splash->Message();
        });
        sample.start();
        EXPECT_EQ(runBriefly(path), 0);
        sample.stop();
        if (start == 0) {
            EXPECT_EQ(said.value(0), QStringLiteral("Przygotowanie indeksu nazw stron... 0%"));
            EXPECT_EQ(said.value(said.size() - 1), QStringLiteral("Przygotowanie indeksu nazw stron... 100%"));
        } else {
            EXPECT_EQ(said, QStringList()); // nothing to wait for
        }
        EXPECT_EQ(count("Strony_zmienione"), QList<QStringList>{{QStringLiteral("0")}});
        // The prefix key of "nowak", "i nowak jan" and, from the second
        // start, the prefix key of "kowalski"
        EXPECT_EQ(testsupport::fileRows(path, QStringLiteral("SELECT COUNT(Klucz1) + COUNT(Klucz2) FROM Slowa_stron")),
                  QList<QStringList>{{QString::number(start == 0 ? 2 : 3)}});
        if (start == 0) {
            testsupport::fileExecute(
                path, QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwa) VALUES (1, 1, 'Kowalski sp. j.')"));
            EXPECT_EQ(count("Strony_zmienione"), QList<QStringList>{{QStringLiteral("1")}});
        }
    }
}

// A start that cannot make the index (another connection is writing a
// party at that moment) goes on without it; a later start makes it.
TEST_F(Startup, AStartThatCannotMakeThePartiesWordIndexGoesOn)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    std::unique_ptr<sql::Connection> other = testsupport::openFile(path);
    {
        sql::Transaction writing(other.get());
        writing.setParams(TDM::TransactionParams());
        sql::Query q(other.get(), &writing);
        q.setSql({QStringLiteral("INSERT INTO Pozwani (Lp, Lp_Sprawy, Nazwisko) VALUES (1, 1, 'Nowak')")});
        q.execute();
        bool shown = false;
        EXPECT_EQ(runBriefly(path, [&shown] { shown = Main && Main->isVisible(); }), 0);
        EXPECT_TRUE(shown);
        writing.commit();
    }
    other.reset();
    EXPECT_EQ(testsupport::fileRows(path, QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 0) FROM RDB$DATABASE")),
              QList<QStringList>{{QStringLiteral("0")}});
    EXPECT_EQ(runBriefly(path), 0);
    EXPECT_EQ(testsupport::fileRows(path, QStringLiteral("SELECT GEN_ID(G_Slowa_stron_wersja, 0) FROM RDB$DATABASE")),
              QList<QStringList>{{QStringLiteral("6")}});
}

// The installed program's first start: an empty register is made where the
// program keeps it and a message over the register's window says so; at the
// next start the register opens as it was, with no message. A register that
// cannot be made is reported as one that does not open.
TEST_F(Startup, AMissingRegisterIsMadeOnceAndTheUserIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dane/Wokandor/Baza/WokandorDB.gdb"));
    const store::RegisterPlace place{path, QStringLiteral(WOKANDOR_SCHEMA)};
    // Runs the program until its window is on screen with the register open
    // and `messages` boxes were shown, then closes the window (or after 20 s,
    // failing, so that a box that never comes does not hang the test).
    auto run = [&](std::size_t messages) {
        bool connected = false;
        bool ready = false;
        QObject owner;
        testsupport::whenReady(
            &owner, [&] { return Main && Main->isVisible() && testsupport::Messages::seen().size() >= messages; },
            [&] {
                ready = true;
                connected = DM && DM->Connection().connected();
                Main->close();
            });
        QTimer::singleShot(20000, &owner, [] {
            if (Main)
                Main->close();
        });
        EXPECT_EQ(app::Run(*qApp, place), 0);
        EXPECT_TRUE(ready) << "the window was not shown, or the message did not come";
        EXPECT_TRUE(connected);
    };

    testsupport::Messages::expect(ui::Ok);
    run(1);
    ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
    const ui::Message &m = testsupport::Messages::last();
    EXPECT_EQ(m.text, QStringLiteral("Utworzono nową, pustą bazę danych: ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(m.caption, QStringLiteral("Informacja"));
    EXPECT_EQ(m.icon, ui::Icon::Information);
    EXPECT_NE(m.parent, nullptr) << "the message stands over the register's window";
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(testsupport::fileRows(path, QStringLiteral("SELECT COUNT(*) FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("0")}}));

    // A case in it; the next start opens the same file and says nothing.
    testsupport::fileExecute(
        path, QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rodzaj_sprawy) VALUES (1, '1/06', 601, 'Eksmisja')"));
    const auto inode = [](const QString &file) {
        struct stat st { };
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto inodeBefore = inode(path);
    testsupport::Messages::reset();
    run(0);
    EXPECT_TRUE(testsupport::Messages::seen().empty());
    EXPECT_EQ(inode(path), inodeBefore);
    EXPECT_EQ(testsupport::fileRows(path, QStringLiteral("SELECT ZO FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("1/06")}}));

    // A file where the register's folder should be.
    QFile blocker(dir.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unmakeable = dir.filePath(QStringLiteral("plik/Wokandor/Baza/WokandorDB.gdb"));
    testsupport::Messages::reset();
    testsupport::Messages::expect(ui::Ok);
    EXPECT_EQ(app::Run(*qApp, store::RegisterPlace{unmakeable, QStringLiteral(WOKANDOR_SCHEMA)}), 0);
    EXPECT_TRUE(app::terminationRequested());
    ASSERT_EQ(testsupport::Messages::seen().size(), 1u);
    EXPECT_EQ(testsupport::Messages::last().text, QStringLiteral("Błąd otwarcia bazy danych"));
    EXPECT_EQ(testsupport::Messages::last().informativeText,
              QStringLiteral("Nie można utworzyć pliku bazy danych:\n") + QDir::toNativeSeparators(unmakeable));
    EXPECT_FALSE(testsupport::Messages::last().detailedText.isEmpty());
}

// The temporary page file of a printout whose program crashed goes at the
// next start; the files of running programs stay.
TEST_F(Startup, PageFilesOfEndedProgramsAreRemovedAtTheStart)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path());
    QTemporaryDir temporary;
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString stale = QDir(temporary.path()).filePath(QStringLiteral("wokandor-pages-%1-AbC123").arg(pid));
    const QString ours =
        QDir(temporary.path())
            .filePath(QStringLiteral("wokandor-pages-%1-XyZ789").arg(QCoreApplication::applicationPid()));
    for (const QString &file : {stale, ours}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("strony");
    }
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    bool staleGone = false, oursKept = false;
    EXPECT_EQ(runBriefly(path,
                         [&] {
                             staleGone = !QFile::exists(stale);
                             oursKept = QFile::exists(ours);
                         }),
              0);
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    EXPECT_TRUE(staleGone);
    EXPECT_TRUE(oursKept);
}

// ---------------------------------------------------------------- a copy killed while the file is frozen

// Runs `shown` once, when the main window is first shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && Main && watched == Main && shown_) {
            shown_();
            shown_ = nullptr;
        }
        return false;
    }

private:
    std::function<void()> shown_;
};

// Runs one disabled test of this program as a child process with the given
// environment; the child ends itself with SIGKILL midway through its work.
::testing::AssertionResult runKilledChild(const QString &test, const QList<std::pair<QString, QString>> &variables)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    if (!child.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the child did not end";
    if (child.exitStatus() != QProcess::CrashExit)
        return ::testing::AssertionFailure() << child.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

// Run only as the child of the test below: opens the register named by the
// environment, starts an export into the folder it names, writes a case
// while the file is frozen for the copy and is killed before the copy ends,
// as a crash or a power cut would end it.
TEST(DISABLED_FrozenCopyKilledChild, Run)
{
    const QString database = qEnvironmentVariable("WOKANDOR_FROZEN_DATABASE");
    const QString target = qEnvironmentVariable("WOKANDOR_FROZEN_TARGET");
    ASSERT_FALSE(database.isEmpty());
    DM = new TDM(nullptr, database);
    ASSERT_TRUE(DM->Connection().connected());
    fs::setCopyProgressHook([](qint64) {
        sql::Transaction t(&DM->Connection());
        sql::Query q(&DM->Connection(), &t);
        q.setSql({QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc, Rodzaj_sprawy,"
                                 " PowodFirma, PozwanyFirma) VALUES (2, '2/06', 2, 'Zamrożony Jan', 'B', 'C', 'D', 'E',"
                                 " 'N', 'N')")});
        q.execute();
        q.unprepare();
        t.commit();
        ::kill(::getpid(), SIGKILL);
    });
    sql::exportDatabase(DM->Connection(), target);
}

// A program killed while its export holds the file frozen leaves the file in
// the engine's backup mode and its changes in the side file. The next start
// merges them back before the list loads and says so; the file alone is the
// whole register again. The next export into the folder of the killed one
// removes the temporary file it left, and nothing else.
TEST_F(Startup, RegisterFrozenByAKilledCopyIsMergedAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path,
                             QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Pozwany, Adres, Miejscowosc,"
                                            " Rodzaj_sprawy, PowodFirma, PozwanyFirma) VALUES (1, '1/06', 1,"
                                            " 'Przed Janem', 'B', 'C', 'D', 'E', 'N', 'N')"));
    const QString copies = dir.path() + QStringLiteral("/pendrive");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pendrive")));
    QFile mine(copies + QStringLiteral("/moje.gdb.tmp"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    ASSERT_TRUE(runKilledChild(QStringLiteral("DISABLED_FrozenCopyKilledChild.Run"),
                               {{QStringLiteral("WOKANDOR_FROZEN_DATABASE"), path},
                                {QStringLiteral("WOKANDOR_FROZEN_TARGET"), copies + QStringLiteral("/kopia.gdb")}}));
    // What the kill left: the file frozen, a side file, a temporary copy.
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".delta")));
    const QStringList left = QDir(copies).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("kopia.gdb.wokandor-eksport-"))) << left[0].toStdString();

    // The state of the file as the main window shows, before its list loads
    // and before anything else (the day's safety copy) touches the file.
    QString note; // the status note 800 ms into a run
    int stateWhenShown = -1;
    bool deltaWhenShown = true;
    ShowWatch watch([&] {
        deltaWhenShown = QFile::exists(path + QStringLiteral(".delta"));
        stateWhenShown =
            testsupport::rows(DM->Connection(), QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE"))
                .value(0)
                .value(0)
                .toInt();
    });
    int rc = -1;
    note = statusNoteOfABriefRun(path, rc);
    EXPECT_EQ(rc, 0);
    // Then the day's safety copy, once the window showed.
    EXPECT_EQ(note, QStringLiteral("Baza scalona po przerwanym kopiowaniu; Zapisano kopię bezpieczeństwa"));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/Kopie")).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("WokandorDB-") + QDate::currentDate().toString(Qt::ISODate) +
                               QStringLiteral(".gdb"),
                           QStringLiteral("WokandorDB-") + QDate::currentDate().toString(Qt::ISODate) +
                               QStringLiteral(".gdb.sprawy")}));
    EXPECT_EQ(stateWhenShown, 0);
    EXPECT_FALSE(deltaWhenShown);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));

    // The file alone, carried elsewhere, holds every case, the one written
    // while it was frozen too, and passes the engine's full check.
    const QString carried = dir.path() + QStringLiteral("/pendrive/przeniesiona.gdb");
    ASSERT_TRUE(QFile::copy(path, carried));
    EXPECT_EQ(testsupport::fileRows(carried, QStringLiteral("SELECT Powod FROM Sprawy ORDER BY Lp")),
              (QList<QStringList>{{QStringLiteral("Przed Janem")}, {QStringLiteral("Zamrożony Jan")}}));
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(
        QStringLiteral("gfix"),
        {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), carried});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    EXPECT_EQ(gfix.exitCode(), 0);
    EXPECT_EQ(gfix.readAll().trimmed(), QByteArray());
    QFile::remove(carried);

    // A start with nothing to merge and the day's copy made says nothing.
    note = statusNoteOfABriefRun(path, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(note, QString());

    // The next export into that folder takes its own leftover away.
    {
        TDM dm(nullptr, path);
        ASSERT_TRUE(dm.Connection().connected());
        sql::exportDatabase(dm.Connection(), copies + QStringLiteral("/kopia2.gdb"));
    }
    EXPECT_EQ(QDir(copies).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("kopia2.gdb"), QStringLiteral("moje.gdb.tmp")}));
}

// ---------------------------------------------------------------- the day's safety copy

// The day's copy as the program names it.
QString todaysCopy(const QString &databaseFolder)
{
    return databaseFolder + QStringLiteral("/Kopie/WokandorDB-") + QDate::currentDate().toString(Qt::ISODate) +
        QStringLiteral(".gdb");
}

// Run only as the child of the test below: opens the register named by the
// environment and starts the day's safety copy, which is killed while it
// copies the frozen file, as a crash or a power cut would end it.
TEST(DISABLED_SafetyCopyKilledChild, Run)
{
    const QString database = qEnvironmentVariable("WOKANDOR_FROZEN_DATABASE");
    ASSERT_FALSE(database.isEmpty());
    DM = new TDM(nullptr, database);
    ASSERT_TRUE(DM->Connection().connected());
    fs::setCopyProgressHook([](qint64) { ::kill(::getpid(), SIGKILL); });
    cases::MakeDailyCopy(*DM, ui::today());
}

// A program killed while it writes the day's safety copy leaves no copy
// under the day's name, only its temporary file, and the register frozen.
// The next start merges the register back, removes the temporary file and
// makes the day's copy, whole.
TEST_F(Startup, ASafetyCopyKilledMidwayLeavesNoCopyAndTheNextStartMakesIt)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path,
                             QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Rodzaj_sprawy)"
                                            " VALUES (1, '1/06', 1, 'Żurawski Łukasz', 'E')"));
    const QString kopie = dir.path() + QStringLiteral("/Kopie");

    ASSERT_TRUE(runKilledChild(QStringLiteral("DISABLED_SafetyCopyKilledChild.Run"),
                               {{QStringLiteral("WOKANDOR_FROZEN_DATABASE"), path}}));
    // What the kill left: no copy of the day, its temporary file, the
    // register frozen.
    const QStringList left = QDir(kopie).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left[0].startsWith(QFileInfo(todaysCopy(dir.path())).fileName() + QStringLiteral(".wokandor-eksport-")))
        << left[0].toStdString();
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".delta")));

    int rc = -1;
    const QString note = statusNoteOfABriefRun(path, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(note, QStringLiteral("Baza scalona po przerwanym kopiowaniu; Zapisano kopię bezpieczeństwa"));
    EXPECT_EQ(QDir(kopie).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(todaysCopy(dir.path())).fileName(),
                           QFileInfo(cases::CaseCountFile(todaysCopy(dir.path()))).fileName()}));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
    QString output;
    EXPECT_TRUE(testsupport::validatesFully(todaysCopy(dir.path()), &output)) << output.toStdString();
    EXPECT_EQ(testsupport::fileRows(todaysCopy(dir.path()), QStringLiteral("SELECT Powod FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("Żurawski Łukasz")}}));
}

// Two copies of the real program started at once on one register: one
// opens it and makes the day's copy, the other is refused; there is exactly
// one copy of the day, whole, and no temporary file. Several rounds.
TEST_F(Startup, TwoProgramsStartedAtOnceMakeOneWholeCopyOfTheDay)
{
    QTemporaryDir dir;
    const QString program = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(program.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString baza = dir.filePath(QStringLiteral("Baza"));
    testsupport::createDatabase(baza, QStringLiteral("WokandorDB.gdb"));
    const QString copy = todaysCopy(baza);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QDir(baza + QStringLiteral("/Kopie")).removeRecursively();
        QProcess programs[2];
        for (QProcess &p : programs) {
            p.setProcessEnvironment(env);
            p.start(program, {});
        }
        for (QProcess &p : programs)
            ASSERT_TRUE(p.waitForStarted(5000));
        // The day's copy placed with its count of cases, and nothing being
        // written beside it.
        const QStringList placed{QFileInfo(copy).fileName(), QFileInfo(cases::CaseCountFile(copy)).fileName()};
        QStringList files;
        for (int i = 0; i < 400; ++i) {
            files = QDir(baza + QStringLiteral("/Kopie")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            if (files == placed)
                break;
            QThread::msleep(50);
        }
        // Both end the ordinary way (the refused one from its message).
        for (QProcess &p : programs) {
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
            if (!p.waitForFinished(10000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        files = QDir(baza + QStringLiteral("/Kopie")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(files, placed);
        QString output;
        EXPECT_TRUE(testsupport::validatesFully(copy, &output)) << output.toStdString();
        if (HasFailure())
            break;
    }
}

// ---------------------------------------------------------------- freezes that end badly

// Runs one statement on a connection in a transaction of its own.
void execute(sql::Connection &connection, const QString &statement)
{
    sql::Transaction t(&connection);
    sql::Query q(&connection, &t);
    q.setSql({statement});
    q.execute();
    q.unprepare();
    t.commit();
}

QString caseInsert(int lp, const QString &powod)
{
    return QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Rodzaj_sprawy) VALUES (%1, '%1/06', %1, '%2', 'E')")
        .arg(lp)
        .arg(powod);
}

// The start's copy on a disk that fills up meanwhile cannot end the freeze:
// the status bar says so in red while the program runs, and the program
// ends the freeze as it closes once there is room again, so that the file
// alone is the whole register.
TEST_F(Startup, AFreezeTheCopyCouldNotEndIsShownInRedAndEndedAtClose)
{
    testsupport::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "a file system of the test's own needs the administrator";
    const QString path = testsupport::createDatabase(disk.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path, caseInsert(1, QStringLiteral("Żurawski Łukasz")));
    disk.failCopiesWithTheDiskFull();
    QString note, tip;
    bool red = false;
    bool frozen = false;
    const int rc = runBriefly(path, [&] {
        if (!Main)
            return;
        note = Main->StatusNoteText();
        tip = control<StatusPanel>(*Main, u"StatusNote")->toolTip();
        red = control<StatusPanel>(*Main, u"StatusNote")->warning();
        frozen = testsupport::backupMark(path) != 0 && QFile::exists(path + QStringLiteral(".delta"));
        disk.release();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(note,
              QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy; Baza pozostała zamrożona po nieudanym "
                             "kopiowaniu"));
    EXPECT_TRUE(tip.contains(QStringLiteral("przy zamknięciu"))) << tip.toStdString();
    EXPECT_TRUE(red);
    EXPECT_TRUE(frozen);
    EXPECT_EQ(testsupport::backupMark(path), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
    QTemporaryDir elsewhere;
    const QString carried = elsewhere.filePath(QStringLiteral("WokandorDB.gdb"));
    ASSERT_TRUE(QFile::copy(path, carried));
    QString output;
    EXPECT_TRUE(testsupport::validatesFully(carried, &output)) << output.toStdString();
    EXPECT_EQ(testsupport::fileRows(carried, QStringLiteral("SELECT Powod FROM Sprawy")),
              (QList<QStringList>{{QStringLiteral("Żurawski Łukasz")}}));
}

// A side file beside a register that is not frozen (a freeze that failed to
// begin, or a program killed as it began or ended one) is no part of the
// register: the start removes it without a word and never merges its pages.
// A register frozen without its side file (carried elsewhere alone while
// frozen) opens as it was when frozen, and the start says so in red.
TEST_F(Startup, ASideFileWithoutAFreezeGoesAndAFreezeWithoutASideFileOpensAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString path =
        testsupport::createDatabase(dir.filePath(QStringLiteral("a")), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path, caseInsert(1, QStringLiteral("Przed zamrożeniem")));
    // The file carried alone while frozen, and the side file of that freeze,
    // which holds a case written meanwhile.
    const QString carried = dir.filePath(QStringLiteral("b/WokandorDB.gdb"));
    const QString side = dir.filePath(QStringLiteral("b/boczny.delta"));
    {
        const std::unique_ptr<sql::Connection> c = testsupport::openFile(path);
        execute(*c, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        execute(*c, caseInsert(2, QStringLiteral("Po zamrożeniu")));
        ASSERT_TRUE(QFile::copy(path, carried));
        ASSERT_TRUE(QFile::copy(path + QStringLiteral(".delta"), side));
        execute(*c, QStringLiteral("ALTER DATABASE END BACKUP"));
    }
    ASSERT_EQ(testsupport::backupMark(carried), 0x0400);
    ASSERT_EQ(testsupport::backupMark(path), 0);
    ASSERT_TRUE(QFile::rename(side, path + QStringLiteral(".delta")));

    const struct {
        const char *what;
        QString path;
        const char *note;
        QList<QStringList> cases;
    } starts[] = {
        {"a side file beside a register not frozen",
         path,
         "Zapisano kopię bezpieczeństwa",
         {{QStringLiteral("Przed zamrożeniem")}, {QStringLiteral("Po zamrożeniu")}}},
        {"a register frozen without its side file",
         carried,
         "Baza była zamrożona bez pliku zmian (.delta): otwarta w stanie z chwili zamrożenia; Zapisano kopię "
         "bezpieczeństwa",
         {{QStringLiteral("Przed zamrożeniem")}}},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.what);
        int rc = -1;
        EXPECT_EQ(statusNoteOfABriefRun(start.path, rc), QString::fromUtf8(start.note));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(testsupport::backupMark(start.path), 0);
        EXPECT_FALSE(QFile::exists(start.path + QStringLiteral(".delta")));
        EXPECT_EQ(testsupport::fileRows(start.path, QStringLiteral("SELECT Powod FROM Sprawy ORDER BY Lp")),
                  start.cases);
        QString output;
        EXPECT_TRUE(testsupport::validatesFully(start.path, &output)) << output.toStdString();
    }
}

// Run only as the child of the test below: opens the register named by the
// environment and exports it again and again into the folder it names, until
// it is killed; the file "gotowe" in that folder says the first export began.
TEST(DISABLED_ExportLoopKilledChild, Run)
{
    const QString database = qEnvironmentVariable("WOKANDOR_FROZEN_DATABASE");
    const QString target = qEnvironmentVariable("WOKANDOR_FROZEN_TARGET");
    ASSERT_FALSE(database.isEmpty());
    DM = new TDM(nullptr, database);
    ASSERT_TRUE(DM->Connection().connected());
    QFile ready(QFileInfo(target).absolutePath() + QStringLiteral("/gotowe"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    for (;;)
        sql::exportDatabase(DM->Connection(), target);
}

// Programs killed at random moments of their copies, freezes beginning and
// ending among them: whatever each kill left (a freeze, a side file beside a
// file not frozen, neither), the next start merges or removes it and never
// reports a failure, and the register is whole.
TEST_F(Startup, AProgramKilledAtAnyMomentOfACopyLeavesNoFalseFailure)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path, caseInsert(1, QStringLiteral("Żurawski Łukasz")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kopie")));
    const QString target = dir.filePath(QStringLiteral("kopie/kopia.gdb"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WOKANDOR_FROZEN_DATABASE"), path);
    env.insert(QStringLiteral("WOKANDOR_FROZEN_TARGET"), target);
    QStringList left; // what each kill left: the header's mark, and a side file or not
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(dir.filePath(QStringLiteral("kopie/gotowe")));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_ExportLoopKilledChild.Run")});
        ASSERT_TRUE(child.waitForStarted(5000));
        for (int i = 0; i < 1000 && !QFile::exists(dir.filePath(QStringLiteral("kopie/gotowe"))); ++i)
            QThread::msleep(5);
        QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << child.readAll().toStdString() << "\nbefore: " << left.join(QLatin1Char(' ')).toStdString();
        left << QStringLiteral("%1%2")
                    .arg(testsupport::backupMark(path))
                    .arg(QFile::exists(path + QStringLiteral(".delta")) ? QStringLiteral("+delta") : QString());

        TDM dm(nullptr, path);
        ASSERT_TRUE(dm.Connection().connected());
        const cases::StartupNote merged = cases::MergeLeftoverFreeze(dm);
        EXPECT_FALSE(merged.warning) << merged.text.toStdString() << "\n" << merged.details.toStdString();
        EXPECT_EQ(testsupport::engineBackupState(dm.Connection()), 0);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".delta")));
        EXPECT_EQ(testsupport::rows(dm.Connection(), QStringLiteral("SELECT Powod FROM Sprawy")),
                  (QList<QStringList>{{QStringLiteral("Żurawski Łukasz")}}));
    }
    std::cout << "what the kills left: " << left.join(QLatin1Char(' ')).toStdString() << std::endl;
}

// Run only as the child of the test below: opens the register named by the
// environment, makes the day's safety copy, and then saves cases one after
// another, each in a transaction of its own, until it is killed; the file
// "gotowe" beside the register says the copy is made.
TEST(DISABLED_SavesAfterTheCopyKilledChild, Run)
{
    const QString database = qEnvironmentVariable("WOKANDOR_FROZEN_DATABASE");
    ASSERT_FALSE(database.isEmpty());
    DM = new TDM(nullptr, database);
    ASSERT_TRUE(DM->Connection().connected());
    ASSERT_EQ(cases::MakeDailyCopy(*DM, ui::today()).kind, cases::SafetyCopyOutcome::Made);
    QFile ready(QFileInfo(database).absolutePath() + QStringLiteral("/gotowe"));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    const int first =
        testsupport::rows(DM->Connection(), QStringLiteral("SELECT MAX(Lp) FROM Sprawy")).value(0).value(0).toInt();
    for (int lp = first + 1;; ++lp)
        execute(DM->Connection(), caseInsert(lp, QStringLiteral("Sprawa %1").arg(lp)));
}

// A page whose scan number differs from the one the scan-number page keeps
// for it.
struct ScanNumberMismatch {
    quint32 page, own, kept;
};

// Reads a database file's pages as they are on the disk (a file of fewer
// pages than one scan-number page covers, which is page 2): the page's own
// scan number is at byte 8 of it, the kept ones follow the scan-number
// page's 20 bytes of heading, four bytes for each page. The header page,
// whose number the engine keeps apart, and pages never written are left out.
std::vector<ScanNumberMismatch> scanNumberMismatches(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    auto u32 = [&bytes](qsizetype at) {
        quint32 v = 0;
        std::memcpy(&v, bytes.constData() + at, sizeof v);
        return v;
    };
    quint16 pageSize = 0;
    std::memcpy(&pageSize, bytes.constData() + 16, sizeof pageSize);
    std::vector<ScanNumberMismatch> out;
    if (pageSize < 1024 || bytes.size() < 3 * pageSize) {
        ADD_FAILURE() << "not a database file";
        return out;
    }
    const qsizetype pages = bytes.size() / pageSize;
    EXPECT_LT(pages, (pageSize - 20) / 4) << "more than one scan-number page";
    EXPECT_EQ(int(bytes[2 * pageSize]), 10) << "page 2 is no scan-number page";
    for (qsizetype page = 1; page < pages; ++page) {
        if (bytes[page * pageSize] == 0)
            continue;
        const quint32 own = u32(page * pageSize + 8), kept = u32(2 * pageSize + 20 + 4 * page);
        if (own != kept)
            out.push_back({quint32(page), own, kept});
    }
    return out;
}

// The report of `gfix -v -full -n` (the engine's full check, correcting
// nothing): empty for a sound file.
QString uncorrectedCheck(const QString &path)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), path});
    EXPECT_TRUE(gfix.waitForFinished(60000));
    return QString::fromLocal8Bit(gfix.readAll()).trimmed();
}

// Raises the kept scan number of the first data page (type 5) of a file
// whose scan numbers agree, by three (one freeze), leaving the page as it
// is. Returns whether there was such a page.
bool markPageNewerOnItsScanNumberPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    quint16 pageSize = 0;
    std::memcpy(&pageSize, bytes.constData() + 16, sizeof pageSize);
    for (qsizetype page = 3; page < bytes.size() / pageSize; ++page) {
        if (bytes[page * pageSize] != 5)
            continue;
        quint32 kept = 0;
        std::memcpy(&kept, bytes.constData() + 2 * pageSize + 20 + 4 * page, sizeof kept);
        kept += 3;
        return f.seek(2 * pageSize + 20 + 4 * page) &&
            f.write(reinterpret_cast<const char *>(&kept), sizeof kept) == sizeof kept;
    }
    return false;
}

// A program killed while it saves, after the day's copy froze the file and
// let it go, leaves a register whose every saved case is whole. Of the scan
// numbers, a kill can leave a page older than its kept number (the order the
// engine writes them in; see the README), never a page newer than it; the
// engine's check counts that as a page warning, and nothing of the program
// reads those numbers: the next start, and its copy, go as usual.
TEST_F(Startup, AKillAfterTheDaysCopyLeavesTheCasesWholeAndOnlyScanNumberWarnings)
{
    QTemporaryDir dir;
    const QString path = testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
    testsupport::fileExecute(path, caseInsert(1, QStringLiteral("Sprawa 1")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WOKANDOR_FROZEN_DATABASE"), path);
    int warned = 0;
    const int rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round's start makes a new copy of the day, a new freeze.
        QDir(dir.filePath(QStringLiteral("Kopie"))).removeRecursively();
        QFile::remove(dir.filePath(QStringLiteral("gotowe")));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_SavesAfterTheCopyKilledChild.Run")});
        ASSERT_TRUE(child.waitForStarted(5000));
        for (int i = 0; i < 2000 && !QFile::exists(dir.filePath(QStringLiteral("gotowe"))); ++i)
            QThread::msleep(5);
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("gotowe"))));
        QThread::msleep(QRandomGenerator::global()->bounded(20, 200));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

        // Every case saved is whole, and they are the first ones in a row.
        const QList<QStringList> saved =
            testsupport::fileRows(path, QStringLiteral("SELECT Lp, Powod FROM Sprawy ORDER BY Lp"));
        for (qsizetype i = 0; i < saved.size(); ++i)
            EXPECT_EQ(saved[i], (QStringList{QString::number(i + 1), QStringLiteral("Sprawa %1").arg(i + 1)}));
        const std::vector<ScanNumberMismatch> mismatches = scanNumberMismatches(path);
        for (const ScanNumberMismatch &m : mismatches)
            EXPECT_LT(m.own, m.kept) << "page " << m.page;
        warned += mismatches.empty() ? 0 : 1;
        // The engine's check without corrections: no page errors, and
        // database page warnings only where the scan numbers differ. (It
        // walks the pages in use only; free ones may differ unseen. A kill in
        // the middle of an insert can also leave the unfinished transaction's
        // record without its index entries, which the check of this engine
        // version counts as index errors; no query sees that record. A kill
        // in the middle of an index page's split can leave the new page
        // reached only through its sibling's link, before its parent points
        // to it: an index page warning, "Index … misses node on page …", in
        // the engine's log; every look-up still finds its keys.)
        const QString report = uncorrectedCheck(path);
        EXPECT_FALSE(report.contains(QStringLiteral("database page errors"))) << report.toStdString();
        if (report.contains(QStringLiteral("database page warnings"))) {
            EXPECT_FALSE(mismatches.empty()) << report.toStdString();
        }

        // The next start goes as usual: the day's copy is there.
        int rc = -1;
        EXPECT_EQ(statusNoteOfABriefRun(path, rc), QString());
        EXPECT_EQ(rc, 0);
        if (HasFailure())
            break;
    }
    std::cout << "kills that left scan-number warnings: " << warned << " of " << rounds << std::endl;

    // What such a kill leaves, made on purpose: the kept scan number of a
    // page of cases ahead of the page's own, as when the scan-number page
    // reached the disk and the page did not. The engine's check warns of
    // it, and only of it; the program starts as usual and its day's copy is
    // made and passes its check.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("Kopie"))).removeRecursively());
    ASSERT_TRUE(scanNumberMismatches(path).empty());
    // What the kills left in the indexes (above) stays as it was.
    const QString before = uncorrectedCheck(path);
    ASSERT_FALSE(before.contains(QStringLiteral("database page"))) << before.toStdString();
    ASSERT_TRUE(markPageNewerOnItsScanNumberPage(path));
    EXPECT_EQ(uncorrectedCheck(path),
              (before.isEmpty() ? QStringLiteral("Summary of validation errors") : before) +
                  QStringLiteral("\n\tNumber of database page warnings\t: 1"));
    int rc = -1;
    EXPECT_EQ(statusNoteOfABriefRun(path, rc), QStringLiteral("Zapisano kopię bezpieczeństwa"));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(cases::CasesInCopy(todaysCopy(dir.path())),
              testsupport::fileRows(path, QStringLiteral("SELECT COUNT(*) FROM Sprawy")).value(0).value(0).toInt());
}

// At the end of a run the day's copy is made when the day has none and the
// register was changed in the run, and only then. The copy at the start
// fails here (a file stands where the folder of copies goes) and the
// obstacle is gone before the program closes.
TEST_F(Startup, ClosingMakesTheDaysCopyOnlyAfterChanges)
{
    const struct {
        const char *what;
        const char *statement; // run and committed on the register's connection before closing
        bool copied;
    } cases[] = {
        {"a case added", "INSERT INTO Sprawy (Lp, ZO, ZOLp, Powod, Rodzaj_sprawy) VALUES (7, '7/06', 7, 'Nowak', 'E')",
         true},
        {"nothing changed", nullptr, false},
        {"a statement that changed no row", "UPDATE Sprawy SET Powod = 'X' WHERE Lp = -1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = testsupport::createDatabase(dir.path(), QStringLiteral("WokandorDB.gdb"));
        const QString kopie = dir.path() + QStringLiteral("/Kopie");
        {
            QFile blocker(kopie);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        bool startCopyFailed = false;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!Main || !DM || Main->SafetyCopyWarning().isEmpty())
                return;
            poll.stop();
            startCopyFailed = true;
            QFile::remove(kopie);
            if (c.statement) {
                sql::Transaction t(&DM->Connection());
                sql::Query q(&DM->Connection(), &t);
                q.setSql({QString::fromUtf8(c.statement)});
                q.execute();
                t.commit();
            }
            Main->close();
        });
        poll.start();
        // Should the start's copy never report, the program still ends.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (Main)
                Main->close();
        });
        guard.start(20000);
        EXPECT_EQ(app::Run(*qApp, path), 0);
        EXPECT_TRUE(startCopyFailed);
        EXPECT_EQ(QFile::exists(todaysCopy(dir.path())), c.copied);
    }
}

// The real program, started from another working directory, opens the
// database in "Baza" beside its executable.
TEST_F(Startup, ProgramFindsTheDatabaseFromAnotherWorkingDirectory)
{
    QTemporaryDir dir;
    const QString copy = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(copy.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString db =
        testsupport::createDatabase(dir.filePath(QStringLiteral("Baza")), QStringLiteral("WokandorDB.gdb"));
    QTemporaryDir elsewhere;

    QProcess p;
    p.setWorkingDirectory(elsewhere.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(copy, {});
    ASSERT_TRUE(p.waitForStarted(5000));
    bool opened = false;
    const QString canonical = QFileInfo(db).canonicalFilePath();
    for (int i = 0; i < 100 && !opened && p.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(p.processId()));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == canonical)
                opened = true;
    }
    EXPECT_TRUE(opened) << "the program did not open " << canonical.toStdString();
    // A request to end from outside closes the program the ordinary way.
    p.terminate();
    const bool ended = p.waitForFinished(10000);
    EXPECT_TRUE(ended) << "SIGTERM did not end the program";
    if (ended) {
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    } else {
        p.kill();
        p.waitForFinished(5000);
    }
}

// Two copies of the real program on one register, under a window manager:
// exactly one opens the register; the other shows its message, which stays
// above the first one's window, appearing before or after it, and ends its
// program when answered. Started one after the other, the message takes the
// focus from the window that is already there; started at once, many times.
TEST_F(Startup, SecondCopyIsRefusedWithAMessageOnTopThatEndsItWhenAnswered)
{
    Desktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb and openbox (scripts/setup installs them) could not be started";
    QTemporaryDir dir;
    const QString copy = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(copy.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString db =
        testsupport::createDatabase(dir.filePath(QStringLiteral("Baza")), QStringLiteral("WokandorDB.gdb"));

    const int rounds = 11; // the first one after the other, then at once
    for (int round = 0; round < rounds; ++round) {
        const bool atOnce = round > 0;
        SCOPED_TRACE(atOnce ? "at once, round " + std::to_string(round) : std::string("one after the other"));
        QProcess copies[2];
        for (QProcess &p : copies) {
            p.setProcessEnvironment(desktop.environment());
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        copies[0].start(copy, {});
        if (!atOnce) {
            // The first copy's register is up and active.
            for (int i = 0; i < 200 && desktop.windows(copies[0].processId(), QStringLiteral("Wokandor")).isEmpty();
                 ++i)
                QThread::msleep(50);
            for (int i = 0; i < 100 && desktop.active().isEmpty(); ++i)
                QThread::msleep(50);
        }
        copies[1].start(copy, {});
        ASSERT_TRUE(copies[0].waitForStarted(5000) && copies[1].waitForStarted(5000));

        // One register window and one message, whichever copy shows which.
        int opened = -1;
        QString main, box;
        for (int i = 0; i < 300 && (main.isEmpty() || box.isEmpty()); ++i) {
            QThread::msleep(50);
            // Only windows the manager has taken on.
            const QList<qulonglong> managed = desktop.stacking();
            for (int c = 0; c < 2; ++c) {
                for (const QString &w : desktop.windows(copies[c].processId(), QStringLiteral("Wokandor")))
                    if (managed.contains(w.toULongLong())) {
                        opened = c;
                        main = w;
                    }
                for (const QString &w : desktop.windows(copies[c].processId(), QStringLiteral("Błąd")))
                    if (managed.contains(w.toULongLong()) && c != opened)
                        box = w;
            }
        }
        ASSERT_GE(opened, 0) << "no copy opened the register";
        ASSERT_FALSE(box.isEmpty()) << "the refused copy shows no message";
        const int refused = 1 - opened;
        if (!atOnce) {
            EXPECT_EQ(refused, 1);
        }
        EXPECT_TRUE(holds(copies[opened].processId(), db));
        EXPECT_FALSE(holds(copies[refused].processId(), db));
        EXPECT_TRUE(desktop.windows(copies[refused].processId(), QStringLiteral("Wokandor")).isEmpty());

        // The message stays above the register window, also once that one
        // has been shown and activated after it.
        QThread::msleep(500);
        EXPECT_TRUE(desktop.state(box).contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
            << desktop.state(box).toStdString();
        const QList<qulonglong> stack = desktop.stacking();
        const qsizetype mainAt = stack.indexOf(main.toULongLong()), boxAt = stack.indexOf(box.toULongLong());
        EXPECT_GE(mainAt, 0);
        EXPECT_GT(boxAt, mainAt) << "the message is under the register window";
        if (!atOnce) {
            EXPECT_EQ(desktop.active(), box) << "the message did not take the focus";
        }

        // Answered as a user does (a click on it, then Enter), it ends its program.
        desktop.tool(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box, QStringLiteral("key"),
                      QStringLiteral("Return")});
        EXPECT_TRUE(copies[refused].waitForFinished(10000)) << "answering the message did not end the program";
        EXPECT_EQ(copies[refused].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copies[refused].exitCode(), 0);
        EXPECT_EQ(copies[opened].state(), QProcess::Running);

        // The register closes the ordinary way before the next round.
        copies[opened].terminate();
        EXPECT_TRUE(copies[opened].waitForFinished(10000));
        for (QProcess &p : copies)
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        if (HasFailure())
            break;
    }
}

// The real program, ended from outside by SIGTERM, SIGINT or SIGHUP: idle
// with its register open, and with a message box open. Under a display
// server as well where one can be started, since its client library starts
// threads of its own before the program's code runs.
TEST_F(Startup, EndSignalsEndTheProgramInEveryStateAndLeaveTheFileClean)
{
    QTemporaryDir dir;
    const QString copy = testsupport::copyProgram(dir.path());
    ASSERT_FALSE(copy.isEmpty());
    QDir(dir.path()).mkpath(QStringLiteral("Baza"));
    const QString db = dir.filePath(QStringLiteral("Baza/WokandorDB.gdb"));

    // A display server of our own, when the machine has one.
    QProcess xvfb;
    QString display;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1024x768x24")});
    if (xvfb.waitForStarted(3000) && xvfb.waitForReadyRead(5000))
        display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());

    struct Case {
        const char *name;
        bool good;
        int signal;
        bool onDisplay;
    };
    std::vector<Case> cases = {
        {"idle, SIGTERM", true, SIGTERM, false},
        {"idle, SIGINT", true, SIGINT, false},
        {"idle, SIGHUP", true, SIGHUP, false},
        {"message box open, SIGTERM", false, SIGTERM, false},
    };
    if (!display.isEmpty()) {
        cases.push_back({"idle on a display, SIGTERM", true, SIGTERM, true});
        cases.push_back({"message box open on a display, SIGHUP", false, SIGHUP, true});
    } else {
        std::cout << "[  NOTE    ] no display server could be started; cases on a display left out\n";
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(db);
        if (c.good) {
            testsupport::createDatabase(dir.filePath(QStringLiteral("Baza")), QStringLiteral("WokandorDB.gdb"));
            testsupport::fileExecute(
                db,
                QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rodzaj_sprawy) VALUES (1, '1/06', 601, 'Eksmisja')"));
        } else {
            // A database of another program: the start-up message stays open.
            sql::Connection::createDatabase(db, QStringLiteral("CREATE TABLE Klienci (Nazwa VARCHAR(20));"), false);
        }

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (c.onDisplay) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        p.setProcessEnvironment(env);
        p.start(copy, {});
        ASSERT_TRUE(p.waitForStarted(5000));
        if (c.good) {
            // The register is open: the engine holds the file.
            for (int i = 0; i < 100 && !lockedByEngine(db) && p.state() == QProcess::Running; ++i)
                QThread::msleep(50);
            EXPECT_TRUE(lockedByEngine(db)) << "the program did not open the database";
        }
        // Past the start-up pause: the event loop, or the message box, runs.
        QThread::msleep(1500);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(p.processId()), c.signal);
        const bool ended = p.waitForFinished(5000);
        EXPECT_TRUE(ended) << "the signal did not end the program";
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
            continue;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);

        // The file is clean and what was committed is there.
        QString output;
        EXPECT_TRUE(testsupport::validatesFully(db, &output)) << output.toStdString();
        if (c.good) {
            EXPECT_EQ(testsupport::fileRows(db, QStringLiteral("SELECT ZO FROM Sprawy")),
                      (QList<QStringList>{{QStringLiteral("1/06")}}));
        }
    }
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
}

} // namespace

namespace {

// The test programs themselves run under the Polish locale.
TEST(TestLocale, IsPolish)
{
    EXPECT_EQ(QLocale().name(), QStringLiteral("pl_PL"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}

} // namespace
