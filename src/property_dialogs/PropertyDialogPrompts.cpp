/*
 * Puts the property dialogs' questions and notices behind one replaceable object. Callers fetch it
 * through CurrentPropertyDialogPrompts, which hands out the object installed last or, with none
 * installed, one shared set of message boxes. Those boxes are modal, so a call returns only once
 * the user has answered.
 */
#include "property_dialogs/PropertyDialogPrompts.h"

#include "widgets/SaveQuestionButtons.h"

#include <QMessageBox>

namespace harlo {

namespace {
// Not owned: an installed object must stay alive while it is set here, or be replaced by null
// before it is destroyed.
PropertyDialogPrompts* installed = nullptr;
}  // namespace

PropertyDialogPrompts::SaveAnswer MessageBoxPropertyDialogPrompts::AskSaveChanges(
    QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    // Esc and the title bar's close take the question back, as Cancel does.
    box.setEscapeButton(QMessageBox::Cancel);
    LabelSaveQuestionButtons(box);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::Save;
        case QMessageBox::Discard:
            return SaveAnswer::Discard;
        // Cancel lands here, and Esc too through the escape button, so only an explicit Discard
        // drops the edits.
        default:
            return SaveAnswer::Cancel;
    }
}

void MessageBoxPropertyDialogPrompts::ShowWarning(QWidget* parent, const QString& title,
                                                  const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void MessageBoxPropertyDialogPrompts::ShowCritical(QWidget* parent, const QString& title,
                                                   const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool MessageBoxPropertyDialogPrompts::AskYesNo(QWidget* parent, const QString& title,
                                               const QString& text) {
    // The result is compared with Yes, so No and Esc both come back as false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // between calls.
    static MessageBoxPropertyDialogPrompts boxes;
    return installed ? installed : &boxes;
}

}  // namespace harlo
