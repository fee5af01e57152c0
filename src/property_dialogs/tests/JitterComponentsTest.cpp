/*
 * Checks two free functions with tables of cases: one turns a jitter text into picoseconds, the
 * other returns the message for unusable components, or an empty text.
 */
#include "property_dialogs/JitterComponents.h"

#include <gtest/gtest.h>

namespace {

// "60e-12" is read as seconds and gives 60, while "0.4*UI" gives 0.4 * 100 = 40. Empty text counts
// as 1, but unreadable text as 0.
TEST(JitterComponents, TextsInPicoseconds) {
    struct Case {
        const char* text;
        double ps;
    };
    // Unit interval 100 ps.
    const Case cases[] = {{"60e-12", 60}, {"0.4*UI", 40}, {"1.5 *UI", 150},
                          {"", 1},        {"abc", 0},     {"x*UI", 0}};
    for (const Case& c : cases) EXPECT_NEAR(JitterComponentPs(c.text, 100), c.ps, 1e-9) << c.text;
}

TEST(JitterComponents, ProblemsInTheirFixedOrder) {
    struct Case {
        double random, uniform, bimodal, dcd;
        int ui;
        const char* problem;
    };
    // The limit itself is refused: with 100 ps, 50 is too much and 49.9 passes. Names follow the
    // order DCD, Gaussian Sigma, Bi-modal, Uniform, which is not the argument order.
    const Case cases[] = {
        {1, 0, 0, 60, 100, "Jitter component values for \"DCD\" should be less than 0.5*UI"},
        {1, 0, 0, 40, 100, ""},
        {1, 0, 0, 49.9, 100, ""},
        {1, 50, 0, 50, 100,
         "Jitter component values for \"DCD,Uniform\" should be less than 0.5*UI"},
        {60, 60, 60, 60, 100,
         "Jitter component values for \"DCD,Gaussian Sigma,Bi-modal,Uniform\" should be less "
         "than 0.5*UI"},
        {0, 5, 0, 0, 100, "Jitter component value 'Gaussian Sigma' shouldn't be equal to 0"},
        {0, 0, 0, 0, 100, ""},
        // A unit interval below 1 ps truncates to 0: every component is too large.
        {0, 0, 0, 0, 0,
         "Jitter component values for \"DCD,Gaussian Sigma,Bi-modal,Uniform\" should be less "
         "than 0.5*UI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JitterComponentsProblem(c.random, c.uniform, c.bimodal, c.dcd, c.ui), c.problem)
            << c.random << " " << c.uniform << " " << c.bimodal << " " << c.dcd;
}

}  // namespace
