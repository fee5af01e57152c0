/*
 * Asks the user questions and shows messages through modal dialogs, turning the button pressed
 * into a bool or a CloseAnswer. WindowPrompts holds the simple prompts, and its detailed error
 * falls back on ShowCritical; MessageBoxWindowPrompts supplies the close question, the message
 * with an optional "Ignore All", and an error box that does show the details. Where a prompt takes
 * a value by reference, the caller's value goes in and the answer comes back in the same variable.
 */
#include "mainwindow/WindowPrompts.h"

#include "widgets/InputDialogs.h"
#include "widgets/SaveQuestionButtons.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace harlo {

bool WindowPrompts::AskText(QWidget* parent, const QString& title, const QString& label,
                            QString& text) {
    return AskTextInput(parent, title, label, text, &text);
}

bool WindowPrompts::AskYesNo(QWidget* parent, const QString& title, const QString& text) {
    // Yes is preselected, so Enter accepts, while Escape or closing the box counts as No and
    // returns false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool WindowPrompts::AskOkCancel(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and closing the box act as Cancel, so only a pressed OK returns true.
    return box.exec() == QMessageBox::Ok;
}

// The details are dropped here, which is why the last parameter has no name.
void WindowPrompts::ShowCriticalWithDetails(QWidget* parent, const QString& title,
                                            const QString& text, const QString&) {
    ShowCritical(parent, title, text);
}

void WindowPrompts::ShowWarning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

bool WindowPrompts::AskInt(QWidget* parent, const QString& title, const QString& label, int& value,
                           int minimum, int maximum) {
    bool ok = false;
    const int answer = QInputDialog::getInt(parent, title, label, value, minimum, maximum, 1, &ok);
    // On cancel getInt returns the starting value, so only ok tells the two cases apart. Starting
    // from 5, confirming 7 sets value to 7 and returns true; cancelling leaves 5 and returns
    // false.
    if (ok) value = answer;
    return ok;
}

WindowPrompts::CloseAnswer MessageBoxWindowPrompts::AskCloseApplication() {
    QMessageBox box(QMessageBox::Question, QObject::tr("Close Application"),
                    QObject::tr("Do you want to save your changes to HARLO file?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    // Closing without saving is Discard, as in the other save questions.
    harlo::LabelSaveQuestionButtons(box);
    // All buttons are standard ones, so exec() returns their enum values and the switch can
    // compare them directly. Discard maps to Close: the application closes without saving.
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return CloseAnswer::Cancel;
        case QMessageBox::Discard:
            return CloseAnswer::Close;
        case QMessageBox::Save:
            return CloseAnswer::Save;
        default:
            return CloseAnswer::Other;
    }
}

bool MessageBoxWindowPrompts::ShowMessage(const QString& title, const QString& text,
                                          bool offerIgnoreAll) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    // Stays null when the button is not offered, which makes the result false.
    QPushButton* ignoreAll = nullptr;
    if (offerIgnoreAll)
        ignoreAll = box.addButton(QObject::tr("Ignore All"), QMessageBox::AcceptRole);
    box.exec();
    // "Ignore All" is a custom button without a StandardButton value, so it is recognised by its
    // pointer instead of by the result of exec().
    return ignoreAll && box.clickedButton() == ignoreAll;
}

void MessageBoxWindowPrompts::ShowCritical(QWidget* parent, const QString& title,
                                           const QString& text) {
    QMessageBoxPresenter().ShowCritical(parent, title, text);
}

void MessageBoxWindowPrompts::ShowCriticalWithDetails(QWidget* parent, const QString& title,
                                                      const QString& text,
                                                      const QString& details) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    // Qt adds the button that unfolds the details only when this text is not empty.
    box.setDetailedText(details);
    box.exec();
}

}  // namespace harlo
