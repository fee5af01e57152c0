/*
 * Exercises the path from a transmission-line definition file to the table generated from it.
 * Assigning an output folder derives a key from the definition, rewrites the file to name the
 * keyed folder and the configured runner, and returns the table path. Validating a line block goes
 * through the same step, then reuses the table or generates it, depending on the generation mode.
 * The last test applies a split, which gives the block its own copy of the definition with the
 * variables filled in. Files live under the fixture's folder, and the tests compare log messages
 * word for word.
 */
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/ChannelComponents.h"
#include "channel_builder/PhysicalTLineComponent.h"
#include "channel_builder/tests/support/ChannelFixtures.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"

namespace cb_data {
namespace {

using cb_test::LineDefinition;
using cb_test::ReadFile;
using cb_test::WriteFile;

// Adds two shortcuts to the shared channel fixture, whose settings and log both of them use. Tests
// change settings_ before a call to select the runner or the generation mode.
class TlineDefinitionTest : public cb_test::ChannelTest {
protected:
    // Returns the path of the table, or an empty string when the definition cannot be used. A
    // successful call also rewrites the definition file on disk.
    QString Assign(const QString& definition) {
        return AssignTlineOutputFolder(settings_, definition, log_);
    }
    // A physical line block over the definition, validated alone.
    int ValidateLine(const QString& definition, QString* table = nullptr) {
        // The block sits at row 2, column 3, which is where the coordinates in the expected
        // messages come from. Its filename starts empty, so a table path seen later was not
        // supplied by the XML.
        document_ = cb_test::Document(cb_test::DovelXml(
            {}, QStringLiteral("<Component type=\"PhysicalTLine\" row=\"2\" column=\"3\" "
                               "ports=\"4\" filename=\"\" tline_definition=\"%1\"/>")
                    .arg(definition)));
        auto components = ChannelComponents::Read(document_.documentElement(), log_);
        // The tests see 2 when the line is accepted and 0 when it is not.
        const int answer = components->Validate(settings_);
        // The filename is read after validation, when it holds the table path. The cast to a
        // reference throws if the first component is not a CBNode, so a wrong type cannot pass
        // unnoticed.
        if (table) *table = dynamic_cast<CBNode&>(*components->components().front()).filename;
        return answer;
    }
    QDomDocument document_;
};

// The key has to be stable, since it decides whether an existing table is found again. It may
// depend on what shapes the line but not on where the output goes or which tool runs.
TEST_F(TlineDefinitionTest, KeyFollowsTheGeometryNotTheOutputFolderOrRunner) {
    const QString line = Path("lines/line.xml");
    ASSERT_TRUE(WriteFile(line, LineDefinition("m1", "0.1", Path("lines/ORLA_Output"), "/a/run")));
    const QString first = Assign(line);
    ASSERT_FALSE(first.isEmpty());
    // The result has the form lines/<key>/m1.tab, so the name of the containing folder is the key.
    const QString key = QFileInfo(first).dir().dirName();
    EXPECT_EQ(key.size(), 7);
    EXPECT_EQ(first, Path("lines/") + key + "/m1.tab");

    // The rewritten file names the keyed folder and our own runner, whatever it held.
    QDomDocument rewritten = cb_test::Document(QString::fromUtf8(ReadFile(line)));
    const QDomElement definition = rewritten.documentElement().firstChildElement("Definition");
    EXPECT_EQ(definition.attribute("Orla_output"), Path("lines/") + key);
    EXPECT_EQ(definition.attribute("exepath"), settings_.tlineRunnerPath);

    // Only the output folder and the runner differ from the first file, so the same path must come
    // back. The file is written afresh because the previous call replaced both values in it.
    ASSERT_TRUE(WriteFile(line, LineDefinition("m1", "0.1", Path("lines/other"), "/b/tool")));
    EXPECT_EQ(Assign(line), first);
    // Now the height goes from 0.1 to 0.2, and that alone must lead to another key.
    ASSERT_TRUE(WriteFile(line, LineDefinition("m1", "0.2", Path("lines/other"), "/b/tool")));
    EXPECT_NE(Assign(line), first);
}

TEST_F(TlineDefinitionTest, RunnerIsNeverTakenFromTheDefinitionFile) {
    const QString line = Path("line.xml");
    ASSERT_TRUE(WriteFile(line, LineDefinition("m1", "0.1", "", "/tmp/evil.sh")));
    // With no runner configured there is nothing to put in place of the file's own path, which is
    // the case where that path could slip through.
    settings_.tlineRunnerPath.clear();
    ASSERT_FALSE(Assign(line).isEmpty());
    const QDomDocument rewritten = cb_test::Document(QString::fromUtf8(ReadFile(line)));
    // attribute() also returns an empty string for an absent attribute, so this accepts a cleared
    // exepath as well as a removed one.
    EXPECT_EQ(rewritten.documentElement().firstChildElement("Definition").attribute("exepath"), "");
}

TEST_F(TlineDefinitionTest, BadDefinitionsGiveNoTable) {
    // The model name becomes the file name of the table, so a name with path separators would lead
    // out of the keyed folder.
    ASSERT_TRUE(WriteFile(Path("escape.xml"), LineDefinition("../../x", "1", "", "")));
    // The text ends inside a tag, so it cannot be parsed as XML.
    ASSERT_TRUE(WriteFile(Path("broken.xml"), "<PHYSICAL_TLINE><Definition"));
    EXPECT_EQ(Assign(Path("escape.xml")), "");
    EXPECT_TRUE(Logged(QStringLiteral("ERROR: The model name '../../x' of %1 is not a plain file "
                                      "name.\n")
                           .arg(Path("escape.xml"))));
    EXPECT_EQ(Assign(Path("broken.xml")), "");
    EXPECT_TRUE(Logged(QStringLiteral("ERROR: Failed to load Tline definition file '%1'\n")
                           .arg(Path("broken.xml"))));
    // Validation turns the empty path into 0 and adds a message with the coordinates of the block,
    // besides the one that explains the cause.
    EXPECT_EQ(ValidateLine(Path("escape.xml")), 0);
    EXPECT_TRUE(
        Logged("ERROR: Failed to compose the path to associated tline geometry definition "
               "with the component at coordinate(2, 3) exists.\n"));
}

TEST_F(TlineDefinitionTest, MissingDefinitionsAreReportedByReach) {
    // An empty path leaves two adjacent blanks in the message, where the path would stand.
    EXPECT_EQ(ValidateLine(""), 0);
    EXPECT_TRUE(
        Logged("WARNING: The file  associated tline geometry definition with the "
               "component at coordinate (2,3) is empty.\n"));
    // The leading "~/" stands for the work folder, and the message shows the resolved path.
    EXPECT_EQ(ValidateLine("~/none.xml"), 0);
    EXPECT_TRUE(Logged(QStringLiteral("WARNING: The file %1 associated tline geometry definition "
                                      "with the component at coordinate (2,3) doesn't exist.\n")
                           .arg(Path("work/none.xml"))));
}

// Walks one definition through the generation modes in order. Each step relies on what the
// previous one left on disk, so the steps cannot be swapped.
TEST_F(TlineDefinitionTest, TableIsGeneratedOnceAndOnlyInLocalMode) {
    const QString record = Path("tool.log");
    // The started tool inherits the environment and records its runs in this file, which lets the
    // test count them.
    qputenv("TLINE_RECORD", record.toUtf8());
    const QString line = Path("work/line.xml");
    ASSERT_TRUE(WriteFile(line, LineDefinition("m1", "0.1", "", "")));

    // Without a table, NONE still accepts the line, whereas CMD refuses it with a warning. The
    // record checked afterwards shows that neither of them started the tool.
    settings_.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::NONE);
    EXPECT_EQ(ValidateLine("~/line.xml"), 2);
    settings_.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::CMD);
    EXPECT_EQ(ValidateLine("~/line.xml"), 0);
    EXPECT_TRUE(Logged("WARNING: CB_VALIDATION_GENERATE::CMD is not supported yet.\n"));
    EXPECT_FALSE(QFile::exists(record));

