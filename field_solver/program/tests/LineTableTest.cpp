// The default solver on the table of line types: each input in tests/lines run through the
// built orlaRun as a child process with its default INDUCT:CUBE settings, C of the model file
// against the line's closed form within the table's tolerance.

#include "program/bench/LineReferences.h"
#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string lineInput(const std::string& name) {
    return orla_bench::readAll(std::string(ORLA_LINES_DIR) + "/" + name + ".imp");
}

class LineTable : public testing::TestWithParam<orla_lines::LineCase> {};

TEST_P(LineTable, DefaultCubeRunMatchesTheClosedForm) {
    const orla_lines::LineCase& line = GetParam();
    const std::string imp = lineInput(line.name);
    ASSERT_FALSE(imp.empty()) << line.name;
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    ASSERT_TRUE(run.ok) << line.name;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    ASSERT_FALSE(block.empty()) << line.name;
    const double c11 = orla_bench::lcfEntry(block, "C1,1");
    EXPECT_NEAR(c11 / line.c11 - 1, 0, line.tol11)
        << line.name << ": C11 " << c11 << " pF/cm, reference " << line.c11;
    if (line.c12 != 0) {
        const double c12 = orla_bench::lcfEntry(block, "C1,2");
        EXPECT_NEAR(c12 / line.c12 - 1, 0, line.tol12)
            << line.name << ": C12 " << c12 << " pF/cm, reference " << line.c12;
        // Both lines of a symmetric pair see the same field.
        EXPECT_NEAR(orla_bench::lcfEntry(block, "C2,2"), c11, 1e-3 * c11) << line.name;
    }
}

// SFEM with the fine mesh factor against the finite-element reference of the same drawing:
// within 0.1 % on the closed lines and 0.2 % on the open ones, for C11 and, on a pair, for the
// even- and odd-mode capacitances C11 + C12 and C11 - C12 that set its impedances (C12 alone,
// a small difference of field energies, is a few tenths of a percent off at this mesh).
TEST_P(LineTable, FineSfemRunMatchesTheGeometryAsWritten) {
    const orla_lines::LineCase& line = GetParam();
    const std::string imp =
        orla_bench::withSolver(lineInput(line.name), "INDUCT:SFEM", "SFEMGLMESHFACT 0.0625\n");
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    ASSERT_TRUE(run.ok) << line.name << run.err;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    const double tol = line.open ? 0.002 : 0.001;
    ASSERT_GT(line.written11, 0) << line.name;
    const double c11 = orla_bench::lcfEntry(block, "C1,1");
    EXPECT_NEAR(c11 / line.written11 - 1, 0, tol)
        << line.name << ": C11 " << c11 << " pF/cm, reference " << line.written11;
    if (line.written12 != 0) {
        const double c12 = orla_bench::lcfEntry(block, "C1,2");
        for (double sign : {1.0, -1.0}) {
            const double mode = c11 + sign * c12,
                         reference = line.written11 + sign * line.written12;
            EXPECT_NEAR(mode / reference - 1, 0, tol)
                << line.name << (sign > 0 ? ": even" : ": odd") << " mode " << mode
                << " pF/cm, reference " << reference;
        }
    }
}

// A finer SFEMGLMESHFACT refines the default mesh: at 1/16 every line lies at least as close to
// its geometry's converged C (on the closed lines the closed forms, within 3e-5) as at the
// default. Three-node elements at 1/16 lay further on eight of the lines (stripline 0.056 %
// against 0.006 %).
TEST_P(LineTable, FinerMeshFactorComesAtLeastAsCloseAsTheDefault) {
    const orla_lines::LineCase& line = GetParam();
    ASSERT_GT(line.written11, 0) << line.name;
    auto c11 = [&](const char* extra) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(
            ORLARUN_PATH, orla_bench::withSolver(lineInput(line.name), "INDUCT:SFEM", extra));
        EXPECT_TRUE(run.ok) << line.name << run.err;
        return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "C1,1");
    };
    const double coarse = std::fabs(c11("") / line.written11 - 1);
    const double fine = std::fabs(c11("SFEMGLMESHFACT 0.0625\n") / line.written11 - 1);
    EXPECT_LE(fine, coarse + 1e-6) << line.name << ": default " << coarse << ", 1/16 " << fine;
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTable, testing::ValuesIn(orla_lines::lineCases()),
                         [](const testing::TestParamInfo<orla_lines::LineCase>& info) {
                             return std::string(info.param.name);
                         });

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A dielectric block CUBE cannot place (a triangle) ends the run with an error, not a number.
TEST(LineTableErrors, SlopedDielectricBlockIsRefusedByCube) {
    const std::string imp =
        replaced(lineInput("stripline_block"), "FILL POINTS=4 -30 0 31 0 31 1 -30 1",
                 "FILL POINTS=3 -30 0 31 0 31 1");
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(orla_bench::lastFrequencyBlock(run.lcf), "");
    EXPECT_NE(run.err.find("CUBE takes only axis-parallel rectangular dielectric blocks"),
              std::string::npos)
        << run.err;
}

