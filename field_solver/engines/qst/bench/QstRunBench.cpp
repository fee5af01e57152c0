// Whole orlaRun runs that go through the QST solver, one child process per iteration: wall
// time, the child's peak resident memory and the top-frequency matrices, on one thread and on
// all cores (OpenMP team of the boundary-element fill and the math library's threads).
//
//   TwoWire/Volume          two 64-gon wires: the polygon road (filament R and L, SFEM C)
//   TwoWire/VolumeWide      the same with a 20x window and a finer SFEM mesh (accuracy)
//   CoupledMicrostrip/Volume    the shipped pair given as polygons: the polygon road
//   CoupledMicrostrip/Surface   the same as rectangles, MODE 1: R at 1 GHz from the surface flow
//   ThinPlane/<um>          a trapezoid microstrip over a copper plane 35 um down to 0.56 nm
//                           thick, MODE 1: R at 10 GHz (skin depth 0.66 um) from the surface flow
//   ThinStrip/<um>/<outline>  a strip 0.05 to 35 um thick over a 35 um plane (a trapezoid or a
//                           hexagon with ends 10 um long), MODE 1: R at 10 GHz from the filaments
//
// The two-wire counters give the error against the closed forms (12.134 pF/m, 917.0 nH/m and
// 5.361 ohm/m at 1 GHz).

#include "../tests/QstThinPlaneInput.h"
#include "../tests/QstThinStripInput.h"
#include "program/bench/OrlaChildRun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct RunResult {
    bool ok = false;
    double seconds = 0, peakMb = 0, cpuSeconds = 0;
    double r11 = 0, r12 = 0, l11 = 0, c11 = 0;  // per cm, last frequency point
};

// The matrices of the last frequency point, as the program wrote them.
RunResult runOrlaRun(const std::string& imp, int threads,
                     const std::vector<std::pair<const char*, const char*>>& env) {
    const std::string count = std::to_string(threads);
    std::vector<std::pair<std::string, std::string>> all{{"OMP_NUM_THREADS", count},
                                                         {"OPENBLAS_NUM_THREADS", count}};
    for (const auto& [name, value] : env) all.emplace_back(name, value);
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp, all);
    RunResult r;
    r.seconds = run.seconds;
    r.peakMb = run.peakMb;
    r.cpuSeconds = run.cpuSeconds;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    r.ok = run.ok;
    if (!r.ok || block.empty()) return r;
    r.r11 = orla_bench::lcfEntry(block, "R1,1");
    r.r12 = orla_bench::lcfEntry(block, "R1,2");
    r.l11 = orla_bench::lcfEntry(block, "L1,1");
    r.c11 = orla_bench::lcfEntry(block, "C1,1");
    return r;
}

std::string polygonCircle(double x, double y, double a, int n) {
    std::string text = "POLYGON " + std::to_string(n);
    char pair[64];
    for (int k = 0; k < n; ++k) {
        std::snprintf(pair, sizeof pair, " %.9f %.9f", x + a * std::cos(2 * M_PI * k / n),
                      y + a * std::sin(2 * M_PI * k / n));
        text += pair;
        if (k % 4 == 0) text += "\n";
    }
    return text + "\n";
}

std::string tail(const char* sweep) {
    return std::string("ANALYSIS\nFREQUENCY\n") + sweep +
           " FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\n"
           "SOLVER INDUCT:SFEM\nMODE 1\nEND\n";
}

std::string twoWire() {
    return "ORLA3D\nLINEARUNITS MM\nNAME TWOWIRE\nSTACK\nTOPPLANE 0 0\nAIR DIEL 120 1.0 0\n"
           "GROUNDPLANE 0 0\nCONDUCTORS\nSIGNAL X1=0 Z1=0 SIGMA=5.8e7\n" +
           polygonCircle(-2.5, 60, 0.5, 64) + "RETURN X1=0 Z1=0 SIGMA=5.8e7\n" +
           polygonCircle(2.5, 60, 0.5, 64) + tail("1e9 1e9 1");
}

