/*
 * Asks the questions of a run in modal message boxes and turns the button or check box the user
 * chose into the answer for the caller. Each call builds its own box and blocks until it is
 * closed. Nothing is remembered between calls, so a caller has to keep answers such as "Ignore
 * All" itself.
 */
#include "widgets/MessageBoxRunPrompts.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace harlo {

RunPrompts::EmptySplitAnswer MessageBoxRunPrompts::AskEmptySplitValue(QWidget* parent,
                                                                      const QString& text) {
    QMessageBox box(parent);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QStringLiteral("Empty Split Value"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // A button added by text has no StandardButton value, so the answer is found by comparing
    // clickedButton() with the pointer kept here.
    QPushButton* ignoreAll = box.addButton(QStringLiteral("Ignore All"), QMessageBox::AcceptRole);
    box.setText(text);
    box.exec();
    if (box.clickedButton() == ignoreAll) return EmptySplitAnswer::IgnoreAll;
    if (box.clickedButton() == box.button(QMessageBox::Yes)) return EmptySplitAnswer::Yes;
    return EmptySplitAnswer::No;  // also a closed box
}

bool MessageBoxRunPrompts::AskRegisterVariable(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Register Variable(s)"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxRunPrompts::ShowDontShowAgain(QWidget* parent, const QString& title,
                                             const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // The box owns the check box, so its state must be read before the box goes out of scope.
    auto* silence = new QCheckBox(QStringLiteral("Do not show this message again"), &box);
    box.setCheckBox(silence);
    box.exec();
    // The result is inverted: a ticked box gives false, and true means the message may be shown
    // again.
    return !silence->isChecked();
}

bool MessageBoxRunPrompts::AskAbortProcessing() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Timeout"),
                    QStringLiteral("The processing takes longer then expected, would you like to "
                                   "wait or abort operation?"));
    QPushButton* abort = box.addButton(QStringLiteral("Abort Processing"), QMessageBox::YesRole);
    QPushButton* wait = box.addButton(QStringLiteral("Wait Completion"), QMessageBox::NoRole);
    box.setDefaultButton(wait);
    box.exec();
    // Only a click on the abort button gives true; Enter picks the default, which is to wait.
    return box.clickedButton() == abort;
}

}  // namespace harlo
