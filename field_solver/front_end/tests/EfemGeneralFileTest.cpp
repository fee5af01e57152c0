/*
 * Checks how writeEfemGeneralFile rewrites a simulation input in place: the text before the stack
 * section gives way to a GENERAL block with the length unit, the stack section gains a stackSplits
 * line, and the port section stays as it was. The fixture writes a fresh input into a temporary
 * folder and switches the global solver family to EFEM for the length of a test. Refusals are
 * judged by the return code and by what is left on disk.
 */
#include "ChildProcess.h"
#include "EfemGeneralFile.h"
#include "ErrorText.h"
#include "RunRecords.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A simulation input as the pre-processing writes it, with a line before the stack that the
// patch does not carry over.
const char* const kInput =
    "OLD HEADER\n"
    "\nDIELECTRIC STACK\n"
    "  numStacks = 2\n"
    "  thickStacks = 2.000000e+00 1.000000e+00\n"
    "  epsilonStacks = 1.000000e+00 4.400000e+00\n"
    "  dielLossInput = 1\n"
    "  dielLossStacks = 0.000000e+00 2.000000e-03\n"
    "\nPORT\n"
    "  numPorts = 1\n"
    "  infoPort1 = 2 4 1\n";

class EfemGeneralFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.path() + "/case.sim";
        writeFile(path_, kInput);
        // The family is a process-wide global, so its value is kept for TearDown; without that,
        // later tests in the same process would run as EFEM.
        family_ = gSolverFamily;
        gSolverFamily = kFamilyEfem;
    }
    void TearDown() override { gSolverFamily = family_; }
    // Nothing but the simulation input is left in the folder.
    size_t filesInFolder() const {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            (void)entry;
            ++n;
        }
        return n;
    }

    TempDir dir_;
    std::string path_;
    int16_t family_ = 0;
    int splits_[2] = {3, 5};
    // Must stay declared after splits_, which it refers to, as members are initialized in
    // declaration order. The count of 2 matches numStacks in kInput.
    MeshLayerList layers_{2, splits_};
};

TEST_F(EfemGeneralFile, PutsTheUnitAndTheSplitsInFrontOfTheStack) {
    ASSERT_EQ(writeEfemGeneralFile(1e-6, &layers_, path_.c_str()), 0);
    EXPECT_EQ(readFile(path_),
              "GENERAL \n"
              "lengthUnit = 1.000000e-06\n\n"
              "DIELECTRIC STACK\n"
              "  numStacks = 2\n"
              "  thickStacks = 2.000000e+00 1.000000e+00\n"
              "  epsilonStacks = 1.000000e+00 4.400000e+00\n"
              "  dielLossInput = 1\n"
              "  dielLossStacks = 0.000000e+00 2.000000e-03\n"
              "  stackSplits = 3 5 \n"
              "\nPORT\n"
              "  numPorts = 1\n"
              "  infoPort1 = 2 4 1\n");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(EfemGeneralFile, RefusesInputsThatDoNotMatchAndLeavesThemAlone) {
    const struct {
        const char* name;
        std::string text;
        int layers;
    } cases[] = {
        {"LayerCountDiffers", kInput, 3},
        {"NoStackSection", "PORT\n  numPorts = 0\n", 2},
        {"StackLineCut", "DIELECTRIC STACK\n  numStacks\n", 2},
    };
    for (const auto& c : cases) {
        writeFile(path_, c.text);
        // Only the count changes, while splits_ still has two entries. The case with 3 layers
        // therefore counts on the mismatch with numStacks = 2 being refused before a third split
        // is read.
        layers_.count = c.layers;
        EXPECT_EQ(writeEfemGeneralFile(1e-6, &layers_, path_.c_str()), -2328) << c.name;
        EXPECT_EQ(readFile(path_), c.text) << c.name;
        EXPECT_EQ(filesInFolder(), 1u) << c.name;
    }
}

TEST_F(EfemGeneralFile, WithoutAnInputRecordTheEfemFamilyHasAnInputError) {
    EXPECT_EQ(writeEfemGeneralFile(1e-6, &layers_, nullptr), -2328);
    EXPECT_EQ(writeEfemGeneralFile(1e-6, &layers_, ""), -2328);
}

TEST_F(EfemGeneralFile, MissingInputAborts) {
    const std::string missing = dir_.path() + "/none.sim";
    testing::internal::CaptureStdout();
    // An unreadable file gives a different code from the -2328 of a null or empty path, and the
    // call must not create the file.
    EXPECT_EQ(writeEfemGeneralFile(1e-6, &layers_, missing.c_str()), kOrlaAbnormalEnd);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot read EFEM simulation input.");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
