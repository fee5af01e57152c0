// What a user does in the workbench, done the way the user does it: the window comes from the
// program's start-up path, the input is clicks, drags and keys, and the check is the saved file.
#include "app/tests/JourneyFixture.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelBuilderView.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "framework/tests/support/Waits.h"
#include "link_model/Connection.h"
#include "property_dialogs/data_channel/DCPropertyDlg.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "widgets/CpTableWidget.h"

#include "framework/InstallSettings.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/ReceiverPropertyDlg.h"
#include "widgets/help/HelpBrowser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QTreeWidget>

#include "QStringPrinter.h"

namespace journey {
namespace {

// The example's channel with its package and capacitor both four-port and not yet joined, so
// that a link drawn between them takes the default mapping.
QString ChannelExampleToJoin() {
    return ExampleText("channel_builder_link.harlo")
        .replace(R"(<Component type="LumpedRLC" row="1" column="2" ports="2")",
                 R"(<Component type="LumpedRLC" row="1" column="2" ports="4")")
        .replace(R"(left_ports="1" right_ports="2" left_used_ports="1" right_used_ports="2")",
                 R"(left_ports="1 2" right_ports="3 4" left_used_ports="" right_used_ports="")")
        .replace(
            R"(<Link type="sink" from_row="1" from_column="1" to_row="-1" to_column="-1" port_mapping="[3 4;1 2]"/>)",
            "");
}

// The example link with an extra package component between the channel and the receiver.
QString ExampleWithPackage() {
    return ExampleText("short_link.harlo")
        .replace(
            "</topology>",
            R"(<component name="PKG1" type="PKG" previous="-1" next="-1" xloc="200" yloc="260" tool_scope="veldra" user_profile="0"><param name="pkg1_len" gui_index="9001" user_profile="0"><column no="1" value="3"/></param><model name="m" tool_scope="veldra"><param name="x" user_profile="0"/></model></component>
 </topology>)");
}

TEST_F(ChannelJourney, ConnectionDrawnWithTheMouseIsSavedWithItsDefaultMapping) {
    const QString path = OpenWithMenu(ChannelExampleToJoin(), "channel_link.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr) << LogText().toStdString();
    ChannelComponent* package = CanvasComponentAt(builder, 1, 1);
    ChannelComponent* capacitor = CanvasComponentAt(builder, 1, 2);
    ASSERT_TRUE(package && capacitor);
    const QPointF capacitorAt = capacitor->pos();

    auto* connect = builder->findChild<QToolButton*>();
    for (QToolButton* button : builder->findChildren<QToolButton*>())
        if (button->toolTip() == "Add Connection") connect = button;
    ASSERT_EQ(connect->toolTip(), "Add Connection");
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(connect->isChecked());

    auto* view = builder->findChild<ChannelBuilderView*>();
    ASSERT_NE(view, nullptr);
    const QRectF from = package->sceneBoundingRect();
    const QRectF to = capacitor->sceneBoundingRect();
    Drag(view, QPointF(from.right() - 8, from.center().y()),
         QPointF(to.left() + 8, to.center().y()));
    EXPECT_EQ(capacitor->pos(), capacitorAt);  // the drag draws, it does not move

    // The button off again: a drag moves items and draws nothing.
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_FALSE(connect->isChecked());
    EXPECT_TRUE(builder->scene()->isSelectMode());

    builder->close();
    SaveWithKeys();
    const QDomDocument saved = ReadSaved(path);
    QStringList links;
    const QDomNodeList found = FirstTopologyComponent(saved, "DATA_CHANNEL")
                                   .firstChildElement("DOVEL")
                                   .elementsByTagName("Link");
    for (int i = 0; i < found.size(); ++i) {
        const QDomElement link = found.at(i).toElement();
        links << link.attribute("type") + " " + link.attribute("from_column") + ">" +
                     link.attribute("to_column") + " " + link.attribute("port_mapping");
    }
    EXPECT_EQ(links, QStringList({"src 0>1 [1 2;1 2]", "cascade 1>2 [3 4;1 2]"}));
}

TEST_F(ChannelJourney, FirstWindowAndTheChannelBuilderOpenAtAUsableSize) {
    // No stored geometry: the window's own first size shows its page tabs whole.
    KeepShot(window_, "first_window");
    const QRect screen = window_->screen()->availableGeometry();
    const int roomy = std::min(1000, screen.width() * 85 / 100);
    EXPECT_GE(window_->width(), roomy);
    EXPECT_TRUE(AllTabsShown(window_->form()->PluginViewTabs));
    EXPECT_TRUE(AllTabsShown(window_->form()->OptionTabs));

    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "channel_link.harloe");
    ChannelBuilder* builder = LaunchBuilder();
    ASSERT_NE(builder, nullptr);
    KeepShot(builder, "channel_builder");
    EXPECT_GE(builder->width(), roomy);
    EXPECT_GE(builder->height(), std::min(700, screen.height() * 85 / 100));
    // Placed over the dialog that opened it, not in the corner of the screen.
    EXPECT_TRUE(builder->frameGeometry().contains(
        builder->parentWidget()->window()->frameGeometry().center()));

    // The advanced ISI/crosstalk table: cells the victim has no value for are marked, not black.
    auto* dialog = window_->findChild<DCPropertyDlg*>();
    QPushButton* advanced = FindByText<QPushButton>(dialog, "Show Advanced");
    ASSERT_NE(advanced, nullptr);
    QTest::mouseClick(advanced, Qt::LeftButton);
    harlo::CpTableWidget* table = dialog->findChild<XTalkTab*>()->table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->isRowHidden(row) || !table->item(row, 0)) continue;
        const QBrush cell = table->item(row, 0)->background();
        EXPECT_FALSE(cell.style() == Qt::SolidPattern && cell.color() == Qt::black) << row;
    }
    KeepShot(dialog, "data_channel_advanced");
}

