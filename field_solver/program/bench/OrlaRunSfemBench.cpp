// Whole orlaRun runs with INDUCT:SFEM (read, stack, INDUCT R and L, SFEM mesh and C, LCF), one
// child process per iteration: wall time, the child's peak resident memory, the mesh size and
// the capacitance against closed forms where one exists.
//
//   orla_run_sfem_bench --benchmark_filter=Bus     the 8-conductor bus alone
//
// Cases "Accuracy/<line>/<1/meshfact>" give SFEMGLMESHFACT 1 (the ungraded three-node mesh),
// then 1/4, 1/16, 1/64.
// Cases "Default/<case>" run the default mesh on the cases of the default-mesh test (the
// benchmark's lines, the shipped examples at 1 GHz, tests/mesh) with the worst deviation from
// their SFEMGLMESHFACT 1/64 values (dev_pct, the test's measure: 0.1 at most):
//
//   orla_run_sfem_bench --benchmark_filter=Default/ --benchmark_repetitions=5
//
// ORLA_BENCH_PROGRAM, when set, names the orlaRun to run (to compare two builds).

#include "program/bench/LineReferences.h"
#include "program/bench/MeshCases.h"
#include "program/bench/OrlaChildRun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

using orla_lines::kC0;
using orla_lines::kEps0;

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
    int nodes = 0;
    double c11 = 0, c12 = 0, c21 = 0, c22 = 0;  // pF/cm of the last frequency point
};

const char* program() {
    const char* chosen = std::getenv("ORLA_BENCH_PROGRAM");
    return chosen != nullptr && *chosen != 0 ? chosen : ORLARUN_PATH;
}

int meshNodes(const std::string& mlog) {
    std::smatch m;
    return std::regex_search(mlog, m, std::regex("Mesh: (\\d+) points")) ? std::stoi(m[1]) : 0;
}

// Runs orlaRun on the text and reads back the capacitance of the last point and the mesh size.
RunResult runOrlaRun(const std::string& imp) {
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(program(), imp);
    RunResult r;
    r.seconds = run.seconds;
    r.peakMb = run.peakMb;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    r.ok = run.ok;
    if (!r.ok || block.empty()) return r;
    r.c11 = orla_bench::lcfEntry(block, "C1,1");
    r.c12 = orla_bench::lcfEntry(block, "C1,2");
    r.c21 = orla_bench::lcfEntry(block, "C2,1");
    r.c22 = orla_bench::lcfEntry(block, "C2,2");
    r.nodes = meshNodes(run.mlog);
    return r;
}

std::string imp(const std::string& stack, const std::string& conductors, const char* sweep,
                double meshFact, const std::string& settings) {
    char setting[64];
    std::snprintf(setting, sizeof setting, "SFEMGLMESHFACT %.9g\n", meshFact);
    return "ORLA3D\nLINEARUNITS MM\nNAME BENCH\nSTACK\n" + stack + "CONDUCTORS\n" + conductors +
           "ANALYSIS\nFREQUENCY\n" + sweep +
           " FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\n"
           "SOLVER INDUCT:SFEM\n" +
           setting + settings + "END\n";
}

// ---- closed forms ----

using orla_lines::coupledStriplinePf;
using orla_lines::microstripPf;
using orla_lines::striplinePf;

// Square coax, inner side a inside outer side 2a, air: C / eps0 = 10.23409. No closed form is
// known to us; the value is the energy capacitance of linear elements on uniform
// right-triangle grids of a/200 and a/400 (10.235249, 10.234551), extrapolated with the
// h^(4/3) rate of the re-entrant corners; grids of a/100 and a/200 give the same to 1e-6.
constexpr double kSquareCoaxRatio = 10.23409;

// ---- cases ----

struct Line {
    const char* name;
    std::string stack, conductors;
    double reference;    // C11, pF/cm
    double reference12;  // C12, pF/cm, 0 when not given
    double epsr;         // homogeneous dielectric: Z0 = sqrt(er) / (c C); 0 otherwise
    std::string settings = "";
};

