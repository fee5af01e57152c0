/*
 * Checks how the AMI settings of one component travel between a tree widget and the component's
 * XML element. A section is written as an amicomp found by type and column, read back into a fresh
 * tree, and removed by type alone. The other tests pin the string helpers around this, such as
 * instance names, the comma-joined parameter value, script paths and the editor command. Each test
 * builds the trees and documents it needs, so the tests share no state.
 */
#include "link_model/AmiSection.h"

#include "link_model/IbisAmiParser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDomDocument>
#include <QTreeWidget>

namespace {

// Returns the component element of doc with xml as its content; the two child steps go from HARLO
// to topology to component. The element is a handle into doc, so edits made through it change doc.
QDomElement makeComponent(QDomDocument& doc, const QString& xml = QString()) {
    doc.setContent(QStringLiteral("<HARLO><topology><component name=\"RX\">%1</component>"
                                  "</topology></HARLO>")
                       .arg(xml));
    return doc.documentElement().firstChildElement().firstChildElement();
}

TEST(AmiSection, DefaultsAreTheTwentyFourVeldraRowsInOrder) {
    QTreeWidget tree;
    harlo::LoadDefaultVeldraParameters(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* section = tree.topLevelItem(0);
    EXPECT_EQ(section->text(0), "Veldra section");
    ASSERT_EQ(section->childCount(), 24);
    EXPECT_EQ(tree.headerItem()->text(1), "Value Column 1");
    const struct {
        int row;
        const char* name;
        const char* value;
    } rows[] = {
        {0, "Full Tx by Veldra", "NO"},
        {4, "Propagate_Ignore_Bits", "YES"},
        {6, "AMI_Sample_Point", "eye_center"},
        {7, "AMI_Init_funame", "AMI_Init"},
        {10, "AMI_loop_params(local-name,target-id,target-name,trigger-in bits)", ""},
        {16, "AMI_show_wf_overlay", "YES"},
        {22, "Analytical AMI: use DFE to find sampling phase (percent of peak)", "0"},
        {23, "use_alternative_AMI_analog_buffer", "NO"},
    };
    // The tooltip sits on the value column and repeats the parameter name, so it is checked at
    // column 1 as well as the name at column 0.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(section->child(r.row)->text(0), r.name);
        EXPECT_EQ(section->child(r.row)->text(1), r.value);
        EXPECT_EQ(section->child(r.row)->toolTip(1), r.name);
    }
}

// The type picks the first word: AGC gives Empirical and FullEQ gives Analytical, and the column
// number ends the name.
TEST(AmiSection, InstanceNames) {
    EXPECT_EQ(harlo::AmiInstanceName("AGC", 1), "Empirical AGC AMI col 1");
    EXPECT_EQ(harlo::AmiInstanceName("FullEQ", 2), "Analytical FullEQ AMI col 2");
}

TEST(AmiSection, WrittenAndReadBackWithSectionsReversed) {
    QTreeWidget tree;
    harlo::LoadDefaultVeldraParameters(&tree);
    // A second section holds the other kinds of row: one with its value in a combo box and a group
    // with a plain text member.
    auto* specific = new QTreeWidgetItem(QStringList{"AMI Model Specific Parameters"});
    tree.addTopLevelItem(specific);
    auto* mode = new QTreeWidgetItem(specific, QStringList{"mode"});
    auto* box = new QComboBox;
    box->addItems({"a", "b", "c"});
    box->setCurrentIndex(1);
    // This row's value lives in the widget while its item text stays empty, so the writer has to
    // take it from the box.
    tree.setItemWidget(mode, 1, box);
    auto* grp = new QTreeWidgetItem(specific, QStringList{"grp"});
    new QTreeWidgetItem(grp, QStringList{"member", "3"});
    // Changed from the default NO, so that the value read back below can only come from the XML.
    tree.topLevelItem(0)->child(0)->setText(1, "YES");

    // The amicomp already there has the same type but column 2; writing column 1 must leave it
    // alone.
    QDomDocument doc;
    QDomElement comp =
        makeComponent(doc, "<ami><amicomp type=\"AGC\" column=\"2\" name=\"other column\"/></ami>");
    ASSERT_TRUE(harlo::WriteAmiSection(comp, &tree, "AGC", 1, "m.ami"));
    ASSERT_TRUE(harlo::WriteAmiSection(comp, &tree, "AGC", 1, "m.ami")) << "replaces, not adds";
    // Two writes for column 1 leave one element, which with the existing column 2 makes two. The
    // new one comes after the old, hence index 1 below.
    const QDomNodeList comps = comp.elementsByTagName("amicomp");
    ASSERT_EQ(comps.size(), 2);
    const QDomElement written = comps.at(1).toElement();
    EXPECT_EQ(written.attribute("name"), "Empirical AGC AMI col 1");
    EXPECT_EQ(written.attribute("file"), "m.ami");
    EXPECT_EQ(written.attribute("maxcol"), "1");
    // Sections are written in tree order, so index 0 is the Veldra section and index 1 the model
    // specific one, whose first param is mode.
    const QDomElement modeParam =
        written.elementsByTagName("section").at(1).firstChildElement("param");
    // Index 1 of a, b, c was selected, so col1 holds b, while val_list keeps all the choices.
    EXPECT_EQ(modeParam.attribute("col1"), "b");
    EXPECT_EQ(modeParam.attribute("val_list"), "a,b,c");

    QTreeWidget back;
    harlo::IbisAmiParser parser;
    ASSERT_TRUE(harlo::ReadAmiSection(comp, &back, "AGC", 1, &parser));
    ASSERT_EQ(back.topLevelItemCount(), 2);
    // The Veldra section was written first, so it comes back last.
    EXPECT_EQ(back.topLevelItem(0)->text(0), "AMI Model Specific Parameters");
    EXPECT_EQ(back.topLevelItem(1)->text(0), "Veldra section");
    EXPECT_EQ(back.topLevelItem(1)->child(0)->text(1), "YES");
    auto* readBox = qobject_cast<QComboBox*>(back.itemWidget(back.topLevelItem(0)->child(0), 1));
    ASSERT_NE(readBox, nullptr);
    EXPECT_EQ(readBox->currentText(), "b");
    EXPECT_EQ(back.topLevelItem(0)->child(1)->child(0)->text(1), "3");

    // No amicomp has column 3, so the read returns false and the tree stays empty.
    QTreeWidget none;
    EXPECT_FALSE(harlo::ReadAmiSection(comp, &none, "AGC", 3, &parser));
    EXPECT_EQ(none.topLevelItemCount(), 0);
}

// Only the type is given, so document order decides: column 2 goes first although its number is
// higher. The second call removes the last amicomp together with its ami parent, and the third
// finds nothing and changes nothing.
TEST(AmiSection, RestartRemovesTheFirstAmicompOfTheName) {
    QDomDocument doc;
    QDomElement comp = makeComponent(
        doc, "<ami><amicomp type=\"AGC\" column=\"2\"/><amicomp type=\"AGC\" column=\"1\"/></ami>");
    harlo::RemoveAmiSection(comp, "AGC");
    QDomNodeList left = comp.elementsByTagName("amicomp");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).toElement().attribute("column"), "1");
    harlo::RemoveAmiSection(comp, "AGC");
    EXPECT_TRUE(comp.firstChildElement("ami").isNull()) << "an empty ami goes too";
    harlo::RemoveAmiSection(comp, "AGC");
    EXPECT_TRUE(comp.firstChildElement().isNull());
}

}  // namespace

