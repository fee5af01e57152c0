/*
 * Tests the usage reports over the loopback interface. A test opens a UDP listener on a free port,
 * directs the sender to it through environment variables, and splits the datagram that arrives
 * into its 13 fields. Where nothing may be sent, it waits for the listener to time out. The OSPREY
 * and QVZ senders have separate variables and trim their fields differently. Both depend on
 * process-wide state, so the fixture clears the variables and the QVZ bypass before each test.
 */
#include "UsageReport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The user field is the login name of the user the process runs as.
std::string loginNameOfThisProcess() {
    // Looked up by effective user ID, so the expected name does not depend on USER or LOGNAME in
    // the environment.
    const passwd* p = getpwuid(geteuid());
    EXPECT_NE(p, nullptr);
    return p != nullptr ? p->pw_name : "";
}

}  // namespace

namespace {

// A UDP listener on 127.0.0.1 at a free port; the only receiver these tests ever send to.
class Listener {
public:
    Listener() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so bind picks a free one; getsockname then reads
        // back which, and tests running side by side do not collide.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    // The next datagram, or empty after the timeout.
    std::string receive(int timeoutMs = 300) {
        // Polling first keeps recv from blocking for good when no datagram comes. A timeout and an
        // error both return the empty string.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return "";
        char buf[2048];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }

private:
    int fd_;
    int port_ = 0;
};

// Empty fields are kept, so n separators give n + 1 fields and positions stay fixed; an empty
// record gives one empty field. The separator must not be empty, or the search would never
// advance.
std::vector<std::string> fields(const std::string& record, const std::string& separator = "\t") {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t next = record.find(separator, at);
        // For the last field next is npos, which makes the length very large; substr clips it to
        // the end of the record.
        out.push_back(record.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + separator.size();
    }
    return out;
}

class UsageReportTest : public ::testing::Test {
protected:
    // Variables set by the developer's shell or by an earlier test would change where reports go,
    // so they are removed here; a test may leave its own set.
    void SetUp() override {
        for (const char* v : {"NO_OSPREY", "OSPREY_DIRECT_SERVER_IP", "OSPREY_DIRECT_PORT", "PROJ_MONITOR_NAME",
                              "LM_PROJECT", "PROJECT", "QVZ_NO_LOG", "QVZ_LOG_DEBUG", "QVZ_LOG_SERVER",
                              "QVZ_LOG_PORT", "OSPREY_DEBUG"})
            unsetenv(v);
        // The bypass lasts across calls within the process, so a test that triggers it would
        // otherwise silence the QVZ tests after it.
        resetQvzBypass();
    }
    void pointAt(const Listener& l) {
        setenv("OSPREY_DIRECT_SERVER_IP", "127.0.0.1", 1);
        setenv("OSPREY_DIRECT_PORT", std::to_string(l.port()).c_str(), 1);
    }
};

TEST_F(UsageReportTest, ListenerReceivesTheCleanedRecord) {
    Listener l;
    pointAt(l);
    setenv("LM_PROJECT", "alpha_beta", 1);
    const std::string version(40, 'v');
    // Blanks, braces and parentheses are dropped: "OR LA{x}" arrives as ORLAx and "INDUCT:CUBE
    // (v2)" as INDUCT:CUBEv2.
    EXPECT_EQ(usageReportFeature("OR LA{x}", version.c_str(), "INDUCT:CUBE (v2)"), 0);
    const std::vector<std::string> f = fields(l.receive());
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[2], "ORLAx");
    // Of the 40 characters the record carries 30.
    EXPECT_EQ(f[3], std::string(30, 'v'));
    EXPECT_EQ(f[4], loginNameOfThisProcess().substr(0, 10));
    EXPECT_EQ(f[6], "7");
    EXPECT_EQ(f[8], "0");
    EXPECT_EQ(f[9], "alpha_beta");
    EXPECT_EQ(f[10], "INDUCT:CUBEv2");
    EXPECT_EQ(f[11], "");
    EXPECT_EQ(f[12], "3.0");
    EXPECT_EQ(fields(f[1], " ").size(), 6u);  // the date keeps its blanks
    EXPECT_EQ(f[0].find(' '), std::string::npos);
}

TEST_F(UsageReportTest, NothingIsSentWhenSwitchedOffOrUnconfigured) {
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        int result;
    };
    // A null value means the variable is removed. Being switched off counts as success, 0, while
    // an absent or unusable address gives 1.
    const Case cases[] = {
        {"NoOsprey", "NO_OSPREY", "1", 0},
        {"NoAddress", "OSPREY_DIRECT_SERVER_IP", nullptr, 1},
        {"NotDotted", "OSPREY_DIRECT_SERVER_IP", "report.server", 1},
        {"ZeroAddress", "OSPREY_DIRECT_SERVER_IP", "0.0.0.0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener l;
        // Sets a working address first, so the one variable changed below is the only reason for
        // the silence.
        pointAt(l);
        if (c.value != nullptr)
            setenv(c.variable, c.value, 1);
        else
            unsetenv(c.variable);
        EXPECT_EQ(usageReport("ORLA", "19.1.0"), c.result);
        EXPECT_EQ(l.receive(150), "");
        // Left set, the switch would also silence the later cases and hide their own results; the
        // address is set afresh by pointAt.
        unsetenv("NO_OSPREY");
    }
}

