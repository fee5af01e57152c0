// Where orlaRun's outputs go when their names are not plain files: the log never reaches another
// file through a link or a second name, a FIFO never holds the run, and a standard output whose
// reader went away costs the progress text only, never the model.

#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string microstrip() {
    std::string text = readFile(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    const size_t at = text.find("1e6 1e10 41");
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, 11, "1e9 1e9 1");
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A run that would wait on a FIFO for ever ends by this alarm instead, and the test fails.
void boundTheRun() {
    alarm(30);
}

struct LogCase {
    const char* name;
    const char* made;  // what stands under L.log
    const char* reason;
};

// The run is refused before it reads a line, with the log's name and why; what the name leads
// to keeps every byte.
TEST(OrlaRunOutputTargets, LogThatIsNoFileOfItsOwnIsRefusedAndWhatItLeadsToKept) {
    const LogCase cases[] = {
        {"Symlink", "symlink", "it is a symbolic link"},
        {"HardLink", "hardlink", "it is a file with 2 names, hard links"},
        {"LinkToStdout", "stdout", "it is a symbolic link"},
        {"Fifo", "fifo", "it is a FIFO"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = makeTempDir();
        writeFile(dir + "/m.imp", microstrip());
        const std::string victim = dir + "/victim.txt";
        writeFile(victim, "the user's own lines\n");
        const std::string log = dir + "/L.log";
        const std::string kind = c.made;
        if (kind == "symlink") {
            ASSERT_EQ(symlink("victim.txt", log.c_str()), 0);
        }
        if (kind == "hardlink") {
            ASSERT_EQ(link(victim.c_str(), log.c_str()), 0);
        }
        if (kind == "stdout") {
            ASSERT_EQ(symlink("/dev/stdout", log.c_str()), 0);
        }
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        }
        // Standard output appends to the victim, as "orlaRun ... >> victim.txt" does.
        const ChildResult r = runOrlaRun({"m.imp", "-q", "-f", "L"}, dir, [&] {
            boundTheRun();
            const int fd = open(victim.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0) dup2(fd, STDOUT_FILENO);
        });
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 255);
        EXPECT_TRUE(contains(r.err, "Can't open file L.log to write (" + std::string(c.reason)))
            << r.err;
        EXPECT_EQ(readFile(victim), "the user's own lines\n");
        EXPECT_FALSE(fileExists(dir + "/L.lcf"));
    }
}

// "orlaRun m.imp | head -1": the reader is gone before the first progress line.
TEST(OrlaRunOutputTargets, ClosedStandardOutputStillGivesTheModel) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/m.imp", microstrip());
    const ChildResult r = runOrlaRun({"m.imp"}, dir, [] {
        boundTheRun();
        int fds[2];
        if (pipe(fds) != 0) _exit(121);
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
    });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(contains(readFile(dir + "/m.lcf"), "C1,1"));
    EXPECT_TRUE(contains(readFile(dir + "/m.log"), "Modeling has finished"));
    EXPECT_EQ(entriesIn(dir), (std::vector<std::string>{"m.imp", "m.lcf", "m.log"}));
}

}  // namespace
