/*
 * Runs channel preparation and synthesis over a small project built in memory, then checks the
 * project document, the results table, the log and the files on disk. Channel values are turned
 * into project XML, which Load parses into document_. Preparation fills results_ and points the
 * project at the outputs to come; synthesis then works from those same records, so it has to run
 * second. Both passes share the document, the results, the settings and the abort flag held by the
 * fixture. The last two tests call the naming and port helpers directly and need no project.
 */
#include "channel_builder/CbLocalBuild.h"
#include "channel_builder/CbResultsToProject.h"
#include "channel_builder/tests/support/ChannelFixtures.h"
#include "framework/HarloProjectXml.h"
#include "framework/VeldraProjectAccessor.h"

namespace cb_data {
namespace {

using cb_test::WriteFile;

// The defaults describe a channel that passes validation and asks for both output files, so a test
// changes just the field it is about.
struct Channel {
    QString name = "DATA_CHANNEL";
    QString active = "1";
    QString txPorts = "[1 2]";
    QString saveStep = "1";
    QString saveTouchstone = "1";
};

QString Param(const QString& component, int guiIndex, const QString& value,
              const QString& extra = {}) {
    // All four values go through one arg call, which fills the places in a single pass. With
    // chained calls, a "%1" inside a value, as in the component name "CH%1", would be taken for
    // another place to fill.
    return QStringLiteral(
               "<param name=\"p%2\" display=\"%1|p%2\" gui_index=\"%2\" %4><column "
               "no=\"1\" value=\"%3\"/></param>")
        .arg(component, QString::number(guiIndex), value, extra);
}

QString ComponentXml(const Channel& c) {
    QString xml = QStringLiteral("<component name=\"%1\" type=\"DATA_CHANNEL\">").arg(c.name);
    xml += Param(c.name, 10, "Channel file", "from_channel_builder=\"" + c.active + "\"");
    // Parameters 53 and 54 hold five entries although preparation rewrites three: "[9,9,9,9,7]"
    // becomes "[2,3,4,9,7]". The last two entries show that the remainder is kept.
    xml += Param(c.name, 52, "[%XT%]") + Param(c.name, 53, "{'a','b','c','d','e'}") +
           Param(c.name, 54, "[9,9,9,9,7]") + Param(c.name, 62, c.txPorts) +
           Param(c.name, 63, "[3 4]");
    // These start out empty, so whatever a test later finds in them was put there by the passes.
    for (int index : {50, 66, 67, 68, 69, 77, 78}) xml += Param(c.name, index, "");
    // The model file name contains %LEN%, so each split reads a different model and gets an input
    // of its own.
    xml += cb_test::DovelXml(
        {"Number of Ports=4", "Save Step .csv=" + c.saveStep,
         "Save full channel .snp=" + c.saveTouchstone,
         "Working Directory=", "Result Directory=~/cb_out"},
        "<Source type=\"Source\" row=\"0\" column=\"0\" right_used_ports=\"1 2\"/>"
        "<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"4\" "
        "filename=\"~/models/m_%LEN%.s4p\"/><Sink type=\"Sink\" row=\"-1\" column=\"-1\" "
        "left_used_ports=\"3 4\"/>");
    return xml + "</component>";
}

// Three splits, with LEN running from 1 to 3 and XT fixed at 3. The "~" in the channel's paths
// leads to the "work" folder named here, so split 2 uses work/models/m_2.s4p.
QString ProjectXml(const QList<Channel>& channels) {
    QString xml = "<HARLO columns=\"1\"><environment veldra_workdir=\"work\"/><topology>";
    for (const Channel& channel : channels) xml += ComponentXml(channel);
    return xml +
           "</topology><variables><var_list count=\"2\" value1=\"LEN\" value2=\"XT\"/>"
           "<row value1=\"1\" value2=\"3\"/><row value1=\"2\" value2=\"3\"/>"
           "<row value1=\"3\" value2=\"3\"/></variables></HARLO>";
}

class CbLocalBuildTest : public cb_test::ChannelTest {
protected:
    void SetUp() override {
        // The base class goes first because the lines after it already use Path.
        ChannelTest::SetUp();
        for (int split = 1; split <= 3; ++split)
            ASSERT_TRUE(WriteFile(Path("work/models/m_%1.s4p").arg(split),
                                  QByteArray("model ") + QByteArray::number(split)));
        record_ = Path("dovel.log");
        qputenv("DOVEL_RECORD", record_.toUtf8());
        Load({Channel()});
    }
    void TearDown() override { qunsetenv("DOVEL_RECORD"); }
    void Load(const QList<Channel>& channels) {
        document_ = cb_test::Document(ProjectXml(channels));
    }

