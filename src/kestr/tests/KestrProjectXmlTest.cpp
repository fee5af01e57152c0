/*
 * Checks that split values go into the PELIX section of a HARLO document and leave the rest of it
 * alone. The first test takes the full path: HarloProjectXml owns the document, gets the helper
 * through AddHelper and the table through CommitSplitTable, and then applies a split. The others
 * drive a bare KestrProjectXml, which needs SetDocument before ApplySplit. The fixture supplies
 * the table, the settings, the logger and lines_, where logged messages are read back.
 */
#include "channel_builder/CbRunSettings.h"
#include "channel_builder/tests/support/SplitTableFixture.h"
#include "framework/HarloProjectXml.h"
#include "framework/SplitVariablesTable.h"
#include "kestr/KestrProjectXml.h"

#include <gtest/gtest.h>

namespace kestr {
namespace {

using harlo_test::DocumentOf;

const QString kProject = QStringLiteral(
    "<HARLO><component name=\"tx\" note=\"%V%\"/><PELIX><step file=\"~/%V%/s.csv\"/>"
    "<cfg>gain=%V%</cfg></PELIX><after/></HARLO>");

class KestrProjectXmlTest : public harlo_test::SplitTableFixture {
protected:
    // Split 2 gives V the text a<b&c: its < and & would break the XML if the value were pasted in
    // as raw text.
    KestrProjectXmlTest() : SplitTableFixture("V", "1", "a<b&c") {}
};

TEST_F(KestrProjectXmlTest, SubstitutesInsidePelixWithMarkupCharacters) {
    harlo::HarloProjectXml project(DocumentOf(kProject), log_);
    project.AddHelper(std::make_unique<KestrProjectXml>(log_));
    ASSERT_TRUE(project.CommitSplitTable(table_));
    // With a null table the project works from the one committed above.
    ASSERT_TRUE(project.ApplySplit(settings_, 2, nullptr));
    const QDomElement root = project.document()->documentElement();
    const QDomElement pelix = root.firstChildElement("PELIX");
    EXPECT_EQ(pelix.firstChildElement("step").attribute("file"), "~/a<b&c/s.csv");
    EXPECT_EQ(pelix.firstChildElement("cfg").text(), "gain=a<b&c");
    // Outside PELIX nothing changes, and the section keeps its place.
    EXPECT_EQ(root.firstChildElement("component").attribute("note"), "%V%");
    EXPECT_EQ(pelix.nextSiblingElement().tagName(), "after");
    EXPECT_TRUE(lines_.isEmpty());
    // The substituted document survives a save as text and a parse.
    QDomDocument reparsed = DocumentOf(project.document()->toString(1));
    EXPECT_EQ(reparsed.documentElement().firstChildElement("PELIX").firstChildElement("cfg").text(),
              "gain=a<b&c");
}

TEST_F(KestrProjectXmlTest, MissingNameLeavesTheSectionUnchanged) {
    QDomDocument document = DocumentOf("<HARLO><PELIX a=\"%W%\"/></HARLO>");
    KestrProjectXml helper(log_);
    helper.SetDocument(&document);
    const QString before = document.toString();
    // W is not in the table, so the call fails before it writes: the document text stays
    // identical.
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &table_));
    EXPECT_EQ(document.toString(), before);
    EXPECT_EQ(lines_, QStringList{"ERROR: There are some missing variables in the table for "
                                  "split substitution: \nW\n"});
}

TEST_F(KestrProjectXmlTest, ProjectWithoutPelixAndInvalidHelper) {
    KestrProjectXml helper(log_);
    // No document is set yet, so there is nothing to apply the split to.
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &table_));
    QDomDocument document = DocumentOf("<HARLO><x v=\"%V%\"/></HARLO>");
    helper.SetDocument(&document);
    // A document without PELIX counts as success.
    EXPECT_TRUE(helper.ApplySplit(settings_, 1, &table_));
    EXPECT_EQ(document.documentElement().firstChildElement("x").attribute("v"), "%V%");
    EXPECT_TRUE(helper.StringParameterReferences().empty());
    EXPECT_EQ(helper.splitVariablesTable(), nullptr);
}

TEST_F(KestrProjectXmlTest, ValueHoldingAnotherReferenceIsNotASuccess) {
    table_.AddVariable("Z");
    table_.Set("%Q%", "Z", 1);
    QDomDocument document = DocumentOf("<HARLO><PELIX a=\"%Z%\"/></HARLO>");
    KestrProjectXml helper(log_);
    helper.SetDocument(&document);
    // Z turns into %Q%, so the section still holds a reference: the value is written, yet the
    // result is false. Failure therefore does not imply an unchanged document.
    EXPECT_FALSE(helper.ApplySplit(settings_, 1, &table_));
    EXPECT_EQ(document.documentElement().firstChildElement("PELIX").attribute("a"), "%Q%");
}

}  // namespace
}  // namespace kestr
