// The text of the one box a project that cannot be opened gets: the failure, then the reasons
// in the order the log has them.
#include "mainwindow/OpenAttemptLogger.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace harlo {
namespace {

TEST(OpenFailureText, TheReasonsFollowTheFailureInTheLogsOrder) {
    const QString parse =
        "Invalid XML structure in file /p/x.harlo: error occurred at line 1 column 1";
    const QString why = "/p/x.harlo: the file is empty.";
    const struct {
        QStringList reasons;
        QStringList lines;  // after the failure and the blank line
    } cases[] = {
        {{why, parse}, {why, parse}},
        // As the converter reports them, with their level.
        {{"ERROR: " + why, "ERROR: " + parse}, {"ERROR: " + why, "ERROR: " + parse}},
        // A parse error alone is the reason; the file is named already.
        {{parse}, {parse}},
        // Nothing names the file: its path leads.
        {{"out of memory"}, {"/p/x.harlo", "out of memory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasons.join(" | ").toStdString());
        EXPECT_EQ(OpenFailureText("Can't open the file.", "/p/x.harlo", c.reasons),
                  "Can't open the file.\n\n" + c.lines.join('\n'));
    }
}

}  // namespace
}  // namespace harlo