// A block of no height holds no dielectric: CUBE gives the line without it, as SFEM does,
// instead of refusing it late as a block it cannot place.
TEST(LineTableErrors, FlatDielectricBlockIsNoDielectricOnCube) {
    const std::string plain = lineInput("stripline_block");
    const std::string flat =
        replaced(replaced(plain, "DIELECTRICS 1", "DIELECTRICS 2"),
                 "FILL POINTS=4 -30 0 31 0 31 1 -30 1 4.0 0",
                 "FILL POINTS=4 -30 0 31 0 31 1 -30 1 4.0 0\nFLAT POINTS=4 -30 0.3 31 0.3 31 0.3 "
                 "-30 0.3 9.0 0.02");
    const orla_bench::ChildRun without = orla_bench::runOrlaChild(ORLARUN_PATH, plain);
    const orla_bench::ChildRun with = orla_bench::runOrlaChild(ORLARUN_PATH, flat);
    ASSERT_TRUE(without.ok) << without.err;
    ASSERT_TRUE(with.ok) << with.err;
    EXPECT_FALSE(orla_bench::lastFrequencyBlock(with.lcf).empty());
    EXPECT_EQ(orla_bench::lastFrequencyBlock(with.lcf), orla_bench::lastFrequencyBlock(without.lcf));
}

// Partial mode without planes gives the loop-mode pair capacitance (the return is conductor
// 0 of the partial matrix); it once came out at a seventh of it.
TEST(LineTableErrors, PartialModeWithoutPlanesMatchesLoopMode) {
    const std::string loopImp = lineInput("strip_pair");
    const orla_bench::ChildRun loop = orla_bench::runOrlaChild(ORLARUN_PATH, loopImp);
    const orla_bench::ChildRun partial = orla_bench::runOrlaChild(
        ORLARUN_PATH, replaced(loopImp, "\nSOLVMODE L\n", "\nSOLVMODE P\n"));
    ASSERT_TRUE(loop.ok && partial.ok);
    const double loopC = orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(loop.lcf), "C1,1");
    const double pairC = -orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(partial.lcf), "C1,2");
    EXPECT_GT(loopC, 0) << loop.lcf;
    EXPECT_GT(pairC, 0) << partial.lcf;
    EXPECT_NEAR(pairC, loopC, 0.01 * loopC);
}

// AddressSanitizer reserves its shadow memory in the address space before main, so a sanitized
// child cannot start under an address-space limit: there the runs below go without one and
// meet the machine's own memory instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimitUsable = false;
#else
constexpr bool kAddressLimitUsable = true;
#endif

// A CUBE system that cannot fit ends the run before its matrices are allocated, with a text
// that gives the size and what to change: 200 strips 10 mm high are all near one another, so
// every excitation grades all of them (over ten thousand unknowns, several GB). The line is
// 50 mm long, longer than such strips' current loops.
TEST(LineTableErrors, CubeSystemBeyondTheMemoryLimitIsRefusedBeforeAllocating) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit, and "
                        "without one this bus fits the machine and solves for hours";
    const double limit = 4294967296.0;
    // INDUCT's passes kept few and its skin depth large (1 MHz), so that its own check, which
    // comes first, lets it through: at 1 GHz its skin-depth grid of 200 strips 10 mm high
    // needs more than the limit. CUBE's system does not depend on the frequency.
    std::string imp =
        orla_bench::busInput(200, 0.2, "INDUCT:CUBE", "INDUCTMAXREGRID 3\n", 10.0, 50.0);
    imp = orla_bench::withFrequencies(imp, "1e6 1e6 1 ");
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp, {}, limit);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(orla_bench::lastFrequencyBlock(run.lcf), "");
    EXPECT_NE(run.err.find("CUBE system too large for memory: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("panel unknowns need about "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("use INDUCT:SFEM"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Out of memory"), std::string::npos) << run.err;
    EXPECT_LT(run.peakMb, limit / 1e6 / 4) << "the matrices were allocated";
}

