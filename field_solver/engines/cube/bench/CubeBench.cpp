// Time and peak memory of the CUBE engine on a 2- and an 8-conductor cross-section. Peak
// memory is the process's: run one case per process (--benchmark_filter) to read it per case.

#include "../../mesh/bench/BenchGeometries.h"
#include "CubeEngine.h"
#include "Session.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Strips 50 um wide, 0.5 um thick, 30 um apart, on 100 um of eps 4.2 over a back plane
// (loop mode: the plane is ground); two rows of four for eight conductors. The second
// argument is CUBEMAXREGRID.
orlaSession* crossSection(int conductors, int maxRegrid) {
    orlaSession* s = nullptr;
    inductSessionCreate(&s, "ses");
    // Above the default of 7 passes the settings are tightened as a user would for accuracy.
    const bool tight = maxRegrid > 7;
    const double settings[][2] = {{1, 10},
                                  {1e6, 4},
                                  {0.001, 27},
                                  {tight ? 1e-5 : 0.007, 28},
                                  {tight ? 0.2 : 0.1, 29},
                                  {static_cast<double>(maxRegrid), 30},
                                  {0.01, 31},
                                  {1, 13}};
    for (const auto& p : settings) sessionSetParameter(s, p[0], static_cast<int>(p[1]));
    const double plane = s->backPlane.thickness;
    const SessionBox core{-200, 400, plane, plane + 100, 4.2, 0};
    const SessionBox prepreg{-200, 400, plane + 100, plane + 160, 3.8, 0};
    sessionAddInput(s, &core, 0, 1, nullptr);
    if (conductors > 2) sessionAddInput(s, &prepreg, 0, 1, nullptr);
    const int perRow = conductors > 2 ? 4 : 2;
    for (int k = 0; k < conductors; ++k) {
        const double x = (k % perRow) * 80.0, z = k < perRow ? 100.0 : 140.0;
        const SessionBox strip{x, x + 50, z, z + 0.5, 1.0, 5.8e7};
        int id = 0;
        sessionAddInput(s, &strip, 0, 0, &id);
        const SessionPoint centre{x + 25, 0, z + 0.25};
        sessionAddPoint(s, &centre, 100 + k);
        sessionAddTerminal(s, 100 + k, 0, k + 1);
    }
    sessionGroupTerminals(s);
    return s;
}

void cubeCrossSection(benchmark::State& state) {
    const int conductors = static_cast<int>(state.range(0));
    const int maxRegrid = static_cast<int>(state.range(1));
    orla_bench::startPeak();
    orlaSession* s = crossSection(conductors, maxRegrid);
    for (auto _ : state) {
        cubeForgetSolutions();  // an equal placement would otherwise be a look-up
        if (runCubeSolver(s) != 0) {
            state.SkipWithError(s->message);
            break;
        }
        benchmark::DoNotOptimize(s->result);
    }
    state.counters["C11_pF_per_m"] = s->result != nullptr ? s->result[0] * 1e12 : 0;
    state.counters["peak_MB"] = orla_bench::peakMegabytes();
    inductSessionRelease(s);
}

}  // namespace

BENCHMARK(cubeCrossSection)
    ->Args({2, 7})
    ->Args({8, 7})
    ->Args({2, 16})
    ->Args({8, 12})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
