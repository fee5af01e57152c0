// Time and peak memory of an 81-point frequency sweep of a two-conductor line: a 100 x 35 um
// copper signal bar over an equal return bar 100 um away, 1 m long, loop mode, 1 MHz to 10 GHz
// at ten points a decade. Each iteration is a whole sweep with an empty kernel cache.

#include "../../mesh/bench/BenchGeometries.h"
#include "InductSolver.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>

namespace {

InductProblem twoConductorLine() {
    InductProblem p;
    p.lineLength = 1e6;
    p.loopMode = true;
    p.signalSlots = {{{0, 0, 100, 35, 5.8e7}}};
    p.returnSlots = {{{200, 0, 300, 35, 5.8e7}}};
    return p;
}

void sweep(benchmark::State& state, bool useCache) {
    const InductProblem line = twoConductorLine();
    double lastR = 0, hitShare = 0;
    orla_bench::startPeak();
    for (auto _ : state) {
        InductKernelCache cache;
        for (int k = 0; k <= 80; ++k) {
            InductProblem p = line;
            p.frequency = std::pow(10.0, k / 20.0);  // MHz: 1 MHz .. 10 GHz
            const InductStatus st = inductAdaptiveSolve(p, useCache ? &cache : nullptr);
            if (!st.ok) {
                state.SkipWithError(st.message.c_str());
                return;
            }
            lastR = p.R[0][0];
        }
        benchmark::DoNotOptimize(lastR);
        const double lookups = static_cast<double>(cache.hits() + cache.misses());
        hitShare = lookups > 0 ? static_cast<double>(cache.hits()) / lookups : 0;
    }
    state.counters["peak_MB"] = orla_bench::peakMegabytes();
    state.counters["R_10GHz_ohm_per_m"] = lastR;
    if (useCache) state.counters["kernel_cache_hits"] = hitShare;
}

void BM_Sweep81Cached(benchmark::State& state) {
    sweep(state, true);
}
void BM_Sweep81Uncached(benchmark::State& state) {
    sweep(state, false);
}

}  // namespace

BENCHMARK(BM_Sweep81Cached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep81Uncached)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
