/*
 * Checks the tap arithmetic and the reading and writing of tap texts as plain functions, without a
 * dialog or project. The dB cases are compared with values worked out by hand.
 */
#include "property_dialogs/TxEqualiserTaps.h"

#include <gtest/gtest.h>

namespace {

// The expected values are rounded to ten decimals, an error of at most 5e-11, so this leaves room
// for the rounding.
constexpr double kTolerance = 1e-9;

TEST(TxEqualiserTaps, DeEmphasisGivesOnlyAPostCursorTap) {
    // 6 dB: b = 10^-0.3 = 0.5011872336, post = -(1 - b)/2 = -0.2494063832.
    for (double dB : {6.0, -6.0}) {
        const TxFirTaps taps = DeEmphasisTaps(dB);
        EXPECT_NEAR(taps.post, -0.2494063832, kTolerance) << dB;
        // No tolerance here: the pre tap has to be exactly 0.
        EXPECT_EQ(taps.pre, 0.0);
    }
    EXPECT_NEAR(DeEmphasisTaps(0).post, 0.0, kTolerance);
}

TEST(TxEqualiserTaps, PreShootWithDeEmphasis) {
    // 3.5 dB and 6 dB: c = 10^0.175 = 1.4962356561, d = 0.5011872336,
    // f = 2cd - 2d + 2 = 2.4974139514; pre = (d - cd)/f = -0.0995858038,
    // post = (d - 1)/f = -0.1997317129.
    const TxFirTaps taps = PreShootTaps(3.5, 6);
    EXPECT_NEAR(taps.pre, -0.0995858038, 1e-9);
    EXPECT_NEAR(taps.post, -0.1997317129, 1e-9);
    // 0 dB and 0 dB: c = d = 1, f = 2, both taps 0.
    const TxFirTaps flat = PreShootTaps(0, 0);
    EXPECT_NEAR(flat.pre, 0.0, kTolerance);
    EXPECT_NEAR(flat.post, 0.0, kTolerance);
}

TEST(TxEqualiserTaps, TapTexts) {
    EXPECT_EQ(ReadTapPositions("[-1 -2 1]"), QList<int>({-1, -2, 1}));
    // An unreadable entry counts as position 0 instead of being dropped, so later entries keep
    // their index.
    EXPECT_EQ(ReadTapPositions("-1,x,2"), QList<int>({-1, 0, 2}));
    struct Case {
        const char* text;
        QStringList coefficients;
    };
    const Case cases[] = {
        {"[0.1,0.2] [0.3,0.4]", {"0.1", "0.2"}},
        {"{[0.1 0.2 0.3]}", {"0.1", "0.2", "0.3"}},
        {"  0.1\t0.2  ", {"0.1", "0.2"}},
        {"[]", {}},
        {"", {}},
    };
    // Only the first bracket group is read; empty brackets and empty text both give an empty list.
    for (const Case& c : cases) EXPECT_EQ(ReadTapCoefficients(c.text), c.coefficients) << c.text;
    EXPECT_EQ(TapPlacementText({"-1", "-2", "1"}), "[-1 -2 1]");
    EXPECT_EQ(TapPlacementText({}), "[]");
}

}  // namespace
