/*
 * Checks how tap settings are read from numbered configuration lines, resolved to a default,
 * custom, disabled or undefined choice, and written back. Most tests go through Read, which resets
 * the object, feeds it lines and finalizes it, because the choice is settled in that last step
 * when no line gave one. Afterwards the getters and setters work on the set that the choice points
 * to. Messages gather in lines_ over the whole test unless it clears them.
 */
#include "kestr/DfeParams.h"

#include "framework/Logger.h"

#include <gtest/gtest.h>

namespace kestr {
namespace {

class DfeParamsTest : public ::testing::Test {
protected:
    // Turns each key into the numeric id that ReadParameter expects. The _CUSTOM keys have to be
    // tested before the plain ones, since "DFE_START_CUSTOM" also starts with "DFE_START". A line
    // that matches nothing is sent as 28, the id for DFE_STEPS, so a misspelled key in a test goes
    // unnoticed here. Earlier messages in lines_ are kept.
    void Read(const QStringList& lines) {
        dfe_.Reset();
        for (const QString& line : lines) {
            const int id = line.startsWith("DFE_CHOICE")            ? 24
                           : line.startsWith("DFE_TAP_LOCS_CUSTOM") ? 29
                           : line.startsWith("DFE_START_CUSTOM")    ? 30
                           : line.startsWith("DFE_END_CUSTOM")      ? 31
                           : line.startsWith("DFE_STEPS_CUSTOM")    ? 32
                           : line.startsWith("DFE_TAP_LOCS")        ? 25
                           : line.startsWith("DFE_START")           ? 26
                           : line.startsWith("DFE_END")             ? 27
                                                                    : 28;
            EXPECT_TRUE(dfe_.ReadParameter(id, line)) << line.toStdString();
        }
        dfe_.Finalize();
    }