// The shipped pair (mil) under its solder mask, with air above it.
std::string coupledMicrostrip(bool polygons) {
    const std::string strips =
        polygons ? "SIGNAL X1=0 Z1=0 SIGMA=5.8e7 GROUP=P\nPOLYGON 4 0 8 5 8 5 9.4 0 9.4\n"
                   "SIGNAL X1=0 Z1=0 SIGMA=5.8e7 GROUP=N\nPOLYGON 4 10 8 15 8 15 9.4 10 9.4\n"
                 : "SIGNAL X1=0 Z1=8 X2=5 Z2=9.4 SIGMA=5.8e7 GROUP=P\n"
                   "SIGNAL X1=10 Z1=8 X2=15 Z2=9.4 SIGMA=5.8e7 GROUP=N\n";
    return "ORLA3D\nLINEARUNITS MIL\nNAME DIFFPAIR\nSTACK\nTOPPLANE 0 0\nAIR DIEL 40 1.0 0\n"
           "CORE DIEL 8 4.2 0.02\nGROUNDPLANE 1.4 5.8e7\nCONDUCTORS\n" +
           strips + "DIELECTRICS 1\nMASK POINTS=4 -5 8 20 8 20 10 -5 10 3.5 0.025\n" +
           tail("1e6 1e9 4");
}

struct Case {
    const char* name;
    std::string imp;
    std::vector<std::pair<const char*, const char*>> env;
    bool twoWireReference;
};

void runCase(benchmark::State& state, const Case& c) {
    const int threads = static_cast<int>(state.range(0));
    RunResult r;
    for (auto _ : state) {
        r = runOrlaRun(c.imp, threads, c.env);
        if (!r.ok) {
            state.SkipWithError("orlaRun failed");
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["threads"] = threads;
    state.counters["peak_MB"] = r.peakMb;
    state.counters["cpu_s"] = r.cpuSeconds;
    state.counters["R11_ohm_m"] = r.r11 * 100;
    if (r.r12 != 0) state.counters["R12_ohm_m"] = r.r12 * 100;
    state.counters["L11_nH_m"] = r.l11 * 100;
    state.counters["C11_pF_m"] = r.c11 * 100;
    if (!c.twoWireReference) return;
    state.counters["R_err_pct"] = 100 * (r.r11 * 100 / 5.361 - 1);
    state.counters["L_err_pct"] = 100 * (r.l11 * 100 / 917.0 - 1);
    state.counters["C_err_pct"] = 100 * (r.c11 * 100 / 12.134 - 1);
}

// The thin-strip line of outline `which` (1 trapezoid, 2 hexagon) `um` thick on the filaments.
std::string thinStrip(double um, int which) {
    return thin_strip::lineInput(thin_strip::outlines(um)[which].writings[0], 1e10, 0);
}

void registerAll() {
    static const std::vector<Case> cases = {
        {"TwoWire/Volume", twoWire(), {}, true},
        {"TwoWire/VolumeWide",
         twoWire(),
         {{"ORLA_QST_X_SCALE", "20"}, {"SFEM_MESH_FACTOR", "0.25"}},
         true},
        {"CoupledMicrostrip/Volume", coupledMicrostrip(true), {}, false},
        {"CoupledMicrostrip/Surface", coupledMicrostrip(false), {}, false},
        {"ThinPlane/35", qstThinPlaneInput(0.035), {}, false},
        {"ThinPlane/2.5", qstThinPlaneInput(2.5e-3), {}, false},
        {"ThinPlane/0.25", qstThinPlaneInput(2.5e-4), {}, false},
        {"ThinPlane/0.00056", qstThinPlaneInput(5.588e-7), {}, false},
        {"ThinStrip/0.05/trapezoid", thinStrip(0.05, 1), {}, false},
        {"ThinStrip/0.2/trapezoid", thinStrip(0.2, 1), {}, false},
        {"ThinStrip/0.2/hexagon", thinStrip(0.2, 2), {}, false},
        {"ThinStrip/2/hexagon", thinStrip(2, 2), {}, false},
        {"ThinStrip/5/trapezoid", thinStrip(5, 1), {}, false},
        {"ThinStrip/35/trapezoid", thinStrip(35, 1), {}, false},
    };
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { runCase(s, c); })
            ->Arg(1)
            ->Arg(cores)
            ->ArgName("threads")
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
