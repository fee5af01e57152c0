// The rules between simulation options, as functions of the values they read.
#include "mainwindow/SimOptionRules.h"

#include <gtest/gtest.h>

// Makes failed comparisons print the text itself; it is global because QString is.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

TEST(SimOptionRules, CrosstalkUnitIntervalsPerAggressorCount) {
    // The text is repeated once per aggressor, with braces only from two upwards. Counts of 0 and
    // below give an empty text.
    const std::pair<int, const char*> cases[] = {
        {3, "{50,50,50}"}, {2, "{50,50}"}, {1, "50"}, {0, ""}, {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(CrosstalkUnitIntervals("50", c.first), c.second);
    bool ok = false;
    EXPECT_EQ(CrosstalkCount("[3]", &ok), 3);
    EXPECT_TRUE(ok);
    // `ok` is still true from the call before, so the check below proves that a placeholder resets
    // it.
    CrosstalkCount("%N%", &ok);
    EXPECT_FALSE(ok);
}

TEST(SimOptionRules, DisablingTheEngineTurnsTheAdaptationsOff) {
    using Writes = std::vector<std::pair<int, QString>>;
    // Each pair is a parameter number and its new text, and the order counts in the comparison.
    // With the engine on, a table file selects "frequency table" and an empty name "pole/zero".
    EXPECT_EQ(AdaptationEngineFollowUps("Disable", "table.csv"),
              Writes({{80, "none(disable)"}, {102, "disable"}, {30, "disable"}}));
    EXPECT_EQ(AdaptationEngineFollowUps("Coordinate Descent", "table.csv"),
              Writes({{102, "coefficient magnitude"}, {80, "frequency table"}}));
    EXPECT_EQ(AdaptationEngineFollowUps("Coordinate Descent", ""),
              Writes({{102, "coefficient magnitude"}, {80, "pole/zero"}}));
}

TEST(SimOptionRules, WhatCountsAsAnEnabledAdaptation) {
    struct Case {
        const char* mode;
        const char* poles;
        bool enabled;
    };
    // A frequency table with the single entry "[ 3 ]" counts as off, while two entries or an empty
    // list count as on.
    const Case ctle[] = {{"", "", false},
                         {"none(disable)", "", false},
                         {"pole/zero", "", true},
                         {"frequency table", "[ 3 ]", false},
                         {"frequency table", "[1 2]", true},
                         {"frequency table", "", true}};
    for (const Case& c : ctle)
        EXPECT_EQ(CtleEnabled(c.mode, c.poles), c.enabled) << c.mode << " " << c.poles;
    EXPECT_TRUE(DfeAdaptationEnabled("coefficient magnitude", "lms"));
    EXPECT_FALSE(DfeAdaptationEnabled("coefficient magnitude", "other"));
    EXPECT_FALSE(DfeAdaptationEnabled("disable", "lms"));
    EXPECT_FALSE(DfeAdaptationEnabled("", "lms"));
    // An empty mode means enabled here, unlike in the two functions above, where it means off.
    EXPECT_TRUE(TxleAdaptationEnabled(""));
    EXPECT_FALSE(TxleAdaptationEnabled("disable"));
}

}  // namespace
}  // namespace harlo