namespace {

// Commas separate the library, the model file and the instance name, so a comma inside either path
// would add a field. The result is then an empty string.
TEST(AmiSection, ParameterValueRefusesAComma) {
    EXPECT_EQ(harlo::AmiParameterValue("/lib/a.so", "/m/a.ami", "AGC", 1),
              "/lib/a.so,/m/a.ami,Empirical AGC AMI col 1");
    EXPECT_EQ(harlo::AmiParameterValue("/lib/a.so", "/m/x.ami", "FullEQ", 2),
              "/lib/a.so,/m/x.ami,Analytical FullEQ AMI col 2");
    EXPECT_EQ(harlo::AmiParameterValue("/lib/a,b.so", "/m/a.ami", "AGC", 1), "");
    EXPECT_EQ(harlo::AmiParameterValue("/lib/a.so", "/m,n/a.ami", "AGC", 1), "");
}

// The cell text becomes a file name with .m added, and only a plain name gets a path. Slashes,
// backslashes, a double dot and an empty cell give an empty string.
TEST(AmiSection, ScriptPathStaysInTheLibraryFolder) {
    const struct {
        const char* cell;
        const char* path;
    } cases[] = {
        {"AMI_Init", "/lib/AMI_Init.m"},
        {"../evil", ""},
        {"sub/x", ""},
        {"a\\b", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(harlo::AmiScriptPath("/lib", c.cell), c.path) << c.cell;
}

// The command is split into program and arguments, then the file path is appended as one argument.
// Its spaces and semicolon stay inside that argument instead of splitting it. An empty command
// returns false.
TEST(AmiSection, EditorRunsAsProgramWithArguments) {
    QString program;
    QStringList args;
    ASSERT_TRUE(harlo::AmiEditorCommand("gedit --new-window", "/tmp/a b;rm x.m", &program, &args));
    EXPECT_EQ(program, "gedit");
    EXPECT_EQ(args, (QStringList{"--new-window", "/tmp/a b;rm x.m"}));
    EXPECT_FALSE(harlo::AmiEditorCommand("", "/tmp/a.m", &program, &args));
}

// The second flag alone gives RX_AMI, the first alone RX_RHO, and neither gives an empty tag.
TEST(AmiSection, UsageTags) {
    EXPECT_EQ(harlo::AmiUsageTag(false, true), "RX_AMI");
    EXPECT_EQ(harlo::AmiUsageTag(true, false), "RX_RHO");
    EXPECT_EQ(harlo::AmiUsageTag(false, false), "");
}

}  // namespace
