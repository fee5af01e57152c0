/*
 * Answers the wizard's prompts with real Qt message boxes and menus, each blocking until the user
 * responds.
 */
#include "channel_builder/wizard/WizardPrompts.h"

#include <QMenu>
#include <QMessageBox>

namespace cb_wizard {

void DialogWizardPrompts::ShowCritical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void DialogWizardPrompts::ShowWarning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QAction* DialogWizardPrompts::RunMenu(QMenu* menu, const QPoint& screenPos) {
    return menu->exec(screenPos);
}

WizardPrompts* DefaultWizardPrompts() {
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static DialogWizardPrompts prompts;
    return &prompts;
}

}  // namespace cb_wizard