class TopologyJourney : public WorkbenchJourney {};

TEST_F(TopologyJourney, ComponentIsCopiedPastedAndDeletedFromTheContextMenu) {
    const QString path = OpenWithMenu(ExampleWithPackage(), "link.harloe");
    ASSERT_NE(Item("PKG1"), nullptr);
    EXPECT_FALSE(window_->deleteAction()->isEnabled());

    EXPECT_EQ(ContextMenuChoice(TopologyView(), Centre(Item("TX")), QString()),
              QStringList({"Load TX", "Save TX", "Add Label"}));
    const QStringList offered =
        ContextMenuChoice(TopologyView(), Centre(Item("PKG1")), "Copy component");
    EXPECT_TRUE(offered.contains("Copy component") && offered.contains("Delete component"))
        << offered.join(", ").toStdString();

    prompts_->answers << "PKG2";
    // Below the transmitter, level with the package: nothing there.
    const QPointF empty(Centre(Item("TX")).x(), Centre(Item("PKG1")).y());
    EXPECT_EQ(ContextMenuChoice(TopologyView(), empty, "Paste component"),
              QStringList{"Paste component"});
    ASSERT_NE(Item("PKG2"), nullptr) << prompts_->asked.join("\n").toStdString();
    EXPECT_EQ(Item("PKG2")->pos(), empty);

    ContextMenuChoice(TopologyView(), Centre(Item("PKG1")), "Delete component");
    EXPECT_EQ(Item("PKG1"), nullptr);

    SaveWithKeys();
    const QDomDocument saved = ReadSaved(path);
    EXPECT_TRUE(FirstTopologyComponent(saved, "PKG1").isNull());
    const QDomElement pasted = FirstTopologyComponent(saved, "PKG2");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(pasted.firstChildElement("param").attribute("name"), "pkg2_len");
}

