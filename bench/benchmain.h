#pragma once

// What every benchmark program does around its benchmarks: the offscreen
// platform unless the caller chose another, and one run of the benchmarks
// named on the command line.
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace bench {

inline void OffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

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
