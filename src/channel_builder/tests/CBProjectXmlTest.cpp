/*
 * Checks how split variables are put into the channels of a project, and how paths beginning with
 * a tilde are expanded. The channel helper is used on its own and through the project object,
 * which hands it the document and a committed table. Either way a %name% reference is replaced by
 * the value of the chosen split, and problems appear as log lines. The fixture supplies a table
 * with one variable, K, along with the settings and the log.
 */
#include "channel_builder/CBProjectXml.h"
#include "channel_builder/CbRunSettings.h"
#include "channel_builder/tests/support/SplitTableFixture.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"

#include <QDir>

#include <gtest/gtest.h>

namespace cb_data {
namespace {

using harlo_test::DocumentOf;

// Only ch1 holds references, one in an option and one in a file name. The second channel shows
// what happens to a channel with nothing to replace, and whether a call stops at the first one.
const QString kTwoChannels = QStringLiteral(
    "<HARLO><component name=\"ch1\"><DOVEL><OPTIONS><param label=\"Out\" value=\"o_%K%\"/>"
    "<param label=\"Dir\" value=\"d\"/></OPTIONS><CascadeList><Component type=\"Spar\" "
    "filename=\"f_%K%.s4p\"/></CascadeList></DOVEL></component><component name=\"ch2\"><DOVEL>"
    "<OPTIONS><param label=\"Out\" value=\"p\"/></OPTIONS><CascadeList><Component "
    "type=\"LumpedRLC\" filename=\"Lump\"/></CascadeList></DOVEL></component></HARLO>");

class CBProjectXmlTest : public harlo_test::SplitTableFixture {
protected:
    // Split 1 gives a&b and split 2 gives x<y. Both hold XML markup characters, so pasting them
    // unescaped into the document text would break it.
    CBProjectXmlTest() : SplitTableFixture("K", "a&b", "x<y") {}
};

TEST_F(CBProjectXmlTest, ApplySplitRewritesEveryChannelWithPlainTextValues) {
    harlo::HarloProjectXml project(DocumentOf(kTwoChannels), log_);
    project.AddHelper(std::make_unique<CBProjectXml>(log_));
    ASSERT_TRUE(project.IsValid());
    ASSERT_TRUE(project.CommitSplitTable(table_));
    // No table is passed, so the values must come from the one committed just before.
    ASSERT_TRUE(project.ApplySplit(settings_, 2, nullptr));
    const QDomElement channel = project.document()->elementsByTagName("DOVEL").item(0).toElement();
    EXPECT_EQ(channel.parentNode().toElement().attribute("name"), "ch1");
    EXPECT_EQ(channel.firstChildElement("CascadeList").firstChildElement().attribute("filename"),
              "f_x<y.s4p");
    EXPECT_TRUE(lines_.isEmpty());
}

TEST_F(CBProjectXmlTest, MissingVariableNamesTheOwnerAndKeepsTheChannel) {
    QDomDocument document = DocumentOf(kTwoChannels);
    CBProjectXml helper(log_);
    helper.SetDocument(&document);
    // This table knows Q but not K, so the reference in ch1 cannot be resolved.
    harlo::SplitVariablesTable other;
    other.AddVariable("Q");
    const QString before = document.toString();
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &other));
    // The whole text is compared: a failed split must not leave a channel partly rewritten.
    EXPECT_EQ(document.toString(), before);
    EXPECT_EQ(lines_,
              (QStringList{"ERROR: There are some missing variables in the table for split "
                           "substitution: \nK\n",
                           "ERROR: Failed to replace split variables for Channel Builder under "
                           "component ch1 for split 1.\n"}));
}

TEST_F(CBProjectXmlTest, InvalidHelperAndProjectWithoutChannels) {
    // Without a document the helper is invalid and refuses the split; with a document that has no
    // channels the same call succeeds, as there is nothing to replace.
    CBProjectXml helper(log_);
    EXPECT_FALSE(helper.IsValid());
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &table_));
    EXPECT_EQ(lines_,
              QStringList{"ERROR: Failed to replace split variables for Channel Builder\n"});
    QDomDocument plain = DocumentOf("<HARLO/>");
    helper.SetDocument(&plain);
    EXPECT_TRUE(helper.ApplySplit(settings_, 1, &table_));
    EXPECT_TRUE(helper.StringParameterReferences().empty());
}

TEST_F(CBProjectXmlTest, ReferencesReachOnlyTheFirstChannelAndWriteInPlace) {
    QDomDocument document = DocumentOf(kTwoChannels);
    CBProjectXml helper(log_);
    helper.SetDocument(&document);
    harlo::StringParameterReferenceList references = helper.StringParameterReferences();
    // The options of ch1 are two; with the one of ch2 there would be three.
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references.front()->value(), "o_%K%");
    // The reference writes straight to the attribute in the document, with no separate step to
    // store it.
    references.front()->setValue("/abs/out");
    EXPECT_EQ(references.front()->value(), "/abs/out");
    EXPECT_EQ(document.elementsByTagName("param").item(0).toElement().attribute("value"),
              "/abs/out");
}

TEST(CbRunSettingsTest, ExpandHomePathByRunTarget) {
    CbRunSettings settings;
    settings.projectFolder = "/proj";
    settings.localWorkFolder = "/w";
    settings.remoteWorkFolder = "/remote/w";
    struct Case {
        QString path;
        std::uint32_t target;
        QString mapped;
        QString expanded;
        bool reachable;
    };
    // Target 0 puts the local work folder in place of the tilde. Target 1 uses the mapped folder
    // if there is one; otherwise it falls back to the remote folder and reports the path as not
    // reachable. A tilde further inside a path is an ordinary name, so x/~/b lands below the
    // project folder.
    const Case cases[] = {
        {"~/a/b", 0, "", "/w/a/b", true},
        {"~/a/../b", 0, "", "/w/b", true},
        {"x/~/b", 0, "", "/proj/x/~/b", true},
        {"~/a", 1, "/mnt/w", "/mnt/w/a", true},
        {"~/a", 1, "", "/remote/w/a", false},
        // A path holding a reference is not cleaned, so the doubled slash stays.
        {"~/%CASE%/a", 0, "", "/w//%CASE%/a", true},
    };
    for (const Case& c : cases) {
        settings.runTarget = c.target;
        settings.mappedRemoteWorkFolder = c.mapped;
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the check.
        bool reachable = !c.reachable;
        EXPECT_EQ(settings.ExpandHomePath(c.path, &reachable), c.expanded) << c.path.toStdString();
        EXPECT_EQ(reachable, c.reachable);
    }
    // A caller that does not need the reachable flag may pass null.
    EXPECT_EQ(settings.ExpandHomePath("rel", nullptr), "/proj/rel");
}

}  // namespace
}  // namespace cb_data
