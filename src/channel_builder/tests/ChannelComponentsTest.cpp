/*
 * Checks the life of a channel document: a DOVEL element is read into components, validated
 * against run settings, has its paths resolved or replaced by hashes, and is written back as a new
 * CascadeList. The tests share a fixture that keeps the parsed document, because writing back
 * needs the same tree that was read. Messages collect in lines_ and run settings sit in settings_,
 * so a test that compares the whole log has to clear it between runs. The last test covers the
 * content keys and the canonical XML text.
 */
#include "channel_builder/ChannelComponents.h"
#include "channel_builder/ContentKeys.h"
#include "channel_builder/PhysicalTLineComponent.h"
#include "channel_builder/tests/support/ChannelFixtures.h"

#include <QCryptographicHash>

namespace cb_data {
namespace {

using cb_test::Document;
using cb_test::DovelXml;

class ChannelComponentsTest : public cb_test::ChannelTest {
protected:
    // Stores the document before reading from it, so that a test can afterwards edit and write
    // back the tree the components came from. Another call replaces document_, so elements fetched
    // earlier no longer belong to it.
    std::unique_ptr<ChannelComponents> Read(const QString& xml) {
        document_ = Document(xml);
        return ChannelComponents::Read(document_.documentElement(), log_);
    }
    QDomDocument document_;
};

TEST_F(ChannelComponentsTest, ReadErrorsNameTheProblem) {
    // The two failing reads stop at different checks: the first has the wrong root element, the
    // second has the right root but no list inside.
    EXPECT_EQ(Read("<CHANNEL><CascadeList/></CHANNEL>"), nullptr);
    EXPECT_EQ(Read("<DOVEL><OPTIONS/></DOVEL>"), nullptr);
    // A comment is skipped quietly; a stray element and an unknown kind are named and left out.
    const auto components = Read(DovelXml(
        {},
        "<Source type=\"Source\" row=\"0\" column=\"0\" right_used_ports=\"1 2\"/><!-- note -->"
        "<Bogus/><Component type=\"Coil\" row=\"1\" column=\"1\"/><Component row=\"1\" "
        "column=\"2\"/><Component type=\"LumpedRLC\" row=\"1\" column=\"3\"/>"));
    ASSERT_NE(components, nullptr);
    // Of the five elements in the list only Source and LumpedRLC remain. A bad entry costs just
    // that entry, not the whole read.
    EXPECT_EQ(components->components().size(), 2u);
    // The log is not cleared between the three reads, so this exact list also fixes the order: one
    // line for each failed read, then three from the last one. A missing type attribute is
    // reported like an unknown kind, with empty quotes.
    EXPECT_EQ(lines_,
              (QStringList{"ERROR: Not a DOVEL element.\n", "ERROR: No CascadeList element.\n",
                           "ERROR: Unexpected element 'Bogus'",
                           "ERROR: Unknown or empty CB component type: 'Coil'\n",
                           "ERROR: Unknown or empty CB component type: ''\n"}));
}

TEST_F(ChannelComponentsTest, RoundTripKeepsForeignAttributesAndFillsDefaults) {
    // The input leaves out mult and thru_map on purpose, so their values after the write can only
    // be defaults. The shunt, label and visited attributes must come through unchanged.
    auto components = Read(DovelXml(
        {},
        "<Component type=\"Spar\" row=\"1\" column=\"2\" ports=\"4\" filename=\"a.s4p\" "
        "label=\"via A\" shunt=\"1\"/><Link type=\"merge\" from_row=\"1\" from_column=\"2\" "
        "to_row=\"1\" to_column=\"3\" port_mapping=\"[1 2;1 2]\" visited=\"1\"/>"));
    ASSERT_NE(components, nullptr);
    QDomElement dovel = document_.documentElement();
    ASSERT_TRUE(WriteCascadeList(document_, dovel, components.get()));
    const QDomElement block = dovel.firstChildElement("CascadeList").firstChildElement("Component");
    EXPECT_EQ(block.attribute("label"), "via A");
    EXPECT_EQ(block.attribute("shunt"), "1");
    EXPECT_EQ(block.attribute("mult"), "1");
    // attribute() returns an empty text for a missing attribute as well as for an empty one, so
    // only hasAttribute() proves that the default was really written.
    EXPECT_TRUE(block.hasAttribute("thru_map"));
    EXPECT_EQ(block.attribute("thru_map"), "");
    EXPECT_EQ(block.attribute("filename"), "a.s4p");
    const QDomElement link = block.nextSiblingElement("Link");
    EXPECT_EQ(link.attribute("visited"), "1");
    EXPECT_EQ(link.attribute("port_mapping"), "[1 2;1 2]");
    // A field the model changed wins over the attribute read.
    auto* spar = dynamic_cast<CBNode*>(components->components().front().get());
    ASSERT_NE(spar, nullptr);
    // The first write filled in mult as 1. Changing the field and writing again must give 2, which
    // shows that values come from the model at each write and not from what was stored earlier.
    spar->mult = "2";
    ASSERT_TRUE(WriteCascadeList(document_, dovel, components.get()));
    EXPECT_EQ(dovel.firstChildElement("CascadeList").firstChildElement().attribute("mult"), "2");
    // Two writes still leave one list, so a write takes the place of the old CascadeList and does
    // not add another beside it.
    EXPECT_EQ(dovel.elementsByTagName("CascadeList").count(), 1);
}

TEST_F(ChannelComponentsTest, WriteCascadeListNeedsComponentsAndAnOldList) {
    // An empty list reads without error, so the refusal below comes from the write and not from a
    // null result.
    auto components = Read(DovelXml({}, ""));
    ASSERT_NE(components, nullptr);
    EXPECT_FALSE(WriteCascadeList(document_, document_.documentElement(), components.get()));
    components = Read(DovelXml({}, "<Component type=\"LumpedRLC\"/>"));
    // Here the model does hold a component, but the target element has no CascadeList to replace.
    // That separates this refusal from the one above.
    QDomElement bare = document_.createElement("DOVEL");
    EXPECT_FALSE(WriteCascadeList(document_, bare, components.get()));
}

TEST_F(ChannelComponentsTest, ConnectionAndPortChecks) {
    struct Case {
        QString element;
        // Result of Validate: 2 when the checks pass, 0 when an error was found. The value 1, a
        // warning only, appears in the run target test.
        int expected;
        // An empty message means that nothing at all may be logged.
        QString message;
    };
    // A link needs ports on both sides of the semicolon: \"[1 2;3 4]\" passes, while \"[1 2;]\"
    // and \"[;1]\" are incomplete. The text \"1;2;3\" has three parts and fails too, although none
    // is empty. Link messages name only the coordinates the link has, so a src link reports its
    // to_ pair and a sink link its from_ pair. Used ports made of blanks count as no ports.
    // LumpedRLC and IdealJunction pass with a filename for which no file was created.
    const Case cases[] = {
        {"<Link type=\"merge\" from_row=\"1\" from_column=\"2\" to_row=\"1\" to_column=\"3\" "
         "port_mapping=\"[1 2;3 4]\"/>",
         2, ""},
        {"<Link type=\"merge\" from_row=\"1\" from_column=\"2\" to_row=\"1\" to_column=\"3\" "
         "port_mapping=\"[1 2;]\"/>",
         0,
         "ERROR: Connection Error::Connection between the components at coordinates (1,2) and "
         "(1,3) is incomplete.\n"},
        {"<Link type=\"src\" to_row=\"2\" to_column=\"1\" port_mapping=\"1;2;3\"/>", 0,
         "ERROR: Connection Error::Connection between source and component at coordinate (2,1) "
         "is incomplete.\n"},
        {"<Link type=\"sink\" from_row=\"4\" from_column=\"5\" port_mapping=\"[;1]\"/>", 0,
         "ERROR: Connection Error:Connection between the components at coordinates (4,5) and "
         "sink is incomplete.\n"},
        {"<Source type=\"Source\" row=\"0\" column=\"0\" right_used_ports=\"  \"/>", 0,
         "ERROR: Number of ports of the component at coordinate (0,0) is invalid.\n"},
        {"<Sink type=\"Sink\" row=\"-1\" column=\"-1\" left_used_ports=\"3\"/>", 2, ""},
        // The port count is checked before the file is looked for.
        {"<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"four\" filename=\"none\"/>", 0,
         "ERROR: Number of ports of the component at coordinate (1,1) is invalid.\n"},
        {"<Component type=\"Welement\" row=\"1\" column=\"1\" filename=\"none\"/>", 0,
         "ERROR: Number of ports of the component at coordinate (1,1) is invalid.\n"},
        {"<Component type=\"LumpedRLC\" row=\"1\" column=\"1\" filename=\"Lump\"/>", 2, ""},
        {"<Component type=\"IdealJunction\" filename=\"Ideal_Junction\"/>", 2, ""},
    };
    for (const Case& c : cases) {
        // The comparison below is on the full log, so a line left from the case before would make
        // this one fail.
        lines_.clear();
        auto components = Read(DovelXml({}, c.element));
        ASSERT_NE(components, nullptr);
        EXPECT_EQ(components->Validate(settings_), c.expected) << c.element.toStdString();
        EXPECT_EQ(lines_, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.element.toStdString();
    }
}

TEST_F(ChannelComponentsTest, ModelFilesAreLookedForWhereTheRunTargetSeesThem) {
    // The tilde stands for the work folder, so \"~/m/a.s4p\" must lead to this file under work.
    ASSERT_TRUE(cb_test::WriteFile(Path("work/m/a.s4p"), "S"));
    const QString xml = DovelXml({},
                                 "<Component type=\"Spar\" row=\"1\" column=\"2\" ports=\"4\" "
                                 "filename=\"~/m/a.s4p\"/>");
    auto components = Read(xml);
    EXPECT_EQ(components->Validate(settings_), 2);
    EXPECT_TRUE(Logged(QStringLiteral("INFO: Validating component at coordinate (1,2), "
                                      "filename='~/m/a.s4p' evaluated to '%1'\n")
                           .arg(Path("work/m/a.s4p"))));

    // The file stays where it was and only the work folder moves, so the same XML now fails, and
    // the error names the new place.
    settings_.localWorkFolder = Path("elsewhere");
    EXPECT_EQ(Read(xml)->Validate(settings_), 0);
    EXPECT_TRUE(Logged(QStringLiteral("ERROR: The file %1 associated with the component at "
                                      "coordinate (1,2) doesn't exist.\n")
                           .arg(Path("elsewhere/m/a.s4p"))));

    // Remote without a mapped folder: one warning, no block looked at.
    settings_.runTarget = CbRunSettings::kRemoteTarget;
    settings_.remoteWorkFolder = "/remote/work";
    lines_.clear();
    EXPECT_EQ(Read(xml)->Validate(settings_), 1);
    EXPECT_EQ(lines_, QStringList{"WARNING: It's not possible to check the existence of the "
                                  "component's files for remote run without remote folder "
                                  "mapped path!\n"});
    // With a mapped folder the check is possible again and goes through that folder:
    // localWorkFolder still points to elsewhere, where the file does not exist, yet the result is
    // 2.
    settings_.mappedRemoteWorkFolder = Path("work");
    EXPECT_EQ(Read(xml)->Validate(settings_), 2);
}

TEST_F(ChannelComponentsTest, StopAtFirstFailureDecidesHowManyProblemsAreLogged) {
    const QString xml = DovelXml(
        {},
        "<Component type=\"Spar\" row=\"1\" column=\"1\" ports=\"2\" filename=\"x.s2p\"/>"
        "<Component type=\"Spar\" row=\"1\" column=\"2\" ports=\"2\" filename=\"y.s2p\"/>");
    // A relative name without a tilde is looked for directly under the fixture's folder, not under
    // work.
    const QString first = QStringLiteral(
                              "ERROR: The file %1 associated with the component at "
                              "coordinate (1,1) doesn't exist.\n")
                              .arg(Path("x.s2p"));
    const QString second = QStringLiteral(
                               "ERROR: The file %1 associated with the component at "
                               "coordinate (1,2) doesn't exist.\n")
                               .arg(Path("y.s2p"));
    settings_.stopAtFirstFailure = false;
    EXPECT_EQ(Read(xml)->Validate(settings_), 0);
    EXPECT_TRUE(Logged(first) && Logged(second));
    // The run before logged both errors. Without this the check that the second one is absent
    // could not hold.
    lines_.clear();
    settings_.stopAtFirstFailure = true;
    // The result is 0 with either setting; the flag changes only how many problems the user gets
    // to see in one run.
    EXPECT_EQ(Read(xml)->Validate(settings_), 0);
    EXPECT_TRUE(Logged(first));
    EXPECT_FALSE(Logged(second));
}

TEST_F(ChannelComponentsTest, ResolvePathsMakesModelAndDefinitionPathsAbsolute) {
    // One block for each rule: a tilde path goes to the work folder, a relative path is taken from
    // the fixture's folder, and the filename of a LumpedRLC is no path and stays as it is.
    // PhysicalTLine has two paths, and both must be resolved.
    auto components = Read(
        DovelXml({},
                 "<Component type=\"Spar\" filename=\"~/a.s2p\"/><Component type=\"LumpedRLC\" "
                 "filename=\"Lump\"/><Component type=\"PhysicalTLine\" filename=\"t.tab\" "
                 "tline_definition=\"lines/l.xml\"/>"));
    ASSERT_TRUE(components->ResolvePaths(settings_));
    const auto& list = components->components();
    // A cast to a reference throws if the block has another type, so a wrong order in the list
    // ends the test here instead of reading a wrong object.
    EXPECT_EQ(dynamic_cast<CBNode&>(*list[0]).filename, Path("work/a.s2p"));
    EXPECT_EQ(dynamic_cast<CBNode&>(*list[1]).filename, "Lump");
    EXPECT_EQ(dynamic_cast<PhysicalTLineComponent&>(*list[2]).tline_definition,
              Path("lines/l.xml"));
    EXPECT_EQ(dynamic_cast<PhysicalTLineComponent&>(*list[2]).filename, Path("t.tab"));
}

TEST_F(ChannelComponentsTest, HashesTakeTheBytesOfEveryModelFile) {
    // Bytes no text reader would accept: a NUL and bytes that are not UTF-8.
    const QByteArray binary("\x00\xff\xfe model", 9);
    ASSERT_TRUE(cb_test::WriteFile(Path("a.s2p"), binary));
    auto components =
        Read(DovelXml({},
                      "<Component type=\"Spar\" filename=\"a.s2p\"/><Component type=\"LumpedRLC\" "
                      "filename=\"Lump\"/>"));
    ASSERT_TRUE(components->HashComponentFiles(settings_));
    // The filename is replaced by the SHA-1 of the raw bytes in upper-case hex: 20 bytes, two
    // digits each, hence the 40 below.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash(binary, QCryptographicHash::Sha1).toHex().toUpper());
    EXPECT_EQ(dynamic_cast<CBNode&>(*components->components()[0]).filename, expected);
    EXPECT_EQ(expected.size(), 40);
    EXPECT_EQ(dynamic_cast<CBNode&>(*components->components()[1]).filename, "Lump");

    // Every block is looked at even after one fails.
    ASSERT_TRUE(cb_test::WriteFile(Path("empty.s2p"), ""));
    components = Read(DovelXml({},
                               "<Component type=\"Spar\" filename=\"missing.s2p\"/>"
                               "<Component type=\"Spar\" filename=\"empty.s2p\"/>"
                               "<Component type=\"Spar\" filename=\"a.s2p\"/>"));
    EXPECT_FALSE(components->HashComponentFiles(settings_));
    // The good file stands last, so its hash can be here only if the walk went on past the missing
    // one. It also means that a false result can leave some filenames already replaced.
    EXPECT_EQ(dynamic_cast<CBNode&>(*components->components()[2]).filename, expected);
}

TEST(ContentKeysTest, KeyIgnoresAttributeOrderButNotValues) {
    // Documents a and b differ only in the order of x and y, while c has b's order and another
    // value for x.
    const QDomDocument a = cb_test::Document("<A x=\"1\" y=\"2\"><B z=\"&lt;\"/></A>");
    const QDomDocument b = cb_test::Document("<A y=\"2\" x=\"1\"><B z=\"&lt;\"/></A>");
    const QDomDocument c = cb_test::Document("<A y=\"2\" x=\"3\"><B z=\"&lt;\"/></A>");
    EXPECT_EQ(ContentKey(a), ContentKey(b));
    EXPECT_NE(ContentKey(a), ContentKey(c));
    EXPECT_EQ(ContentKey(a).size(), 7);
    // The canonical text puts each element on its own line, indents by one blank per level and
    // keeps the escaped character escaped.
    EXPECT_EQ(CanonicalXml(a), "<A x=\"1\" y=\"2\">\n <B z=\"&lt;\"/>\n</A>\n");
}

}  // namespace
}  // namespace cb_data
