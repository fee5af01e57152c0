// Engine input names in a work folder, the local engine command and run ranges.
#include "engine_runs/VeldraEngineInput.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace harlo {
namespace {

TEST(VeldraEngineInput, NamesFollowTheProjectInTheWorkFolder) {
    const struct {
        const char* project;
        const char* input;
    } cases[] = {
        {"/p/proj.harloe", "/F/veldraxml_proj.xmle"},
        {"/p/my_harlo_proj.harlo", "/F/veldraxml_my_veldra_proj.xml"},
        {"/p/a__b.harlo", "/F/veldraxml_ab.xml"},
        // "harlo" is replaced before "__" goes: my__harlo_test keeps one underscore.
        {"/p/my__harlo_test.harloe", "/F/veldraxml_myveldra_test.xmle"},
        // Only the exact suffix "harloe" is encrypted; the base stops at the first dot.
        {"/p/x.HARLOE", "/F/veldraxml_x.xml"},
        {"/p/x.v2.harloe", "/F/veldraxml_x.xmle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeldraEngineInputPath(c.project, "/F"), QString(c.input)) << c.project;
}

TEST(VeldraEngineInput, LinuxCommandPutsTheRuntimeFolderFirst) {
    const auto launch =
        LocalVeldraLaunch("/opt/run_veldra.sh /opt/runtime", "/F/in.xmle", "1:2", "3:3", true);
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->program, "/opt/run_veldra.sh");
    EXPECT_EQ(launch->arguments, (QStringList{"/opt/runtime", "/F/in.xmle", "1:2", "3:3"}));

    const auto windows =
        LocalVeldraLaunch("C:/Program Files/veldra.exe", "F/in.xmle", "1:2", "3:3", false);
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->program, "C:/Program Files/veldra.exe");
    EXPECT_EQ(windows->arguments, (QStringList{"F/in.xmle", "1:2", "3:3"}));
}

// A launcher alone is what Set Default writes: it runs with the input and ranges only.
TEST(VeldraEngineInput, LinuxLauncherAloneRunsWithoutARuntimeFolder) {
    const auto launch = LocalVeldraLaunch("/opt/run_tarsa.py", "/F/in.xmle", "1:2", "3:3", true);
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->program, "/opt/run_tarsa.py");
    EXPECT_EQ(launch->arguments, (QStringList{"/F/in.xmle", "1:2", "3:3"}));
}

// The window reads the setting as the batch runs do: runs of blanks are one separator.
TEST(VeldraEngineInput, LinuxSettingsOfMoreThanTwoWordsStartNothing) {
    for (const char* setting : {"", "   ", "/opt/run.sh /opt/runtime extra"})
        EXPECT_FALSE(LocalVeldraLaunch(setting, "in", "1:1", "1:1", true).has_value()) << setting;
    for (const char* setting :
         {"/opt/run_veldra.sh  /opt/runtime", " /opt/run_veldra.sh\t/opt/runtime "}) {
        const auto launch = LocalVeldraLaunch(setting, "in", "1:1", "1:1", true);
        ASSERT_TRUE(launch.has_value()) << setting;
        EXPECT_EQ(launch->program, "/opt/run_veldra.sh");
        EXPECT_EQ(launch->runtimeFolder, "/opt/runtime");
        EXPECT_EQ(launch->arguments, (QStringList{"/opt/runtime", "in", "1:1", "1:1"}));
    }
}

TEST(VeldraEngineInput, RangeBoundsOfOneNumberOrTwo) {
    const struct {
        const char* range;
        int first;
        int last;
    } cases[] = {{"3:4", 3, 4}, {"7", 7, 7}, {"x:2", 0, 2}, {"", 0, 0}, {"5:", 5, 0}};
    for (const auto& c : cases) {
        const RangeBounds bounds = ParseRangeBounds(c.range);
        EXPECT_EQ(bounds.first, c.first) << c.range;
        EXPECT_EQ(bounds.last, c.last) << c.range;
    }
}

}  // namespace
}  // namespace harlo
