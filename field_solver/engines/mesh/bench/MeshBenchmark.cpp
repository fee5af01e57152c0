// Read, region building, meshing and mesh records of two cross-sections at the default mesh
// factor and at a factor of 1/64, which makes every admissible edge four times shorter (the
// longest edge grows with the cube root of the factor). Counters: triangles, nodes and the
// process's peak resident memory so far (run one case per process for a figure per case).
#include "BenchGeometries.h"
#include "RunRecords.h"
#include "SfemMesh.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using orla_bench::coupledMicrostrip;
using orla_bench::eightConductorBus;
using orla_bench::peakMegabytes;

void meshCase(benchmark::State& state, const std::string& geometry, double meshFact) {
    int triangles = 0, nodes = 0;
    orla_bench::startPeak();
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
