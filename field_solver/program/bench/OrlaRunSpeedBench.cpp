// The runs the solver's speed is held to, one child process per repetition, on this build's
// orlaRun and, side by side, on a reference orlaRun (an older build) given by
// --reference=PATH or ORLA_BENCH_REFERENCE:
//
//   orla_run_speed_bench --reference=/path/old/orlaRun --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true
//
// Random interleaving puts the two programs' repetitions next to each other in time, so a
// machine loaded by other work slows both alike. Each case is registered as <case>/new and
// <case>/old. Counters: wall time (the manual time), the child's CPU time and peak resident
// memory (wait4), and the last frequency point's R11 (ohm/cm), L11 (nH/cm) and C11 (pF/cm),
// with C against the closed form and L against the external L where the line has one.
//
// ORLA_BENCH_PROGRAM, when set, names the orlaRun under test in place of this build's.

#include "program/bench/LineInductance.h"
#include "program/bench/LineReferences.h"
#include "program/bench/OrlaChildRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A run that takes longer is ended and reported as failed.
constexpr unsigned kTimeoutSeconds = 600;

std::string& referenceProgram() {
    static std::string path;
    return path;
}

const char* programUnderTest() {
    const char* chosen = std::getenv("ORLA_BENCH_PROGRAM");
    return chosen != nullptr && *chosen != 0 ? chosen : ORLARUN_PATH;
}

std::string lineFile(const std::string& name) {
    return orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + name + ".imp");
}

struct Case {
    std::string name;
    std::function<std::string()> input;
    double c11 = 0;           // closed-form C11, pF/cm; 0 for none
    double lExt = 0;          // external L11, nH/cm; 0 for none
    double addressLimit = 0;  // bytes of address space; 0 for no limit
};

void reportBlock(benchmark::State& state, const std::string& lcf, const Case& c) {
    const std::string block = orla_bench::lastFrequencyBlock(lcf);
    const double r = orla_bench::lcfEntry(block, "R1,1"), l = orla_bench::lcfEntry(block, "L1,1"),
                 cap = orla_bench::lcfEntry(block, "C1,1");
    state.counters["R11_ohm_cm"] = r;
    state.counters["L11_nH_cm"] = l;
    state.counters["C11_pF_cm"] = cap;
    if (c.c11 > 0) state.counters["C11_err_pct"] = 100 * (cap / c.c11 - 1);
    if (c.lExt > 0) state.counters["L11_vs_Lext_pct"] = 100 * (l / c.lExt - 1);
}

void runCase(benchmark::State& state, const char* program, const Case& c) {
    const std::string imp = c.input();
    orla_bench::ChildRun run;
    for (auto _ : state) {
        run = orla_bench::runOrlaChild(program, imp, {}, c.addressLimit, kTimeoutSeconds);
        if (!run.ok) {
            state.SkipWithError(("orlaRun failed: " + run.err.substr(0, 300)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["cpu_s"] = run.cpuSeconds;
    state.counters["peak_MB"] = run.peakMb;
    reportBlock(state, run.lcf, c);
}

// Every line of the table at SFEMGLMESHFACT 1/16, one after the other: the summed wall and CPU
// time, the largest peak, and each line's own wall time.
void runLinesSum(benchmark::State& state, const char* program) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ORLA_LINES_DIR))
        if (entry.path().extension() == ".imp") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    for (auto _ : state) {
        double wall = 0, cpu = 0, peak = 0;
        for (const std::string& name : names) {
            const orla_bench::ChildRun run = orla_bench::runOrlaChild(
                program,
                orla_bench::withSolver(lineFile(name), "INDUCT:SFEM", "SFEMGLMESHFACT 0.0625\n"),
                {}, 0, kTimeoutSeconds);
            if (!run.ok) {
                state.SkipWithError((name + " failed: " + run.err.substr(0, 300)).c_str());
                return;
            }
            wall += run.seconds;
            cpu += run.cpuSeconds;
            peak = std::max(peak, run.peakMb);
            state.counters[name + "_s"] = run.seconds;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_s"] = cpu;
        state.counters["peak_MB"] = peak;
    }
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const char* example : {"microstrip", "stripline", "coupled_microstrip"})
        out.push_back({std::string("example/") + example, [example] {
                           return orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/" +
                                                      example + ".imp");
                       }});
    const double coaxC = orla_lines::kSquareCoax13Ratio * orla_lines::kEps0 * 1e10;
    const double coaxL = orla_lines::externalL11NhPerCm("square_coax");
    // The filament R of the box road: INDUCT's filaments, not the surface elements.
    out.push_back({"square_coax/box_mode1",
                   [] {
                       return orla_bench::withSolver(
                           orla_bench::withFrequencies(lineFile("square_coax"), "1e6 1e10 3 "),
                           "INDUCT:SFEM", "MODE 1\nMOMFORHIGHFREQRES 0\n");
                   },
                   coaxC, coaxL});
    out.push_back(
        {"square_coax/cube_10GHz",
         [] { return orla_bench::withFrequencies(lineFile("square_coax"), "1e10 1e10 1 "); }, coaxC,
         coaxL});
    // Strips 0.1 mm wide at a 0.2 mm pitch over a plane, 1 MHz to 100 MHz.
    auto bus = [](int strips) {
        return orla_bench::withFrequencies(orla_bench::busInput(strips, 0.2, "INDUCT:CUBE"),
                                           "1e6 1e8 3 ");
    };
    out.push_back({"cube_bus30_150MB", [bus] { return bus(30); }, 0, 0, 150e6});
    out.push_back({"cube_bus55", [bus] { return bus(55); }});
    return out;
}

void registerAll() {
    static const std::vector<Case> all = cases();
    struct Program {
        const char* tag;
        std::string path;
    };
    static std::vector<Program> programs;
    programs.push_back({"new", programUnderTest()});
    if (!referenceProgram().empty()) programs.push_back({"old", referenceProgram()});
    auto add = [](const std::string& name, std::function<void(benchmark::State&)> body) {
        benchmark::RegisterBenchmark(name.c_str(), body)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    for (const Case& c : all)
        for (const Program& p : programs)
            add(c.name + "/" + p.tag,
                [&c, &p](benchmark::State& s) { runCase(s, p.path.c_str(), c); });
    for (const Program& p : programs)
        add(std::string("lines_sfem16_sum/") + p.tag,
            [&p](benchmark::State& s) { runLinesSum(s, p.path.c_str()); });
}

// Takes --reference=PATH out of the arguments; the environment gives it otherwise.
void takeReference(int* argc, char** argv) {
    const char* fromEnv = std::getenv("ORLA_BENCH_REFERENCE");
    if (fromEnv != nullptr) referenceProgram() = fromEnv;
    const char* flag = "--reference=";
    int kept = 1;
    for (int k = 1; k < *argc; ++k) {
        if (std::strncmp(argv[k], flag, std::strlen(flag)) == 0)
            referenceProgram() = argv[k] + std::strlen(flag);
        else
            argv[kept++] = argv[k];
    }
    *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
    takeReference(&argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
