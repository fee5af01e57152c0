// Read, region building, meshing and mesh records of two cross-sections at the default mesh
// factor and at a factor of 1/64, which makes every admissible edge four times shorter (the
// longest edge grows with the cube root of the factor). Counters: triangles, nodes and the
// process's peak resident memory so far (run one case per process for a figure per case).
#include "RunRecords.h"
#include "SfemMesh.h"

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

// Eight strips of 0.5 at a pitch of 1, buried in a 3.5 layer on a 4.0 substrate over ground.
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
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void meshCase(benchmark::State& state, const std::string& geometry, double meshFact) {
    int triangles = 0, nodes = 0;
    for (auto _ : state) {
        ModelSettings settings{};
        SfemMeshContext ctx;
        ctx.settings = &settings;
        std::istringstream in(geometry);
        if (sfemReadRaphael2dStream(ctx, in) != 0) state.SkipWithError("geometry refused");
        settings.SFEMGLMESHFACT = meshFact;
        if (sfemMesh(ctx, nullptr) != 0) state.SkipWithError("mesh failed");
        triangles = ctx.state.topology.mesh.elementCount();
        nodes = ctx.state.topology.mesh.nodeCount();
        benchmark::DoNotOptimize(ctx.state.topology.columns.data());
    }
    state.counters["triangles"] = triangles;
    state.counters["nodes"] = nodes;
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_CoupledMicrostrip(benchmark::State& state) {
    meshCase(state, coupledMicrostrip(), 1.0);
}
void BM_CoupledMicrostripFiner(benchmark::State& state) {
    meshCase(state, coupledMicrostrip(), 1.0 / 64);
}
void BM_EightConductorBus(benchmark::State& state) {
    meshCase(state, eightConductorBus(), 1.0);
}
void BM_EightConductorBusFiner(benchmark::State& state) {
    meshCase(state, eightConductorBus(), 1.0 / 64);
}

}  // namespace

BENCHMARK(BM_CoupledMicrostrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoupledMicrostripFiner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightConductorBus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightConductorBusFiner)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
