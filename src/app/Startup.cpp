#include "Startup.h"

#include "platform/ui/errors.h"
#include "app/Frmsplash.h"
#include "app/Login.h"
#include "widgets/Reconnect.h"
#include "app/Signals.h"
#include "app/Windowroutes.h"
#include "cases/Morning.h"
#include "cases/Safetycopies.h"
#include "cases/Upkeep.h"
#include "register/Frmmain.h"
#include "reports/Datamodulereports.h"
#include "platform/report/pagefile.h"
#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"
#include "platform/ui/serverwait.h"
#include "store/Datamodule.h"
#include "widgets/Openfailure.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTimer>

#include <functional>
#include <utility>

namespace app {

namespace {

// Set when start-up must end the program: the event loop is then not entered.
bool terminate = false;

// Qt's own texts (standard buttons, the details button of a message box,
// the context menu of an edit) in Polish, like the program's.
void InstallPolishQtTexts(QApplication &application)
{
    static bool installed = false;
    if (installed)
        return;
    auto *translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = true;
    } else {
        delete translator;
    }
}

void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Runs `work` from the event loop once `window` has been painted (or 2 s
// after it was asked, should no paint come).
void AfterFirstPaint(QWidget *window, std::function<void()> work)
{
    class Watch : public QObject {
    public:
        Watch(QWidget *window, std::function<void()> work) : QObject(window), work_(std::move(work))
        {
            window->installEventFilter(this);
            QTimer::singleShot(2000, this, [this] { run(); });
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, this, [this] { run(); });
            return false;
        }

    private:
        void run()
        {
            if (!work_)
                return;
            const std::function<void()> work = std::move(work_);
            work_ = nullptr;
            deleteLater();
            work();
        }
        std::function<void()> work_;
    };
    new Watch(window, std::move(work));
}

// The hearings of today and the next working day on the status bar, and the
// deadlines that end today or have ended unmet.
void ShowMorningHearings()
{
    if (!Main || !DM || !DM->Connection().connected())
        return;
    ui::guarded([] {
        const cases::MorningHearings h = cases::CountMorningHearings(DM->Connection(), ui::today());
        const QString hearings = cases::MorningText(h);
        Main->ShowMorningHearings(hearings, h.today, h.next);
        // The deadlines are a note of their own: a register without their
        // tables, or a person the server does not let read them, has none.
        try {
            const cases::MorningDeadlines d = cases::CountMorningDeadlines(DM->Connection(), ui::today());
            Main->ShowMorningDeadlines(cases::MorningDeadlinesText(d, hearings.isEmpty()), d.overdue > 0);
        } catch (const sql::Error &) {
            Main->ShowMorningDeadlines(QString(), false);
        }
    });
}

// Makes the day's safety copy and tells the status bar, after what start-up
// said of the file.
void MakeSafetyCopy(const cases::StartupNote &before)
{
    if (!Main || !DM)
        return;
    const cases::SafetyCopyOutcome copy = cases::MakeDailyCopy(*DM, ui::today());
    if (copy.warning)
        Main->SetSafetyCopyWarning(copy.note + QStringLiteral(":\n") + copy.details);
    if (copy.note.isEmpty())
        return;
    QStringList notes, details;
    for (const QString &n : {before.text, copy.note})
        if (!n.isEmpty())
            notes << n;
    for (const QString &d : {before.details, copy.details})
        if (!d.isEmpty())
            details << d;
    Main->ShowStatusNote(notes.join(QStringLiteral("; ")), before.warning || copy.warning,
                         details.join(QLatin1Char('\n')));
}

} // namespace

bool terminationRequested()
{
    return terminate;
}

namespace {
int RunWith(QApplication &application, const std::function<TDM *()> &makeDataModule);
}

int Run(QApplication &application, const QString &databasePath)
{
    // Without a path: the database Wokandor.ini names, or the program's
    // register. A server without a password in Wokandor.ini: the person
    // logs in first; the window's "Anuluj" or three refusals end the program.
    if (databasePath.isEmpty()) {
        const store::IniReading ini = store::ReadDatabaseChoiceFrom(TDM::IniLocations());
        if (ini.ok() && ini.choice->needsLogin()) {
            terminate = false;
            QApplication::setApplicationName(QStringLiteral("Wokandor"));
            InstallPolishQtTexts(application);
            TDM *dm = LogIn(*ini.choice);
            if (!dm) {
                terminate = true;
                return 0;
            }
            dm->ForgetPassword();
            // A reconnection after the server was lost asks again.
            reconnect::SetPasswordPrompt([] { return DM ? AskPasswordAgain(DM->Choice()) : std::optional<QString>(); });
            return RunWith(application, [dm] { return dm; });
        }
    }
    return RunWith(application, [&] { return new TDM(nullptr, databasePath); });
}

int Run(QApplication &application, const store::RegisterPlace &place)
{
    return RunWith(application, [&] { return new TDM(nullptr, place); });
}

