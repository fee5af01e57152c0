/*
 * Checks how IndexList turns text such as "[1 3 5:8]" into a sorted list of integers: ranges are
 * expanded, bad tokens throw, and the total size is limited.
 */
#include "framework/IndexList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(IndexList, ExpandsRangesAndSorts) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // A falling range such as 8:5 equals 5:8, and duplicates stay, so "[3 1 3]" gives 1, 3, 3.
    // Brackets are dropped without separating, which turns "1]2" into 12.
    const Case cases[] = {
        {"[1 3 5:8]", {1, 3, 5, 6, 7, 8}},
        {"[8:5 2]", {2, 5, 6, 7, 8}},
        {"", {}},
        {"[ ]", {}},
        {"[3 1 3]", {1, 3, 3}},
        {"1]2", {12}},
        {"  [-2:1]\t4 ", {-2, -1, 0, 1, 4}},
        {"[7:7]", {7}},
    };
    for (const Case& c : cases) {
        const IndexList list(QString::fromUtf8(c.text));
        EXPECT_EQ(list.indices(), c.expected) << c.text;
        EXPECT_EQ(list.text(), QString::fromUtf8(c.text));
    }
}

TEST(IndexList, StringListFollowsStoredOrder) {
    // Sorted as numbers before conversion; sorted as text, "10" would come first.
    EXPECT_EQ(IndexList("[10 2:3]").toStringList(), QStringList({"2", "3", "10"}));
}

TEST(IndexList, RejectsBadTokensWithWholeText) {
    for (const char* text : {"[1 a]", "[1:2:3]", "[:4]", "[4:]", "[1:x]", "[1.5]"}) {
        try {
            IndexList list{QString::fromUtf8(text)};
            ADD_FAILURE() << "no exception for " << text;
        } catch (const std::invalid_argument& e) {
            // The message quotes the entire input, not just the bad token.
            EXPECT_EQ(std::string(e.what()), std::string("unsupported ZorvicArray format:") + text);
        }
    }
}

}  // namespace

namespace {

TEST(IndexList, RefusesRangesBeyondTheLimitWithoutAllocating) {
    // Each of these once looped in int (wrapping at INT_MAX) or asked for gigabytes.
    for (const char* text : {"[1:2000000000]", "[0:2147483647]", "[-2147483648:2147483647]",
                             "[1:600000 600001:1200000]"}) {
        EXPECT_THROW(IndexList{QString::fromUtf8(text)}, std::invalid_argument) << text;
    }
    // The top of the int range is an ordinary index.
    EXPECT_EQ(IndexList("[2147483646:2147483647]").indices(),
              std::vector<int>({2147483646, 2147483647}));
    // One million indices are accepted, while two ranges of 600000 are refused above, so the limit
    // applies to the whole list and not to a single range.
    EXPECT_EQ(IndexList("[1:1000000]").indices().size(), 1000000u);
}

}  // namespace
