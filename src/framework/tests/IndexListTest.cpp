#include "framework/IndexList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(IndexList, ExpandsRangesAndSorts) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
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
    EXPECT_EQ(IndexList("[10 2:3]").toStringList(), QStringList({"2", "3", "10"}));
}

TEST(IndexList, RejectsBadTokensWithWholeText) {
    for (const char* text : {"[1 a]", "[1:2:3]", "[:4]", "[4:]", "[1:x]", "[1.5]"}) {
        try {
            IndexList list{QString::fromUtf8(text)};
            ADD_FAILURE() << "no exception for " << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("unsupported ZorvicArray format:") + text);
        }
    }
}

}  // namespace