namespace {
int RunWith(QApplication &application, const std::function<TDM *()> &makeDataModule)
{
    terminate = false;
    // Every window's command that finds the server lost takes one route.
    reconnect::Install();
    // The windows reach each other's folders through the program's routes.
    InstallWindowRoutes();
    // A server that does not answer never freezes the windows.
    ui::installServerWait();
    // A login the server no longer takes ends the program the ordinary way:
    // the windows over the main one close unsaved (the message said so),
    // then the main one, which ends the loop.
    reconnect::SetProgramEnd([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        if (Main)
            Main->close();
        else
            QCoreApplication::exit(0);
    });
    // main() has done this before anything started a thread; here for the
    // callers that have not (it is done only once).
    InstallTerminationHandler();
    // Asked to end before the application could take the request: nothing
    // has been opened yet.
    if (endRequested())
        return 0;
    cases::StartupNote merged;
    try {
        // 1. The title shown on the task bar.
        QApplication::setApplicationName(QStringLiteral("Wokandor"));
        InstallPolishQtTexts(application);
        // The page files of printouts of programs that ended without
        // removing them (a crash) go.
        report::removeStalePageFiles(QDir::tempPath());

        // 2. The splash window, on screen and painted before start-up goes on.
        Splash = new TSplash;
        Splash->ShowPainted();

        // 3. The main window: formats and grid columns, no data yet.
        Main = new TMain;

        // 4. The data module, which connects at once; a database that does
        //    not open is reported, and the program ends.
        {
            ui::BusyCursor busy;
            DM = makeDataModule();
        }
        // A server that did not answer may be back when the person says so
        // ("Ponów"); the password a login window took is asked again.
        while (!DM->Connection().connected()) {
            const bool unreachable = DM->OpenCheck().fault == store::DatabaseFault::Unreachable;
            if (!ShowOpenFailure(DM->OpenCheck(), unreachable))
                break;
            QString password;
            if (DM->Choice().needsLogin()) {
                const std::optional<QString> typed = AskPasswordAgain(DM->Choice());
                if (!typed)
                    break;
                password = *typed;
            }
            ui::BusyCursor busy;
            DM->Reconnect(password);
            password.fill(QLatin1Char(' '));
        }
        if (!DM->Connection().connected()) {
            terminate = true;
        } else {
            // A copy that ended with the program left the file frozen: it is
            // merged back before the list loads.
            if (DM->MayKeepUp()) {
                merged = cases::MergeLeftoverFreeze(*DM);
                Main->ShowStatusNote(merged.text, merged.warning, merged.details);
                // The register's own objects that a file made before them
                // lacks (the parties' word index, the deadlines, the record
                // of changes) and, on a server, the roles' grants; made by
                // the file's owner or an administrator only. Making the word
                // index for a whole register (a file of an older program)
                // takes a while: the splash says so and how far it is. A
                // register that cannot take a part opens without it: the
                // new-case check then reads more parties, and the windows of
                // deadlines and of the record say why they are empty.
                ui::BusyCursor busy;
                cases::KeepUpRegister(DM->Connection(), DM->OnServer(), [](int percent) {
                    if (Splash)
                        Splash->ShowProgress(QStringLiteral("Przygotowanie indeksu nazw stron..."), percent);
                });
            }
            // Who works, and what they may do.
            if (DM->OnServer())
                Main->ShowAccess(DM->Access().text(), DM->WriteRefusal());
        }

        // 5. The report data module.
        DMRep = new TDMRep(DM);

        // 6. A pause with the splash window still on screen; it is painted
        //    as the windowing system asks, while input waits.
        Pause(500);

        // 7. The splash window goes.
        delete Splash;
        Splash = nullptr;

        // 8. The event loop; showing the main window activates it, and its
        //    first activation loads the register. When the database could not
        //    be opened the loop ends as soon as it would start.
        if (!terminate && !endRequested()) {
            // The morning's hearings and the day's safety copy, once the
            // window has been painted: the user sees it at once.
            AfterFirstPaint(Main, [&merged] {
                ShowMorningHearings();
                MakeSafetyCopy(merged);
            });
            Main->show();
            // A register made empty at this start (the installed program's
            // first): the user is told where it is, once, over the register's
            // window. The box waits in the event loop; an end requested from
            // outside still ends the program.
            if (DM->RegisterCreated()) {
                QTimer::singleShot(0, Main, [path = DM->DatabasePath()] {
                    ui::showMessage({QStringLiteral("Utworzono nową, pustą bazę danych: ") + path,
                                     QStringLiteral("Informacja"), ui::Icon::Information, ui::Ok, Main});
                });
            }
            application.exec();
            // A run that changed the register leaves the day's copy as it
            // ends when the day has none (the copy at the start failed, or
            // the run went past midnight).
            if (DM->Connection().connected() && DM->Connection().changesCommitted() > 0)
                cases::MakeDailyCopy(*DM, ui::today());
            // A freeze that a failed copy (or export) of this run could not
            // end is tried once more, so that the file alone is the whole
            // register after the program; else the next start merges it.
            if (DM->Connection().connected())
                cases::MergeLeftoverFreeze(*DM);
        }
    } catch (const std::exception &e) {
        ui::showException(e);
    } catch (...) {
        ui::showException(QString());
    }
    ui::setDefaultCursor();

    // The objects the application owns go in the reverse order of their making.
    delete Splash;
    Splash = nullptr;
    delete DMRep;
    DMRep = nullptr;
    delete DM;
    DM = nullptr;
    delete Main;
    Main = nullptr;
    return 0;
}
} // namespace

} // namespace app
