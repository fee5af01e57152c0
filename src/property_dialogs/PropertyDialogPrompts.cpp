#include "property_dialogs/PropertyDialogPrompts.h"

#include <QMessageBox>

namespace harlo {

namespace {
PropertyDialogPrompts* installed = nullptr;
}  // namespace

bool MessageBoxPropertyDialogPrompts::AskSaveChanges(QWidget* parent, const QString& title,
                                                     const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Save | QMessageBox::Cancel,
                                 QMessageBox::Save) == QMessageBox::Save;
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