std::vector<Line> lines() {
    std::vector<Line> out;
    const std::string planes = "TOPPLANE 0.035 5.8e7\n";
    const std::string ground = "GROUNDPLANE 0.035 5.8e7\n";
    out.push_back({"Stripline", planes + "CORE DIEL 1.0 2.2 0\n" + ground,
                   "SIGNAL X1=0 Z1=0.49 X2=1 Z2=0.51 SIGMA=5.8e7\n", striplinePf(1, 1, 0.02, 2.2),
                   0, 2.2});
    // A 4 um strip, where the thickness term of the formula is small. The default domain
    // closes 4 substrate heights above the substrate; the second case lifts its top to 10 mm.
    const std::string substrate = "TOPPLANE 0 0\nCORE DIEL 0.2 4.2 0.02\n" + ground;
    const std::string strip = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.204 SIGMA=5.8e7\n";
    out.push_back({"Microstrip", substrate, strip, microstripPf(0.35, 0.2, 0.004, 4.2), 0, 0});
    out.push_back({"MicrostripTallDomain", substrate, strip, microstripPf(0.35, 0.2, 0.004, 4.2), 0,
                   0, "SFEMTOPBDRYDIM 10\n"});
    out.push_back({"SquareCoax", planes + "CORE DIEL 2.0 1.0 0\n" + ground,
                   "RETURN X1=-0.5 Z1=0 X2=0 Z2=2 SIGMA=5.8e7\n"
                   "RETURN X1=2 Z1=0 X2=2.5 Z2=2 SIGMA=5.8e7\n"
                   "SIGNAL X1=0.5 Z1=0.5 X2=1.5 Z2=1.5 SIGMA=5.8e7\n",
                   kSquareCoaxRatio * kEps0 * 1e10, 0, 1.0});
    // 5 um strips; C11 takes the single strip's thickness term on top of the thin-strip modes,
    // C12 is the thin-strip value alone.
    double c11 = 0, c12 = 0;
    coupledStriplinePf(0.8, 0.4, 1, 2.2, &c11, &c12);
    c11 += striplinePf(0.8, 1, 0.005, 2.2) - striplinePf(0.8, 1, 0, 2.2);
    out.push_back({"CoupledStripline", planes + "CORE DIEL 1.0 2.2 0\n" + ground,
                   "SIGNAL X1=0 Z1=0.4975 X2=0.8 Z2=0.5025 SIGMA=5.8e7 GROUP=A\n"
                   "SIGNAL X1=1.2 Z1=0.4975 X2=2 Z2=0.5025 SIGMA=5.8e7 GROUP=B\n",
                   c11, c12, 2.2});
    return out;
}

void report(benchmark::State& state, const RunResult& r) {
    state.counters["nodes"] = r.nodes;
    state.counters["peak_MB"] = r.peakMb;
    state.counters["C11_pF_cm"] = r.c11;
    if (r.c12 != 0 || r.c21 != 0) {
        state.counters["C12_pF_cm"] = r.c12;
        state.counters["C21_pF_cm"] = r.c21;
        state.counters["C22_pF_cm"] = r.c22;
    }
}

