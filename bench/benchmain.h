#pragma once

// What every benchmark program does around its benchmarks: the offscreen
// platform unless the caller chose another, the database to read, and one run
// of the benchmarks named on the command line.
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace bench {

// A control of a window, found by its object name; a benchmark cannot go on
// without it.
template <class T>
T *Control(const QObject &window, QStringView name)
{
    T *found = window.findChild<T *>(name.toString());
    if (!found)
        qFatal("no control named %s", qPrintable(name.toString()));
    return found;
}

// Peak resident memory of the process, in MiB (-1 when it cannot be read).
inline long PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

inline void OffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

#ifdef WOKANDOR_DEMODATA
// The 100,000-case demo database named by WOKANDOR_BENCH_DB (scripts/bench
// makes it); without it, one written by demodata into a temporary folder
// that lives as long as the program.
inline QString DemoDatabase()
{
    QString path = qEnvironmentVariable("WOKANDOR_BENCH_DB");
    if (!path.isEmpty())
        return path;
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>();
    path = dir->filePath(QStringLiteral("bench.gdb"));
    std::fprintf(stderr, "WOKANDOR_BENCH_DB not set: writing a 100000-case demo database to %s\n", qPrintable(path));
    QProcess::execute(QStringLiteral(WOKANDOR_DEMODATA), {QStringLiteral("--cases"), QStringLiteral("100000"), path});
    return path;
}
#endif

// Runs the benchmarks; 1 when the command line holds arguments they do not know.
inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
