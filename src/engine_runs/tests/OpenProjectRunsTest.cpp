// Engine input generation and tool launches over the open project of Configuration.
#include "TestSupport.h"

#include "engine_runs/ToolLaunches.h"
#include "engine_runs/VeldraCommand.h"
#include "framework/tests/ConfigurationTestSupport.h"
#include "framework/tests/support/ConverterInstall.h"

#include <QFile>
#include <QFileInfo>

namespace harlo {
namespace {

// The dovel engine is named twice: dovel.sh for runs on this machine, and for the farm a script
// followed by its runtime folder. The tests below tell by the value which of the two was used.
const QString kProject = QStringLiteral(
    "<HARLO columns=\"1\"><environment veldra_workdir=\"work\" dovel=\"dovel.sh\">"
    "<linux_tolvar linux_work_directory=\"/home/u/farm\" dovel=\"/site/run_dovel.sh /site/rt\"/>"
    "</environment><simulation/><topology><component name=\"TX\" type=\"TX\"/><component "
    "name=\"RX\" type=\"RX\"/></topology></HARLO>");

class OpenProjectRunsTest : public testing_support::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(install_.isValid());
        ASSERT_TRUE(Open(WriteProject("link.harloe", kProject))) << lines_.join("").toStdString();
        // The cache root is moved into the test folder so that nothing lands in the user's real
        // cache. The old value is kept because an unset variable and an empty one are restored
        // differently.
        if (hadXdg_) oldXdg_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", PathOf("cache").toUtf8());
    }
    void TearDown() override {
        if (hadXdg_)
            qputenv("XDG_CACHE_HOME", oldXdg_);
        else
            qunsetenv("XDG_CACHE_HOME");
        ConfigurationTest::TearDown();
    }
    ConverterInstall install_;
    // This initializer runs when the fixture is built, before SetUp changes the variable, so it
    // sees the caller's state.
    bool hadXdg_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    QByteArray oldXdg_;
};

TEST_F(OpenProjectRunsTest, GeneratedInputIsConvertedPrivatelyAndRewrittenForTheFarm) {
    veldra::VeldraCommand command;
    command.setLogger(log_);
    // This is the path as the farm will see it. GenerateInputFile returns a pair: the file written
    // locally, and this path unchanged as its place on the farm.
    command.SetInputFile("/home/u/farm/results/link.xml");
    command.SetInputFileExtension("xml");
    const auto files = command.GenerateInputFile("/home/u/farm");
    // Named after the project, but not beside it, where link.xml may be the user's own file.
    ASSERT_EQ(QFileInfo(files.first).fileName(), "link.xml") << lines_.join("").toStdString();
    // The generated file has the expected name but must be in another folder, and no link.xml may
    // appear beside the project.
    EXPECT_NE(QFileInfo(files.first).absoluteFilePath(), PathOf("link.xml"));
    EXPECT_FALSE(QFileInfo::exists(PathOf("link.xml")));
    EXPECT_EQ(files.second, "/home/u/farm/results/link.xml");
    QDomDocument input;
    int mode = kReadDetect;
    ASSERT_TRUE(ReadXmlFile(files.first, log_, input, mode));
    // The xml extension asks for a plain file; the work directory entered in it shows that the
    // Linux rewrite was applied as well.
    EXPECT_EQ(mode, kReadPlain);
    EXPECT_EQ(input.documentElement().firstChildElement("simulation").attribute("workdir"),
              "/home/u/farm");
}

TEST_F(OpenProjectRunsTest, ToolLaunchesReadTheOpenProject) {
    // The farm setting's runtime folder reaches the tool where project engines are allowed.
    {
        QFile ini(PathOf("harlo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // This switch has to be on for the runtime folder named in the project to be used.
        ini.write("[engines]\nallow_project_engines=true\n");
    }
    qputenv("HARLO_SETTINGS_FILE", PathOf("harlo.ini").toUtf8());
    QObject owner;
    ExternalProcess process(&owner);
    PrepareORLA(&process, "line.xml", PathOf("t.tab"), log_, QString());
    // "/site/rt" is the second word of the farm's dovel setting and comes ahead of the input file.
    EXPECT_EQ(process.arguments(), (QStringList{"/site/rt", "line.xml"}));
    // The cache folder follows XDG_CACHE_HOME, which SetUp has pointed into the test folder.
    EXPECT_EQ(process.environment().value("ZVRT_CACHE_ROOT"), PathOf("cache") + "/harlo/zvrt");

    // "~" is the project's engine work folder.
    ASSERT_TRUE(QDir().mkpath(PathOf("work/defs")));
    QFile definition(PathOf("work/defs/line.xml"));
    ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
    definition.write("<TL><Definition modelname=\"m50\"/></TL>");
    definition.close();
    // "~/defs/line.xml" is found as work/defs/line.xml. The model name inside it, m50, names the
    // output file in an ORLA_Output folder beside the definition, so "fallback" is not used.
    EXPECT_EQ(prepareOrlaOutputFile("~/defs/line.xml", "fallback", false, log_),
              PathOf("work/defs/ORLA_Output/m50.tab"));

    // The synthesis engine is the environment's `dovel`, run in the work directory.
    auto* dovel = startDovelProcess("in", "out", {}, {}, "Channel synthesis", log_, QString());
    ASSERT_NE(dovel, nullptr);
    // The local setting is taken here, not the farm's script of the same attribute name.
    EXPECT_EQ(dovel->program(), "dovel.sh");
    EXPECT_EQ(dovel->workingDirectory(), config_->workDirectory());
    qunsetenv("HARLO_SETTINGS_FILE");
}

}  // namespace
}  // namespace harlo
