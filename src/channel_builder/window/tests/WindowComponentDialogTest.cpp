// The window gives the canvas the component dialog and the Source and Sink tables.
#include "WindowFixture.h"

#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"

namespace window_test {
namespace {

TEST_F(CbWindowTest, CanvasItemsOpenTheComponentDialog) {
    Open(
        "<DOVEL><OPTIONS/><CascadeList><Component row='1' column='1' type='Spar' ports='4'/>"
        "</CascadeList></DOVEL>");
    ChannelComponent* item =
        window_->scene()->componentInCell(window_->scene()->cellItemAt({1, 1}), nullptr);
    ASSERT_NE(item, nullptr);
    // Makers handed in later without a component dialog keep it.
    cb_canvas::CanvasDialogMakers others;
    others.connection = [](ChannelConnection*) { return static_cast<QDialog*>(nullptr); };
    window_->setDialogMakers(others);
    const auto& makers = window_->scene()->dialogMakers();
    ASSERT_TRUE(makers.component);
    ASSERT_TRUE(makers.connection);
    // The Source and Sink tables come from the tier below as well.
    ASSERT_TRUE(makers.terminal);
    ASSERT_TRUE(makers.refreshTerminal);
    std::unique_ptr<QDialog> dialog(makers.component(item, log_));
    auto* properties = qobject_cast<ComponentPropertyDlg*>(dialog.get());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->component(), item);
    EXPECT_EQ(properties->windowTitle(), "Component Properties");
}

}  // namespace
}  // namespace window_test
