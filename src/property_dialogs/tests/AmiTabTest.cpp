/*
 * Exercises AMITab against a project document held in memory. Most tests build a page for a
 * component id such as "RX", set the AMI component name, call loadFromProject and then inspect the
 * parameter tree. Saving is checked in the document itself, down the component, ami, amicomp,
 * section and param elements, or by loading a second page from the same document. Message boxes
 * are read back from prompts_ and log text from lines_.
 */
#include "property_dialogs/AmiTab.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDomElement>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "property_dialogs/LineEdit.h"
#include "property_dialogs/tests/PropertyDialogFixture.h"

namespace harlo {
namespace testing_support {
namespace {

class AmiTabTest : public PropertyDialogTest {
protected:
    // Returns the first match at any depth, or a null element when the name is absent; chained
    // firstChildElement and attribute calls on a null element give null or empty results. The
    // returned QDomElement is a handle on the shared node, so appending to it changes the project
    // document.
    QDomElement Component(const QString& name) {
        const QDomNodeList all = config_->document()->elementsByTagName("component");
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).toElement().attribute("name") == name) return all.at(i).toElement();
        return QDomElement();
    }
    // Returns the full path inside dir_. The QFile destructor closes the file on return, so the
    // content is written out before the caller hands the path on.
    QString WriteFile(const QString& name, const QByteArray& text) {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }
};

TEST_F(AmiTabTest, WithoutSectionTheTreeShowsTheVeldraDefaults) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject(QString());
    ASSERT_EQ(tab.tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* veldra = tab.tree()->topLevelItem(0);
    EXPECT_EQ(veldra->text(0), "Veldra section");
    ASSERT_EQ(veldra->childCount(), 24);
    EXPECT_EQ(veldra->child(6)->text(0), "AMI_Sample_Point");
    EXPECT_EQ(veldra->child(6)->text(1), "eye_center");
    EXPECT_EQ(veldra->child(23)->text(0), "use_alternative_AMI_analog_buffer");
}

TEST_F(AmiTabTest, AmiFileSectionsGoAboveTheDefaults) {
    // The root holds two groups, Reserved_Parameters and Model_Specific. Each becomes a top-level
    // item, which with the defaults makes three and puts the defaults at index 2.
    const QString ami = WriteFile(
        "m.ami",
        "(m (Reserved_Parameters (AMI_Version (Usage Info)(Type String)(Default \"5.1\"))\n"
        " (Init_Returns_Impulse (Usage Info)(Type Boolean)(Default True))\n"
        " (GetWave_Exists (Usage Info)(Type Boolean)(Default True)))\n"
        " (Model_Specific (gain (Usage In)(Type Float)(Range 0.5 0 1))))\n");
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject("lib.so," + ami + ",Empirical AGC AMI col 1");
    EXPECT_EQ(tab.libraryField()->text(), "lib.so");
    EXPECT_EQ(tab.amiField()->text(), ami);
    ASSERT_EQ(tab.tree()->topLevelItemCount(), 3) << lines_.join("\n").toStdString();
    EXPECT_EQ(tab.tree()->topLevelItem(2)->text(0), "Veldra section");
}

TEST_F(AmiTabTest, SectionWrittenOnSaveAndReadBackInReverseOrder) {
    config_->SetDefaultColumn(2);
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("FullEQ");
    tab.loadFromProject(QString());
    // addTopLevelItem hands the item to the tree, and the child attaches itself through its parent
    // argument, so neither is deleted here. The new section sits below the defaults at this point.
    auto* extra = new QTreeWidgetItem(QStringList{"AMI Model Specific Parameters"});
    tab.tree()->addTopLevelItem(extra);
    new QTreeWidgetItem(extra, QStringList{"gain", "0.5"});
    tab.writeAMIToXML();

    const QDomElement comp = tab.tree() ? Component("RX") : QDomElement();
    const QDomElement amicomp = comp.firstChildElement("ami").firstChildElement("amicomp");
    EXPECT_EQ(amicomp.attribute("name"), "Analytical FullEQ AMI col 2");
    EXPECT_EQ(amicomp.attribute("type"), "FullEQ");
    EXPECT_EQ(amicomp.attribute("column"), "2");

    // The second page can get the section from the saved document, as its project string is empty
    // too. The order flips: saved as defaults then extra, read back as extra then defaults.
    AMITab back(log_, "RX", nullptr);
    back.setAmiComponentName("FullEQ");
    back.loadFromProject(QString());
    ASSERT_EQ(back.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(back.tree()->topLevelItem(0)->text(0), "AMI Model Specific Parameters");
    EXPECT_EQ(back.tree()->topLevelItem(0)->child(0)->text(1), "0.5");
    EXPECT_EQ(back.tree()->topLevelItem(1)->text(0), "Veldra section");
}

TEST_F(AmiTabTest, RestartRemovesTheFirstAmicompAndShowsTheDefaults) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject(QString());
    tab.writeAMIToXML();
    QDomElement comp = Component("RX");
    EXPECT_EQ(comp.firstChildElement("ami").firstChildElement("amicomp").attribute("name"),
              "Empirical AGC AMI col 1");
    // "NO" is the default of this first parameter, so the edited "YES" and the library path would
    // show up below if the restart kept them.
    tab.tree()->topLevelItem(0)->child(0)->setText(1, "YES");
    tab.libraryField()->setText("lib.so");
    tab.restartAMI();
    EXPECT_TRUE(Component("RX").firstChildElement("ami").isNull());
    EXPECT_TRUE(tab.libraryField()->text().isEmpty());
    ASSERT_EQ(tab.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tab.tree()->topLevelItem(0)->child(0)->text(1), "NO");
}

TEST_F(AmiTabTest, ReloadWithoutAFileIsRefused) {
    AMITab tab(log_, "RX", nullptr);
    tab.reloadAMI();
    EXPECT_EQ(prompts_.criticals,
              QStringList{"Reload Error::Please provide an AMI file to reload from."});
}

TEST_F(AmiTabTest, ListBoxTakesOnlyItemsOrVariableReferences) {
    AMITab tab(log_, "RX", nullptr);
    // The test owns the box. Declared after the tab, it is destroyed first, which also detaches it
    // from a parent widget if it has one, so it is not deleted twice.
    std::unique_ptr<QComboBox> box(
        qobject_cast<QComboBox*>(tab.createListComboBox({"slow", "fast"})));
    ASSERT_TRUE(box);
    box->setCurrentIndex(1);
    struct Case {
        QString typed;
        bool refused;
        QString after;
        int count;
    };
    // The cases run in order on one box and build on each other. "bogus" is refused and falls back
    // to "fast"; "SLOW" matches regardless of case and shows the listed spelling; "%A%" is added
    // as a third item; "%B%" takes over that slot, so the count stays at 3.
    const Case cases[] = {{"bogus", true, "fast", 2},
                          {"SLOW", false, "slow", 2},
                          {"%A%", false, "%A%", 3},
                          {"%B%", false, "%B%", 3}};
    for (const Case& c : cases) {
        prompts_.warnings.clear();
        box->setEditText(c.typed);
        // setEditText does not end an edit, so the signal that triggers the check is sent by hand.
        emit box->lineEdit()->editingFinished();
        EXPECT_EQ(!prompts_.warnings.isEmpty(), c.refused) << c.typed.toStdString();
        EXPECT_EQ(box->currentText(), c.after) << c.typed.toStdString();
        EXPECT_EQ(box->count(), c.count) << c.typed.toStdString();
    }
    EXPECT_EQ(box->itemText(2), "%B%") << "a second reference replaces the first";
    EXPECT_TRUE(tab.isModified());
}

TEST_F(AmiTabTest, ListBoxRestoredFromTheSectionRefusesAnUnlistedValue) {
    // Builds the saved section by hand: with column 1 the value comes from col1, and val_list
    // gives the choices that turn the cell into a combo box.
    QDomDocument* document = config_->document();
    QDomElement ami = Component("RX").appendChild(document->createElement("ami")).toElement();
    QDomElement comp = ami.appendChild(document->createElement("amicomp")).toElement();
    for (const auto& [key, value] : {std::pair{"type", "AGC"}, {"column", "1"}, {"maxcol", "1"}})
        comp.setAttribute(key, value);
    QDomElement section = comp.appendChild(document->createElement("section")).toElement();
    section.setAttribute("name", "AMI Model Specific Parameters");
    QDomElement param = section.appendChild(document->createElement("param")).toElement();
    for (const auto& [key, value] :
         {std::pair{"name", "mode"}, {"col1", "fast"}, {"val_list", "slow,fast"}})
        param.setAttribute(key, value);

    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject(QString());
    const QList<QComboBox*> boxes = tab.tree()->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 1);
    QComboBox* box = boxes.first();
    ASSERT_EQ(box->currentText(), "fast");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "bogus");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prompts_.warnings.size(), 1);
    EXPECT_EQ(box->currentText(), "fast");
    tab.writeAMIToXML();
    EXPECT_EQ(Component("RX")
                  .firstChildElement("ami")
                  .firstChildElement("amicomp")
                  .firstChildElement("section")
                  .firstChildElement("param")
                  .attribute("col1"),
              "fast");
}

