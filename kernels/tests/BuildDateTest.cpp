/*
 * Calls zvx_build_date through a host and checks the two texts it returns, a date and a time. One
 * test checks their shape with and without inputs, another turns them into epoch seconds and
 * compares these with the modification time of the kernel's own file, and the last varies the
 * number of requested outputs. The comparison needs build and test to share a local time zone,
 * since the texts carry none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "KernelHarness.h"

using namespace zvx_test;

namespace {

// Compiler date and time ("Apr 15 2020", "10:18:29", local time) as seconds since the epoch.
time_t parseBuildStamp(const std::string& date, const std::string& time) {
    static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::tm tm{};
    // The names are packed three letters each, so offset / 3 is the zero-based month: "Apr" is
    // found at 9, which gives 3.
    tm.tm_mon = static_cast<int>(std::string(months).find(date.substr(0, 3)) / 3);
    // Days below 10 are padded with a space, as in "Apr  5 2020"; stoi skips it.
    tm.tm_mday = std::stoi(date.substr(4, 2));
    tm.tm_year = std::stoi(date.substr(7, 4)) - 1900;
    tm.tm_hour = std::stoi(time.substr(0, 2));
    tm.tm_min = std::stoi(time.substr(3, 2));
    tm.tm_sec = std::stoi(time.substr(6, 2));
    // A negative value lets mktime decide whether daylight saving applied; a fixed 0 would shift
    // summer stamps by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(BuildDate, ReturnsCompilerDateAndTimeWhateverTheInputs) {
    auto kernel = loadKernel("zvx_build_date");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    Inputs some;
    some.add(scalar(3)).add(matrix(1, 2, {1, 2}));
    for (const Inputs* inputs :
         {static_cast<const Inputs*>(nullptr), static_cast<const Inputs*>(&some)}) {
        zorvic::CallResult r = kernel->call(
            host, 2, inputs ? inputs->pointers() : std::vector<const zorvic::Array*>{});
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(r.outputs.size(), 2u);
        ASSERT_TRUE(r.outputs[0] && r.outputs[1]);
        EXPECT_EQ(r.outputs[0]->classId(), zvCHAR_CLASS);
        std::string date = r.outputs[0]->text();
        std::string time = r.outputs[1]->text();
        EXPECT_TRUE(std::regex_match(date, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                                      "Nov|Dec) [ 123][0-9] [0-9]{4}")))
            << date;
        EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << time;
    }
}

TEST(BuildDate, StampIsWhenTheLibraryWasBuilt) {
    auto kernel = loadKernel("zvx_build_date");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    zorvic::CallResult r = kernel->call(host, 2, {});
    ASSERT_TRUE(r.ok);
    struct stat info {};
    ASSERT_EQ(stat(kernelPath("zvx_build_date").c_str(), &info), 0);
    time_t built = parseBuildStamp(r.outputs[0]->text(), r.outputs[1]->text());
    // Compiled before the file was linked, and not long before (an edit of the gateway
    // recompiles it).
    EXPECT_LE(built, info.st_mtime + 2);
    EXPECT_GT(built, info.st_mtime - 30 * 24 * 3600);
}

TEST(BuildDate, OneRequestedOutputGetsOnlyTheDate) {
    auto kernel = loadKernel("zvx_build_date");
    ASSERT_TRUE(kernel);
    zorvic::Host host;
    for (int nlhs : {0, 1}) {
        zorvic::CallResult r = kernel->call(host, nlhs, {});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.outputs.size(), 1u);  // the one slot the host always offers
        ASSERT_TRUE(r.outputs[0]);
        // Month, day and year with two separators: 3 + 1 + 2 + 1 + 4 = 11.
        EXPECT_EQ(r.outputs[0]->text().size(), 11u);
    }
}
