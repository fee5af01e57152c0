/*
 * Passes messages on unchanged to the window's prompts, held by a plain pointer that must stay
 * valid for as long as messages can come.
 */
#include "channel_builder/window/WizardPromptsOfWindow.h"

#include <QMenu>

namespace cb_window {

void WizardPromptsOfWindow::ShowCritical(QWidget* parent, const QString& title,
                                         const QString& text) {
    prompts_->ShowCritical(parent, title, text);
}

void WizardPromptsOfWindow::ShowWarning(QWidget* parent, const QString& title,
                                        const QString& text) {
    prompts_->ShowWarning(parent, title, text);
}

// Blocks until the menu closes; null when nothing was chosen.
QAction* WizardPromptsOfWindow::RunMenu(QMenu* menu, const QPoint& screenPos) {
    return menu->exec(screenPos);
}

}  // namespace cb_window
