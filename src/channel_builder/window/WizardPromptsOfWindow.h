#pragma once

#include "channel_builder/window/ChannelBuilderPrompts.h"
#include "channel_builder/wizard/WizardPrompts.h"

namespace cb_window {

// The synthesis set-up wizard's messages go through the window's prompts, so they show (or are
// recorded) like the window's own; its context menu runs for real.
class WizardPromptsOfWindow : public cb_wizard::WizardPrompts {
public:
    explicit WizardPromptsOfWindow(ChannelBuilderPrompts* prompts) : prompts_(prompts) {}

    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
    QAction* RunMenu(QMenu* menu, const QPoint& screenPos) override;

private:
    ChannelBuilderPrompts* prompts_;
};

}  // namespace cb_window
