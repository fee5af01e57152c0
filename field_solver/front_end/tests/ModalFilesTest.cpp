/*
 * Runs the writer of modal results in a scratch directory and reads its files back. A test picks
 * the output kind in the settings, then calls open, addPoint for each frequency in turn, and
 * finish; open answers unusable settings with a negative code. Characteristic impedance and
 * propagation go to .Zc and .Gamma, and the higher kinds add a network file, .sNp with the port
 * count in its name or .ABCD, which takes its final name only at finish.
 */
#include "ModalFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Frees the result on any way out of a test, including a failed ASSERT.
struct HolderDeleter {
    void operator()(RlgcResult* h) const { freeRlgcResult(h); }
};
using Holder = std::unique_ptr<RlgcResult, HolderDeleter>;

// n equal lines with the same coupling between any two, in stored units (ohm/cm, nH/cm, S/cm per
// Hz, pF/cm); the off-diagonal capacitance is negative.
Holder coupled(int n) {
    RlgcResult* h = nullptr;
    allocRlgcResult(n, &h);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            h->R[i][j] = i == j ? 0.3 : 0.0;
            h->L[i][j] = i == j ? 3.0 : 0.5;
            h->G[i][j] = i == j ? 2e-13 : 0.0;
            h->C[i][j] = i == j ? 1.2 : -0.15;
        }
    return Holder(h);
}

class ModalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/modalfilesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        settings_ = ModelSettings{};
        std::snprintf(settings_.model, sizeof settings_.model, "strip");
        // The output names derive from this path with its extension replaced: out.lcf leads to
        // out.Zc, out.Gamma and the network file.
        std::snprintf(settings_.rlgcfile, sizeof settings_.rlgcfile, "%s/out.lcf", dir_.c_str());
        settings_.FDFILETLLENGTH = 0.05;
        settings_.FDFILEREFIMP = 50;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    bool exists(const char* name) const { return access((dir_ + "/" + name).c_str(), F_OK) == 0; }
    std::string read(const char* name) const {
        std::ifstream in(dir_ + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
    ModelSettings settings_;
};

// The kind is checked before the length, so kind 7 with length 0 gives -1069 and not -2601. Kind 2
// writes no network file and accepts a zero length.
TEST_F(ModalFiles, RefusalsComeBeforeAnyFile) {
    struct Case {
        int mode;
        double length;
        int expected;
    };
    // Past the last kind the kind is refused even with a missing length.
    const Case cases[] = {{7, 0.0, -1069},  {7, 0.05, -1069}, {3, 0.0, -2601},
                          {4, -1.0, -2601}, {6, 0.0, -2601},  {2, 0.0, 0}};
    for (const Case& c : cases) {
        settings_.FDFILEOUTPUT = c.mode;
        settings_.FDFILETLLENGTH = c.length;
        ModalFileSet files;
        EXPECT_EQ(files.open(settings_), c.expected) << c.mode;
        if (c.expected != 0) {
            EXPECT_TRUE(std::filesystem::is_empty(dir_)) << c.mode;
        }
        // Runs after refused opens and also after the successful one, which is dropped here
        // without finish.
        files.abandon();
    }
}

TEST_F(ModalFiles, TouchstoneFileNamedAfterWrittenPorts) {
    settings_.FDFILEOUTPUT = 5;
    Holder h = coupled(3);
    ModalFileSet files;
    ASSERT_EQ(files.open(settings_), 0);
    ASSERT_EQ(files.addPoint(*h, 1e8, true), 0);
    ASSERT_EQ(files.addPoint(*h, 1e9, true), 0);
    EXPECT_FALSE(exists("out.s6p"));  // not in place before the sweep ends
    ASSERT_EQ(files.finish(), 0);
    ASSERT_TRUE(exists("out.s6p"));
    // Only the finished files remain: no temporaries beside them.
    size_t files_left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        (void)e;
        ++files_left;
    }
    // The three are out.Zc, out.Gamma and out.s6p.
    EXPECT_EQ(files_left, 3u);
    const std::string text = read("out.s6p");
    // A match at position 0 means the text starts with this header; searching from 0 backwards
    // looks nowhere else.
    EXPECT_EQ(text.rfind("! Touchstone output by ORLA 19.1.0\n! TL length = 0.05 m\n", 0), 0u);
    EXPECT_NE(text.find("! model=\"strip\"\n# Hz S RI R 50\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("scaling factor"), std::string::npos);
    size_t groups = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] != '!' && line[0] != '#' && line[0] != ' ') ++groups;
    // Nothing is counted because data lines start with a blank; a frequency printed without its
    // padding would raise the count.
    EXPECT_EQ(groups, 0u);  // every data line starts with the padded frequency field
    EXPECT_NE(text.find("          1e+08 "), std::string::npos);
    EXPECT_NE(text.find("          1e+09 "), std::string::npos);

    const std::string zc = read("out.Zc");
    EXPECT_EQ(zc.rfind("ORLA characteristic impedance output (Ohms)\n\nmodel=\"strip\"\n\n", 0),
              0u);
    EXPECT_NE(zc.find("\nfreq =   1.00000000e+08\nZc matrix =\n"), std::string::npos) << zc;
    const std::string gamma = read("out.Gamma");
    EXPECT_NE(gamma.find("\nfreq =   1.00000000e+09\nGamma matrix =\n"), std::string::npos);
}

