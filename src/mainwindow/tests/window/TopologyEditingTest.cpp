// The window's topology diagram offscreen: property dialogs opened from it, deleting items,
// labels, component files, and the environment pane. Every question is answered by a script.
#include "channel_builder/window/ChannelBuilder.h"
#include "framework/Configuration.h"
#include "framework/FileHelpers.h"
#include "framework/Preferences.h"
#include "framework/tests/support/TestKey.h"
#include "link_model/Component.h"
#include "link_model/Connection.h"
#include "link_editors/GraphicsScene.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "mainwindow/EnvironmentSetters.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowForm.h"
#include "mainwindow/ProjectFilePrompts.h"
#include "mainwindow/WindowPrompts.h"
#include "mainwindow/tests/window/ScriptedProjectFixture.h"
#include "property_dialogs/PropertyDialog.h"
#include "widgets/CpTreeWidget.h"
#include "widgets/FileBrowsableLineEdit.h"
#include "widgets/FileDialog.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

namespace harlo {
namespace {

// Answers the window's general questions without a box and keeps what was asked, joined with bars
// so that one comparison covers title, label and text.
class ScriptedPrompts : public WindowPrompts {
public:
    CloseAnswer AskCloseApplication() override { return CloseAnswer::Close; }
    bool ShowMessage(const QString&, const QString&, bool) override { return false; }
    void ShowCritical(QWidget*, const QString& title, const QString& text) override {
        criticals << title + "|" + text;
    }
    // The offered text is recorded before it is replaced, so a test can see the old value. Answers
    // are used first to last; with none left the question counts as cancelled and the text stays
    // untouched.
    bool AskText(QWidget*, const QString& title, const QString& label, QString& text) override {
        asked << title + "|" + label + "|" + text;
        if (answers.isEmpty()) return false;
        text = answers.takeFirst();
        return true;
    }
    QStringList criticals;
    QStringList asked;
    QStringList answers;
};

// A chain TX, DATA_CHANNEL, RRR, DATA_CHANNEL2, RX, with PKG1 entering RX from the side, so RX
// lists two names in previous. An end without a neighbour holds -1. The two channels carry
// different files, pre.s4p and post.s4p, so a test can tell whose content it sees.
constexpr char kProject[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<HARLO columns="1" rows="1">
 <environment veldra="veldra_run.sh" dovel="dovel_run.sh" kestr="kestr_run.sh" veldra_workdir="~" veldra_doc="doc" linux_col_start="1" linux_col_end="1" linux_split_start="1" linux_split_end="1" site="north">
  <linux_tolvar linux_host=""/>
 </environment>
 <settings>
  <empirical tool_scope="veldra">
   <param name="Bit rate" gui_index="101" user_profile="2"><column no="1" value="16"/></param>
  </empirical>
 </settings>
 <topology name="repeated link">
  <component name="TX" type="TX" previous="-1" next="DATA_CHANNEL" xloc="0" yloc="0" tool_scope="veldra" user_profile="0"><model name="m" tool_scope="veldra"><param name="x" user_profile="0"/></model></component>
  <component name="DATA_CHANNEL" type="DATA_CHANNEL" previous="TX" next="RRR" xloc="250" yloc="0" tool_scope="veldra" user_profile="0">
   <param name="Channel file" gui_index="1201" user_profile="0"><column no="1" value="pre.s4p"/></param>
  </component>
  <component name="RRR" type="RRR" previous="DATA_CHANNEL" next="DATA_CHANNEL2" xloc="500" yloc="0" tool_scope="veldra" user_profile="0"><model name="m" tool_scope="veldra"><param name="x" user_profile="0"/></model></component>
  <component name="DATA_CHANNEL2" type="DATA_CHANNEL" previous="RRR" next="RX" xloc="750" yloc="0" tool_scope="veldra" user_profile="0">
   <param name="Channel file" gui_index="1202" user_profile="0"><column no="1" value="post.s4p"/></param>
  </component>
  <component name="RX" type="RX" previous="DATA_CHANNEL2,PKG1" next="-1" xloc="1000" yloc="0" tool_scope="veldra" user_profile="0"><model name="m" tool_scope="veldra"><param name="x" user_profile="0"/></model></component>
  <component name="PKG1" type="PKG" previous="-1" next="RX" xloc="750" yloc="300" tool_scope="veldra" user_profile="0">
   <param name="pkg1_len" gui_index="1501" user_profile="0"><column no="1" value="2"/></param>
   <model name="m" tool_scope="veldra"><param name="x" user_profile="0"/></model>
  </component>
 </topology>
</HARLO>
)xml";

// The helpers look everything up anew on each call, because loading, deleting and pane rebuilds
// replace items, elements and rows under the tests.
class TopologyEditingTest : public ScriptedProjectFixture<ScriptedPrompts> {
protected:
    TopologyEditingTest() : ScriptedProjectFixture("repeated.harloe", kProject) {}