TEST_F(TopologyJourney, LinkIsDrawnAndDeletedOnAShippedProjectAndEveryDragSaysWhatItDid) {
    const QString path = OpenWithMenu(ExampleText("short_link.harlo"), "link.harloe");
    ASSERT_TRUE(Item("TX") && Item("DATA_CHANNEL") && Item("RX"));
    QGraphicsView* view = TopologyView();
    QToolButton* connect = window_->addConnectionButton();
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_TRUE(connect->isChecked());

    // Off a component, and along a link that is there already: nothing drawn, and said why.
    Drag(view, Centre(Item("TX")), Centre(Item("TX")) + QPointF(0, 300));
    EXPECT_TRUE(
        LogText().contains("No link drawn: with Add Connection, press on one component "
                           "and release on another."))
        << LogText().toStdString();
    Drag(view, Centre(Item("TX")), Centre(Item("DATA_CHANNEL")));
    EXPECT_TRUE(LogText().contains("No link drawn: TX and DATA_CHANNEL are linked already."))
        << LogText().toStdString();
    // The shipped components stand in a row: the new link runs along the others, so the log
    // is what shows it.
    Drag(view, Centre(Item("TX")), Centre(Item("RX")));
    EXPECT_TRUE(LogText().contains("Linked TX to RX.")) << LogText().toStdString();
    ASSERT_EQ(Item("TX")->connectionCount(), 2);

    // Picked between the transmitter and the channel, where it lies over the main path's link
    // (which cannot be picked), and deleted.
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_FALSE(connect->isChecked());
    const QPointF between = Item("TX")->connectionAt(1)->line().pointAt(0.9);
    const QPointF mainPath = Item("TX")->connectionAt(0)->line().pointAt(0.5);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, between));
    ASSERT_TRUE(window_->deleteAction()->isEnabled());
    SaveWithKeys();
    EXPECT_EQ(FirstTopologyComponent(ReadSaved(path), "TX").attribute("next"), "DATA_CHANNEL,RX");
    window_->deleteAction()->trigger();
    EXPECT_EQ(Item("TX")->connectionCount(), 1);
    // The main path's link stays and cannot be picked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, mainPath));
    EXPECT_FALSE(window_->deleteAction()->isEnabled());
    SaveWithKeys();
    const QDomDocument saved = ReadSaved(path);
    EXPECT_EQ(FirstTopologyComponent(saved, "TX").attribute("next"), "DATA_CHANNEL");
    EXPECT_EQ(FirstTopologyComponent(saved, "RX").attribute("previous"), "DATA_CHANNEL");
}

TEST_F(TopologyJourney, ComponentIsCopiedPastedAndDeletedWithTheKeyboard) {
    OpenWithMenu(ExampleWithPackage(), "link.harloe");
    QGraphicsView* view = TopologyView();
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, Centre(Item("PKG1"))));
    ASSERT_TRUE(Item("PKG1")->isSelected());
    EXPECT_TRUE(window_->deleteAction()->isEnabled());

    QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
    prompts_->answers << "PKG9";
    QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(Item("PKG9"), nullptr) << prompts_->asked.join("\n").toStdString();
    EXPECT_EQ(Item("PKG9")->pos(), Item("PKG1")->pos() + QPointF(40, 80));

    // Delete acts on the selection: the pasted copy, picked with the mouse.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(view, Centre(Item("PKG9"))));
    ASSERT_TRUE(Item("PKG9")->isSelected() && !Item("PKG1")->isSelected());
    QTest::keyClick(view->viewport(), Qt::Key_Delete);
    EXPECT_EQ(Item("PKG9"), nullptr);
    EXPECT_NE(Item("PKG1"), nullptr);
    EXPECT_FALSE(window_->deleteAction()->isEnabled());
}

// A help site on this machine: serves the files of a folder over HTTP, 404 for the rest.
class LocalHelpSite : public QObject {
public:
    explicit LocalHelpSite(const QString& folder) : folder_(folder) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }
    QStringList requested;

private:
    void Answer(QTcpSocket* socket) {
        const QList<QByteArray> request = socket->readAll().split(' ');
        if (request.size() < 2) return;
        const QString path = QUrl::fromPercentEncoding(request.at(1)).mid(1);
        requested << path;
        QFile file(QDir(folder_).filePath(path));
        const bool found = !path.contains("..") && file.open(QIODevice::ReadOnly);
        const QByteArray body = found ? file.readAll() : QByteArray("not here");
        socket->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                      QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                      "\r\nContent-Type: text/html\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QString folder_;
    QTcpServer server_;
};