// Under an address-space limit INDUCT solves side by side only as many conductors as the room
// left allows, each thread counted with its own allocator arena and stack (before, 8 threads of
// an 8-strip bus ended in std::bad_alloc under 500 MB). The math library is kept to one thread,
// as the README asks under such a limit.
TEST(LineTableErrors, BusSolvesUnderAnAddressSpaceLimit) {
    const std::vector<double> limits =
        kAddressLimitUsable ? std::vector<double>{300e6, 500e6} : std::vector<double>{0.0};
    for (const double limit : limits) {
        const orla_bench::ChildRun run =
            orla_bench::runOrlaChild(ORLARUN_PATH, orla_bench::busInput(8, 0.2, "INDUCT:SFEM"),
                                     {{"OPENBLAS_NUM_THREADS", "1"}}, limit);
        EXPECT_TRUE(run.ok) << limit << "\n" << run.err;
        EXPECT_GT(orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "L4,4"), 0)
            << limit;
    }
}

// The R and L cells of the last frequency point of a model file by name.
std::map<std::string, double> topRl(const std::string& lcf) {
    const std::string block = orla_bench::lastFrequencyBlock(lcf);
    const std::regex cell("([RL][0-9]+,[0-9]+)= +(\\S+)");
    std::map<std::string, double> cells;
    for (std::sregex_iterator it(block.begin(), block.end(), cell), end; it != end; ++it)
        cells[(*it)[1]] = std::stod((*it)[2]);
    return cells;
}

// The last frequency points of two model files are one frequency with the same R and L cells,
// equal to `tolerance` (relative).
void expectSameTopRl(const std::string& lcf, const std::string& reference, double tolerance,
                     const std::string& what) {
    const std::string block = orla_bench::lastFrequencyBlock(lcf),
                      expected = orla_bench::lastFrequencyBlock(reference);
    ASSERT_FALSE(block.empty()) << what;
    EXPECT_EQ(block.substr(0, block.find('\n')), expected.substr(0, expected.find('\n'))) << what;
    const std::map<std::string, double> cells = topRl(lcf), want = topRl(reference);
    ASSERT_EQ(cells.size(), want.size()) << what;
    for (const auto& [name, value] : cells) {
        const auto other = want.find(name);
        ASSERT_NE(other, want.end()) << what << " " << name;
        EXPECT_NEAR(value, other->second, tolerance * std::fabs(other->second))
            << what << " " << name;
    }
}