    // The empty last argument means that no split file is merged. abort_ is passed by address, so
    // a test can set it beforehand.
    bool Prepare(int first, int last, const QString& filter = {}) {
        return CbLocalBuildPrepare(filter, &document_, first, last, settings_, log_, &abort_,
                                   results_, QString());
    }
    // Takes its work from results_ as Prepare left it, so calling it for splits that were not
    // prepared has nothing to go on.
    bool Synthesise(int first, int last, bool copy = false) {
        return CbLocalBuildSynthesise({}, &document_, first, last, settings_, log_, copy, &abort_,
                                      results_, QString());
    }
    // A new project object is made from document_ for each lookup, so the value reflects what the
    // passes wrote and not an earlier reading.
    QString Value(int guiIndex, const QString& component = "DATA_CHANNEL") {
        harlo::HarloProjectXml project(document_, log_);
        return harlo::VeldraProjectAccessor(project).ParamValue(guiIndex, component, -1, false);
    }
    QString Attribute(const QString& name, const QString& component = "DATA_CHANNEL") {
        harlo::HarloProjectXml project(document_, log_);
        return harlo::VeldraProjectAccessor(project)
            .FindParamNode(10, component)
            .toElement()
            .attribute(name);
    }
    QString SplitValue(const QString& variable, int split) {
        harlo::HarloProjectXml project(document_, log_);
        return project.splitVariablesTable()->Get(variable, split);
    }
    // Needed beside SplitValue because an empty value alone would not prove that the variable is
    // absent from the table.
    bool HasVariable(const QString& variable) {
        harlo::HarloProjectXml project(document_, log_);
        return project.splitVariablesTable()->VariableNames().count(variable) > 0;
    }

