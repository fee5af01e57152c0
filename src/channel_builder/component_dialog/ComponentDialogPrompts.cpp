/*
 * Routes the message boxes, the file chooser and the table editor of the component dialogs through
 * one replaceable object. Callers ask Current() for it and get the object last given to Set(), or
 * the built-in one that opens real windows.
 */
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"

#include "framework/Configuration.h"
#include "widgets/FileDialog.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>

namespace cb_dialog {

namespace {
// Not owned: an object given to Set() must outlive its use, and Set(nullptr) brings the real
// prompts back.
ComponentDialogPrompts* gPrompts = nullptr;
}

ComponentDialogPrompts::~ComponentDialogPrompts() = default;

void ComponentDialogPrompts::Warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void ComponentDialogPrompts::Critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

QString ComponentDialogPrompts::OpenFile(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter) {
    FileDialog chooser(parent, QString(), QString(), QString());
    return chooser.getOpenFileName(caption, folder, filter, nullptr, QFileDialog::Options(), true);
}

int ComponentDialogPrompts::RunTableEditor(QDialog* dialog) {
    return dialog->exec();
}

ComponentDialogPrompts* ComponentDialogPrompts::Current() {
    static ComponentDialogPrompts real;
    return gPrompts ? gPrompts : &real;
}

void ComponentDialogPrompts::Set(ComponentDialogPrompts* prompts) {
    gPrompts = prompts;
}

// Returns a null string when no work folder is configured. Otherwise "~/" is resolved and tidied:
// separators become "/" first, as cleanPath expects, and a trailing one is dropped.
QString AbsoluteWorkFolder() {
    Configuration* config = Configuration::instance();
    if (config->environmentAttribute(QStringLiteral("veldra_workdir")).isEmpty()) return {};
    return QDir::cleanPath(
        QDir::fromNativeSeparators(config->ResolveWorkDirPath(QStringLiteral("~/"), 1)));
}

}  // namespace cb_dialog