// A pass beyond those every solve makes is made only while a current has not settled; one that
// cannot fit ends that refinement at the pass before, as INDUCTMAXREGRID does, and the run says
// so on standard error and in the .log (before, the run was refused before the sweep). Its R
// and L at the top frequency are those of the run without a limit at the passes it names.
TEST(LineTableErrors, RefinementBeyondTheLimitStopsWithAWarning) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit";
    std::string imp = orla_bench::busInput(
        4, 0.2, "INDUCT:CUBE", "INDUCTMAXREGRID 6\nINDUCTREGRIDFAC 0.5\nINDUCTREGRIDTHRESH 1e-12\n",
        0.035);
    imp = orla_bench::withFrequencies(imp, "1e6 1e9 2 ");
    // A limit away from where the edge strips' passes and the inner ones' differ (300 MB left
    // the inner two a pass short of the outer two).
    const orla_bench::ChildRun run =
        orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 250e6);
    ASSERT_TRUE(run.ok) << run.err;
    const std::regex warning(
        "\n-W- Induct refinement stopped short of memory: conductor 1 at 1e\\+09 Hz keeps the "
        "result of pass ([0-9]+) of INDUCTMAXREGRID 6, not settled to INDUCTREGRIDTHRESH 1e-12; "
        "pass [0-9]+ needs [0-9]+ filaments, about [0-9.]+ [MG]B, but this run can take only "
        "[0-9.]+ [MG]B more; so did conductors 2 \\(pass ([0-9]+)\\), 3 \\(pass ([0-9]+)\\), "
        "4 \\(pass ([0-9]+)\\)\\. A lower INDUCTREGRIDFAC refines in smaller steps, "
        "INDUCTMAXREGRID [0-9]+ keeps this result without the warning, and fewer conductors at "
        "once or more memory let the refinement go on\n");
    std::smatch seen;
    ASSERT_TRUE(std::regex_search(run.err, seen, warning)) << run.err;
    EXPECT_TRUE(std::regex_search(run.log, warning)) << run.log;
    const std::string passes = seen[1];
    EXPECT_LT(std::stoi(passes), 6);
    // Every conductor stopped at the same pass, so one INDUCTMAXREGRID gives the same matrix.
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(seen[k], passes) << seen.str();
    const orla_bench::ChildRun capped = orla_bench::runOrlaChild(
        ORLARUN_PATH, replaced(imp, "INDUCTMAXREGRID 6", "INDUCTMAXREGRID " + passes),
        {{"OPENBLAS_NUM_THREADS", "1"}});
    ASSERT_TRUE(capped.ok) << capped.err;
    EXPECT_EQ(capped.err.find("-W- "), std::string::npos) << capped.err;
    expectSameTopRl(run.lcf, capped.lcf, 1e-6, "INDUCTMAXREGRID " + passes);
}

// The passes every solve makes at the sweep's top frequency are counted before any point is
// solved, and a run they cannot fit is refused then: the 30-strip bus at 10 GHz under 150 MB.
TEST(LineTableErrors, CertainPassesBeyondTheLimitAreRefusedBeforeTheSweep) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit";
    std::string imp = orla_bench::busInput(30, 0.2, "INDUCT:CUBE");
    imp = orla_bench::withFrequencies(imp, "1e6 1e10 2 ");
    const orla_bench::ChildRun run =
        orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 150e6, 300);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(orla_bench::lastFrequencyBlock(run.lcf), "");
    const char* refusal =
        "Induct system too large for memory: at 1e+10 Hz, the sweep's top frequency, ";
    EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("by the refinements every solve makes"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("lower the top frequency or solve fewer conductors at once"),
              std::string::npos)
        << run.err;
}

// The 30-strip bus under 150 MB, as a user met it: every excitation settles after the passes
// every solve makes, which fit, so it solves with no warning, and the packed solves under the
// limit give the R and L of the run without one to rounding (before, it was refused before the
// sweep for INDUCTMAXREGRID's last pass, which no solve makes). The run takes half a minute
// alone and much longer beside the whole suite: it gets the test's time.
TEST(LineTableErrors, CubeBusSolvesUnderTheLimitAsWithout) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit";
    std::string imp = orla_bench::busInput(30, 0.2, "INDUCT:CUBE");
    imp = orla_bench::withFrequencies(imp, "1e6 1e8 3 ");
    const orla_bench::ChildRun run =
        orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 150e6, 600);
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_EQ(run.err.find("-W- "), std::string::npos) << run.err;
    EXPECT_EQ(run.log.find("-W- "), std::string::npos) << run.log;
    EXPECT_NE(orla_bench::lastFrequencyBlock(run.lcf).find("freq=  1.000000e+08"),
              std::string::npos)
        << run.lcf.substr(0, 300);
    const orla_bench::ChildRun unlimited = orla_bench::runOrlaChild(ORLARUN_PATH, imp, {}, 0, 600);
    ASSERT_TRUE(unlimited.ok) << unlimited.err;
    expectSameTopRl(run.lcf, unlimited.lcf, 1e-6, "without a limit");
}

// A small bus fits a tight address-space limit: the run starts no more threads than the room
// leaves, and a kernel memo without room to grow starts again instead of failing the solve
// (before, these ended in the thread library's "Thread creation failed", an uncaught
// std::bad_alloc, or "no room for the filaments").
TEST(LineTableErrors, SmallBusSolvesUnderATightAddressLimit) {
    const std::vector<double> limits =
        kAddressLimitUsable ? std::vector<double>{110e6, 120e6, 150e6} : std::vector<double>{0.0};
    for (const double limit : limits) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(
            ORLARUN_PATH, orla_bench::busInput(5, 0.2, "INDUCT:CUBE", "", 0.035),
            {{"OPENBLAS_NUM_THREADS", "1"}}, limit);
        EXPECT_TRUE(run.ok) << limit << "\n" << run.err;
        EXPECT_GT(orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "L5,5"), 0)
            << limit;
    }
}