class HelpJourney : public WorkbenchJourney {
protected:
    void SetUp() override {
        ASSERT_TRUE(site_.isValid());
        // The installation's settings, with the help site pointed at the local one.
        const QString shipped = harlo::InstallSettingsPath();
        const QString settings = site_.filePath("harlo.ini");
        QFile::copy(shipped, settings);
        QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
        oldSettings_ = qgetenv("HARLO_SETTINGS_FILE");
        qputenv("HARLO_SETTINGS_FILE", settings.toLocal8Bit());
        server_ = std::make_unique<LocalHelpSite>(site_.path());
        QSettings ini(settings, QSettings::IniFormat);
        ini.setValue("help/base_url", server_->address());
        for (int i = 0; i < 4; ++i)
            ini.setValue(QStringLiteral("help/index_page_%1").arg(i),
                         server_->address() + QStringLiteral("index%1.txt").arg(i));
        ini.setValue("help/search_url", server_->address() + "search?q=%1");
        ini.sync();
        // The page leaves the program for the desktop's browser: the hand-over is recorded.
        HelpBrowser::SetUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        WorkbenchJourney::SetUp();
    }
    void TearDown() override {
        WorkbenchJourney::TearDown();
        HelpBrowser::SetUrlOpener({});
        qputenv("HARLO_SETTINGS_FILE", oldSettings_);
    }
    void WritePage(const QString& name, const QByteArray& text) {
        QFile file(site_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir site_;
    QByteArray oldSettings_;
    std::unique_ptr<LocalHelpSite> server_;
    QStringList opened;
};

TEST_F(HelpJourney, F1OnAParameterOpensItsHelpPage) {
    OpenWithMenu(ExampleText("short_link.harlo"), "link.harloe");
    DoubleClick("TX");
    auto* dialog = window_->findChild<PropertyDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // A visible entry of the dialog and the parameter it edits.
    LineEdit* entry = nullptr;
    QString name;
    for (LineEdit* edit : dialog->findChildren<LineEdit*>()) {
        const harlo::gui_id_comp_name_pair pair = harlo::BindingOf(edit);
        name = ::Configuration::instance()
                   ->FindParamNode(pair.gui_id, pair.comp_name)
                   .toElement()
                   .attribute("name");
        if (edit->isVisible() && pair.isBound() && !name.isEmpty()) {
            entry = edit;
            break;
        }
    }
    ASSERT_NE(entry, nullptr);
    WritePage("index3.txt", name.toUtf8() + ", tx_param.html\n");
    WritePage("tx_param.html", "<html>the parameter</html>");

    // The first F1 starts the index downloads and, with no index yet, asks the site's search
    // for the name's words; once the parameter reference has arrived F1 opens the page.
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_F1);
    HelpBrowser* browser = HelpBrowser::instance();
    QSignalSpy shown(browser, &HelpBrowser::pageOpened);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown.count() == 1 && browser->topics().contains(name.toLower()); },
        harlo::test::kWaitMs));
    EXPECT_EQ(opened, QStringList{server_->address() +
                                  "search?q=" + name.split(' ', Qt::SkipEmptyParts).join('+')});
    opened.clear();
    QTest::keyClick(entry, Qt::Key_F1);
    ASSERT_TRUE(harlo::test::Emitted(shown, 2));
    EXPECT_EQ(opened, QStringList{server_->address() + "tx_param.html"});
}

TEST_F(ChannelJourney, SecondProjectLaunchesItsOwnChannelBuilder) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "a.harloe");
    QPointer<ChannelBuilder> first = LaunchBuilder();
    ASSERT_FALSE(first.isNull());
    first->close();

    const QString b =
        ExampleText("channel_builder_link.harlo")
            .replace(R"(model_property="Capacitor" port_definition="")",
                     R"(model_property="Capacitor" label="B capacitor" port_definition="")");
    OpenWithMenu(b, "b.harloe");
    EXPECT_TRUE(first.isNull());  // A's builder went with A
    ChannelBuilder* second = LaunchBuilder();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "ChannelBuilder: " + folder_.filePath("b.harloe"));
    ChannelComponent* capacitor = CanvasComponentAt(second, 1, 2);
    ASSERT_NE(capacitor, nullptr);
    EXPECT_EQ(capacitor->element().toElement().attribute("label"), "B capacitor");
    // Its document is B's: an edit there is an edit of the open project.
    EXPECT_TRUE(second->dovelElement().ownerDocument() == *::Configuration::instance()->document());
}

// The builder goes with its project while an item on its canvas is still selected: the scene's
// items are deleted after the window's own part, and the selection that changes on the way out
// must not reach the window (under the sanitizers this was a use of a destroyed window).
TEST_F(ChannelJourney, BuilderWithASelectedItemGoesWithItsProject) {
    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "a.harloe");
    QPointer<ChannelBuilder> builder = LaunchBuilder();
    ASSERT_FALSE(builder.isNull());
    EXPECT_FALSE(builder->deleteAction()->isEnabled());
    ChannelComponent* capacitor = CanvasComponentAt(builder, 1, 2);
    ASSERT_NE(capacitor, nullptr);
    auto* view = builder->findChild<ChannelBuilderView*>();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(capacitor->sceneBoundingRect().center()));
    ASSERT_TRUE(capacitor->isSelected());
    EXPECT_TRUE(builder->deleteAction()->isEnabled());

    OpenWithMenu(ExampleText("channel_builder_link.harlo"), "b.harloe");
    EXPECT_TRUE(builder.isNull());
    ChannelBuilder* second = LaunchBuilder();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->deleteAction()->isEnabled());
}

