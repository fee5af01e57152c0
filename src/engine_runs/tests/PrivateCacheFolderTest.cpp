/*
 * Runs PrivateCacheFolder against real folders and checks the path it returns and the permissions
 * left on disk. Each test first arranges the environment and any existing folders below its own
 * temporary directory, then makes the call. The environment belongs to the whole process, so the
 * fixture saves it on construction and puts it back after each test.
 */
#include "engine_runs/PrivateCacheFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace harlo {
namespace {

// Points XDG_CACHE_HOME (and HOME) at fresh folders for one test, restored afterwards.
struct CacheEnvironment : ::testing::Test {
    QTemporaryDir dir;
    QByteArray oldXdg = qgetenv("XDG_CACHE_HOME");
    QByteArray oldHome = qgetenv("HOME");
    // qgetenv gives an empty array for both an unset and an empty variable, so this flag tells
    // TearDown whether to restore or unset.
    bool hadXdg = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    void SetUp() override { qputenv("XDG_CACHE_HOME", (dir.path() + "/xdg").toUtf8()); }
    void TearDown() override {
        if (hadXdg)
            qputenv("XDG_CACHE_HOME", oldXdg);
        else
            qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", oldHome);
    }
    static mode_t Mode(const QString& path) {
        struct stat info {};
        // lstat does not follow a link, so a link to a folder would fail the S_ISDIR check.
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode;
    }
};

TEST_F(CacheEnvironment, MakesAPrivateFolderUnderTheUserCache) {
    QString problem;
    const QString folder = PrivateCacheFolder("zvrt", &problem);
    EXPECT_EQ(folder, dir.path() + "/xdg/harlo/zvrt") << problem.toStdString();
    EXPECT_TRUE(S_ISDIR(Mode(folder)));
    EXPECT_EQ(Mode(folder) & 0777, 0700u);
    EXPECT_EQ(Mode(dir.path() + "/xdg/harlo") & 0777, 0700u);
    // A second call accepts its own folder.
    EXPECT_EQ(PrivateCacheFolder("zvrt", &problem), folder);
}

TEST_F(CacheEnvironment, FallsBackToHomeCacheAndTightensAnOpenFolderOfOurs) {
    // SetUp has set this variable, and the home fallback is reached only without it.
    qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", (dir.path() + "/home").toUtf8());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/home/.cache/harlo/zvrt"));
    ::chmod(QFile::encodeName(dir.path() + "/home/.cache/harlo/zvrt").constData(), 0777);
    QString problem;
    const QString folder = PrivateCacheFolder("zvrt", &problem);
    EXPECT_EQ(folder, dir.path() + "/home/.cache/harlo/zvrt") << problem.toStdString();
    EXPECT_EQ(Mode(folder) & 0777, 0700u);
}

TEST_F(CacheEnvironment, RefusesAPlantedLinkOrABadName) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/xdg/harlo"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/elsewhere"));
    // The target is a real folder, so only looking at the link itself can reveal it.
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", dir.path() + "/xdg/harlo/zvrt"));
    QString problem;
    EXPECT_EQ(PrivateCacheFolder("zvrt", &problem), QString());
    EXPECT_TRUE(problem.contains("not a plain folder")) << problem.toStdString();

    for (const char* name : {"", "..", "a/b"}) {
        // Drops the message of the previous case, which would otherwise satisfy the last check.
        problem.clear();
        EXPECT_EQ(PrivateCacheFolder(name, &problem), QString()) << name;
        EXPECT_FALSE(problem.isEmpty());
    }
}

}  // namespace
}  // namespace harlo
