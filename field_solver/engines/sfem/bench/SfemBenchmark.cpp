// A full SFEM capacitance run (read, regions, mesh, assembly, ordering, factorisation, energy
// capacitance) of a coupled microstrip and of an 8-conductor bus, at the default mesh factor
// and at 1/16. Counters: nodes, the solver used and the process's peak resident memory so far
// (run one case per process, --benchmark_filter, for a figure per case).
#include "OrlaHelpers.h"
#include "RunRecords.h"
#include "SfemEngine.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

std::string coupledMicrostrip() {
    return "BOX name=\"gnd\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
           "BOX name=\"sub\"; CX=0; CY=0.5; w=20; h=1; diel=4.0;\n"
           "BOX name=\"signal1\"; CX=-1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "BOX name=\"signal2\"; CX=1; CY=1.025; w=1; h=0.05; volt=1;\n"
           "WINDOW X1=-10; Y1=-0.1; X2=10; Y2=10; DIEL=1.0;\n"
           "CAPACITANCE signal1; signal2;\n";
}

std::string eightConductorBus() {
    std::string text =
        "BOX name=\"gnd\"; CX=0; CY=-0.05; w=30; h=0.1; volt=0;\n"
        "BOX name=\"sub\"; CX=0; CY=0.5; w=30; h=1; diel=4.0;\n"
        "BOX name=\"top\"; CX=0; CY=1.25; w=30; h=0.5; diel=3.5;\n";
    std::string list = "CAPACITANCE";
    for (int k = 1; k <= 8; ++k) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "BOX name=\"signal%d\"; CX=%g; CY=1.225; w=0.5; h=0.05; volt=1;\n", k,
                      -3.5 + (k - 1));
        text += line;
        list += " signal" + std::to_string(k) + ";";
    }
    return text + "WINDOW X1=-15; Y1=-0.1; X2=15; Y2=10; DIEL=1.0;\n" + list + "\n";
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void runCase(benchmark::State& state, const std::string& geometry, double meshFact) {
    int nodes = 0, band = 0;
    double c11 = 0;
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
        freeRows(holder.count, holder.C);
        freeRows(holder.count, holder.G);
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