TEST_F(TopologyJourney, AdvancedTabEditAfterCancelIsKept) {
    const QString path = OpenWithMenu(ExampleWithPackage(), "link.harloe");
    // Double-clicks the parameter's value cell on the Advanced tab and types a new value.
    auto typeIntoCell = [&](PropertyDialog* dialog, const QString& text) {
        ASSERT_TRUE(ClickTab(dialog->tabWidget(), "Advanced"));
        auto* tree = dialog->findChild<QTreeWidget*>("Advanced Tab Param Tree");
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem*> rows = tree->findItems("pkg1_len", Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        const QPoint cell(tree->columnViewportPosition(1) + 5,
                          tree->visualItemRect(rows.first()).center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell);
        QLineEdit* editor = nullptr;
        for (QLineEdit* edit : tree->viewport()->findChildren<QLineEdit*>())
            if (edit->isVisible()) editor = edit;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the typed value from its editor on the next turn of the event loop.
        QCoreApplication::processEvents();
    };
    auto button = [](PropertyDialog* dialog, QDialogButtonBox::StandardButton which) {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    };

    DoubleClick("PKG1");
    PropertyDialog* dialog = window_->componentDialog("PKG1");
    ASSERT_TRUE(dialog && dialog->isVisible());
    typeIntoCell(dialog, "7");
    QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);

    DoubleClick("PKG1");
    dialog = window_->componentDialog("PKG1");
    ASSERT_TRUE(dialog && dialog->isVisible());
    typeIntoCell(dialog, "9");
    QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);

    SaveWithKeys();
    const QDomElement saved = FirstTopologyComponent(ReadSaved(path), "PKG1");
    EXPECT_EQ(saved.firstChildElement("param").firstChildElement("column").attribute("value"), "9");
}

// The receiver's AGC comes from an AMI model whose section, saved with the project, lists the
// values of one parameter.
QString ExampleWithAgcAmi() {
    QString text = ExampleText("short_link.harlo");
    text.replace(R"(gui_index="92" user_profile="0">
     <column no="1" value="analytical"/>)",
                 R"(gui_index="92" user_profile="0">
     <column no="1" value="other"/>)");
    text.replace(R"(gui_index="94" user_profile="0">
     <column no="1" value=""/>)",
                 R"(gui_index="94" user_profile="0">
     <column no="1" value="lib.so,m.ami,Empirical AGC AMI col 1"/>)");
    const int rx = text.indexOf(R"(<component name="RX")");
    const int end = text.indexOf("</component>", rx);
    text.insert(
        end,
        R"(<ami><amicomp column="1" file="m.ami" maxcol="1" name="Empirical AGC AMI col 1" type="AGC"><section name="AMI Model Specific Parameters"><param name="mode" col1="fast" val_list="slow,fast"/></section></amicomp></ami>
)");
    return text;
}

TEST_F(DialogJourney, RestoredAmiListBoxRefusesAValueItDoesNotList) {
    const QString path = OpenWithMenu(ExampleWithAgcAmi(), "agc.harloe");
    DoubleClick("RX");
    auto* dialog = window_->findChild<RXPropertyDlg*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_TRUE(ClickTab(dialog->tabWidget(), "AMI"));
    auto* tree = dialog->findChild<AMITab*>()->tree();
    const QList<QTreeWidgetItem*> rows = tree->findItems("mode", Qt::MatchRecursive, 0);
    ASSERT_EQ(rows.size(), 1);
    tree->expandAll();
    auto* box = qobject_cast<QComboBox*>(tree->itemWidget(rows.first(), 1));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentText(), "fast");

    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "bogus");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialogPrompts_.warnings.size(), 1)
        << dialogPrompts_.warnings.join("\n").toStdString();
    EXPECT_EQ(box->currentText(), "fast");

    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    SaveWithKeys();
    const QDomElement param = FirstTopologyComponent(ReadSaved(path), "RX")
                                  .firstChildElement("ami")
                                  .firstChildElement("amicomp")
                                  .firstChildElement("section")
                                  .firstChildElement("param");
    EXPECT_EQ(param.attribute("col1"), "fast");
}

}  // namespace
}  // namespace journey
