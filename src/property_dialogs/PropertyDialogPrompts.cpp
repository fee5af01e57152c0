#include "property_dialogs/PropertyDialogPrompts.h"

#include "widgets/SaveQuestionButtons.h"

#include <QMessageBox>

namespace harlo {

namespace {
PropertyDialogPrompts* installed = nullptr;
}  // namespace

bool MessageBoxPropertyDialogPrompts::AskSaveChanges(QWidget* parent, const QString& title,
                                                     const QString& text) {
    // The dialog closes either way: the other answer drops the edits, so it reads Discard.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Save | QMessageBox::Discard,
                    parent);
    box.setDefaultButton(QMessageBox::Save);
    LabelSaveQuestionButtons(box);
    return box.exec() == QMessageBox::Save;
}

void MessageBoxPropertyDialogPrompts::ShowWarning(QWidget* parent, const QString& title,
                                                  const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void MessageBoxPropertyDialogPrompts::ShowCritical(QWidget* parent, const QString& title,
                                                   const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

QString DataChannelTypeChangedTitle() {
    return QStringLiteral("Data Channel Type Changed");
}

QString DataChannelTypeChangedText(const QString& newType) {
    return QStringLiteral(
               "\"Data Channel Type\" is changed to \"%1\". Synchronzing TX, RX and Channel "
               "Properties")
        .arg(newType);
}

void SetPropertyDialogPrompts(PropertyDialogPrompts* prompts) {
    installed = prompts;
}

PropertyDialogPrompts* CurrentPropertyDialogPrompts() {
    static MessageBoxPropertyDialogPrompts boxes;
    return installed ? installed : &boxes;
}

}  // namespace harlo