    // Gives the diagram's item, or null once the component is deleted. Element gives the same
    // component's side in the document, and the tests check that both agree.
    Component* Item(const QString& name) {
        return GuiConfiguration::instance()->componentRegistry()->value(name);
    }
    // The name is an ordinary attribute, so the components are scanned for it. Without a match the
    // result is a null element, whose attributes read as empty strings rather than failing.
    QDomElement Element(const QString& name) {
        const QDomNodeList list =
            Configuration::instance()->document()->elementsByTagName("component");
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).toElement().attribute("name") == name) return list.at(i).toElement();
        return {};
    }
    // Follows direction: only a link listed at `from` and ending at `to` counts. An unknown start
    // skips the loop and gives null.
    Connection* LinkBetween(const QString& from, const QString& to) {
        Component* start = Item(from);
        for (int i = 0; start && i < start->connectionCount(); ++i)
            if (start->connectionAt(i)->endComponent() == Item(to)) return start->connectionAt(i);
        return nullptr;
    }
    // The context menu is chosen by scene position, so the centre of the item's own polygon is
    // mapped to the scene. The component must exist.
    QPointF Inside(const QString& name) {
        return Item(name)->mapToScene(Item(name)->polygon().boundingRect().center());
    }
    // Builds the menu afresh, so entries reflect the present state, such as Add Label turning into
    // Edit Label. The text must match exactly; null means the entry is not offered.
    QAction* MenuEntry(const QString& component, const QString& text) {
        for (QAction* action :
             window_->topologyScene()->buildContextMenu(Inside(component))->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    // Rows are found by the attribute name kept in whatsThis, since the shown text can differ:
    // veldra_workdir is displayed as "veldra_workdir(~)" and dovel as "KAVRO".
    QTreeWidgetItem* EnvRow(const QString& attribute) {
        QTreeWidgetItem* top = window_->form()->envTree->topLevelItem(0);
        for (int i = 0; top && i < top->childCount(); ++i)
            if (top->child(i)->whatsThis(0) == attribute) return top->child(i);
        return nullptr;
    }
};

TEST_F(TopologyEditingTest, LoadedProjectFillsTheDiagramInMoveMode) {
    GraphicsScene* scene = window_->topologyScene();
    EXPECT_EQ(window_->form()->veldraGraphicsView->scene(), scene);
    EXPECT_EQ(scene->mode(), GraphicsScene::MoveMode);
    for (const char* name : {"TX", "DATA_CHANNEL", "RRR", "DATA_CHANNEL2", "RX", "PKG1"}) {
        EXPECT_EQ(Item(name)->scene(), scene) << name;
        EXPECT_TRUE(Item(name)->isVisible()) << name;
    }
    EXPECT_NE(LinkBetween("RRR", "DATA_CHANNEL2"), nullptr);
    EXPECT_NE(LinkBetween("PKG1", "RX"), nullptr);
    // Checking the button switches the scene to LinkMode; the end of an insertion must take back
    // both the button and the mode. The null item shows that this needs no item.
    window_->addConnectionButton()->setChecked(true);
    EXPECT_EQ(scene->mode(), GraphicsScene::LinkMode);
    window_->itemInserted(nullptr);
    EXPECT_FALSE(window_->addConnectionButton()->isChecked());
    EXPECT_EQ(scene->mode(), GraphicsScene::MoveMode);
}

TEST_F(TopologyEditingTest, DoubleClickOpensOneDialogPerComponent) {
    window_->componentChanged("DATA_CHANNEL");
    window_->componentChanged("DATA_CHANNEL2");
    window_->componentChanged("PKG1");
    // An unknown and an empty name must pass without effect; the lookup further down confirms that
    // no dialog was made for NO_SUCH.
    window_->componentChanged("NO_SUCH");
    window_->componentChanged("");
    PropertyDialog* first = window_->componentDialog("DATA_CHANNEL");
    PropertyDialog* second = window_->componentDialog("DATA_CHANNEL2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Titled as the diagram names the two channels of a link with a second one.
    EXPECT_EQ(first->windowTitle(), "PRE CHANNEL Properties");
    EXPECT_EQ(second->windowTitle(), "POST CHANNEL Properties");
    EXPECT_EQ(window_->componentDialog("PKG1")->windowTitle(), "PKG1 Properties");
    EXPECT_EQ(window_->componentDialog("NO_SUCH"), nullptr);
    // Closing only hides the dialog: asking for the component again must bring back the same
    // object, not a second one.
    first->close();
    window_->componentChanged("DATA_CHANNEL");
    EXPECT_EQ(window_->componentDialog("DATA_CHANNEL"), first);
    EXPECT_TRUE(first->isVisible());
    window_->componentChanged("RRR");
    EXPECT_EQ(window_->componentDialog("RRR")->windowTitle(), "Repeater Properties");
}

TEST_F(TopologyEditingTest, DoubleClicksOfLoadedAndPastedComponentsOpenTheirDialogs) {
    // Emitting the item's signal, instead of calling the window's slot, proves that the loaded
    // item is connected to the window.
    emit Item("TX")->componentDoubleClicked("TX", nullptr);
    ASSERT_NE(window_->componentDialog("TX"), nullptr);
    EXPECT_EQ(window_->componentDialog("TX")->windowTitle(), "TX Properties");

    GraphicsScene* scene = window_->topologyScene();
    // The pasted component needs a new name, which the scene asks for; the script answers PKG7.
    scene->setNameAsker([](const QString&, const QString&, QString& text) {
        text = "PKG7";
        return true;
    });
    MenuEntry("PKG1", "Copy component")->trigger();
    QAction* paste = nullptr;
    // The components lie within about 1000 by 300 of the origin, so this point is over empty
    // scene, where the menu offers Paste.
    for (QAction* action : scene->buildContextMenu({5000, 5000})->actions())
        if (action->text() == "Paste component") paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    ASSERT_NE(Item("PKG7"), nullptr);
    // Pasting renames the parameter along with the component: pkg1_len of the source becomes
    // pkg7_len.
    EXPECT_EQ(Element("PKG7").firstChildElement("param").attribute("name"), "pkg7_len");
    // A pasted item is made after the project was loaded, so its connection to the window is
    // checked separately.
    emit Item("PKG7")->componentDoubleClicked("PKG7", nullptr);
    ASSERT_NE(window_->componentDialog("PKG7"), nullptr);
    EXPECT_EQ(window_->componentDialog("PKG7")->windowTitle(), "PKG7 Properties");
}

// Deleting is allowed for PKG1 and its link but not for members of the main chain.
TEST_F(TopologyEditingTest, DeleteIsOfferedForLinksAndExtraComponentsOnly) {
    QAction* del = window_->deleteAction();
    struct Case {
        QList<QGraphicsItem*> items;
        bool enabled;
    };
    Connection* extraLink = LinkBetween("PKG1", "RX");
    ASSERT_NE(extraLink, nullptr);
    // A link of the main chain cannot even be selected, so it has no case in the table below.
    EXPECT_FALSE(LinkBetween("TX", "DATA_CHANNEL")->flags() & QGraphicsItem::ItemIsSelectable);
    // The last case mixes a deletable link with the core component RRR: one core item in the
    // selection is enough to disable the action.
    for (const Case& c : {Case{{}, false}, Case{{extraLink}, true}, Case{{Item("PKG1")}, true},
                          Case{{Item("TX")}, false}, Case{{extraLink, Item("RRR")}, false}}) {
        // Selections add up, so the previous case must be cleared first.
        window_->topologyScene()->clearSelection();
        for (QGraphicsItem* item : c.items) item->setSelected(true);
        EXPECT_EQ(del->isEnabled(), c.enabled);
    }
}

TEST_F(TopologyEditingTest, DeletingALinkTakesItOutOfBothLists) {
    LinkBetween("PKG1", "RX")->setSelected(true);
    window_->deleteAction()->trigger();
    EXPECT_EQ(LinkBetween("PKG1", "RX"), nullptr);
    // Both ends are rewritten: RX goes from "DATA_CHANNEL2,PKG1" to "DATA_CHANNEL2", and PKG1,
    // left without a neighbour, gets -1.
    EXPECT_EQ(Element("RX").attribute("previous"), "DATA_CHANNEL2");
    EXPECT_EQ(Element("PKG1").attribute("next"), "-1");
}

TEST_F(TopologyEditingTest, DeletingAnExtraComponentRemovesItAndClosesItsDialog) {
    window_->componentChanged("PKG1");
    // A QPointer, because deleting the component may destroy the dialog; the check after the
    // deletion accepts either a destroyed or a hidden one.
    QPointer<PropertyDialog> dialog = window_->componentDialog("PKG1");
    ASSERT_TRUE(dialog && dialog->isVisible());
    Item("PKG1")->setSelected(true);
    Item("TX")->setSelected(true);  // a core component is skipped
    ASSERT_EQ(window_->topologyScene()->selectedItems().size(), 2);
    // Called directly because the selected TX disables the delete action, and triggering a
    // disabled action does nothing.
    window_->deleteItem();
    EXPECT_EQ(Item("PKG1"), nullptr);
    EXPECT_TRUE(Element("PKG1").isNull());
    EXPECT_EQ(Element("RX").attribute("previous"), "DATA_CHANNEL2");
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_NE(Item("TX"), nullptr);
    EXPECT_FALSE(Element("TX").isNull());
}

TEST_F(TopologyEditingTest, LabelIsAskedAndWritten) {
    QAction* label = MenuEntry("PKG1", "Add Label");
    ASSERT_NE(label, nullptr);
    // One answer for two questions: the first sets the label, the second finds the list empty and
    // is therefore cancelled.
    prompts_->answers << "package A";
    label->trigger();
    // The empty part after the last bar shows that a component without a label starts from an
    // empty text.
    EXPECT_EQ(prompts_->asked, QStringList({"Add Label|Label:|"}));
    EXPECT_EQ(Element("PKG1").attribute("label"), "package A");
    // With a label present the menu names the entry Edit Label, and the question offers the
    // current text.
    ASSERT_NE(MenuEntry("PKG1", "Edit Label"), nullptr);
    MenuEntry("PKG1", "Edit Label")->trigger();  // cancelled: unchanged
    EXPECT_EQ(Element("PKG1").attribute("label"), "package A");
    EXPECT_EQ(prompts_->asked.last(), "Edit Label|Label:|package A");
}

TEST_F(TopologyEditingTest, ComponentFileRoundTripsAndGetsItsSuffix) {
    // A name without a suffix gets .txe added; the second save shows that one already ending in
    // .txe does not get it twice.
    chooser_->answers << folder_.filePath("transmitter");
    MenuEntry("TX", "Save TX")->trigger();
    EXPECT_EQ(chooser_->Filters().last(), "Encrypted Component file (*.txe)");
    ASSERT_TRUE(QFile::exists(folder_.filePath("transmitter.txe")));
    chooser_->answers << folder_.filePath("kept.txe");
    MenuEntry("TX", "Save TX")->trigger();
    EXPECT_TRUE(QFile::exists(folder_.filePath("kept.txe")));
    EXPECT_FALSE(QFile::exists(folder_.filePath("kept.txe.txe")));

    // Set after the file was saved, so the label's disappearance proves that the content came from
    // the file.
    Element("TX").setAttribute("label", "changed");
    chooser_->answers << folder_.filePath("transmitter.txe");
    MenuEntry("TX", "Load TX")->trigger();
    EXPECT_EQ(chooser_->Filters().last(), "Component file (*.txe);;Component XML(*.xml)");
    EXPECT_TRUE(prompts_->criticals.isEmpty()) << prompts_->criticals.join("\n").toStdString();
    EXPECT_FALSE(Element("TX").hasAttribute("label"));
    // The loaded component keeps its place in the chain.
    EXPECT_EQ(Element("TX").attribute("next"), "DATA_CHANNEL");
    // Loading puts a new element into the document. The item must point at that one, or later
    // edits would go to a node no longer in the project.
    EXPECT_EQ(Item("TX")->domNode(), Element("TX"));
    EXPECT_NE(window_->componentDialog("TX"), nullptr);  // opened to show the loaded values
}

TEST_F(TopologyEditingTest, ChannelFileReplacesTheNamedChannelOnly) {
    // The first channel's content is saved and then loaded into the second, so both must end with
    // pre.s4p while each keeps its own name.
    chooser_->answers << folder_.filePath("pre");
    MenuEntry("DATA_CHANNEL", "Save DATA CHANNEL")->trigger();
    ASSERT_TRUE(QFile::exists(folder_.filePath("pre.channele")));
    chooser_->answers << folder_.filePath("pre.channele");
    MenuEntry("DATA_CHANNEL2", "Load DATA CHANNEL")->trigger();
    const QDomNodeList channels =
        Configuration::instance()->document()->elementsByTagName("component");
    // Collects name and file of each channel in document order, which also shows that the replaced
    // channel did not move past the other.
    QStringList files;
    for (int i = 0; i < channels.size(); ++i) {
        const QDomElement c = channels.at(i).toElement();
        if (c.attribute("type") == "DATA_CHANNEL")
            files << c.attribute("name") + "=" +
                         c.firstChildElement("param").firstChildElement("column").attribute(
                             "value");
    }
    // The loaded content takes the place, name and links of the channel it replaces.
    EXPECT_EQ(files, QStringList({"DATA_CHANNEL=pre.s4p", "DATA_CHANNEL2=pre.s4p"}));
    // Still the six components of the project: the load replaces and does not add.
    EXPECT_EQ(channels.size(), 6);
    EXPECT_EQ(Element("DATA_CHANNEL2").attribute("previous"), "RRR");
    EXPECT_EQ(Element("DATA_CHANNEL2").attribute("next"), "RX");
    EXPECT_EQ(Element("DATA_CHANNEL").attribute("next"), "RRR");
    // Both items are checked, as a load that went by type instead of name could have attached the
    // wrong element.
    EXPECT_EQ(Item("DATA_CHANNEL2")->domNode(), Element("DATA_CHANNEL2"));
    EXPECT_EQ(Item("DATA_CHANNEL")->domNode(), Element("DATA_CHANNEL"));
}

TEST_F(TopologyEditingTest, BadComponentFilesChangeNothing) {
    // A well-formed component file of the wrong type: it holds RX and is then offered to TX.
    chooser_->answers << folder_.filePath("rx.rxe");
    MenuEntry("RX", "Save RX")->trigger();
    // Taken after the save and compared as whole text at the end, so a change anywhere in the
    // document by either load would show.
    const QString before = Configuration::instance()->document()->toString();
    chooser_->answers << folder_.filePath("rx.rxe");
    MenuEntry("TX", "Load TX")->trigger();
    QFile plain(folder_.filePath("plain.txe"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The second bad file is plain, unenciphered XML with no component inside. It must be closed
    // before the load so that its text is on disk.
    plain.write("<HARLO_Component/>");
    plain.close();
    chooser_->answers << plain.fileName();
    MenuEntry("TX", "Load TX")->trigger();
    ASSERT_FALSE(prompts_->criticals.isEmpty());
    EXPECT_EQ(prompts_->criticals.first(),
              "Input File Error|Component file doesn't have a component of type TX");
    EXPECT_EQ(prompts_->criticals.last(), "Input File Error|Bad input. Check your component file.");
    EXPECT_EQ(Configuration::instance()->document()->toString(), before);
}

TEST_F(TopologyEditingTest, FailedComponentWriteIsReported) {
    // The folder does not exist, so the file cannot be created. The suffix is already added when
    // the write fails, hence tx.txe in the window's message box.
    chooser_->answers << folder_.filePath("missing/folder/tx");
    MenuEntry("TX", "Save TX")->trigger();
    ASSERT_EQ(prompts_->criticals.size(), 1);
    EXPECT_TRUE(prompts_->criticals.first().startsWith("File Write Error|"));
    EXPECT_TRUE(window_->form()->messageBox->toPlainText().contains("missing/folder/tx.txe"));
}

TEST_F(TopologyEditingTest, EnvironmentRowsByAttribute) {
    CpTreeWidget* tree = window_->form()->envTree;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), "Environment");
    // 75 is bold on QFont's 0 to 99 scale.
    EXPECT_EQ(top->font(0).weight(), 75);
    auto* setDefault = qobject_cast<QPushButton*>(tree->itemWidget(top, 1));
    ASSERT_NE(setDefault, nullptr);
    EXPECT_EQ(setDefault->text(), "Set Default");
    QStringList rows;
    for (int i = 0; i < top->childCount(); ++i) rows << top->child(i)->text(0);
    // The documentation attribute and the four linux_ range attributes of the project are left out
    // of the pane.
    EXPECT_EQ(rows, QStringList({"KAVRO", "kestr", "site", "veldra", "veldra_workdir(~)"}));
    auto* workdir =
        dynamic_cast<FileBrowsableLineEdit*>(tree->itemWidget(EnvRow("veldra_workdir"), 1));
    ASSERT_NE(workdir, nullptr);
    EXPECT_EQ(workdir->mode(), FileBrowsableLineEdit::ChooseFolder);
    EXPECT_EQ(workdir->lineEdit()->text(), "~");
    auto* dovel = dynamic_cast<FileBrowsableLineEdit*>(tree->itemWidget(EnvRow("dovel"), 1));
    ASSERT_NE(dovel, nullptr);
    EXPECT_EQ(dovel->mode(), FileBrowsableLineEdit::ChooseFile);
    // Unlike the path rows, site is read as plain text in column 1, which is also where a later
    // test edits it.
    EXPECT_EQ(EnvRow("site")->text(1), "north");
    EXPECT_EQ(EnvRow("site")->toolTip(1), "site");

    // An edited path field is written back and the pane rebuilt with it.
    dovel->lineEdit()->setText("/opt/dovel");
    // setText does not emit editingFinished, which normally comes with Return or the loss of
    // focus, so it is emitted by hand.
    emit dovel->lineEdit()->editingFinished();
    EXPECT_EQ(environmentAttribute("dovel"), "/opt/dovel");
    // The row is looked up again because the rebuild replaces the edit fields; the earlier pointer
    // must not be used after it.
    auto* rebuilt = dynamic_cast<FileBrowsableLineEdit*>(tree->itemWidget(EnvRow("dovel"), 1));
    EXPECT_EQ(rebuilt->lineEdit()->text(), "/opt/dovel");
}

TEST_F(TopologyEditingTest, SetDefaultRewritesTheEnginesAndRebuildsThePane) {
    int writes = 0;
    // Stands in for the writer of the default environment, so the result does not depend on what
    // is installed. It goes through the normal setter, whose change signal rebuilds the pane.
    MainWindow::SetDefaultEnvironmentWriter([&writes] {
        ++writes;
        setEnvironmentAttribute("veldra", "/opt/harlo/veldra");
    });
    CpTreeWidget* tree = window_->form()->envTree;
    auto* button = qobject_cast<QPushButton*>(tree->itemWidget(tree->topLevelItem(0), 1));
    ASSERT_NE(button, nullptr);
    button->click();
    // The writer captures a local counter, so it must be removed before the test returns.
    MainWindow::SetDefaultEnvironmentWriter({});
    EXPECT_EQ(writes, 1);
    auto* veldra = dynamic_cast<FileBrowsableLineEdit*>(tree->itemWidget(EnvRow("veldra"), 1));
    ASSERT_NE(veldra, nullptr);
    EXPECT_EQ(veldra->lineEdit()->text(), "/opt/harlo/veldra");
}

TEST_F(TopologyEditingTest, ParameterizedEnvironmentValuesAreRefused) {
    QSignalSpy changed(Configuration::instance(), &Configuration::EnvironmentChanged);
    // Setting the text of column 1 reports a changed item just as an edit by the user does.
    EnvRow("site")->setText(1, "%city%");
    EXPECT_EQ(prompts_->criticals,
              QStringList({"Value Is Parameterized|%city% is parameterized. Please remove the "
                           "parameters."}));
    EXPECT_EQ(environmentAttribute("site"), "north");
    EXPECT_EQ(changed.count(), 0);
    // A single percent sign names no parameter: "%city%" is refused, "50%" is written and
    // announced once.
    EnvRow("site")->setText(1, "50%");
    EXPECT_EQ(environmentAttribute("site"), "50%");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(prompts_->criticals.size(), 1);
    // The same value again writes nothing and rebuilds nothing.
    QTreeWidgetItem* row = EnvRow("site");
    setEnvironmentAttribute("site", "50%");
    EXPECT_EQ(changed.count(), 1);
    // The same row object means the pane was not rebuilt.
    EXPECT_EQ(EnvRow("site"), row);
}

TEST_F(TopologyEditingTest, EnvironmentSettersAgreeOnMissingElements) {
    QSignalSpy changed(Configuration::instance(), &Configuration::EnvironmentChanged);
    // A missing child element is not created and nothing is announced; for an existing child the
    // value is written with one signal.
    setEnvironmentElementAttribute("no_such_child", "host", "h");
    EXPECT_EQ(changed.count(), 0);
    setEnvironmentElementAttribute("linux_tolvar", "linux_host", "h");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(environmentElementAttribute("linux_tolvar", "linux_host"), "h");
}

TEST_F(TopologyEditingTest, DiagramRendersOffscreen) {
    window_->resize(1200, 800);
    window_->show();
    QGraphicsView* view = window_->form()->veldraGraphicsView;
    // Fitting the whole diagram into the view and then processing events lets layout and painting
    // finish before the picture is taken.
    view->fitInView(window_->topologyScene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    int coloured = 0;
    // Every second pixel in both directions is sampled, a quarter of the picture.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            // Saturation runs from 0 to 255, and black, white and greys have 0, so only clearly
            // coloured pixels count.
            if (c.saturation() > 80) ++coloured;
        }
    EXPECT_GT(coloured, 200);
    // With the variable set to a file name the picture is kept for viewing; unset, nothing is
    // saved.
    const QByteArray out = qgetenv("HARLO_TOPOLOGY_SHOT");
    if (!out.isEmpty()) shot.save(QString::fromLocal8Bit(out));
}

// The channel builders the hooks open answer nothing to a user.
class SilentBuilderPrompts : public cb_window::ChannelBuilderPrompts {
public:
    void ShowCritical(QWidget*, const QString& title, const QString&) override { shown << title; }
    bool AskYesNo(QWidget*, const QString&, const QString&, bool) override { return false; }
    QMessageBox::StandardButton AskSaveChanges() override { return QMessageBox::Discard; }
    QStringList shown;
};

TEST_F(TopologyEditingTest, DataChannelsGetTheDataChannelDialog) {
    window_->componentChanged("DATA_CHANNEL");
    window_->componentChanged("DATA_CHANNEL2");
    for (const char* name : {"DATA_CHANNEL", "DATA_CHANNEL2"}) {
        auto* dialog = qobject_cast<DCPropertyDlg*>(window_->componentDialog(name));
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->tabWidget()->tabText(0), "ISI/XTalk");
        // The dialog has the main window as parent, yet must remain a window of its own and not be
        // embedded in it.
        EXPECT_EQ(dialog->parent(), window_.data());
        EXPECT_TRUE(dialog->isWindow());
    }
    // qobject_cast gives null both for a dialog of another type and for a missing one.
    EXPECT_EQ(qobject_cast<DCPropertyDlg*>(window_->componentDialog("TX")), nullptr);
}

TEST_F(TopologyEditingTest, CommandLineHooksDriveTheMainChannelsBuilder) {
    SilentBuilderPrompts builderPrompts;
    QStringList made;
    // Notes each channel a builder is made for, so the test can tell which channel was chosen and
    // how often.
    XTalkTab::SetBuilderMaker([&](const QString& name, QWidget* parent) {
        made << name;
        return new ChannelBuilder(name, parent, &builderPrompts);
    });
    // The hook must open the dialog, switch it to channel building and make the builder, all for
    // the first channel only.
    window_->openChannelBuilderFromCommandLine();
    auto* dialog = qobject_cast<DCPropertyDlg*>(window_->componentDialog("DATA_CHANNEL"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->channelBuilder(), nullptr);
    EXPECT_TRUE(dialog->xtalkTab()->channelBuildingRadio()->isChecked());
    EXPECT_EQ(made, QStringList({"DATA_CHANNEL"}));

    // No engine to run: the failure goes to the error stream.
    ::testing::internal::CaptureStderr();
    // Only this call runs under the capture, so the text found must come from it. The count of
    // made builders staying at 1 shows that the run reuses the one already open.
    window_->runChannelBuilderFromCommandLine("1:1");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Channel Builder Failure::Channel Builder Run Failure."),
              std::string::npos);
    EXPECT_EQ(made.size(), 1);
    // The maker refers to local variables, so it is removed before they go out of scope.
    XTalkTab::SetBuilderMaker(nullptr);
}

// Drops the open project without saving it.
class DiscardingProjectPrompts : public ProjectFilePrompts {
public:
    // Discard lets a second project open over a changed one without saving it to the test folder.
    int AskSaveChanges() override { return QMessageBox::Discard; }
    bool AskSwitchToDefaultEnvironment() override { return false; }
    void ShowInformation(QWidget*, const QString&, const QString&) override {}
};

TEST_F(TopologyEditingTest, CommandLineHooksWithoutADataChannelOpenNothing) {
    // Must be in place before the second project is opened, since that may ask about changes to
    // the first.
    SetProjectFilePrompts(std::make_shared<DiscardingProjectPrompts>());
    // A dialog of the earlier project must not stand in for the missing channel.
    window_->componentChanged("DATA_CHANNEL");
    const QString path = folder_.filePath("no_channel.harloe");
    QString text = QString::fromUtf8(kProject);
    // Only the first channel matches, because the quote directly after DATA_CHANNEL rules out
    // DATA_CHANNEL2. A component of that type thus remains, and the test shows that the hooks look
    // for the name.
    text.replace("name=\"DATA_CHANNEL\" type=\"DATA_CHANNEL\"", "name=\"CH\" type=\"PKG\"");
    ASSERT_TRUE(
        SaveStringToFileMaybeEncrypted(text, path, std::make_shared<DevNullLogger>(), true));
    window_->openProjectFile(path);
    ASSERT_EQ(window_->projectFileName(), path);

    bool made = false;
    // Serves only to notice a call; no builder is expected, so it has none to give.
    XTalkTab::SetBuilderMaker([&made](const QString&, QWidget*) -> ChannelBuilder* {
        made = true;
        return nullptr;
    });
    window_->openChannelBuilderFromCommandLine();
    ::testing::internal::CaptureStderr();
    window_->runChannelBuilderFromCommandLine("1:1");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Reset before the checks, as the maker refers to the local flag and the prompts are shared by
    // the whole process.
    XTalkTab::SetBuilderMaker(nullptr);
    SetProjectFilePrompts({});
    EXPECT_FALSE(made);
    // The failure is reported in two places: on the error stream for the command line, and with
    // its reason in the window's message box.
    EXPECT_NE(errors.find("Channel Builder Run Failure."), std::string::npos);
    EXPECT_TRUE(window_->form()->messageBox->toPlainText().contains(
        "The project has no DATA_CHANNEL component with a channel builder."));
}

}  // namespace
}  // namespace harlo
