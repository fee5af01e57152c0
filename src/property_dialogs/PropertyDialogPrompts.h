#pragma once

#include <QString>

class QWidget;

namespace harlo {

// The modal questions and notices of the property dialogs. The program uses message boxes;
// tests install one that answers from a script, so nothing waits for a user.
class PropertyDialogPrompts {
public:
    virtual ~PropertyDialogPrompts() = default;
    // The answers to "Save Property Dialog Changes?": keep the edits and close, drop them and
    // close, or go back to the dialog as it was.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& title,
                                      const QString& text) = 0;
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void ShowCritical(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with Yes and No; true for Yes. No is the default and what Esc answers.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Message boxes with the buttons the dialogs name.
class MessageBoxPropertyDialogPrompts : public PropertyDialogPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& title, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

// The notice shown when the main data channel's type changes; the dialogs and the Advanced tab
// show the same one.
QString DataChannelTypeChangedTitle();
QString DataChannelTypeChangedText(const QString& newType);

// The prompts in use (not owned); null puts the message boxes back.
void SetPropertyDialogPrompts(PropertyDialogPrompts* prompts);
PropertyDialogPrompts* CurrentPropertyDialogPrompts();

}  // namespace harlo
