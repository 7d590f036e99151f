// The pictures of the handbook: the program's real windows, opened on a demo
// register without a screen and saved as PNG files, so that a window that
// changes changes its picture at the next build.
//
//   handbookshots DATABASE FOLDER
//
// Each picture is one command of the main window; the first window that the
// command shows is photographed once it has settled, and closed again.

#include "app/Windowroutes.h"
#include "store/Datamodule.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "widgets/Changehistorywindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString folder_;
int failures_ = 0;

void save(QWidget &window, const QString &name)
{
    const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "handbookshots: cannot write %s\n", qPrintable(path));
        ++failures_;
    }
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QSet<QWidget *> shownWindows()
{
    QSet<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w))
            shown.insert(w);
    return shown;
}

// Runs `command` (which may run a modal window of its own) and photographs
// the window it shows after `wait` ms, `prepare` having filled it first.
void shoot(const QString &name, const std::function<void()> &command, int wait = 400,
           const std::function<void(QWidget &)> &prepare = {})
{
    const QSet<QWidget *> before = shownWindows();
    bool taken = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : shownWindows()) {
            if (before.contains(w))
                continue;
            poll.stop();
            if (prepare)
                prepare(*w);
            settle(wait);
            save(*w, name);
            taken = true;
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
            return;
        }
        if (waited.elapsed() > 20000) {
            poll.stop();
            std::fprintf(stderr, "handbookshots: %s showed no window\n", qPrintable(name));
            ++failures_;
            taken = true;
        }
    });
    poll.start();
    command();
    while (!taken)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle(100);
}

void type(QWidget &window, const QString &text)
{
    if (auto *edit = window.findChild<QLineEdit *>())
        edit->setText(text);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: handbookshots DATABASE FOLDER\n");
        return 2;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    folder_ = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder_);

    app::InstallWindowRoutes();
    DM = new TDM(nullptr, QString::fromLocal8Bit(argv[1]));
    DMRep = new TDMRep(DM);
    auto *main = new TMain;
    Main = main;
    main->SetReloadOnActivate(false);
    main->show();
    main->LoadCaseList();
    settle(300);
    save(*main, QStringLiteral("rejestr"));

    shoot(QStringLiteral("wyszukaj"), [main] { main->ActionWyszukajExecute(); });
    shoot(QStringLiteral("filtruj"), [main] { main->ActionFiltrujExecute(); });
    shoot(QStringLiteral("nowa-sprawa"), [main] { main->ActionNowaExecute(); });
    shoot(QStringLiteral("szczegoly"), [main] { main->ActionSzczegolyExecute(); });
    shoot(
        QStringLiteral("wokanda"), [main] { main->ActionWokandaExecute(); }, 600);
    shoot(
        QStringLiteral("terminy"), [main] { main->ActionTerminyExecute(); }, 600);
    shoot(QStringLiteral("rodzaje-terminow"), [main] { main->ActionRodzajeTerminowExecute(); });
    shoot(
        QStringLiteral("historia-zmian"), [main] { ChangeHistoryWindow::ShowRegister(main); }, 600);
    shoot(
        QStringLiteral("konflikt"), [main] { main->ActionKonfliktExecute(); }, 600,
        [](QWidget &w) { type(w, QStringLiteral("Nowak")); });
    shoot(
        QStringLiteral("wydruk"), [main] { main->ActionRaport1ListaSprawExecute(); }, 1500);
    shoot(QStringLiteral("kopie"), [main] { main->ActionKopieExecute(); });
    shoot(QStringLiteral("informacje"), [main] { main->ActionInformacjeExecute(); });

    main->close();
    delete main;
    Main = nullptr;
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    return failures_ == 0 ? 0 : 1;
}
