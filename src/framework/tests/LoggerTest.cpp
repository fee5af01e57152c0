/*
 * Checks which messages a logger lets through and in what form they come out. The tests take a
 * sink from a level accessor, write through it, and compare a string list or the captured console
 * streams with the expected text. The last two follow the ownership of a logger that is handed to
 * a LoggableObject and later replaced.
 */
#include "framework/LoggableObject.h"
#include "framework/Logger.h"

#include <gtest/gtest.h>

#include <functional>

namespace harlo {
namespace {

// The level accessors of a logger in the order of their numbers.
const std::function<LoggerSink*(const Logger&)> kLevels[] = {
    &Logger::fatal, &Logger::error, &Logger::warning,
    &Logger::info,  &Logger::debug, &Logger::trace,
};

TEST(Logger, VerbosityDecidesWhichLevelsPass) {
    struct Case {
        int verbosity;
        QStringList expected;
    };
    const Case cases[] = {
        {-1, {}},
        {0, {"FATAL: 0"}},
        {3, {"FATAL: 0", "ERROR: 1", "WARNING: 2", "INFO: 3"}},
        {5, {"FATAL: 0", "ERROR: 1", "WARNING: 2", "INFO: 3", "DEBUG: 4", "TRACE: 5"}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        StringListPrefixLogger logger(c.verbosity, &lines);
        // Level n passes when n is at most the verbosity: 3 records the numbers 0 to 3 and drops 4
        // and 5, and -1 drops even FATAL.
        for (int n = 0; n < Logger::kLevelCount; ++n) kLevels[n](logger)->Write(QString::number(n));
        EXPECT_EQ(lines, c.expected) << "verbosity " << c.verbosity;
    }
}

TEST(Logger, BareLoggerDropsEverythingAtAnyVerbosity) {
    Logger logger(5);
    for (const auto& level : kLevels) {
        EXPECT_NE(dynamic_cast<DevNullLoggerSink*>(level(logger)), nullptr);
    }
}

TEST(Logger, StringListKeepsPlaceholdersInTheText) {
    QStringList lines;
    StringListPrefixLogger logger(2, &lines);
    logger.warning()->Write("value %1 of %2\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "WARNING: value %1 of %2\n");
}

TEST(Logger, ConsoleErrorGoesToStderrWithOneExtraLineEnd) {
    StdoutPrefixLogger logger(3);
    // Both captures start before the first write, since text written earlier would go to the real
    // streams and be lost to the comparison.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    logger.error()->Write("text\n");
    logger.debug()->Write("dropped\n");
    logger.info()->Write("info");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The console sink adds a line end even to text that has one, so "text\n" ends in two while
    // "info" on stdout gets its single one.
    EXPECT_EQ(err, "ERROR: text\n\n");
    EXPECT_EQ(out, "INFO: info\n");
}

TEST(Logger, ConsoleLevelsHaveTheirOwnSinks) {
    StdoutPrefixLogger logger(5);
    EXPECT_NE(logger.fatal(), logger.error());
    EXPECT_NE(logger.info(), logger.debug());
}

TEST(LoggableObject, OldLoggerLivesWhileAnotherHolderKeepsIt) {
    QStringList lines;
    LoggableObject object;
    auto first = std::make_shared<StringListPrefixLogger>(3, &lines);
    object.setLogger(first);
    std::weak_ptr<Logger> watch = first;
    std::shared_ptr<Logger> holder = first;
    // From here only object and holder own the logger. Keeping first as well would stop watch from
    // expiring at the end.
    first.reset();
    object.setLogger(std::make_shared<DevNullLogger>());
    ASSERT_FALSE(watch.expired());
    holder->error()->Write("still here");
    EXPECT_EQ(lines, QStringList{"ERROR: still here"});
    holder.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(LoggableObject, StartsWithADiscardAllLogger) {
    LoggableObject object;
    ASSERT_NE(object.logger(), nullptr);
    EXPECT_EQ(object.logger()->verbosity(), -1);
}

}  // namespace
}  // namespace harlo