    QDomDocument document_;
    CbResultsTable results_;
    QString record_;
};

TEST_F(CbLocalBuildTest, BothPassesPointTheChannelAtEachSplitsOutputs) {
    ASSERT_TRUE(Prepare(1, 3)) << lines_.join("").toStdString();
    // The table is indexed by split number, so splits 1 to 3 need four slots and slot 0 goes
    // unused.
    ASSERT_EQ(results_.size(), 4u);
    ASSERT_EQ(results_[2].size(), 1u);
    EXPECT_EQ(results_[2][0].inputPath, Path("results/DATA_CHANNEL/cb_split_2__dovel.xml"));
    ASSERT_TRUE(Synthesise(1, 3)) << lines_.join("").toStdString();
    // One engine run per split: each split's model differs.
    EXPECT_EQ(cb_test::ReadLines(record_).size(), 3);

    // The project stores references such as %_stepResponse%, not file paths. The path for each
    // split is kept in the variables table, which is how one channel can follow a different output
    // in every split.
    const std::pair<int, QString> expected[] = {
        {10, "Channel file"},
        {50, "1"},
        {53, "{'default','default','default','d','e'}"},
        {54, "[2,3,4,9,7]"},
        {66, "%_stepResponse%"},
        {67, "{'%_stepResponse%','%_stepResponse%','%_stepResponse%'}"},
        {68, "%_cascadedSParameter%"},
        {69, "4"},
        {77, "*.csv"},
        {78, "Step response"},
    };
    for (const auto& e : expected) EXPECT_EQ(Value(e.first), e.second) << e.first;
    EXPECT_EQ(Attribute("cb_output"), "TD");
    EXPECT_EQ(Attribute("from_channel_builder"), "1");
    for (int split = 1; split <= 3; ++split) {
        EXPECT_EQ(SplitValue("_stepResponse", split), results_[split][0].stepResponsePath);
        EXPECT_EQ(SplitValue("_cascadedSParameter", split), results_[split][0].touchstonePath);
        EXPECT_TRUE(QFile::exists(results_[split][0].touchstonePath));
    }
    EXPECT_TRUE(
        Logged("INFO: Channel builder synthesis for component DATA_CHANNEL split 3 DONE.\n"));
}

TEST_F(CbLocalBuildTest, OnlyTheTouchstoneFileWantedMakesAFrequencyDomainChannel) {
    Channel channel;
    // Without the step response the channel switches from "TD" to "FD": parameter 68 gets its
    // reference, 66 and 67 stay empty, and the entries of 53 are left as loaded.
    channel.saveStep = "0";
    Load({channel});
    ASSERT_TRUE(Prepare(1, 1));
    ASSERT_TRUE(Synthesise(1, 1));
    EXPECT_EQ(Value(10), "S-parameter synthesis");
    EXPECT_EQ(Attribute("cb_output"), "FD");
    EXPECT_EQ(Value(68), "%_cascadedSParameter%");
    EXPECT_EQ(Value(66), "");
    EXPECT_EQ(Value(67), "");
    EXPECT_EQ(Value(53), "{'a','b','c','d','e'}");
    EXPECT_FALSE(HasVariable("_stepResponse"));
    EXPECT_EQ(SplitValue("_cascadedSParameter", 1), results_[1][0].touchstonePath);
}

TEST_F(CbLocalBuildTest, ProjectsWithoutActiveBuildersNeedNoSynthesis) {
    Channel channel;
    channel.active = "0";
    Load({channel});
    ASSERT_TRUE(Prepare(1, 3));
    // The slot for split 1 exists but holds no record, which counts as success and not as a failed
    // preparation.
    EXPECT_TRUE(results_[1].empty());
    ASSERT_TRUE(Synthesise(1, 3));
    // Logged once for the whole call, not once for each of the three splits.
    EXPECT_EQ(CountOf("INFO: Channel builder synthesis is not required. DONE.\n"), 1);
    EXPECT_FALSE(QFile::exists(record_));
}

TEST_F(CbLocalBuildTest, PreparationRefusesBeforeTouchingTheProject) {
    const QString before = document_.toString();
    // The project has three splits, so a range ending at 4 is refused as a whole, including splits
    // 2 and 3, which do exist. The text saved above shows that nothing was written.
    EXPECT_FALSE(Prepare(2, 4));
    EXPECT_TRUE(
        Logged("ERROR: Incorrect parameter splits='4' exceeds the number of splits found "
               "in the project = 3.\n"));
    EXPECT_EQ(document_.toString(), before);

    // A "%1" in a component's name stays in its place in the messages.
    Channel channel;
    channel.name = "CH%1";
    // An empty port list makes validation fail after its opening message, so both messages can be
    // checked.
    channel.txPorts = "[]";
    Load({channel});
    lines_.clear();
    EXPECT_FALSE(Prepare(1, 1));
    EXPECT_TRUE(
        Logged("INFO: Channel builder pre-synthesis validation for component CH%1 split 1 "
               "started...\n"));
    EXPECT_TRUE(
        Logged("ERROR: Channel Synthesis Error: Please specify the ISI / xtalk node "
               "assignment first by using GUI\n"));

    abort_ = true;
    // A valid channel is loaded again so that the abort flag is the only reason left for the
    // refusal.
    Load({Channel()});
    EXPECT_FALSE(Prepare(1, 1));
    EXPECT_TRUE(Logged("WARNING: Channel Builder Synthesis Preparation WAS ABORTED.\n"));
}

TEST_F(CbLocalBuildTest, ResultsThatAreNotReadyNeverReachTheProject) {
    // Taking away the model of split 2 alone makes that split fail between two good ones.
    ASSERT_TRUE(QFile::remove(Path("work/models/m_2.s4p")));
    EXPECT_FALSE(Prepare(1, 3));
    EXPECT_TRUE(
        Logged("ERROR: Failed in preparation to Synthesis channel builder component "
               "DATA_CHANNEL for split 2.\n"));
    EXPECT_TRUE(Logged("ERROR: CB validation hasn't passed for all component and splits.\n"));
    EXPECT_FALSE(results_[2][0].ready);
    // The failed split gets no path, while split 3 after it is still prepared and filled in. The
    // overall result is false all the same, so callers cannot take it to mean that nothing was
    // changed.
    EXPECT_EQ(SplitValue("_stepResponse", 2), "");
    EXPECT_EQ(SplitValue("_stepResponse", 3), results_[3][0].stepResponsePath);
    EXPECT_EQ(Value(69), "4");

    // The synthesis refuses the record rather than run the engine on nothing.
    lines_.clear();
    EXPECT_FALSE(Synthesise(2, 2));
    EXPECT_TRUE(Logged("ERROR: CB failed to Synthesis split 2.\n"));
    EXPECT_FALSE(QFile::exists(record_));
}

TEST_F(CbLocalBuildTest, SecondBuilderHasItsOwnVariablesAndCopiesUnderItsSplitId) {
    Channel second;
    second.name = "DATA_CHANNEL2";
    Load({Channel(), second});
    ASSERT_TRUE(Prepare(2, 2));
    // Records are kept in builder order: entry 0 belongs to DATA_CHANNEL and entry 1 to
    // DATA_CHANNEL2.
    ASSERT_EQ(results_[2].size(), 2u);
    ASSERT_TRUE(Synthesise(2, 2, true)) << lines_.join("").toStdString();
    // The first builder's variables have no number and the second one's end in 1. File names
    // follow the same rule: split 2 gives "2" for the first builder and "2_1" for the second, so
    // their copies cannot overwrite each other.
    EXPECT_EQ(Value(68, "DATA_CHANNEL2"), "%_cascadedSParameter1%");
    EXPECT_EQ(Value(66, "DATA_CHANNEL2"), "%_stepResponse1%");
    // Pointed at the copies in the Result Directory, "~" kept.
    EXPECT_EQ(SplitValue("_cascadedSParameter1", 2), "~/cb_out/link__dovel_2_1_output.s4p");
    EXPECT_EQ(SplitValue("_stepResponse", 2), "~/cb_out/link__dovel_2_output.csv");
    for (const char* name : {"link__dovel_2_output.s4p", "link__dovel_2_output.csv",
                             "link__dovel_2_1_output.s4p", "link__dovel_2_1_output.csv"})
        EXPECT_TRUE(QFile::exists(Path("work/cb_out/") + name)) << name;
}

TEST_F(CbLocalBuildTest, CopyNeedsAResultDirectoryUsableHere) {
    ASSERT_TRUE(Prepare(1, 1));
    harlo::HarloProjectXml project(document_, log_);
    const auto builders = harlo::VeldraProjectAccessor(project).ChannelBuilders(log_);
    ASSERT_EQ(builders.size(), 1u);
    // The entry refers to nodes of document_, so a parameter changed through it is seen by the
    // next Synthesise call.
    const harlo::ChannelBuilderEntry& entry = *builders.front();
    // Works on a copy, because the paths are cleared further down while results_ must keep its
    // own.
    CbSplitResult result = results_[1][0];

    harlo::VeldraProjectAccessor::SetParamValueByLabel(entry, "", "Result Directory");
    lines_.clear();
    EXPECT_FALSE(Synthesise(1, 1, true));
    EXPECT_TRUE(Logged("FATAL: Channel builder 'Result Directory' parameter is empty.\n"));
    EXPECT_TRUE(
        Logged("FATAL: Channel builder synthesis for component DATA_CHANNEL split 1 "
               "FAILED to copy result files.\n"));
    // The project still names the prepared output, not a copy.
    EXPECT_EQ(SplitValue("_stepResponse", 1), results_[1][0].stepResponsePath);

    harlo::VeldraProjectAccessor::SetParamValueByLabel(entry, "~/out", "Result Directory");
    // For a remote target even a filled-in directory is refused. Copying and redirecting both
    // check this, hence the count of two below.
    settings_.runTarget = CbRunSettings::kRemoteTarget;
    lines_.clear();
    EXPECT_FALSE(CopyResultsToResultDirectory(settings_, "1", result, entry, log_));
    EXPECT_FALSE(settings_.RedirectResultPaths("1", result, entry, log_));
    EXPECT_EQ(CountOf("FATAL: Channel builder 'Result Directory' parameter is not localy "
                      "acceptable.\n"),
              2);
    settings_.runTarget = 0;
    // One path missing is enough to stop the redirect. Copying is tried below with both paths
    // empty, where it reports that there are no results at all.
    result.touchstonePath.clear();
    EXPECT_FALSE(settings_.RedirectResultPaths("1", result, entry, log_));
    EXPECT_TRUE(Logged("FATAL: Channel builder 'Result Directory' has problems.\n"));
    result.stepResponsePath.clear();
    EXPECT_FALSE(CopyResultsToResultDirectory(settings_, "1", result, entry, log_));
    EXPECT_TRUE(Logged("FATAL: Channel builder can't find results.\n"));
}

TEST_F(CbLocalBuildTest, SplitFileIsMergedFirstAndAnUnreadableOneStopsThePass) {
    // A split file that cannot be read ends the pass before any preparation, even though the
    // project's own table would have been enough for split 1.
    EXPECT_FALSE(CbLocalBuildPrepare({}, &document_, 1, 1, settings_, log_, &abort_, results_,
                                     Path("missing.csv")));
    EXPECT_TRUE(Logged("ERROR: Failed to populate split table from the file " +
                       Path("missing.csv") + "\n"));
    // A file that gives split 2 another package model: the channel follows it.
    ASSERT_TRUE(WriteFile(Path("splits.csv"), "LEN,XT\n1,3\n3,3\n"));
    ASSERT_TRUE(CbLocalBuildPrepare({}, &document_, 2, 2, settings_, log_, &abort_, results_,
                                    Path("splits.csv")));
    const QString input = QString::fromUtf8(cb_test::ReadFile(results_[2][0].inputPath));
    EXPECT_TRUE(input.contains(Path("work/models/m_3.s4p"))) << input.toStdString();
}

TEST(CbResultsToProjectTest, SplitIdsVariableNamesAndRenamedOutputs) {
    // Index 0 adds no suffix, so a project with one builder gets plain names; index 1 adds "_1".
    EXPECT_EQ(SplitId(3, 0), "3");
    EXPECT_EQ(SplitId(3, 1), "3_1");
    EXPECT_EQ(SParameterVariable(0), "_cascadedSParameter");
    EXPECT_EQ(StepResponseVariable(2), "_stepResponse2");
    QString path = "/r/CH/ABCDEF0/cb_split_2__output.s4p";
    // The path is changed in place. Its folder gives way to "~/out", and "cb_split_2__" becomes
    // "P__dovel_2_1_", leaving "output.s4p" as the ending.
    ASSERT_TRUE(RenameSplitOutput(path, "2_1", "~/out", "P"));
    EXPECT_EQ(path, "~/out/P__dovel_2_1_output.s4p");
    // Only "cb_split_", digits and two underscores are replaced; a backslash in the base
    // name is copied as it is.
    path = "x/cb_split_a__cb_split_12__z";
    // "cb_split_a__" has no digits and stays, while "cb_split_12__" is replaced. The backslash and
    // digit in the base name would act as a group reference if it were used as a regular
    // expression replacement.
    ASSERT_TRUE(RenameSplitOutput(path, "4", "f", "B\\1"));
    EXPECT_EQ(path, "f/cb_split_a__B\\1__dovel_4_z");
    path = "/r/";
    // A path that ends in a slash has no file name to rename, so the call reports failure.
    EXPECT_FALSE(RenameSplitOutput(path, "4", "f", "P"));
}

TEST(CbResultsToProjectTest, CalculatePortNumber) {
    QStringList lines;
    auto log = std::make_shared<harlo::StringListPrefixLogger>(5, &lines);
    struct Case {
        int starting, reduced, expanded, expected;
    };
    // The result is not starting minus reduced plus expanded: 8, 2 and 6 give 6, not 12. With
    // nothing reduced or expanded the 8 stays, and removing 6 ports from 4 gives 0.
    const Case cases[] = {{8, 4, 4, 4}, {8, 0, 10, 10}, {8, 2, 6, 6}, {8, 0, 0, 8}, {4, 6, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CalculatePortNumber(c.starting, c.reduced, c.expanded, log), c.expected)
            << c.starting << " " << c.reduced << " " << c.expanded;
    // The whole list is compared, so the impossible case 4, 6, 0 must log exactly one line and the
    // other four cases none.
    EXPECT_EQ(lines, QStringList{"FATAL: Port number calculation::Size of Reduce Ports > Starting "
                                 "Number of Ports"});
}

}  // namespace
}  // namespace cb_data