void runCase(benchmark::State& state, const std::string& text, const Line* line) {
    RunResult r;
    for (auto _ : state) {
        r = runOrlaRun(text);
        if (!r.ok) {
            state.SkipWithError("orlaRun failed");
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    report(state, r);
    if (line == nullptr) return;
    state.counters["C11_ref"] = line->reference;
    state.counters["C11_err_pct"] = 100 * (r.c11 / line->reference - 1);
    if (line->reference12 != 0) {
        state.counters["C12_ref"] = line->reference12;
        state.counters["C12_err_pct"] = 100 * (r.c12 / line->reference12 - 1);
    }
    if (line->epsr > 0) {
        const double z0 = std::sqrt(line->epsr) / (kC0 * r.c11 * 1e-10);
        const double z0Ref = std::sqrt(line->epsr) / (kC0 * line->reference * 1e-10);
        state.counters["Z0_ohm"] = z0;
        state.counters["Z0_err_pct"] = 100 * (z0 / z0Ref - 1);
    }
}

// The shipped coupled pair under a solder mask, on its own 41-point sweep.
std::string coupledMicrostrip() {
    return "ORLA3D\nLINEARUNITS MIL\nNAME DIFFPAIR\nSTACK\nTOPPLANE 0 0\nCORE DIEL 8 4.2 0.02\n"
           "GROUNDPLANE 1.4 5.8e7\nCONDUCTORS\n"
           "SIGNAL X1=0 Z1=8 X2=5 Z2=9.4 SIGMA=5.8e7 GROUP=P\n"
           "SIGNAL X1=10 Z1=8 X2=15 Z2=9.4 SIGMA=5.8e7 GROUP=N\n"
           "DIELECTRICS 1\nMASK POINTS=4 -5 8 20 8 20 10 -5 10 3.5 0.025\n"
           "ANALYSIS\nFREQUENCY\n1e6 1e10 41 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
}

// Eight 0.1 mm strips at a 0.2 mm pitch on 0.1 mm of FR-4 under 0.05 mm of prepreg, 11 points.
std::string eightConductorBus() {
    std::string conductors;
    for (int k = 0; k < 8; ++k) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "SIGNAL X1=%g Z1=0.1 X2=%g Z2=0.118 SIGMA=5.8e7 GROUP=S%d\n", 0.2 * k,
                      0.2 * k + 0.1, k + 1);
        conductors += line;
    }
    return "ORLA3D\nLINEARUNITS MM\nNAME BUS\nSTACK\nTOPPLANE 0 0\nPREPREG DIEL 0.05 3.8 0.02\n"
           "CORE DIEL 0.1 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n" +
           conductors +
           "ANALYSIS\nFREQUENCY\n1e6 1e10 11 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 10\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
}

// One default-mesh case: wall time per run, the mesh's points (corners and mid-side nodes: the
// unknowns), the last run's CPU time and peak memory and the worst deviation from the fine
// values.
void runDefaultCase(benchmark::State& state, const orla_mesh_cases::MeshCase& c) {
    const std::string text = orla_mesh_cases::caseInput(c.name);
    orla_bench::ChildRun run;
    for (auto _ : state) {
        run = orla_bench::runOrlaChild(program(), text);
        if (!run.ok) {
            state.SkipWithError("orlaRun failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["nodes"] = meshNodes(run.mlog);
    state.counters["cpu_s"] = run.cpuSeconds;
    state.counters["peak_MB"] = run.peakMb;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    state.counters["C11_pF_cm"] = orla_bench::lcfEntry(block, "C1,1");
    state.counters["L11_nH_cm"] = orla_bench::lcfEntry(block, "L1,1");
    state.counters["dev_pct"] = orla_mesh_cases::worstDeviationPercent(c, block);
}

void registerAll() {
    static const std::vector<orla_mesh_cases::MeshCase> cases = orla_mesh_cases::referenceTable();
    for (const orla_mesh_cases::MeshCase& c : cases)
        benchmark::RegisterBenchmark(("Default/" + c.name).c_str(),
                                     [&c](benchmark::State& s) { runDefaultCase(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    static const std::vector<Line> all = lines();
    for (const Line& line : all)
        for (int inverse : {1, 4, 16, 64}) {
            const std::string name =
                std::string("Accuracy/") + line.name + "/" + std::to_string(inverse);
            const std::string text =
                imp(line.stack, line.conductors, "1e9 1e9 1", 1.0 / inverse, line.settings);
            benchmark::RegisterBenchmark(
                name.c_str(), [text, &line](benchmark::State& s) { runCase(s, text, &line); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark(
        "Run/CoupledMicrostrip",
        [](benchmark::State& s) { runCase(s, coupledMicrostrip(), nullptr); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "Run/EightConductorBus",
        [](benchmark::State& s) { runCase(s, eightConductorBus(), nullptr); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