    // Declared before log_, which takes its address, and log_ before dfe_, which is built from it:
    // members are initialized in declaration order and destroyed in reverse.
    QStringList lines_;
    std::shared_ptr<harlo::Logger> log_ =
        std::make_shared<harlo::StringListPrefixLogger>(5, &lines_);
    DfeParams dfe_{log_};
};

TEST_F(DfeParamsTest, FinalizeChoosesDefaultOnlyFromACompleteDefaultSet) {
    Read({});
    EXPECT_EQ(dfe_.choice(), DfeParams::kDisabled);
    EXPECT_FALSE(dfe_.defaultsAvailable());
    EXPECT_EQ(dfe_.CfgLines().last(), "DFE_CHOICE 2");

    // The repeated blanks in DFE_START check that values are stored with single blanks between
    // them.
    Read({"DFE_TAP_LOCS 1 2", "DFE_START  -0.1   -0.2", "DFE_END 0.1 0.2", "DFE_STEPS 5 5"});
    EXPECT_EQ(dfe_.choice(), DfeParams::kDefault);
    EXPECT_TRUE(dfe_.defaultsAvailable());
    EXPECT_EQ(dfe_.tapStarts(DfeParams::kDefaultSet), "-0.1 -0.2");
    EXPECT_EQ(dfe_.TapBounds(), "-0.1 0.1;-0.2 0.2");

    // One key missing: no defaults.
    Read({"DFE_TAP_LOCS 1", "DFE_START 0", "DFE_END 1"});
    EXPECT_EQ(dfe_.choice(), DfeParams::kDisabled);
    EXPECT_FALSE(dfe_.defaultsAvailable());
    // An absent or incomplete default set is a normal state and logs nothing.
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(DfeParamsTest, ChoiceFromALineIsKept) {
    // The custom set lacks starts and ends, yet the choice stands: completeness decides only when
    // no DFE_CHOICE line was read.
    Read({"DFE_CHOICE 1", "DFE_TAP_LOCS_CUSTOM 3", "DFE_STEPS_CUSTOM 4"});
    EXPECT_EQ(dfe_.choice(), DfeParams::kCustom);
    EXPECT_FALSE(dfe_.defaultsAvailable());
    EXPECT_EQ(dfe_.TapLocations(), "3");
    EXPECT_EQ(dfe_.TapSteps(), "4");
    // Undefined read from a line stays Undefined and is written as 2.
    Read({"DFE_CHOICE 3"});
    EXPECT_EQ(dfe_.choice(), DfeParams::kUndefined);
    EXPECT_EQ(dfe_.CfgLines().last(), "DFE_CHOICE 2");
    // With an undefined choice there is no set to read from, so the getter returns empty text.
    EXPECT_EQ(dfe_.TapLocations(), "");
}

TEST_F(DfeParamsTest, InvalidChoiceWarnsAndFallsBackToUndefined) {
    for (const char* value : {"7", "-1", "abc", ""}) {
        lines_.clear();
        dfe_.Reset();
        // The return value says whether the id is known, not whether the value was usable, so a
        // bad choice still gives true. Id 19 further down gives false.
        EXPECT_TRUE(dfe_.ReadParameter(24, QString("DFE_CHOICE %1").arg(value)));
        EXPECT_EQ(dfe_.choice(), DfeParams::kUndefined) << value;
        EXPECT_EQ(lines_, QStringList{"WARNING: DfeParams::ReadParameter invalid value for "
                                      "parameter 24, ignored.\n"});
    }
    EXPECT_FALSE(dfe_.ReadParameter(19, "UI 1"));
    EXPECT_EQ(lines_.last(), "ERROR: DfeParams::ReadParameter unknown input 19, ignored.\n");
}

TEST_F(DfeParamsTest, CfgLinesInKeyOrderWithEmptyValues) {
    // There is no DFE_CHOICE line, so the final 0 comes from Finalize finding the default set
    // complete; the single custom value does not change that. Keys without a value are still
    // written, ending in a blank, and the choice comes last, which other tests rely on through
    // last().
    Read({"DFE_TAP_LOCS 1 2", "DFE_START 1 2", "DFE_END 4 5", "DFE_STEPS 8 8",
          "DFE_START_CUSTOM 0"});
    const QStringList expected{"DFE_TAP_LOCS 1 2", "DFE_START 1 2",        "DFE_END 4 5",
                               "DFE_STEPS 8 8",    "DFE_TAP_LOCS_CUSTOM ", "DFE_START_CUSTOM 0",
                               "DFE_END_CUSTOM ",  "DFE_STEPS_CUSTOM ",    "DFE_CHOICE 0"};
    EXPECT_EQ(dfe_.CfgLines(), expected);
}

TEST_F(DfeParamsTest, BoundsInterleaveAndDeinterleave) {
    EXPECT_EQ(dfe_.InterleaveBounds("1 2 3", "4 5 6"), "1 4;2 5;3 6");
    EXPECT_EQ(dfe_.InterleaveBounds("", ""), "");
    EXPECT_TRUE(lines_.isEmpty());
    // Unequal counts give empty text instead of pairing as far as possible. Two empty lists, as
    // above, are not an error.
    EXPECT_EQ(dfe_.InterleaveBounds("1 2", "4"), "");
    EXPECT_EQ(lines_.last(),
              "ERROR: Failed to interleave DFE Tap Bounds: mismatch in number of "
              "starts/ends\n");

    QString ends, starts;
    // The ends parameter comes before starts. Both are QString references, so swapping them would
    // compile and silently exchange the bounds.
    dfe_.DeinterleaveBounds("1 4;2 5;3 6", ends, starts);
    EXPECT_EQ(starts, "1 2 3");
    EXPECT_EQ(ends, "4 5 6");
    dfe_.DeinterleaveBounds("1 4;2 5;", ends, starts);  // trailing ";" allowed
    EXPECT_EQ(starts, "1 2");
    lines_.clear();
    dfe_.DeinterleaveBounds("1 4;2", ends, starts);
    // The complete first pair is dropped as well, and the values left from the previous call are
    // cleared.
    EXPECT_EQ(starts, "");
    EXPECT_EQ(ends, "");
    EXPECT_EQ(lines_, QStringList{"ERROR: Failed to de-interleave to DFE Tap Bounds: find no "
                                  "start/end pair\n"});
}

TEST_F(DfeParamsTest, SettersWriteTheChosenSetOnly) {
    Read({"DFE_CHOICE 1"});
    // One bounds text is split over two fields: "1 4;2 5" becomes starts "1 2" and ends "4 5".
    dfe_.SetTapBounds("1 4;2 5");
    dfe_.SetTapLocations("7 8");
    EXPECT_EQ(dfe_.tapStarts(DfeParams::kCustomSet), "1 2");
    EXPECT_EQ(dfe_.tapEnds(DfeParams::kCustomSet), "4 5");
    EXPECT_EQ(dfe_.tapLocations(DfeParams::kCustomSet), "7 8");
    EXPECT_EQ(dfe_.tapStarts(DfeParams::kDefaultSet), "");
    // A failed bounds text empties the chosen set's bounds.
    dfe_.SetTapBounds("1 4;2");
    EXPECT_EQ(dfe_.tapStarts(DfeParams::kCustomSet), "");
    EXPECT_EQ(dfe_.TapBounds(), "");
    // Disabled: nothing is stored.
    dfe_.setChoice(DfeParams::kDisabled);
    // Neither set may receive the value, so both are checked below.
    dfe_.SetTapSteps("9");
    EXPECT_EQ(dfe_.tapSteps(DfeParams::kCustomSet), "");
    EXPECT_EQ(dfe_.tapSteps(DfeParams::kDefaultSet), "");
}

}  // namespace
}  // namespace kestr
