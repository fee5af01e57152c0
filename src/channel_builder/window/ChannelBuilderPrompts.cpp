/*
 * Answers the channel builder window's questions with real Qt message boxes, each of which blocks
 * its caller in a nested event loop until the user has chosen.
 */
#include "channel_builder/window/ChannelBuilderPrompts.h"

namespace cb_window {

void DialogChannelBuilderPrompts::ShowCritical(QWidget* parent, const QString& title,
                                               const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool DialogChannelBuilderPrompts::AskYesNo(QWidget* parent, const QString& title,
                                           const QString& text, bool yesIsDefault) {
    // Closing the box without a choice counts as No, since just Yes compares equal.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 yesIsDefault ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton DialogChannelBuilderPrompts::AskSaveChanges() {
    // The box has no parent, so exec() makes it modal to the whole application. Escape gives
    // Cancel, the one button with the reject role.
    QMessageBox box(QMessageBox::Question, QObject::tr("Save Changes"),
                    QObject::tr("Do you want to save your current changes to HARLO file?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void DialogChannelBuilderPrompts::ShowWarning(QWidget* parent, const QString& title,
                                              const QString& text) {
    QMessageBox::warning(parent, title, text);
}

}  // namespace cb_window
