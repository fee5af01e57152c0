/*
 * Checks how paths are made absolute or relative, tidied, numbered and looked up under the
 * installation roots. The lookups depend on state shared by the whole process, an environment
 * variable and a property of the application object, so each of those tests sets what it needs and
 * the fixture clears both afterwards. A last test covers reading elements and their index from
 * XML.
 */
#include "framework/PathHelpers.h"
#include "framework/XmlHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace harlo {
namespace {

// A path that starts with the install variable is returned untouched, even its "bin/..", and an
// empty path stays empty instead of becoming the base. Other relative paths are joined to the base
// and cleaned: "/base/dir" with "../f.xml" gives "/base/f.xml".
TEST(PathHelpers, MakeAbsolutePath) {
    const struct {
        const char* path;
        const char* base;
        const char* expected;
    } cases[] = {
        {"%HARLO_INSTALL_DIR%/bin/../x", "/base", "%HARLO_INSTALL_DIR%/bin/../x"},
        {"/a/b/../c//d", "/base", "/a/c/d"},
        {"", "/base", ""},
        {"sub/../f.xml", "/base/dir", "/base/dir/f.xml"},
        {"../f.xml", "/base/dir", "/base/f.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeAbsolutePath(c.path, c.base), c.expected) << c.path;
}

// Only absolute paths are converted; a relative one comes back as it is, uncleaned. From
// "/base/dir" to "/other/f.xml" the way leads up two folders.
TEST(PathHelpers, MakeRelativePath) {
    const struct {
        const char* path;
        const char* base;
        const char* expected;
    } cases[] = {
        {"", "/base", ""},
        {"already/../rel", "/base", "already/../rel"},
        {"/base/dir/f.xml", "/base", "dir/f.xml"},
        {"/other/f.xml", "/base/dir", "../../other/f.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeRelativePath(c.path, c.base), c.expected) << c.path;
}

TEST(PathHelpers, CollapseRepeatedSlashesKeepsALeadingDouble) {
    EXPECT_EQ(CollapseRepeatedSlashes("//host//share///f"), "//host/share/f");
    EXPECT_EQ(CollapseRepeatedSlashes("a//b"), "a/b");
    // Only the first two slashes of a leading run survive, as a network path needs them; runs
    // further on shrink to one.
    EXPECT_EQ(CollapseRepeatedSlashes("///x"), "//x");
    EXPECT_EQ(CollapseRepeatedSlashes(""), "");
}

TEST(PathHelpers, InsertIndexBeforeSuffix) {
    EXPECT_EQ(InsertIndexBeforeSuffix("sweep.csv", 3), "sweep_3.csv");
    // Only the last suffix counts, so the index lands before ".gz", and the dot in the folder name
    // "a.b" is left alone.
    EXPECT_EQ(InsertIndexBeforeSuffix("/w/a.b/run.tar.gz", 12), "/w/a.b/run.tar_12.gz");
}

TEST(PathHelpers, IsRunningOnLinux) {
    EXPECT_TRUE(IsRunningOnLinux());
}

class ResolveInstallPathTest : public ::testing::Test {
protected:
    // Runs even when a test fails, so a root set by one test cannot change where the next one
    // looks.
    void TearDown() override {
        qunsetenv("HARLO_INSTALL_DIR");
        qApp->setProperty("cwd_on_start", QVariant());
    }
    QStringList lines_;
    StringListPrefixLogger log_{5, &lines_};
};

TEST_F(ResolveInstallPathTest, RootsAreTriedInOrder) {
    // <program folder>/.. first: the build folder holds the tests folder itself.
    const QString programRoot = QCoreApplication::applicationDirPath() + "/..";
    // The quotes around the name are removed before the lookup, and the result has no ".." left in
    // it.
    EXPECT_EQ(ResolveInstallPath("\"tests\"", &log_), QDir::cleanPath(programRoot + "/tests"));

    QTemporaryDir install;
    ASSERT_TRUE(QDir(install.path()).mkpath("etc_b"));
    qputenv("HARLO_INSTALL_DIR", install.path().toLocal8Bit());
    EXPECT_EQ(ResolveInstallPath("etc_b", nullptr), install.filePath("etc_b"));
    EXPECT_TRUE(lines_.isEmpty());
}

// A file beside the folder the program was started in is anybody's: a template or licence
// planted there is never taken, whichever of the two lookups asks.
TEST_F(ResolveInstallPathTest, TheStartFoldersParentIsNoInstallation) {
    QTemporaryDir start;
    ASSERT_TRUE(QDir(start.path()).mkpath("cwd/../etc_a"));
    qApp->setProperty("cwd_on_start", start.filePath("cwd"));
    EXPECT_EQ(ResolveInstallPath("etc_a", nullptr), QString());
    // Both lookups are asked, because each must refuse the folder that lies beside the start
    // folder.
    EXPECT_EQ(ResolveInstalledProgramPath("etc_a", nullptr), QString());
}

TEST_F(ResolveInstallPathTest, NotFoundListsTheRootsResolved) {
    EXPECT_EQ(ResolveInstallPath("no/such/thing", &log_), QString());
    EXPECT_EQ(lines_, QStringList{"ERROR: Failed to find requested path under HARLO install "
                                  "folder: no/such/thing is in none of:\n" +
                                  QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") +
                                  "\n/ (HARLO_INSTALL_DIR is not set)\n"});
    EXPECT_FALSE(lines_.join("").contains("/.."));
    EXPECT_EQ(ResolveInstallPath("no/such/thing", nullptr), QString());
}

TEST_F(ResolveInstallPathTest, UnsetInstallDirMeansTheRootFolder) {
    // Third candidate with HARLO_INSTALL_DIR unset is "/" + the path.
    QTemporaryDir start;
    qApp->setProperty("cwd_on_start", start.filePath("cwd"));
    // On Linux /proc/self is a link to the folder of the running process. The result keeps the
    // link's name and does not follow it.
    EXPECT_EQ(ResolveInstallPath("proc/self", nullptr), "/proc/self");
}

TEST(XmlHelpers, DomNodeToStringAndGuiIndex) {
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<HARLO><param gui_index=\"17\"><column no=\"1\"/></param>"
        "<param name=\"b\" gui_index=\"x\"/><param name=\"c\"/></HARLO>")));
    const QDomNodeList params = doc.elementsByTagName("param");
    // One attribute per element: Qt 5 writes attributes in hash order.
    EXPECT_EQ(DomNodeToString(params.at(0)),
              "<param gui_index=\"17\">\n <column no=\"1\"/>\n</param>\n");
    EXPECT_EQ(guiIndexOf(params.at(0)), 17);
    // An index that is present but not a number gives 0, while a missing attribute or a null node
    // gives -1, so 0 must not be read as absent.
    EXPECT_EQ(guiIndexOf(params.at(1)), 0);
    EXPECT_EQ(guiIndexOf(params.at(2)), -1);
    EXPECT_EQ(guiIndexOf(QDomNode()), -1);
}

}  // namespace
}  // namespace harlo
