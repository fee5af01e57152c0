/*
 * Checks that a TempDir lies outside the working directory, is removed with nested and hidden
 * content when its scope ends, and differs from another one alive at the same time.
 */
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

TEST(TempDirTest, LivesUnderTheTempFolderAndGoesWithEverythingInIt) {
    std::string dir;
    std::string cwd(4096, '\0');
    ASSERT_NE(getcwd(&cwd[0], cwd.size()), nullptr);
    cwd.resize(cwd.find('\0'));
    {
        const TempDir tmp;
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        // rfind with position 0 matches only at the start, so 0 would mean a folder below the
        // working directory.
        EXPECT_NE(dir.rfind(cwd + "/", 0), 0u) << dir;
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        writeFile(dir + "/sub/a.log", "x");
        writeFile(dir + "/.hidden", "y");
        EXPECT_TRUE(fileExists(dir + "/sub/a.log"));
    }
    EXPECT_FALSE(fileExists(dir));
}

TEST(TempDirTest, TwoAreDistinct) {
    const TempDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    EXPECT_NE(a.path(), b.path());
}
