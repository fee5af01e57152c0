#include "mainwindow/ProjectFilePrompts.h"

#include <QMessageBox>

namespace harlo {
namespace {

std::shared_ptr<ProjectFilePrompts>& PromptsSlot() {
    static std::shared_ptr<ProjectFilePrompts> prompts;
    return prompts;
}

DefaultEnvironmentHooks& HooksSlot() {
    static DefaultEnvironmentHooks hooks;
    return hooks;
}

}  // namespace

int MessageBoxProjectFilePrompts::AskSaveChanges() {
    QMessageBox box(QMessageBox::Question, QObject::tr("Save Changes"),
                    QObject::tr("Do you want to save your current changes to HARLO file?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    return box.exec();
}

bool MessageBoxProjectFilePrompts::AskSwitchToDefaultEnvironment() {
    return QMessageBox::question(nullptr, QObject::tr("Environment"),
                                 QObject::tr("The environment paths set in the project do not "
                                             "match the default ones. Would you like to switch to "
                                             "the default environment?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxProjectFilePrompts::ShowInformation(QWidget* parent, const QString& title,
                                                   const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void SetProjectFilePrompts(std::shared_ptr<ProjectFilePrompts> prompts) {
    PromptsSlot() = std::move(prompts);
}

ProjectFilePrompts& projectFilePrompts() {
    static MessageBoxProjectFilePrompts boxes;
    if (const std::shared_ptr<ProjectFilePrompts>& prompts = PromptsSlot()) return *prompts;
    return boxes;
}

void SetDefaultEnvironmentHooks(DefaultEnvironmentHooks hooks) {
    HooksSlot() = std::move(hooks);
}

const DefaultEnvironmentHooks& defaultEnvironmentHooks() {
    return HooksSlot();
}

}  // namespace harlo
