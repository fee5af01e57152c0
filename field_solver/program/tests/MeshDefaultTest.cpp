// INDUCT:SFEM at its default mesh against the same run at SFEMGLMESHFACT 1/64: every C and G
// entry (and L under MODE 1, where it comes from the capacitance in air) of the benchmark's
// lines, the shipped examples and the outlines of tests/mesh (trapezoids, one pair of them
// under MODE 1) within 0.1 %. The fine values are a table written by
//
//     scripts/orla-mesh-references build/bin/orlaRun
//
// which makes each input from its file the way this test does; rerun it when a case changes.

#include "program/bench/MeshCases.h"
#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orla_mesh_cases::caseInput;
using orla_mesh_cases::diagonalOf;
using orla_mesh_cases::Entry;
using orla_mesh_cases::kMeshDir;
using orla_mesh_cases::MeshCase;
using orla_mesh_cases::referenceTable;

class MeshDefault : public testing::TestWithParam<MeshCase> {};

// A diagonal entry within 0.1 % of its fine value; a mutual one within 0.1 % of the geometric
// mean of its two diagonals (a mutual C is a small difference of field energies, and 0.1 % of
// the diagonal is what the impedances of the pair see).
TEST_P(MeshDefault, DefaultMeshMatchesTheFineMesh) {
    const MeshCase& c = GetParam();
    const std::string imp = caseInput(c.name);
    ASSERT_FALSE(imp.empty()) << c.name;
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    ASSERT_TRUE(run.ok) << c.name << "\n" << run.err;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    ASSERT_FALSE(block.empty()) << c.name;
    std::map<std::string, double> fine;
    for (const Entry& e : c.fine) fine[e.name] = e.value;
    for (const Entry& e : c.fine) {
        const double value = orla_bench::lcfEntry(block, e.name.c_str());
        const double scale =
            std::sqrt(std::fabs(fine[diagonalOf(e.name, 0)] * fine[diagonalOf(e.name, 1)]));
        ASSERT_GT(scale, 0) << c.name << " " << e.name;
        EXPECT_NEAR(value, e.value, 1e-3 * scale)
            << c.name << " " << e.name << ": default " << value << ", 1/64 " << e.value << " ("
            << 100 * (value - e.value) / scale << " %)";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshDefault, testing::ValuesIn(referenceTable()),
                         [](const testing::TestParamInfo<MeshCase>& info) {
                             return std::regex_replace(info.param.name, std::regex("[^A-Za-z0-9]"),
                                                       "_");
                         });

// Every line, example and outline case has its rows: a case added without rerunning the script
// is not left out silently.
TEST(MeshDefaultTable, CoversEveryCase) {
    std::set<std::string> named;
    for (const MeshCase& c : referenceTable()) named.insert(c.name);
    const std::pair<const char*, std::string> folders[] = {
        {"lines", ORLA_LINES_DIR}, {"examples", ORLA_EXAMPLES_DIR}, {"mesh", kMeshDir}};
    int files = 0;
    for (const auto& [folder, path] : folders)
        for (const auto& file : std::filesystem::directory_iterator(path)) {
            if (file.path().extension() != ".imp") continue;
            ++files;
            const std::string name = std::string(folder) + "/" + file.path().stem().string();
            EXPECT_TRUE(named.count(name)) << name << " has no fine values";
        }
    EXPECT_GE(files, 13);
}

// Five-sided outlines: a given factor once meshed a corner beyond an outline's first four by
// its distance from the hole alone, so even SFEMGLMESHFACT 0.001 (the finest the reader takes)
// stayed 0.2 % above the converged C. It grades them as their bounding box now: the graded
// default and the finest given factor meet within 0.1 %.
TEST(MeshDefaultPolygon, GradedApexMeetsTheFinestGivenFactor) {
    const std::string imp = orla_bench::readAll(kMeshDir + "/polygon/roof_pair.imp");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun graded = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    const orla_bench::ChildRun fine = orla_bench::runOrlaChild(
        ORLARUN_PATH, std::regex_replace(imp, std::regex("\nEND"), "\nSFEMGLMESHFACT 0.001\nEND"));
    ASSERT_TRUE(graded.ok) << graded.err;
    ASSERT_TRUE(fine.ok) << fine.err;
    const std::string g = orla_bench::lastFrequencyBlock(graded.lcf);
    const std::string f = orla_bench::lastFrequencyBlock(fine.lcf);
    for (const char* entry : {"C1,1", "C2,2"}) {
        const double byDefault = orla_bench::lcfEntry(g, entry);
        const double byFine = orla_bench::lcfEntry(f, entry);
        ASSERT_GT(byFine, 0) << entry;
        EXPECT_NEAR(byDefault, byFine, 1e-3 * byFine) << entry;
    }
}

}  // namespace
