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
//
// Each case also runs pinned, as `taskset` pins a program: <case>/<program>/cores0 on the first
// processor, /cores0-3 on the first four, and /cores0-3_busy on the first four while a busy loop
// runs on every other processor of the machine. A run given four processors must take as long
// beside the busy ones as on a quiet machine: its thread count follows the processors it was
// given, and its waiting threads sleep instead of spinning on the processors the working ones
// need. The machine is rarely quiet; compare the CPU time and repeated medians.

#include "program/bench/LineInductance.h"
#include "program/bench/LineReferences.h"
#include "program/bench/OrlaChildRun.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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

// How a case is run: on the processors of this process, or pinned to the first `cores` of the
// machine with, when `busy`, a busy loop on each of the others.
struct Pinning {
    const char* tag = "";  // "" for unpinned
    int cores = 0;
    bool busy = false;
};

// The first `cores` processors of the machine; cores 0 means none given (this process's).
struct Cpus {
    cpu_set_t set;
    bool given = false;
    explicit Cpus(int cores) {
        CPU_ZERO(&set);
        for (int cpu = 0; cpu < cores; ++cpu) CPU_SET(cpu, &set);
        given = cores > 0;
    }
    const cpu_set_t* get() const { return given ? &set : nullptr; }
};

// Busy loops, one a processor, on every online processor from `first` on, while it lives.
class BusyLoops {
public:
    explicit BusyLoops(int first) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        for (int cpu = first; cpu < online; ++cpu) {
            const pid_t pid = fork();
            if (pid == 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof one, &one);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0) loops_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : loops_) kill(pid, SIGKILL);
        for (pid_t pid : loops_) waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> loops_;
};

