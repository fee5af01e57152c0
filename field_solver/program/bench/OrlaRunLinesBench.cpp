// Whole orlaRun runs on the table of line types (program/tests/lines) and on buses of many
// strips, one child process per iteration: wall time, the child's peak resident memory, the
// mesh size (SFEM) and C against the line's closed form and against the finite-element
// reference of the geometry as written ("_written" counters; scripts/fem-chain-compare runs
// gmsh + GetDP beside it for the time ratio).
//
//   orla_run_lines_bench --benchmark_filter=Lines/     the accuracy table
//   orla_run_lines_bench --benchmark_filter=Bus/       the scaling table
//   orla_run_lines_bench --benchmark_filter=InductL/   L11 at 10 GHz against L_ext
//   orla_run_lines_bench --benchmark_filter=Speed/     the runs the solver's speed is held to
//
// Settings: "cube" is INDUCT:CUBE with its defaults, "sfem" INDUCT:SFEM with its defaults,
// "sfem16" INDUCT:SFEM with SFEMGLMESHFACT 1/16. The InductL runs are INDUCT:CUBE at 10 GHz
// with INDUCT's default refinement ("default") and with 30 % of the strongest filaments
// cut per pass ("fine").
//
// ORLA_BENCH_PROGRAM, when set, names the orlaRun to run (to compare two builds).

#include "program/bench/LineInductance.h"
#include "program/bench/LineReferences.h"
#include "program/bench/OrlaChildRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Setting {
    const char* name;
    const char* solver;
    const char* extra;  // solution-setting lines
};

const Setting kSettings[] = {
    {"cube", "INDUCT:CUBE", ""},
    {"sfem", "INDUCT:SFEM", ""},
    {"sfem16", "INDUCT:SFEM", "SFEMGLMESHFACT 0.0625\n"},
};

std::string withSetting(const std::string& imp, const Setting& setting) {
    return orla_bench::withSolver(imp, setting.solver, setting.extra);
}

void report(benchmark::State& state, const orla_bench::ChildRun& run) {
    state.counters["peak_MB"] = run.peakMb;
    state.counters["cpu_s"] = run.cpuSeconds;
    std::smatch m;
    if (std::regex_search(run.mlog, m, std::regex("Mesh: (\\d+) points")))
        state.counters["nodes"] = std::stoi(m[1]);
}

const char* program() {
    const char* chosen = std::getenv("ORLA_BENCH_PROGRAM");
    return chosen != nullptr && *chosen != 0 ? chosen : ORLARUN_PATH;
}

orla_bench::ChildRun runTimed(benchmark::State& state, const std::string& imp) {
    orla_bench::ChildRun run;
    for (auto _ : state) {
        run = orla_bench::runOrlaChild(program(), imp);
        if (!run.ok) {
            state.SkipWithError("orlaRun failed");
            return run;
        }
        state.SetIterationTime(run.seconds);
    }
    return run;
}

// The line's input with the setting, run and reported; its last frequency block, empty when
// the run failed.
std::string runLineInput(benchmark::State& state, const orla_lines::LineCase& line,
                         const Setting& setting, const char* frequencies = nullptr) {
    std::string imp = withSetting(
        orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + line.name + ".imp"), setting);
    if (frequencies != nullptr) imp = orla_bench::withFrequencies(imp, frequencies);
    const orla_bench::ChildRun run = runTimed(state, imp);
    if (!run.ok) return std::string();
    report(state, run);
    return orla_bench::lastFrequencyBlock(run.lcf);
}

void runLine(benchmark::State& state, const orla_lines::LineCase& line, const Setting& setting) {
    const std::string block = runLineInput(state, line, setting);
    if (block.empty()) return;
    const double c11 = orla_bench::lcfEntry(block, "C1,1");
    state.counters["C11_pF_cm"] = c11;
    state.counters["C11_err_pct"] = 100 * (c11 / line.c11 - 1);
    state.counters["C11_err_written_pct"] = 100 * (c11 / line.written11 - 1);
    if (line.c12 != 0) {
        const double c12 = orla_bench::lcfEntry(block, "C1,2");
        state.counters["C12_err_pct"] = 100 * (c12 / line.c12 - 1);
        state.counters["C12_err_written_pct"] = 100 * (c12 / line.written12 - 1);
    }
}

const Setting kInductSettings[] = {
    {"default", "INDUCT:CUBE", ""},
    {"fine", "INDUCT:CUBE", "INDUCTREGRIDFAC 0.3\n"},
};

void runInductL(benchmark::State& state, const orla_lines::LineCase& line, const Setting& setting) {
    const std::string block = runLineInput(state, line, setting, "1e10 1e10 1 ");
    if (block.empty()) return;
    const double l11 = orla_bench::lcfEntry(block, "L1,1");
    state.counters["L11_nH_cm"] = l11;
    state.counters["L11_vs_Lext_pct"] = 100 * (l11 / orla_lines::externalL11NhPerCm(line.name) - 1);
}

// n strips of 0.1 mm at a 0.2 mm pitch on 0.1 mm of er 4 over a ground plane, one frequency.
std::string bus(int strips, const Setting& setting) {
    return orla_bench::busInput(strips, 0.2, setting.solver, setting.extra);
}

