/*
 * Checks the lookup from error code to message and the frame that errorText puts around it. The
 * expected texts come from two independent sources, a few rows written here and a tab-separated
 * fixture file, while another test walks the table itself by row index to check that its codes are
 * unique. Codes outside the table must give the default text in the same frame.
 */
#include "ErrorText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

const std::string kDefault = "Unexpected error; please contact ORLA support";

std::string framed(const std::string& message) { return "\n\nORLA error: " + message + "\n"; }

TEST(ErrorTextTest, CodesMapToTheirExactTexts) {
    struct Row {
        int code;
        const char* message;
    };
    const Row rows[] = {
        {-1000, "Extraction process fails"},
        {-1031, "Floats supported with polyind:sfem* solver only"},
        {-1048, "Unsupported solver choice"},
        {-1070, "Empty conductor inputted"},
        {-1088, "Empty conductor inputted"},
        {-1200, "This GCWG mode requires an PKX build of ORLA"},
        {-2026, "Error in FDEV matrix solution initializatin"},
        {-2122, "Error in EFEM matrix solution initializatin"},
        {-2300, "orlaRun Usage error (Try -h)"},
        {-2304, "orlaRUN command line file argument missing"},
        {-2314, "orlaRun read file error"},
        {-2324, "orlaRun read file error"},
        {-2334, "Floats must follow signal/return definitions"},
        {-2602, "Use MODE 0 with INDUCTPOR, which does not support MODE 1"},
    };
    for (const Row& r : rows) EXPECT_EQ(errorText(r.code), framed(r.message)) << r.code;
}

// Every row of the table, from a fixture written out independently of the code.
TEST(ErrorTextTest, EveryCodeOfTheFixtureMapsToItsText) {
    std::ifstream in(ORLA_TEST_DIR "/error_texts.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // The code stands before the first tab and everything after it is the message.
        const int code = std::stoi(line.substr(0, tab));
        EXPECT_EQ(errorText(code), framed(line.substr(tab + 1))) << code;
        ++rows;
    }
    // Without this count an empty or shortened fixture would pass, since the loop would simply
    // check fewer rows.
    EXPECT_EQ(rows, 124);
}

TEST(ErrorTextTest, UnknownCodesGiveTheDefaultText) {
    // The list mixes negative codes that have no row with zero and positive values.
    for (int code : {-1063, -5, 0, -904, -1019, -1020, -1024, -1030, -1032, 1, -2301})
        EXPECT_EQ(errorText(code), framed(kDefault)) << code;
}

TEST(ErrorTextTest, TableHoldsEveryCodeOnceWithItsOwnText) {
    ASSERT_EQ(errorTableSize(), 124);
    std::set<int> codes;
    std::set<std::string> texts;
    for (int row = 0; row < errorTableSize(); ++row) {
        const int code = errorTableCode(row);
        EXPECT_LT(code, 0);
        codes.insert(code);
        texts.insert(errorMessage(code));
        // A code taken from the table that came back with the default text would mean that the
        // lookup misses its row.
        EXPECT_NE(errorMessage(code), kDefault) << code;
        EXPECT_EQ(errorText(code), framed(errorMessage(code)));
    }
    EXPECT_EQ(codes.size(), 124u);
    // Two fewer than the codes, because -1070 and -1088 share one text and so do -2314 and -2324.
    EXPECT_EQ(texts.size(), 122u);
}

TEST(ErrorTextTest, RepeatedCallsRebuildTheTextAfresh) {
    const std::string first = errorText(-1068);
    const std::string second = errorText(-1068);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, framed("Empty stack inputted"));
}

}  // namespace
