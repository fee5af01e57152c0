/*
 * Modal boxes go through one process-wide pointer: a caller asks for the current prompts and gets
 * either the installed object or a built-in one that opens real message boxes.
 */
#include "link_editors/LinkEditorPrompts.h"

#include <QDialog>
#include <QMessageBox>

namespace harlo {

namespace {
LinkEditorPrompts* installed = nullptr;
}  // namespace

void MessageBoxLinkEditorPrompts::ShowWarning(QWidget* parent, const QString& title,
                                              const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void MessageBoxLinkEditorPrompts::ShowCritical(QWidget* parent, const QString& title,
                                               const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

int MessageBoxLinkEditorPrompts::RunDialog(QDialog* dialog) {
    return dialog->exec();
}

void SetLinkEditorPrompts(LinkEditorPrompts* prompts) {
    installed = prompts;
}

LinkEditorPrompts* CurrentLinkEditorPrompts() {
    // Built on first use and kept until exit, so callers get a usable object even when nothing is
    // installed.
    static MessageBoxLinkEditorPrompts boxes;
    return installed ? installed : &boxes;
}

}  // namespace harlo