TEST_F(AmiTabTest, PathWithACommaIsRefusedAndTheStoredValueKept) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject("lib.so,m.ami,Empirical AGC AMI col 1");
    const QVariant stored = tab.amiFileField()->property("Value");
    ASSERT_EQ(stored.toString(), "lib.so,m.ami,Empirical AGC AMI col 1");
    prompts_.warnings.clear();
    // A comma separates the parts of the stored string, so "lib.so,a,b.ami,..." would split into
    // one part too many and cut the path at "a".
    tab.setAMIFile(dir_.filePath("a,b.ami"));
    EXPECT_EQ(prompts_.warnings.size(), 1);
    EXPECT_EQ(tab.amiFileField()->property("Value"), stored);
    EXPECT_EQ(tab.amiFileField()->text(), "m.ami");
}

TEST_F(AmiTabTest, ScriptCellCannotLeaveTheLibraryFolder) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("FullEQ");
    tab.loadFromProject(QString());
    WriteFile("model.m", "x");
    // The library's path makes dir_ the folder that the script cell must stay in; "../model" below
    // points one level above it.
    tab.libraryField()->setText(dir_.filePath("model.m"));
    QTreeWidgetItem* veldra = tab.tree()->topLevelItem(0);
    QTreeWidgetItem* init = veldra->child(7);
    ASSERT_EQ(init->text(0), "AMI_Init_funame");
    // A result of -1 means that nothing was opened: here for a section item, next for the name
    // column.
    EXPECT_EQ(tab.editItem(veldra, 1), -1);
    EXPECT_FALSE(tab.isModified()) << "a section item opens nothing";
    EXPECT_EQ(tab.editItem(init, 0), -1);
    init->setText(1, "../model");
    EXPECT_EQ(tab.editItem(init, 1), -1);
    EXPECT_TRUE(tab.isModified());
}