void runCase(benchmark::State& state, const char* program, const Case& c, const Pinning& pin) {
    const std::string imp = c.input();
    const Cpus cpus(pin.cores);
    std::unique_ptr<BusyLoops> busy;
    if (pin.busy) busy = std::make_unique<BusyLoops>(pin.cores);
    orla_bench::ChildRun run;
    for (auto _ : state) {
        run = orla_bench::runOrlaChild(program, imp, {}, c.addressLimit, kTimeoutSeconds,
                                       cpus.get());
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
void runLinesSum(benchmark::State& state, const char* program, const Pinning& pin) {
    const Cpus cpus(pin.cores);
    std::unique_ptr<BusyLoops> busy;
    if (pin.busy) busy = std::make_unique<BusyLoops>(pin.cores);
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
                {}, 0, kTimeoutSeconds, cpus.get());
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
    // A 668 x 1.09 um polygon strip (its top inset 1 um) on 684 um in a 42.8 um lossy cover
    // under 27 mm of air, 1 MHz: held to 3 s and 64 MB (the cover drawn across a window of
    // forty heights of the air took 51 s and 1.8 GB).
    out.push_back({"buried_polygon_1MHz", [] {
                       return std::string(
                           "ORLA3D\nLINEARUNITS UM\nNAME BURIED\nSTACK\nTOPPLANE 0 0\n"
                           "CORE DIEL 27000 1 0\nCORE DIEL 42.8 3.2 0.02\n"
                           "CORE DIEL 684 3.66 0.00013\nGROUNDPLANE 18 5.8e7\nCONDUCTORS\n"
                           "SIGNAL X1=0 SIGMA=5.8e7\n"
                           "POLYGON 4 0 684 668 684 667 685.09 1 685.09\nANALYSIS\nFREQUENCY\n"
                           "1e6 1e6 1\nSOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\n"
                           "SOLVER INDUCT:SFEM\nMODE 1\nEND\n");
                   }});
    // The filament laws' lines (tests/laws): rounded corners on the filaments and the
    // boundary elements, the bars at 10 to 1000 GHz, each side of the hair-slant threshold, a
    // POLYGON 4 box on CUBE.
    const auto law = [](const std::string& name, std::vector<std::pair<std::string, std::string>>
                                                     changes) {
        return [name, changes] {
            std::string text = orla_bench::readAll(std::string(ORLA_LAWS_DIR) + "/" + name);
            for (const auto& [from, to] : changes) {
                for (size_t at = text.find(from); at != std::string::npos;
                     at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            }
            return text;
        };
    };
    for (const char* segments : {"3", "6", "12"})
        out.push_back({std::string("rounded_strip_") + segments + "_filaments",
                       law(std::string("rounded_strip_") + segments + ".imp", {})});
    out.push_back({"rounded_strip_6_surface",
                   law("rounded_strip_6.imp", {{"MOMFORHIGHFREQRES 0", "MOMFORHIGHFREQRES 1"}})});
    for (const char* f : {"1e10", "1e11", "1e12"})
        for (const char* surface : {"0", "1"})
            out.push_back({std::string("ms300_") + f + (surface[0] == '0' ? "_bars" : "_surface"),
                           law("microstrip_300x35.imp",
                               {{"1e10 1e10 1", std::string(f) + " " + f + " 1"},
                                {"MOMFORHIGHFREQRES 0", std::string("MOMFORHIGHFREQRES ") +
                                                            surface}})});
    // Leans of 1.49 and 1.51 % of the height on each side.
    out.push_back({"wide_strip_lean1.49",
                   law("wide_strip_20mm.imp", {{"X2=20 Z2=1.05", "X2=20 Z2=1 X3=20.000745 Z3=1.05 "
                                                                 "X4=-0.000745"}})});
    out.push_back({"wide_strip_lean1.51",
                   law("wide_strip_20mm.imp", {{"X2=20 Z2=1.05", "X2=20 Z2=1 X3=20.000755 Z3=1.05 "
                                                                 "X4=-0.000755"}})});
    for (const char* lean : {"1.49", "1.51"}) {
        const double d = std::stod(lean) / 100 * 35;
        char conductor[160];
        std::snprintf(conductor, sizeof conductor,
                      "X1=%.9g Z1=100 X2=%.9g Z2=100 X3=%.9g Z3=135 X4=%.9g", 25 + d / 2,
                      325 - d / 2, 325 + d / 2, 25 - d / 2);
        out.push_back({std::string("ms300_cube_mode0_lean") + lean,
                       law("microstrip_300x35.imp", {{"X1=25 Z1=100 X2=325 Z2=135", conductor},
                                                     {"INDUCT:SFEM", "INDUCT:CUBE"},
                                                     {"MODE 1\n", "MODE 0\n"}})});
    }
    out.push_back({"ms300_cube_polygon4_box",
                   law("microstrip_300x35.imp",
                       {{"X1=25 Z1=100 X2=325 Z2=135 SIGMA=5.8e7",
                         "X1=0 SIGMA=5.8e7\nPOLYGON 4 325 135 25 135 25 100 325 100"},
                        {"INDUCT:SFEM", "INDUCT:CUBE"},
                        {"MODE 1\n", "MODE 0\n"}})});
    // A 300 x 35 um strip on 200 um of er 4 at X1 = x0 um, its stack's layers top-down before
    // the core; the strip stands on the stack's top, `film` um over the core.
    auto strip = [](const char* solver, double x0, const std::string& layers, double film) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "ORLA3D\nLINEARUNITS UM\nNAME LINE\nSTACK\n%sCORE DIEL 200 4.0 0\n"
                      "GROUNDPLANE 35 5.8e7\nCONDUCTORS\nSIGNAL X1=%.12g Z1=%.12g X2=%.12g "
                      "Z2=%.12g SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\n"
                      "SOLVER %s\nLENGTH 10000\nSOLUTIONSETTING\nSOLVER %s\nEND\n",
                      layers.c_str(), x0, 200 + film, x0 + 300, 235 + film, solver, solver);
        return std::string(text);
    };
    // Moved sideways: CUBE refused the strip 10 cm out ("too fine for the size").
    for (const char* solver : {"INDUCT:CUBE", "INDUCT:SFEM"}) {
        const std::string tag = std::strstr(solver, "CUBE") ? "cube" : "sfem";
        for (const double x0 : {0.0, 100100.0, 1e6})
            out.push_back({"sideways_" + std::to_string(static_cast<long>(x0)) + "um/" + tag,
                           [strip, solver, x0] { return strip(solver, x0, "", 0); }});
        // A 1e-3 um film of er 10 under the strip, alone and with 8 mm of air written over it
        // (refused "too thin for the stack"); against the strip without it.
        out.push_back({"film_none/" + tag, [strip, solver] { return strip(solver, 0, "", 0); }});
        out.push_back({"film_1e-3um/" + tag, [strip, solver] {
                           return strip(solver, 0, "FILM DIEL 0.001 10 0\n", 0.001);
                       }});
        out.push_back({"film_1e-3um_air_written/" + tag, [strip, solver] {
                           return strip(solver, 0, "L0 DIEL 8000 1 0\nFILM DIEL 0.001 10 0\n",
                                        0.001);
                       }});
    }
    // The kit's microstrip in air over a film of FR-4 (16 s and 1.1 GB at 1e-6 mm; refused at
    // 1e-300 mm), against the same strip over air.
    for (const char* core : {"1e-300", "1e-6", "1e-5", "1e-4"})
        out.push_back({std::string("kit_over_fr4_") + core + "mm/sfem", [core] {
                           std::string imp = orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) +
                                                                 "/microstrip.imp");
                           imp.replace(imp.find("CORE DIEL 0.2 4.2"), 17,
                                       std::string("CORE DIEL ") + core + " 4.2");
                           imp.replace(imp.find("1e6 1e10 41"), 11, "1e9 1e9 1");
                           return orla_bench::withSolver(imp, "INDUCT:SFEM", "");
                       }});
    out.push_back({"kit_over_air/sfem", [] {
                       std::string imp = orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) +
                                                             "/microstrip.imp");
                       imp.replace(imp.find("CORE DIEL 0.2 4.2 0.02"), 22, "CORE DIEL 0.01 1 0");
                       imp.replace(imp.find("1e6 1e10 41"), 11, "1e9 1e9 1");
                       return orla_bench::withSolver(imp, "INDUCT:SFEM", "");
                   }});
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
    static const Pinning pinnings[] = {
        {"", 0, false}, {"/cores0", 1, false}, {"/cores0-3", 4, false}, {"/cores0-3_busy", 4, true}};
    for (const Pinning& pin : pinnings) {
        for (const Case& c : all)
            for (const Program& p : programs)
                add(c.name + "/" + p.tag + pin.tag, [&c, &p, &pin](benchmark::State& s) {
                    runCase(s, p.path.c_str(), c, pin);
                });
        for (const Program& p : programs)
            add(std::string("lines_sfem16_sum/") + p.tag + pin.tag,
                [&p, &pin](benchmark::State& s) { runLinesSum(s, p.path.c_str(), pin); });
    }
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