    settings_.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
    QString table;
    EXPECT_EQ(ValidateLine("~/line.xml", &table), 2);
    EXPECT_TRUE(QFile::exists(table));
    // One run leaves one entry, the resolved path of the definition.
    EXPECT_EQ(cb_test::ReadLines(record), QStringList{line});
    EXPECT_TRUE(Logged(QStringLiteral("INFO: The file %1 associated tline geometry definition "
                                      "with the component at coordinate(2, 3) was successfully "
                                      "generated.\n")
                           .arg(table)));

    // An existing table is reused in every mode.
    for (auto mode : {CB_VALIDATION_GENERATE::LOCAL, CB_VALIDATION_GENERATE::CMD}) {
        settings_.generationMode = static_cast<std::uint32_t>(mode);
        EXPECT_EQ(ValidateLine("~/line.xml"), 2);
    }
    // Still a single entry after two more validations, so the table on disk was reused. CMD
    // succeeds here because it has nothing to generate.
    EXPECT_EQ(cb_test::ReadLines(record).size(), 1);
    EXPECT_TRUE(Logged(QStringLiteral("INFO: The file %1 associated tline geometry definition "
                                      "with the component at coordinate(2, 3) exists. No need "
                                      "to generate.\n")
                           .arg(table)));

    // Without the table the next validation has to run the tool again, and this time the tool is
    // told to exit with 3.
    QFile::remove(table);
    settings_.generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::LOCAL);
    qputenv("TLINE_EXIT", "3");
    EXPECT_EQ(ValidateLine("~/line.xml"), 0);
    // The variables belong to the whole process, so they are removed before other tests start the
    // tool.
    qunsetenv("TLINE_EXIT");
    qunsetenv("TLINE_RECORD");
    EXPECT_TRUE(Logged(QStringLiteral("ERROR: The file %1 associated tline geometry definition "
                                      "with the component at coordinate(2, 3) failed to be "
                                      "generated.\n")
                           .arg(table)))
        << lines_.join("").toStdString();
}