// The math library's threads each map a large work buffer as they start and retry for ever
// when the address-space limit leaves no room: the run fits their number to the limit, whether
// the library counts the cores or is told a count (before, the run wrote its model and then
// never ended).
TEST(LineTableErrors, MathLibraryThreadsFitTheAddressLimit) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit";
    for (const double limit : {150e6, 300e6}) {
        for (const char* threads : {"", "8"}) {
            const orla_bench::ChildRun run = orla_bench::runOrlaChild(
                ORLARUN_PATH, orla_bench::busInput(5, 0.2, "INDUCT:CUBE", "", 0.035),
                {{"OPENBLAS_NUM_THREADS", threads}}, limit, 120);
            EXPECT_TRUE(run.ok) << limit << " '" << threads << "'\n" << run.err;
            EXPECT_GT(orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "L5,5"), 0)
                << limit << " '" << threads << "'";
        }
    }
}

// The math library maps a 128 MB work buffer at its first factorisation and, when the
// address-space limit leaves no room for it, retries for ever: MODE 1, which always inverts
// through it, maps it before any solve or ends at once with its size (before, the shipped
// microstrip in MODE 1 under 150 MB, and buses of 2 to 20 strips, never ended and said
// nothing). A surface system beyond what the run can take is refused before any solve too.
// Where the buffer and the system fit, the same run solves.
TEST(LineTableErrors, ModeOneBeyondTheMemoryEndsAtOnceWithItsSize) {
    if (!kAddressLimitUsable)
        GTEST_SKIP() << "a sanitized orlaRun cannot start under an address-space limit";
    const std::string microstrip = orla_bench::withSolver(
        orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp"), "INDUCT:SFEM",
        "MODE 1\n");
    ASSERT_NE(microstrip.find("MODE 1"), std::string::npos);
    const double mib = 1024.0 * 1024.0;
    struct Case {
        const char* name;
        std::string imp;
        double limit;
        const char* message;  // empty: the run solves
    } cases[] = {
        {"microstrip", microstrip, 150 * mib,
         "The math library needs a work buffer of 138 MB, but this run can take only "},
        {"bus of 12", orla_bench::busInput(12, 0.2, "INDUCT:SFEM", "MODE 1\n"), 150 * mib,
         "The math library needs a work buffer of 138 MB, but this run can take only "},
        {"fine panels", orla_bench::withSolver(microstrip, "INDUCT:SFEM", "MOMMESHFACTOR 200\n"),
         300 * mib, "QST surface system too large for memory: "},
        {"microstrip with room", microstrip, 300 * mib, ""},
        // The README's limit, and 250 MB: the fill was counted with a full kernel memo and a
        // 64 MB allocator arena per thread, though the run held neither, and was refused with
        // "402 unknowns need about 5 MB, but this run can take only 0 MB more".
        {"microstrip at 200 MiB", microstrip, 200 * mib, ""},
        {"microstrip at 250 MB", microstrip, 250e6, ""},
    };
    for (const Case& c : cases) {
        const orla_bench::ChildRun run =
            orla_bench::runOrlaChild(ORLARUN_PATH, c.imp, {}, c.limit, 30);
        if (*c.message == '\0') {
            EXPECT_TRUE(run.ok) << c.name << "\n" << run.err;
            EXPECT_GT(orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "L1,1"), 0)
                << c.name;
            continue;
        }
        EXPECT_FALSE(run.ok) << c.name;
        EXPECT_EQ(orla_bench::lastFrequencyBlock(run.lcf), "") << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
        // The Part's text first, the sizes after it.
        EXPECT_TRUE(std::regex_search(
            run.err, std::regex("ORLA error: Can not allocate memory: about [0-9.]+ [MG]B "
                                "needed, but this run can take only [0-9.]+ [MG]B more\n")))
            << c.name << "\n"
            << run.err;
    }
}

}  // namespace
