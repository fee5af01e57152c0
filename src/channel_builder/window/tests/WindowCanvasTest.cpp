// Deleting canvas items and checking the drawn channel before a run.
#include "WindowFixture.h"

#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>

namespace window_test {
namespace {

// Two components in row 1 between Source and Sink; the source links read [4 5;1 2] and
// [1 2 3;3:5] so that a deletion shows the renumbering.
const char kTwoParts[] =
    "<DOVEL><OPTIONS/><CascadeList>"
    "<Component row='1' column='1' type='Spar' filename='%1' ports='4'/>"
    "<Component row='1' column='2' type='Spar' filename='b.s4p' ports='%2'/>"
    "<Link type='src' from_row='0' from_column='0' to_row='1' to_column='1' port_mapping='[4 5;1 "
    "2]'/>"
    "<Link type='src' from_row='0' from_column='0' to_row='1' to_column='2' port_mapping='[1 2 "
    "3;3:5]'/>"
    "<Link type='cascade' from_row='1' from_column='1' to_row='1' to_column='2' port_mapping='%3'/>"
    "<Link type='sink' from_row='1' from_column='2' to_row='0' to_column='0' port_mapping='[3 4;1 "
    "2]'/>"
    "</CascadeList></DOVEL>";

// Opens the two-component channel in a real window and reads results back from the window's own
// DOM, so the tests check what would be saved and not just what is drawn.
class CbWindowCanvasTest : public CbWindowTest {
protected:
    // The defaults describe a channel that the tests can vary in one place at a time: the filename
    // of the first component, the ports of the second and the mapping of the cascade link between
    // them. The window is shown and exposed because the keyboard tests need real focus. A failed
    // ASSERT here leaves this helper but not the calling test.
    void OpenChannel(const QString& file = "a.s4p", const QString& ports = "4",
                     const QString& mapping = "[3 4;1 2]") {
        Open(QString::fromLatin1(kTwoParts).arg(file, ports, mapping));
        window_->resize(1000, 700);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Null when the cell holds no component, which the deletion tests use as proof that it is
    // gone.
    ChannelComponent* ComponentAt(int row, int column) const {
        return window_->scene()->componentInCell(window_->scene()->cellItemAt({row, column}),
                                                 nullptr);
    }
    // Returns the first link of that type. In this channel each component has at most one of each
    // type, so the choice is clear.
    ChannelConnection* ConnectionOf(ChannelComponent* component, const char* type) const {
        for (ChannelConnection* c : component->connections())
            if (c->linkElement().attribute("type") == type) return c;
        return nullptr;
    }
    // One string per link in document order, type and mapping joined, such as "src[4 5;1 2]", so a
    // single comparison covers which links remain and how they are numbered.
    QStringList Mappings() const {
        QStringList mappings;
        for (const QDomElement& link :
             cb_data::ElementsBelow(cb_data::FirstCascadeList(window_->dovelElement()), "Link"))
            mappings << link.attribute("type") + link.attribute("port_mapping");
        return mappings;
    }
    int Components() const {
        return cb_data::ElementsBelow(cb_data::FirstCascadeList(window_->dovelElement()),
                                      "Component")
            .size();
    }
};

TEST_F(CbWindowCanvasTest, DeletingAConnectionRenumbersTheOuterPorts) {
    OpenChannel();
    ChannelComponent* second = ComponentAt(1, 2);
    ASSERT_NE(second, nullptr);
    ChannelConnection* sink = ConnectionOf(second, "sink");
    ASSERT_NE(sink, nullptr);
    sink->setSelected(true);
    // The answer has to be set before the trigger, because the question is asked and answered
    // while the action runs.
    prompts_.yes = true;
    window_->deleteAction()->trigger();
    EXPECT_EQ(prompts_.asked.size(), 1);
    // The source counts 2 and 3 give left sides 1 2 and 3 4 5, replacing 4 5 and 1 2 3. The
    // cascade link is neither source nor sink and keeps its numbers.
    EXPECT_EQ(Mappings(), QStringList({"src[1 2;1 2]", "src[3 4 5;3:5]", "cascade[3 4;1 2]"}));
    // The second component had a source, a cascade and a sink link; two are left.
    EXPECT_EQ(second->connections().size(), 2);
}

TEST_F(CbWindowCanvasTest, NoKeepsEverything) {
    OpenChannel();
    ComponentAt(1, 1)->setSelected(true);
    prompts_.yes = false;
    window_->deleteAction()->trigger();
    EXPECT_EQ(Components(), 2);
    EXPECT_EQ(Mappings().size(), 4);
}

TEST_F(CbWindowCanvasTest, DeleteKeyAsksOnceAndDeletesTheComponentWithItsLinks) {
    OpenChannel();
    ChannelComponent* first = ComponentAt(1, 1);
    first->setSelected(true);
    prompts_.yes = true;
    window_->findChild<QWidget*>("cBuilderView")->setFocus();
    // Lets pending focus changes arrive before the scene is asked whether it has focus.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window_->scene()->hasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key goes straight to the window, not to the view, so the window itself has to decide
    // from the focus whether to act.
    QCoreApplication::sendEvent(window_.get(), &press);
    // One entry means one question, although the component takes its source and cascade links with
    // it.
    EXPECT_EQ(prompts_.asked, QStringList({"Delete Items|Do you want to delete selected item(s) "
                                           "from the canvas?"}));
    EXPECT_EQ(Components(), 1);
    EXPECT_EQ(ComponentAt(1, 1), nullptr);
    // Deleting only a component does not renumber.
    EXPECT_EQ(Mappings(), QStringList({"src[1 2 3;3:5]", "sink[3 4;1 2]"}));
}

// Selection, answer and key event are the same as in the test above; only the focus differs, here
// on the options tree. No question may be asked at all.
TEST_F(CbWindowCanvasTest, DeleteKeyWithoutCanvasFocusDoesNothing) {
    OpenChannel();
    ComponentAt(1, 1)->setSelected(true);
    prompts_.yes = true;
    window_->optionsTree()->setFocus();
    QCoreApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &press);
    EXPECT_TRUE(prompts_.asked.isEmpty());
    EXPECT_EQ(Components(), 2);
}

TEST_F(CbWindowCanvasTest, ComponentSelectedWithItsConnectionIsDeletedSafely) {
    OpenChannel();
    ChannelComponent* first = ComponentAt(1, 1);
    ChannelConnection* cascade = ConnectionOf(first, "cascade");
    ASSERT_NE(cascade, nullptr);
    // The component comes first in the selection order, then its freed connection.
    // Whichever comes first in the selection, a connection the component took with it is
    // never touched again (the sanitizer build would catch a use after free).
    first->setSelected(true);
    cascade->setSelected(true);
    // With this the selection holds the component and both of its links, so each of them could be
    // reached twice: once through the component and once by itself.
    ConnectionOf(first, "src")->setSelected(true);
    prompts_.yes = true;
    window_->deleteAction()->trigger();
    EXPECT_EQ(Components(), 1);
    const QStringList mappings = Mappings();
    ASSERT_EQ(mappings.size(), 2);
    // Pins the type and the right side of the remaining source link and leaves its left numbers
    // open.
    EXPECT_TRUE(mappings[0].startsWith("src[") && mappings[0].endsWith(";3:5]"))
        << mappings[0].toStdString();
    EXPECT_EQ(mappings[1], "sink[3 4;1 2]");
    // The second component keeps its source and sink links; the cascade link must be gone from its
    // list as well as from the document.
    EXPECT_EQ(ComponentAt(1, 2)->connections().size(), 2);
}

TEST_F(CbWindowCanvasTest, ValidationPassesAFinishedChannel) {
    ASSERT_TRUE(WriteText(Path("a.s4p"), "x"));
    // A full path is used as filename, so the log line below shows the same text before and after
    // evaluation.
    OpenChannel(Path("a.s4p"));
    EXPECT_TRUE(window_->validateChannel());
    EXPECT_TRUE(prompts_.critical.isEmpty());
    EXPECT_TRUE(PaneText().contains("Validating component at coordinate (1,1), filename='" +
                                    Path("a.s4p") + "' evaluated to '" + Path("a.s4p") + "'"));
}

// Each case spoils one thing in the default channel: an empty filename, a port count that is not a
// number, a mapping without a semicolon, and one with semicolons but no ports. Expected messages
// are title and text joined by "|".
TEST_F(CbWindowCanvasTest, ValidationReportsTheFirstProblem) {
    const struct {
        const char* file;
        const char* ports;
        const char* mapping;
        const char* message;
    } cases[] = {
        {"", "4", "[3 4;1 2]",
         "Component Error|Component at coordinate (1,1) is not defined. Please provide a valid "
         "filename."},
        {"a.s4p", "x", "[3 4;1 2]",
         "Component Error|Number of ports of the component at coordinate (1,2) is invalid."},
        {"a.s4p", "4", "[3 4]",
         "Connection Error|Connection between the components at coordinates (1,1) and (1,2) is "
         "incomplete."},
        {"a.s4p", "4", "[;;]",
         "Connection Error|Connection between the components at coordinates (1,1) and (1,2) is "
         "incomplete."},
    };
    for (const auto& c : cases) {
        prompts_.critical.clear();
        OpenChannel(c.file, c.ports, c.mapping);
        EXPECT_FALSE(window_->validateChannel()) << c.message;
        // Comparing the whole list also shows that exactly one message appeared, so validation
        // does not go on to report more.
        EXPECT_EQ(prompts_.critical, QStringList({c.message}));
        // The window goes before the configuration is reset, and the fresh instance needs the
        // test's logger again before the next case opens its window.
        window_.reset();
        Configuration::ResetInstance();
        Configuration::instance()->setLogger(log_);
    }
}

// Three channels with a single component and no links: an existing definition passes, an empty
// definition passes with the filename "model.xlm", and a definition that names no existing file
// fails.
TEST_F(CbWindowCanvasTest, PhysicalLineWithoutModelNeedsItsDefinition) {
    const QString channel =
        "<DOVEL><OPTIONS/><CascadeList><Component row='1' column='1' type='PhysicalTLine' "
        "filename='%1' tline_definition='%2' ports='0'/></CascadeList></DOVEL>";
    // The file needs some content, since an empty definition is reported in the same way as a
    // missing one.
    ASSERT_TRUE(WriteText(Path("line.xml"), "<PHYSICAL_TLINE/>"));
    Open(channel.arg("model.tab", "line.xml"));
    EXPECT_TRUE(window_->validateChannel()) << "passes without the port check";
    window_.reset();
    Open(channel.arg("model.xlm", ""));
    EXPECT_TRUE(window_->validateChannel());
    window_.reset();
    Open(channel.arg("model.tab", "none.xml"));
    EXPECT_FALSE(window_->validateChannel());
    // This failure is told in the message pane only, without a dialog, unlike the component and
    // connection errors above.
    EXPECT_TRUE(prompts_.critical.isEmpty());
    EXPECT_TRUE(PaneText().contains("tline_definition 'none.xml' evaluated to  '" +
                                    Path("none.xml") + "' is either empty or doesn't exist."));
}

TEST_F(CbWindowCanvasTest, WindowWithASmallChannelIsNotBlank) {
    OpenChannel();
    const QImage image = window_->grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    // Looking at each seventh pixel in both directions keeps the scan short; a blank window would
    // yield just a few colours, so more than 8 means that something was drawn.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    // The opened channel has an empty OPTIONS element, so these rows cannot come from its own
    // file.
    EXPECT_GT(window_->optionsTree()->topLevelItemCount(), 20);
}

}  // namespace
}  // namespace window_test
