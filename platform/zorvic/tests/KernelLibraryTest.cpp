/*
 * Loads a probe library and calls it through the host, then checks what the call hands back and
 * what it leaves behind. The fixture opens the library and collects printed text; run() passes a
 * mode number as input 1 and, if given, an array the kernel may write to as input 2. The mode
 * selects a case in the probe's switch, so the numbers used here and there must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "zorvic/Array.h"
#include "zorvic/KernelLibrary.h"

using zorvic::Array;
using zorvic::CallResult;
using zorvic::Host;
using zorvic::KernelLibrary;

namespace {

class ProbeCall : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        probe_ = KernelLibrary::open(ZORVIC_PROBE_DIR, "zorvic_probe", &error);
        // A fatal failure in SetUp keeps the test body from running, so run() is not reached with
        // a null probe_.
        ASSERT_TRUE(probe_) << error;
        host_.setConsole([this](const std::string& text) { console_ += text; });
    }

    // The inputs are raw pointers, so modeArg has to stay alive until the call returns; the target
    // remains owned by the test, which reads it afterwards.
    CallResult run(int mode, Array* target = nullptr) {
        auto modeArg = Array::doubleScalar(mode);
        std::vector<const Array*> inputs{modeArg.get()};
        if (target != nullptr) inputs.push_back(target);
        return probe_->call(host_, 1, inputs);
    }

    // Members are destroyed in reverse order, so the library object declared first outlives the
    // host.
    std::unique_ptr<KernelLibrary> probe_;
    Host host_;
    std::string console_;
};

}  // namespace

TEST(KernelLibrary, RefusesNamesThatAreNotPlainIdentifiers) {
    for (const char* name : {"../zorvic_probe", "a/b", "", "x.so", "name with space"}) {
        std::string error;
        EXPECT_FALSE(KernelLibrary::open(ZORVIC_PROBE_DIR, name, &error)) << name;
        // A missing file would also make open() fail; matching the message shows that the name
        // itself was refused.
        EXPECT_NE(error.find("Invalid kernel name"), std::string::npos) << name;
    }
}

TEST(KernelLibrary, ReportsMissingLibrary) {
    std::string error;
    EXPECT_FALSE(KernelLibrary::open(ZORVIC_PROBE_DIR, "no_such_kernel", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ProbeCall, ErrorKeepsInPlaceUpdateAndCarriesIdentifier) {
    auto target = Array::doubleMatrix(1, 1, {0.0});
    auto alias = target->share();
    CallResult r = run(1, target.get());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.identifier, "Probe:inPlace");
    EXPECT_EQ(r.message, "Stopped after the update.");
    EXPECT_TRUE(r.outputs.empty());
    EXPECT_DOUBLE_EQ(alias->pr()[0], 42.0);  // visible through every sharer of the block
}

TEST_F(ProbeCall, ErrorUnwindsThroughKernelFrames) {
    auto counter = Array::doubleMatrix(1, 1, {0.0});
    CallResult r = run(4, counter.get());
    EXPECT_EQ(r.identifier, "Probe:unwind");
    EXPECT_DOUBLE_EQ(counter->pr()[0], 1.0);  // the kernel's destructor ran
}

TEST_F(ProbeCall, ScratchLeftByAnErrorIsReclaimed) {
    CallResult r = run(2);
    EXPECT_FALSE(r.ok);
    // Mode 2 stops through zvxErrMsgTxt, which takes no identifier.
    EXPECT_EQ(r.identifier, "");
    EXPECT_EQ(r.message, "Stopped with two blocks.");
    // The probe takes three blocks and frees one before the error, leaving 3 - 1 = 2.
    EXPECT_EQ(r.reclaimedBlocks, 2u);
    EXPECT_EQ(host_.liveScratchBlocks(), 0u);
    EXPECT_EQ(host_.liveScratchBytes(), 0u);
}

TEST_F(ProbeCall, ScratchLeftByANormalReturnIsReclaimed) {
    CallResult r = run(7);
    ASSERT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(r.outputs[0]->scalar(), 1.0);
    EXPECT_EQ(r.reclaimedBlocks, 1u);
    EXPECT_EQ(host_.liveScratchBytes(), 0u);
}

TEST_F(ProbeCall, PrintfGoesToTheHostConsole) {
    CallResult r = run(3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(console_, "7-seven\n");
}

TEST_F(ProbeCall, AdoptedBlockBecomesOutputData) {
    CallResult r = run(5);
    ASSERT_TRUE(r.ok);
    // zvSetPr made the scratch block the array's data, so it no longer counts as scratch to be
    // reclaimed when the call ends.
    EXPECT_EQ(r.reclaimedBlocks, 0u);
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(r.outputs[0]->rows(), 1u);
    EXPECT_EQ(r.outputs[0]->values(), (std::vector<double>{1, 2, 3}));
}

TEST_F(ProbeCall, StructsAndCellsOwnTheirValues) {
    CallResult r = run(6);
    ASSERT_TRUE(r.ok);
    const Array* cell = r.outputs[0].get();
    ASSERT_EQ(cell->classId(), zvCELL_CLASS);
    // The probe fills only index 1 of the 1 x 2 cell; an unset slot reads as null, and so does the
    // unknown field "z" below.
    EXPECT_EQ(cell->cell(0), nullptr);
    const Array* s = cell->cell(1);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->field(0, "x"), nullptr);
    EXPECT_DOUBLE_EQ(s->field(0, "x")->scalar(), 2.5);
    EXPECT_EQ(s->field(0, "y")->text(), "why");
    EXPECT_EQ(s->field(0, "z"), nullptr);
    auto copy = cell->duplicate();
    // Different addresses two levels down show that duplicating a cell copies the nested values
    // too.
    EXPECT_NE(copy->cell(1)->field(0, "x"), s->field(0, "x"));
}