TEST_F(UsageReportTest, DebugFileRecordsTheSendingAndTheSwitch) {
    Listener l;
    pointAt(l);
    char path[] = "/tmp/orla_osprey_debug_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("OSPREY_DEBUG", path, 1);
    usageReportFeature("ORLA", "19.1.0", "INDUCT:CUBE");
    // An empty value is enough: the variable only has to exist. The second report must add to the
    // debug file, since the text of the first is looked for as well.
    setenv("NO_OSPREY", "", 1);
    usageReport("ORLA", "19.1.0");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Removed before the expectations, so the file is gone even when one of them fails.
    std::remove(path);
    EXPECT_NE(text.str().find("Feature=INDUCT:CUBE\nTag=\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("...OK\n"), std::string::npos);
    EXPECT_NE(text.str().find("Sending is disabled by env. var NO_OSPREY\n"), std::string::npos);
}

TEST_F(UsageReportTest, EmptyToolOrFeatureStopsTheReport) {
    Listener l;
    pointAt(l);
    // "{ }" consists only of characters that cleaning removes, so the tool name ends up empty. A
    // null feature is treated like an empty one.
    EXPECT_EQ(usageReport("{ }", "1"), 1);
    EXPECT_EQ(usageReportFeature("ORLA", "1", ""), 1);
    EXPECT_EQ(usageReportFeature("ORLA", "1", nullptr), 1);
    EXPECT_EQ(l.receive(150), "");
}

TEST_F(UsageReportTest, CleaningRemovesBlanksBracesAndUnprintables) {
    // Both bytes of the UTF-8 letter go, and so does the #, although it is printable.
    EXPECT_EQ(cleanUsageField("jo {doe}\t\x01\xc3\xa9#x"), "jodoex");
    // The second argument keeps the blanks, as the date field needs.
    EXPECT_EQ(cleanUsageField("2026 1 2", true), "2026 1 2");
}

TEST_F(UsageReportTest, QvzDebugPrintsInsteadOfSending) {
    Listener l;
    setenv("QVZ_LOG_SERVER", "127.0.0.1", 1);
    setenv("QVZ_LOG_PORT", std::to_string(l.port()).c_str(), 1);
    setenv("QVZ_LOG_DEBUG", "1", 1);
    setenv("LM_PROJECT", "alpha_beta", 1);
    // The QVZ record keeps the last 30 characters of a long version, so the ten leading a's are
    // lost; the other report keeps the first 30.
    const std::string version = std::string(10, 'a') + std::string(30, 'b');
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlyLogUsage("quillet", version.c_str()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("QVZLOG: Would have sent ", 0), 0u);
    // The prefix is 24 characters long; after it the printed record uses -X- where the datagram
    // has tabs.
    const std::vector<std::string> f = fields(out.substr(24), "-X-");
    ASSERT_GE(f.size(), 13u);
    EXPECT_EQ(f[2], "quillet");
    EXPECT_EQ(f[3], std::string(30, 'b'));
    // Here the login name is whole, not cut to ten characters, and of alpha_beta only the part
    // after the underscore is reported.
    EXPECT_EQ(f[4], loginNameOfThisProcess());
    EXPECT_EQ(f[9], "beta");
    EXPECT_EQ(l.receive(150), "");

    // With debug off the same call goes to the listener.
    unsetenv("QVZ_LOG_DEBUG");
    EXPECT_EQ(tlyLogUsage("quillet", "13.4.0"), 0);
    EXPECT_EQ(fields(l.receive()).size(), 13u);
    // The tool name "bypass" switches sending off for the calls that follow: the next one, valid
    // by itself, returns 1 and nothing arrives.
    EXPECT_EQ(tlyLogUsage("bypass", "1"), 1);
    EXPECT_EQ(tlyLogUsage("quillet", "13.4.0"), 1);
    EXPECT_EQ(l.receive(150), "");
}

TEST_F(UsageReportTest, ShortenedPathAndProject) {
    // The part before the first colon is cut to 4 characters and the rest to 64; later colons
    // belong to the rest. Without a colon the result is empty.
    EXPECT_EQ(tlyShortenPath("abcdef:x:y"), "abcd:x:y");
    EXPECT_EQ(tlyShortenPath("nocolon"), "");
    EXPECT_EQ(tlyShortenPath("a:" + std::string(70, 'p')), "a:" + std::string(64, 'p'));
    setenv("PROJECT", "plain", 1);
    // A project name without an underscore is used whole.
    EXPECT_EQ(qvzLog(false), "plain");
    setenv("PROJ_MONITOR_NAME", "mon", 1);
    // PROJECT is still set at this point, so PROJ_MONITOR_NAME takes precedence over it.
    EXPECT_EQ(qvzLog(false), "mon");
}

}  // namespace
