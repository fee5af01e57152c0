// A full SFEM capacitance run (read, regions, mesh, assembly, ordering, factorisation, energy
// capacitance) of a coupled microstrip and of an 8-conductor bus, at the default mesh factor
// and at 1/16. Counters: nodes, the solver used and the process's peak resident memory so far
// (run one case per process, --benchmark_filter, for a figure per case).
#include "../../mesh/bench/BenchGeometries.h"
#include "OrlaHelpers.h"
#include "RunRecords.h"
#include "SfemEngine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using orla_bench::coupledMicrostrip;
using orla_bench::eightConductorBus;
using orla_bench::peakMegabytes;

void runCase(benchmark::State& state, const std::string& geometry, double meshFact) {
    int nodes = 0, band = 0;
    double c11 = 0;
    orla_bench::startPeak();
    for (auto _ : state) {
        ModelSettings settings{};
        SfemEngine e;
        e.mesh.settings = &settings;
        std::istringstream in(geometry);
        if (sfemReadRaphael2dStream(e.mesh, in) != 0) state.SkipWithError("geometry refused");
        settings.SFEMGLMESHFACT = meshFact;
        RlgcResult holder{};
        if (sfemMeshAndSolve(e, &holder) != 0) state.SkipWithError("solve failed");
        nodes = e.mesh.state.topology.mesh.nodeCount();
        band = e.bandSolver ? 1 : 0;
        c11 = holder.C != nullptr ? holder.C[0][0] : 0.0;
        freeRlgcMatrices(&holder);
    }
    state.counters["nodes"] = nodes;
    state.counters["band"] = band;
    state.counters["C11_pF_per_cm"] = c11;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_CoupledMicrostrip(benchmark::State& state) {
    runCase(state, coupledMicrostrip(), 1.0);
}
void BM_CoupledMicrostripFiner(benchmark::State& state) {
    runCase(state, coupledMicrostrip(), 1.0 / 16);
}
void BM_EightConductorBus(benchmark::State& state) {
    runCase(state, eightConductorBus(), 1.0);
}
void BM_EightConductorBusFiner(benchmark::State& state) {
    runCase(state, eightConductorBus(), 1.0 / 16);
}

}  // namespace

BENCHMARK(BM_CoupledMicrostrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoupledMicrostripFiner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightConductorBus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightConductorBusFiner)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