TEST_F(ModalFiles, MatchedLineFileShowsFullTransmission) {
    // 2.5e-7 H/m and 1e-10 F/m: Zc = 50 ohm, the reference impedance.
    settings_.FDFILEOUTPUT = 5;
    RlgcResult* raw = nullptr;
    allocRlgcResult(1, &raw);
    Holder h(raw);
    // Just L and C are set, so the full transmission expected below rests on R and G being zero
    // after allocation.
    h->L[0][0] = 2.5;
    h->C[0][0] = 1.0;
    ModalFileSet files;
    ASSERT_EQ(files.open(settings_), 0);
    const double frequencies[] = {1e6, 1e9, 7e9};
    for (double f : frequencies) ASSERT_EQ(files.addPoint(*h, f, true), 0);
    ASSERT_EQ(files.finish(), 0);
    std::istringstream in(read("out.s2p"));
    std::string line;
    int groups = 0;
    while (std::getline(in, line)) {
        // Skips comments, the option line and blank lines, leaving one line per frequency for a
        // 2-port.
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        std::istringstream words(line);
        double f, s11r, s11i, s21r, s21i, s12r, s12i, s22r, s22i;
        // Touchstone lists a 2-port column by column, so S21 is read before S12.
        ASSERT_TRUE(words >> f >> s11r >> s11i >> s21r >> s21i >> s12r >> s12i >> s22r >> s22i)
            << line;
        EXPECT_DOUBLE_EQ(f, frequencies[groups]);
        EXPECT_LT(std::hypot(s11r, s11i), 1e-9) << line;
        EXPECT_LT(std::hypot(s22r, s22i), 1e-9) << line;
        EXPECT_NEAR(std::hypot(s21r, s21i), 1.0, 1e-9) << line;
        EXPECT_NEAR(std::hypot(s12r, s12i), 1.0, 1e-9) << line;
        ++groups;
    }
    // The loop checks whatever lines it finds; this count makes sure that all three points were
    // there.
    EXPECT_EQ(groups, 3);
}

TEST_F(ModalFiles, YParametersCarryTheScalingNote) {
    settings_.FDFILEOUTPUT = 3;
    Holder h = coupled(1);
    ModalFileSet files;
    ASSERT_EQ(files.open(settings_), 0);
    ASSERT_EQ(files.addPoint(*h, 1e9, true), 0);
    ASSERT_EQ(files.finish(), 0);
    const std::string text = read("out.s2p");
    // The option line ends in R 1 although the settings hold a reference impedance of 50: Y
    // parameters are written unscaled.
    EXPECT_NE(text.find("scaling factor.\n! It isn't the termination, \"reference impedance\" as "
                        "in S parameters.\n# Hz Y RI R 1\n\n"),
              std::string::npos)
        << text;
}

TEST_F(ModalFiles, IntermediatesOnlyForModeTwo) {
    Holder h = coupled(2);
    // Both kinds write to the same names. Kind 1 goes first, so no intermediates left from kind 2
    // can be found in its files, and kind 2 must replace what kind 1 wrote.
    for (int mode : {1, 2}) {
        settings_.FDFILEOUTPUT = mode;
        ModalFileSet files;
        ASSERT_EQ(files.open(settings_), 0);
        ASSERT_EQ(files.addPoint(*h, 1e9, true), 0);
        ASSERT_EQ(files.finish(), 0);
        const bool shown = read("out.Gamma").find("Eigenvector matrix =") != std::string::npos;
        EXPECT_EQ(shown, mode == 2);
        EXPECT_EQ(read("out.Zc").find("Y matrix =") != std::string::npos, mode == 2);
        // Neither kind writes network parameters; two lines would give a 4-port file.
        EXPECT_FALSE(exists("out.s4p"));
    }
}

TEST_F(ModalFiles, AbcdOfLosslessLineChainsVoltage) {
    settings_.FDFILEOUTPUT = 6;
    RlgcResult* raw = nullptr;
    allocRlgcResult(1, &raw);
    Holder h(raw);
    h->L[0][0] = 2.5;
    h->C[0][0] = 1.0;
    ModalFileSet files;
    ASSERT_EQ(files.open(settings_), 0);
    ASSERT_EQ(files.addPoint(*h, 1e9, true), 0);
    ASSERT_EQ(files.finish(), 0);
    const std::string text = read("out.ABCD");
    EXPECT_EQ(text.rfind("ABCD matrix output by ORLA 19.1.0:\nmodel=\"strip\"\n", 0), 0u);
    EXPECT_NE(text.find("TL length = 0.05 m\n\nfreq =   1.00000000e+09\nABCD matrix =\n"),
              std::string::npos)
        << text;
    // A = cos(beta l) on a lossless line.
    const double beta = 2 * M_PI * 1e9 * std::sqrt(2.5e-7 * 1e-10);
    // The searched text is 16 characters long, 13 for the title, a line end and two blanks, so
    // adding 16 lands on the first entry. strtod stops after its real part.
    const size_t at = text.find("ABCD matrix =\n  ");
    const double a = std::strtod(text.c_str() + at + 16, nullptr);
    // beta is about 31.4 rad/m, so 0.05 m is a quarter wave and A is zero up to rounding; the
    // tolerance therefore has to be absolute.
    EXPECT_NEAR(a, std::cos(beta * 0.05), 1e-7);
}

// A dot in a directory name is no extension, a name without one gets the new ending appended, and
// of several dots in the file name the last one counts.
TEST(ModalFilePath, ReplacesOnlyTheFileExtension) {
    EXPECT_EQ(modalFilePath("/a/b.c/run.lcf", ".Zc"), "/a/b.c/run.Zc");
    EXPECT_EQ(modalFilePath("/a/b.c/run", ".Zc"), "/a/b.c/run.Zc");
    EXPECT_EQ(modalFilePath("run.x.tab", ".s4p"), "run.x.s4p");
}

}  // namespace
