// How much later the main window shows on a start that makes the day's
// safety copy than on one that finds it made: the whole start-up (splash
// pause included) from its call to the main window's first paint, in
// alternating rounds of the two kinds, the median of each; prints
// "startup_delay_safety_copy_100k_ms: <difference>".
//
// The database is the one named by WOKANDOR_BENCH_DB (the 100,000-case demo
// database); the copies the runs make beside it, in "Kopie", are removed
// afterwards unless that folder was there before.

#include "app/Application.h"
#include "app/Startup.h"
#include "cases/Safetycopies.h"
#include "platform/ui/clock.h"
#include "register/Frmmain.h"
#include "store/Datamodule.h"

#include "benchmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The time from the start-up's call to the main window's first paint; the
// run ends once the day's copy is there.
qint64 shownAfter(const QString &database, const QString &copy)
{
    struct Watch : QObject {
        QElapsedTimer clock;
        qint64 painted = -1;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (painted < 0 && event->type() == QEvent::Paint && Main && watched == Main)
                painted = clock.elapsed();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Main && watch.painted >= 0 && QFile::exists(copy))
            Main->close();
    });
    poll.start(20);
    watch.clock.start();
    app::Run(*qApp, database);
    qApp->removeEventFilter(&watch);
    return watch.painted;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenUnlessChosen();
    Application application(argc, argv);
    const QString database = bench::DemoDatabase();
    const QString folder = cases::SafetyCopiesFolder(database);
    const bool existed = QDir(folder).exists();
    const QString copy = QDir(folder).filePath(cases::SafetyCopyName(ui::today()));
    std::vector<qint64> making, finding;
    shownAfter(database, copy); // warm: the file in the system's cache, the copy made
    for (int round = 0; round < 5; ++round) {
        QFile::remove(copy);
        making.push_back(shownAfter(database, copy));
        finding.push_back(shownAfter(database, copy));
    }
    if (!existed)
        QDir(folder).removeRecursively();
    std::fprintf(stderr, "main window painted after %lld ms (making the copy), %lld ms (copy made)\n",
                 static_cast<long long>(median(making)), static_cast<long long>(median(finding)));
    std::printf("startup_delay_safety_copy_100k_ms: %lld\n", static_cast<long long>(median(making) - median(finding)));
    return 0;
}
