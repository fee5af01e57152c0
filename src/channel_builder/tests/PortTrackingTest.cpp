/*
 * Pins down how port tracking prepares its run and reads back what the run leaves. Tracking text
 * is cut into lines, and the port count is taken from the first of them. Further checks cover the
 * output file path, the text shown for a node and the lookup of a component by its row and column
 * field. The last test composes the command and accepts either a problem title and text or a
 * program with its arguments. The helpers are called with literal input, and file existence comes
 * from a callback, so no file or process is needed.
 */
#include "channel_builder/PortTracking.h"

#include <QDomDocument>
#include <QSet>

#include <gtest/gtest.h>

namespace cb_data {
namespace {

TEST(PortTrackingTest, LinesAreTrimmedAndCutAtEveryBreak) {
    // Carriage returns, newlines and mixtures of both end a line, and lines left empty after
    // trimming vanish. Double blanks inside a line must survive, because a cell field such as "1
    // 2" contains them.
    EXPECT_EQ(PortTrackingLines("\r\n k=12\r\nhead\r\r\n1,2,1  2,3,4,1  3\n\n"),
              (QStringList{"k=12", "head", "1,2,1  2,3,4,1  3"}));
    EXPECT_TRUE(PortTrackingLines("  \n\r ").isEmpty());
}

// Zero stands for every form without a usable number, so a caller cannot tell a missing count from
// a malformed one here.
TEST(PortTrackingTest, CountComesFromTheFirstLine) {
    const struct {
        const char* content;
        int count;
    } cases[] = {
        {"total_ports=12\nheader\n", 12},
        {"a= 7 =junk", 7},  // up to a second "="
        {"ports=", 0},      // ends with "="
        {"ports 12", 0},    // no "="
        {"ports=twelve", 0},
        {"ports=0x1F", 0},  // decimal only
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(PortTrackingCount(PortTrackingLines(c.content)), c.count);
    }
    // The text form reports a missing "=" through its result. With "k= 12 = 3" it takes what lies
    // between the two signs and trims it to "12".
    QString text;
    EXPECT_FALSE(PortCountText(QStringLiteral("no sign"), &text));
    ASSERT_TRUE(PortCountText(QStringLiteral("k= 12 = 3"), &text));
    EXPECT_EQ(text, QStringLiteral("12"));
}

TEST(PortTrackingTest, OutputFileIsNamedAfterTheTrackingInput) {
    EXPECT_EQ(PortTrackingOutputFile("/r/CB_results_myproj", "/w/myproj_1", true),
              QStringLiteral("/r/CB_results_myproj/myproj_1_dovel_port_tracking_output"));
    // The dot does not start an extension: the whole last path part "my.proj_" is kept, and its
    // own underscore meets that of the suffix.
    EXPECT_EQ(PortTrackingOutputFile("/r", "/w/my.proj_", false),
              QStringLiteral("/r/my.proj__dovel_port_tracking_output"));
    // Without a folder nothing is composed, so nothing at "/" can be deleted in its name.
    EXPECT_TRUE(PortTrackingOutputFile(QString(), "/w/myproj_1", true).isEmpty());
}

TEST(PortTrackingTest, NodeTextsAndComponentLookUp) {
    EXPECT_EQ(PortTrackingNodeText("via1", "3", "1  2"), QStringLiteral("via1 <3>@(1  2)"));
    EXPECT_EQ(PortTrackingNodeText("", "3", "1  2"), QStringLiteral("<3>@(1  2)"));

    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<DOVEL><OPTIONS/><CascadeList>"
        "<Component row='1' column='2' label='via1'/><Component row='1' column='2' label='dup'/>"
        "<Component row='10' column='2' label='far'/></CascadeList></DOVEL>")));
    const QDomElement dovel = document.documentElement();
    // Two components share row 1, column 2, and the first in document order wins.
    EXPECT_EQ(ComponentAtCellField(dovel, "1  2").attribute("label"), QStringLiteral("via1"));
    EXPECT_EQ(ComponentAtCellField(dovel, "10  2").attribute("label"), QStringLiteral("far"));
    // The field must match exactly, with two blanks between row and column: one blank, three
    // blanks or a leading blank finds nothing, just like an unoccupied cell.
    for (const char* miss : {"1 2", "1   2", " 1  2", "", "3  3"})
        EXPECT_TRUE(ComponentAtCellField(dovel, miss).isNull()) << miss;
}

TEST(PortTrackingTest, CommandNeedsALauncherAndAnExistingRuntime) {
    // This set replaces the file system, so the answers do not depend on what the test machine has
    // installed.
    const QSet<QString> onDisk{"/opt/dovel.sh", "/opt/zvrt"};
    const auto exists = [&](const QString& path) { return onDisk.contains(path); };
    const struct {
        const char* setting;
        const char* title;
        const char* text;
    } refusals[] = {
        {"", "Zorvic Runtime Is Missing",
         "Please add zorvic runtime to  binary path under Environment Settings"},
        {"/opt/dovel.sh /opt/zvrt x", "Zorvic Runtime Is Missing",
         "Please add zorvic runtime to /opt/dovel.sh /opt/zvrt x binary path under Environment "
         "Settings"},
        {"/opt/none.sh /opt/zvrt", "/opt/none.sh /opt/zvrt Binary Error",
         "/opt/none.sh /opt/zvrt binary is not accessible"},
        {"/opt/dovel.sh /opt/rt", "Zorvic Runtime Not Found",
         "/opt/rt is not accessible. Please check /opt/dovel.sh /opt/rt binary path and correct "
         "the zorvic runtime under Environment Settings"},
    };
    // A refusal leaves the program empty and fills title and text. The launcher is checked before
    // the runtime, and a setting of three parts is refused as a missing runtime even though its
    // first two paths exist.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.setting);
        const PortTrackingCommand command =
            ComposePortTrackingCommand(r.setting, exists, "in.xml", "out");
        EXPECT_TRUE(command.program.isEmpty());
        EXPECT_EQ(command.problemTitle, QString::fromLatin1(r.title));
        EXPECT_EQ(command.problemText, QString::fromLatin1(r.text));
    }
    // A launcher alone, or with its runtime folder, as Set Default writes it (blanks around).
    const struct {
        const char* setting;
        QStringList arguments;
    } runs[] = {
        {"/opt/dovel.sh /opt/zvrt", {"/opt/zvrt", "-CB", "/w/in; rm x.xml", "/r/out"}},
        {"/opt/dovel.sh  /opt/zvrt ", {"/opt/zvrt", "-CB", "/w/in; rm x.xml", "/r/out"}},
        {"/opt/dovel.sh", {"-CB", "/w/in; rm x.xml", "/r/out"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.setting);
        const PortTrackingCommand command =
            ComposePortTrackingCommand(r.setting, exists, "/w/in; rm x.xml", "/r/out");
        EXPECT_TRUE(command.problemTitle.isEmpty());
        EXPECT_EQ(command.program, QStringLiteral("/opt/dovel.sh"));
        // Arguments stay separate list entries, so an input path with blanks and a semicolon
        // arrives as one argument. The runtime, when given, comes before "-CB".
        EXPECT_EQ(command.arguments, r.arguments);
    }
}

}  // namespace
}  // namespace cb_data
