/*
 * Checks how VeldraProjectXml lists the string attributes of a project document and writes to
 * them. Each test parses a small HARLO text, hands the helper a pointer to the document, and
 * compares the listed values with an expected order. References read and write the document's own
 * attributes, so the tests write through one list and read back through a fresh list or the DOM.
 * The document must outlive the helper's use of it, which is why each one is a local declared
 * before the helper. The last test reaches the same helper through HarloProjectXml.
 */
#include "TestSupport.h"

#include "engine_runs/VeldraProjectXml.h"
#include "engine_runs/VeldraStringParameterReference.h"
#include "framework/HarloProjectXml.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace veldra {
namespace {

using harlo::test::CapturedLog;

// A topology whose component holds an AMI section, and a model section outside it.
const char kProject[] = R"(<HARLO>
 <topology>
  <component name="TX">
   <param name="pkg"><column no="1" value="~/pkg.s4p"/><column no="2" value="b.s4p"/></param>
   <ami><param name="dll" col1="tx.dll"><column no="1" value="ignored-by-model-pass"/></param>
        <amicomp file="tx.ami"/></ami>
  </component>
 </topology>
 <models><ami><section><param name="rx" col1="rx.dll"/></section></ami></models>
 <other><ami><param name="x" col1="x.dll"/></ami></other>
</HARLO>)";

// A text that does not parse fails the test here, but the test goes on with whatever document
// results.
QDomDocument Document(const char* text) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(QString::fromUtf8(text)));
    return document;
}

// Keeps list order, so one comparison checks the order and the number of references as well as the
// values.
QStringList Values(const harlo::StringParameterReferenceList& references) {
    QStringList values;
    for (const auto& reference : references) values << reference->value();
    return values;
}

// The topology pass yields the three column values, the nested AMI one included. Then each AMI
// section in document order gives its params' col1 followed by its amicomp file: tx.dll and
// tx.ami, then rx.dll, then x.dll.
TEST(VeldraProjectXml, ListsTopologyColumnsThenEachAmiParamsThenItsComponent) {
    QDomDocument document = Document(kProject);
    VeldraProjectXml helper;
    helper.SetDocument(&document);
    ASSERT_TRUE(helper.IsValid());
    // The AMI section under the topology is seen by both passes.
    EXPECT_EQ(Values(helper.StringParameterReferences()),
              (QStringList{"~/pkg.s4p", "b.s4p", "ignored-by-model-pass", "tx.dll", "tx.ami",
                           "rx.dll", "x.dll"}));
}

TEST(VeldraProjectXml, OnlyOneKindWhenTheOtherSectionIsMissing) {
    QDomDocument modelsOnly =
        Document("<HARLO><ami><param col1=\"a.dll\"/><amicomp file=\"a.ami\"/></ami></HARLO>");
    QDomDocument topologyOnly =
        Document("<HARLO><topology><param><column value=\"c.csv\"/></param></topology></HARLO>");
    // A file attribute missing reads as empty text.
    QDomDocument noComponent = Document("<HARLO><ami><param/></ami></HARLO>");
    // One helper serves all three documents, so each SetDocument must fully replace the previous
    // one. In the last document the param without col1 still counts as one empty entry, while the
    // absent amicomp adds none.
    VeldraProjectXml helper;
    helper.SetDocument(&modelsOnly);
    EXPECT_EQ(Values(helper.StringParameterReferences()), (QStringList{"a.dll", "a.ami"}));
    helper.SetDocument(&topologyOnly);
    EXPECT_EQ(Values(helper.StringParameterReferences()), QStringList{"c.csv"});
    helper.SetDocument(&noComponent);
    EXPECT_EQ(Values(helper.StringParameterReferences()), QStringList{""});
}

TEST(VeldraProjectXml, SetValueChangesTheDocumentAtOnce) {
    QDomDocument document = Document(kProject);
    VeldraProjectXml helper;
    helper.SetDocument(&document);
    auto references = helper.StringParameterReferences();
    int n = 0;
    // Numbering follows list order, so a reference tied to the wrong attribute shows up as a
    // number out of place.
    for (auto& reference : references) reference->setValue(QString("new%1").arg(n++));
    EXPECT_EQ(Values(helper.StringParameterReferences()),
              (QStringList{"new0", "new1", "new2", "new3", "new4", "new5", "new6"}));
    const QDomElement ami = document.documentElement()
                                .firstChildElement("topology")
                                .firstChildElement("component")
                                .firstChildElement("ami");
    // Index 3 was tx.dll, a col1, and index 4 was tx.ami, a file attribute; reading the DOM
    // directly proves the right attributes changed.
    EXPECT_EQ(ami.firstChildElement("amicomp").attribute("file"), "new4");
    EXPECT_EQ(ami.firstChildElement("param").attribute("col1"), "new3");

    // A missing attribute is created.
    QDomDocument bare = Document("<HARLO><ami><param/></ami></HARLO>");
    helper.SetDocument(&bare);
    helper.StringParameterReferences().front()->setValue("made.dll");
    EXPECT_EQ(bare.documentElement().firstChildElement("ami").firstChildElement("param").attribute(
                  "col1"),
              "made.dll");
}

TEST(VeldraProjectXml, CloneSharesDocumentAndLogger) {
    CapturedLog log;
    QDomDocument document = Document(kProject);
    VeldraProjectXml helper(log.logger);
    helper.SetDocument(&document);
    auto clone = helper.Clone();
    auto* veldra = dynamic_cast<VeldraProjectXml*>(clone.get());
    ASSERT_NE(veldra, nullptr);
    EXPECT_EQ(veldra->logger(), log.logger);
    // The write goes through the clone and the read through the source, which agree only if both
    // point at one document.
    veldra->StringParameterReferences().front()->setValue("from-clone.s4p");
    EXPECT_EQ(Values(helper.StringParameterReferences()).front(), "from-clone.s4p");
}

TEST(VeldraProjectXml, ProjectGathersTheHelpersReferencesOnItsOwnDocument) {
    harlo::HarloProjectXml project(Document(kProject), std::make_shared<harlo::DevNullLogger>());
    project.AddHelper(std::make_unique<VeldraProjectXml>());
    ASSERT_TRUE(project.IsValid());
    auto references = project.StringParameterReferences();
    // Stops the test on a wrong count, before back() is used on the list.
    ASSERT_EQ(references.size(), 7u);
    references.back()->setValue("y.dll");
    // A clone's helper works on the clone's document, not on the source's.
    auto clone = project.Clone();
    // The source's last value became y.dll before cloning, so z.dll must appear in the clone
    // alone.
    clone->StringParameterReferences().back()->setValue("z.dll");
    EXPECT_EQ(project.StringParameterReferences().back()->value(), "y.dll");
    EXPECT_EQ(clone->StringParameterReferences().back()->value(), "z.dll");
}

}  // namespace
}  // namespace veldra
