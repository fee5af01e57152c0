/*
 * Supplies the modal questions for the tables and lets a caller swap in another set of answers.
 * Code asks Current() at the moment it needs an answer, which gives the installed object or, if
 * there is none, the built-in message boxes. Each built-in method blocks until the user closes the
 * dialog, then reduces the outcome to a string, a bool or nothing.
 */
#include "kestr/plugin/KestrTablePrompts.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace kestr {

namespace {
// A static inside a function is built on first use, so Set() and Current() work even during
// start-up of other static objects.
std::shared_ptr<KestrTablePrompts>& installed() {
    static std::shared_ptr<KestrTablePrompts> prompts;
    return prompts;
}
// Looks texts up under the alias panel's translation context, so changing that string would lose
// their translations.
QString tr(const char* text) { return QCoreApplication::translate("kestr::FileAliasesTablePanel", text); }
}  // namespace

// Don't keep the returned reference: a later Set() may destroy the object behind it.
KestrTablePrompts& KestrTablePrompts::Current() {
    static MessageBoxKestrTablePrompts boxes;
    return installed() ? *installed() : static_cast<KestrTablePrompts&>(boxes);
}

void KestrTablePrompts::Set(std::shared_ptr<KestrTablePrompts> prompts) {
    installed() = std::move(prompts);
}

QString MessageBoxKestrTablePrompts::AskAliasName() {
    bool ok = false;
    const QString name = QInputDialog::getText(nullptr, tr("Add a new file alias"),
                                               tr("Alias name:"), QLineEdit::Normal, QString(), &ok);
    // Accepting an empty field gives the same empty string as Cancel, so callers can't tell the
    // two apart.
    return ok ? name : QString();
}

void MessageBoxKestrTablePrompts::WarnDuplicateAlias(const QString& name) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Add a new file alias"),
                    QStringLiteral("Alias %1 is already present. Add a unique alias name.").arg(name),
                    QMessageBox::Ok);
    box.exec();
}

bool MessageBoxKestrTablePrompts::ConfirmRemoveAlias(QWidget* parent, const QString& name) {
    return QMessageBox::question(parent, QStringLiteral("Delete File Alias"),
                                 QStringLiteral("Do you want to delete the alias named: %1?").arg(name),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

bool MessageBoxKestrTablePrompts::ConfirmSameFiles() {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Use Same Files for All Signals"));
    box.setText(QStringLiteral("Signals file data will be overriden"));
    QPushButton* proceed = box.addButton(QStringLiteral("Proceed"), QMessageBox::YesRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(proceed);
    box.exec();
    // Comparing the button itself is needed because Proceed is a custom button without a standard
    // result code. Cancel and closing the box both give false.
    return box.clickedButton() == proceed;
}

}  // namespace kestr
