// A pending file is made in a folder of the program's own and says why it could not be put in
// place.

#include "ChildProcess.h"
#include "PendingFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

TEST(PendingFileTest, CommitsIntoPlaceAndLeavesNoFolderBehind) {
    const std::string dir = makeTempDir();
    PendingFile file(dir + "/m.lcf");
    ASSERT_TRUE(file.isValid());
    EXPECT_NE(file.temporaryPath().find("/.m.lcf.orlaRun-pending-"), std::string::npos)
        << file.temporaryPath();
    std::fputs("model\n", file.file());
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(file.failure(), "");
    EXPECT_EQ(readFile(dir + "/m.lcf"), "model\n");
    EXPECT_EQ(entriesIn(dir), std::vector<std::string>{"m.lcf"});
}

// A file system that takes no more (here a file-size limit whose signal is ignored) fails the
// commit with the system's reason, and nothing is in place.
TEST(PendingFileTest, FailedWriteGivesTheSystemsReason) {
    const std::string dir = makeTempDir();
    const ChildResult r = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        PendingFile file(dir + "/m.lcf");
        if (!file.isValid()) _exit(2);
        for (int i = 0; i < 1000; ++i) std::fputs("L1,1=   3.01634140e+00\n", file.file());
        if (file.commit()) _exit(3);
        std::printf("%s", file.failure().c_str());
        std::fflush(stdout);
        _exit(0);
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "File too large: the file-size limit (ulimit -f) is 4096 bytes");
    EXPECT_EQ(entriesIn(dir), std::vector<std::string>{});
}

}  // namespace
