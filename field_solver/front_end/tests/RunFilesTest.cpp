// The files a run writes are named from the output base and the settings before anything is
// written, and none may be a file the run reads.

#include "ChildProcess.h"
#include "RunFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool names(const std::vector<RunOutput>& outputs, const std::string& path, const char* role) {
    return std::any_of(outputs.begin(), outputs.end(),
                       [&](const RunOutput& o) { return o.path == path && o.role == role; });
}

TEST(RunFilesTest, EveryFileTheSettingsAskForIsNamed) {
    ModelSettings s{};
    std::snprintf(s.processFile, sizeof s.processFile, "%s", "tech.stack");
    std::snprintf(s.model, sizeof s.model, "%s", "M");
    s.FDFILEOUTPUT = 6;
    s.mode = 20;
    RunOutputChoice choice;
    choice.logPath = "out/a.b.log";
    choice.modelPath = "out/a.b.lcf";
    choice.sfemFamily = true;
    choice.conductorCount = 2;
    const std::vector<RunOutput> out = runOutputFiles(choice, s);
    EXPECT_TRUE(names(out, "out/a.b.log", "log file"));
    EXPECT_TRUE(names(out, "out/a.b.lcf", "model file"));
    EXPECT_TRUE(names(out, "out/a.b.mlog", "mesh log"));
    EXPECT_TRUE(names(out, "out/a.b.Zc", "Zc file"));
    EXPECT_TRUE(names(out, "out/a.b.ABCD", "ABCD file"));
    // The stack summary goes into the working folder under the base's first word.
    EXPECT_TRUE(names(out, "a.stack", "stack summary"));
    EXPECT_TRUE(names(out, "_rscoeff.dat", "R-scaling file"));
    // Touchstone files only for the network kinds, one per port count the run can have.
    s.FDFILEOUTPUT = 4;
    const std::vector<RunOutput> network = runOutputFiles(choice, s);
    EXPECT_TRUE(names(network, "out/a.b.s2p", "network file"));
    EXPECT_TRUE(names(network, "out/a.b.s4p", "network file"));
    EXPECT_FALSE(names(network, "out/a.b.ABCD", "ABCD file"));
    // -g writes the model-data log and no model.
    choice.geometryOnly = true;
    const std::vector<RunOutput> geometry = runOutputFiles(choice, s);
    EXPECT_TRUE(names(geometry, "M_modelData.log", "model-data log"));
    EXPECT_FALSE(names(geometry, "out/a.b.lcf", "model file"));
}

// A process file named like the run's stack summary would be replaced by the summary.
TEST(RunFilesTest, AnOutputThatIsAnInputUnderAnyNameIsRefused) {
    const std::string dir = makeTempDir();
    writeFile(dir + "/tech.stack", "process\n");
    ASSERT_EQ(symlink("tech.stack", (dir + "/run.stack").c_str()), 0);
    const std::vector<RunOutput> outputs{{dir + "/run.log", "log file"},
                                         {dir + "/run.stack", "stack summary"}};
    std::string message;
    EXPECT_EQ(checkOutputsAreNotInputs({dir + "/run.imp", dir + "/tech.stack"}, outputs, &message),
              -2310);
    EXPECT_EQ(message, "ORLA input error: the input " + dir +
                           "/tech.stack is also the run's stack summary " + dir +
                           "/run.stack; name another output with -f\n");
    EXPECT_EQ(checkOutputsAreNotInputs({dir + "/other.stack"}, outputs, &message), 0);
}

}  // namespace