TEST_F(TlineDefinitionTest, ApplySplitGivesEachSplitItsOwnDefinitionCopy) {
    // The height is a placeholder in the definition file itself, not in the project document, so
    // applying a split has to process that file too.
    ASSERT_TRUE(WriteFile(Path("work/lines/line.xml"), LineDefinition("m1", "%H%", "", "")));
    QDomDocument document = cb_test::Document(
        "<HARLO><component name=\"ch1\">" +
        cb_test::DovelXml({"Number of Ports=4"},
                          "<Component type=\"PhysicalTLine\" row=\"1\" column=\"1\" ports=\"4\" "
                          "filename=\"\" tline_definition=\"~/lines/line.xml\" label=\"L\"/>") +
        "</component></HARLO>");
    harlo::SplitVariablesTable table;
    table.AddVariable("H");
    table.AddVarSplit();
    // Split 1 gives H the value 0.1 and split 2 gives it 0.25. Applying split 2 must therefore
    // write a height of 0.25.
    table.Set("0.1", "H", 1);
    table.Set("0.25", "H", 2);
    CBProjectXml helper(log_);
    // The helper receives a pointer and edits this document in place, so the document must outlive
    // its use.
    helper.SetDocument(&document);
    ASSERT_TRUE(helper.ApplySplit(settings_, 2, &table)) << lines_.join("").toStdString();
    const QDomElement block = document.elementsByTagName("Component").item(0).toElement();
    // The copy lies beside the original with the split number added to its name, and the block now
    // names it by its full path.
    EXPECT_EQ(block.attribute("tline_definition"), Path("work/lines/line_2.xml"));
    EXPECT_EQ(block.attribute("label"), "L");
    EXPECT_TRUE(ReadFile(Path("work/lines/line_2.xml")).contains("height=\"0.25\""));
    // The original keeps its placeholder, otherwise a later split would find nothing left to
    // replace.
    EXPECT_TRUE(ReadFile(Path("work/lines/line.xml")).contains("height=\"%H%\""));

    // A definition whose variable the table lacks fails the split for its owner.
    ASSERT_TRUE(WriteFile(Path("work/lines/line.xml"), LineDefinition("m1", "%W%", "", "")));
    // Going through text gives an independent tree, since copying a QDomDocument only shares it.
    // The block in it still names line_2.xml from the first split, so it is pointed back at the
    // original below.
    QDomDocument again = cb_test::Document(document.toString());
    again.elementsByTagName("Component")
        .item(0)
        .toElement()
        .setAttribute("tline_definition", "~/lines/line.xml");
    helper.SetDocument(&again);
    // Cleared so that the messages checked next can only come from the second call.
    lines_.clear();
    // Split 1 exists and defines H, but the file now asks for W. Both the definition file and the
    // owning component are reported.
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &table));
    EXPECT_TRUE(Logged(QStringLiteral("ERROR: Failed to process split 1 for tline definition file "
                                      "%1.\n")
                           .arg(Path("work/lines/line.xml"))));
    EXPECT_TRUE(
        Logged("ERROR: Failed to replace split variables for Channel Builder under "
               "component ch1 for split 1\n"));
}

}  // namespace
}  // namespace cb_data