// The speed table: the shipped examples, the square coax on the box road of INDUCT:SFEM MODE 1
// (the filament R) and on INDUCT:CUBE at 10 GHz, every line at SFEMGLMESHFACT 1/16 summed, and
// the CUBE buses of 30 strips under 150 MB of address space and of 55 strips, 1 MHz to 100 MHz.
// Counters: the child's CPU time and peak memory, and the last point's R11 (ohm/cm), L11 (nH/cm)
// and C11 (pF/cm), C against the closed form and L against the external L where there is one.
std::string squareCoax(const char* frequencies, const char* solver, const char* extra) {
    std::string imp = orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/square_coax.imp");
    return orla_bench::withSolver(orla_bench::withFrequencies(imp, frequencies), solver, extra);
}

std::string busSweep(int strips) {
    return orla_bench::withFrequencies(bus(strips, kSettings[0]), "1e6 1e8 3 ");
}

void reportLine(benchmark::State& state, const orla_bench::ChildRun& run, double c11, double lExt) {
    report(state, run);
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    const double r = orla_bench::lcfEntry(block, "R1,1"), l = orla_bench::lcfEntry(block, "L1,1"),
                 c = orla_bench::lcfEntry(block, "C1,1");
    state.counters["R11_ohm_cm"] = r;
    state.counters["L11_nH_cm"] = l;
    state.counters["C11_pF_cm"] = c;
    if (c11 > 0) state.counters["C11_err_pct"] = 100 * (c / c11 - 1);
    if (lExt > 0) state.counters["L11_vs_Lext_pct"] = 100 * (l / lExt - 1);
}

void runSpeed(benchmark::State& state, const std::string& imp, double c11, double lExt,
              double addressLimit = 0) {
    orla_bench::ChildRun run;
    for (auto _ : state) {
        run = orla_bench::runOrlaChild(program(), imp, {}, addressLimit);
        if (!run.ok) {
            state.SkipWithError(("orlaRun failed: " + run.err.substr(0, 300)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    reportLine(state, run, c11, lExt);
}

void registerSpeed() {
    static const std::vector<orla_lines::LineCase> lines = orla_lines::lineCases();
    auto add = [](const std::string& name, std::function<void(benchmark::State&)> body) {
        benchmark::RegisterBenchmark(name.c_str(), body)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    for (const char* example : {"microstrip", "stripline", "coupled_microstrip"})
        add(std::string("Speed/example/") + example, [example](benchmark::State& s) {
            runSpeed(s,
                     orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/" + example + ".imp"),
                     0, 0);
        });
    const double coaxC = orla_lines::kSquareCoax13Ratio * orla_lines::kEps0 * 1e10;
    const double coaxL = orla_lines::externalL11NhPerCm("square_coax");
    add("Speed/square_coax/box_mode1", [=](benchmark::State& s) {
        runSpeed(s, squareCoax("1e6 1e10 3 ", "INDUCT:SFEM", "MODE 1\nMOMFORHIGHFREQRES 0\n"),
                 coaxC, coaxL);
    });
    add("Speed/square_coax/cube_10GHz", [=](benchmark::State& s) {
        runSpeed(s, squareCoax("1e10 1e10 1 ", "INDUCT:CUBE", ""), coaxC, coaxL);
    });
    add("Speed/lines_sfem16_sum", [](benchmark::State& s) {
        double total = 0, cpu = 0, peak = 0;
        for (auto _ : s) {
            for (const orla_lines::LineCase& line : lines) {
                const orla_bench::ChildRun run = orla_bench::runOrlaChild(
                    program(), withSetting(orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" +
                                                               line.name + ".imp"),
                                           kSettings[2]));
                if (!run.ok) {
                    s.SkipWithError((std::string(line.name) + " failed").c_str());
                    return;
                }
                total += run.seconds;
                cpu += run.cpuSeconds;
                peak = std::max(peak, run.peakMb);
            }
            s.SetIterationTime(total);
        }
        s.counters["cpu_s"] = cpu;
        s.counters["peak_MB"] = peak;
    });
    add("Speed/cube_bus30_150MB",
        [](benchmark::State& s) { runSpeed(s, busSweep(30), 0, 0, 150e6); });
    add("Speed/cube_bus55", [](benchmark::State& s) { runSpeed(s, busSweep(55), 0, 0); });
}

void registerAll() {
    registerSpeed();
    static const std::vector<orla_lines::LineCase> lines = orla_lines::lineCases();
    for (const orla_lines::LineCase& line : lines)
        for (const Setting& setting : kSettings) {
            const std::string name = std::string("Lines/") + line.name + "/" + setting.name;
            benchmark::RegisterBenchmark(
                name.c_str(), [&line, &setting](benchmark::State& s) { runLine(s, line, setting); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    for (const orla_lines::LineCase& line : lines)
        for (const Setting& setting : kInductSettings) {
            const std::string name = std::string("InductL/") + line.name + "/" + setting.name;
            benchmark::RegisterBenchmark(
                name.c_str(),
                [&line, &setting](benchmark::State& s) { runInductL(s, line, setting); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    for (const Setting& setting : kSettings)
        for (int strips : {2, 8, 32, 128, 200}) {
            const std::string name =
                std::string("Bus/") + setting.name + "/" + std::to_string(strips);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [strips, &setting](benchmark::State& s) {
                                             const orla_bench::ChildRun run =
                                                 runTimed(s, bus(strips, setting));
                                             if (run.ok) report(s, run);
                                         })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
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