TEST_F(AmiTabTest, KindsShowTheirSelectors) {
    AMITab rrr(log_, "RRR", nullptr);
    EXPECT_EQ(rrr.componentCombo()->count(), 3);
    rrr.setSelectedComponent("Repeater TX");
    EXPECT_EQ(rrr.componentCombo()->currentText(), "Repeater TX");
    AMITab tx(log_, "TX", nullptr);
    EXPECT_EQ(tx.amiComponentName(), "TXLE");
    EXPECT_EQ(tx.guiId("RRR2_TYPE"), 156);
    EXPECT_EQ(tx.guiId("nothing"), 0);
    AMITab odd(log_, "XX", nullptr);
    EXPECT_TRUE(lines_.join("\n").contains("AMITab::AMITab unknwon component name 'XX'"));
}

TEST_F(AmiTabTest, FatalMessagesBecomeBoxesOnlyForThePage) {
    AMITab tab(log_, "RX", nullptr);
    // The page's own logger turns a fatal into a message box and keeps it out of the log, while
    // its errors pass on to the log. A fatal written to the owner's logger stays a log line.
    tab.logger()->fatal()->Write("AMI Parser::bad file");
    tab.logger()->error()->Write("page error");
    log_->fatal()->Write("owner fatal");
    EXPECT_EQ(prompts_.criticals, QStringList{"AMI Parser::bad file"});
    const QString logged = lines_.join("\n");
    EXPECT_TRUE(logged.contains("page error"));
    EXPECT_TRUE(logged.contains("owner fatal"));
    EXPECT_FALSE(logged.contains("bad file"));
}

TEST_F(AmiTabTest, ValuesArePastedDownTheParameterTree) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject(QString());
    QTreeWidget* tree = tab.tree();
    QTreeWidgetItem* veldra = tree->topLevelItem(0);
    tree->setCurrentItem(veldra->child(0), 1);
    // The trailing newline must not count as a third, empty line, or child(2) would lose its "NO".
    QApplication::clipboard()->setText("YES\nYES\n");
    // The event can live on the stack because sendEvent is synchronous and does not take
    // ownership.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(tree, &paste);
    EXPECT_EQ(veldra->child(0)->text(1), "YES");
    EXPECT_EQ(veldra->child(1)->text(1), "YES");
    EXPECT_EQ(veldra->child(2)->text(1), "NO") << "two lines fill two rows";
}

TEST_F(AmiTabTest, PageIsNotBlank) {
    AMITab tab(log_, "RX", nullptr);
    tab.setAmiComponentName("AGC");
    tab.loadFromProject(QString());
    tab.resize(700, 500);
    tab.show();
    const QImage image = tab.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    // Samples one pixel in seven each way and stops at the first that differs from the corner
    // pixel.
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied);
}

}  // namespace
}  // namespace testing_support
}  // namespace harlo
