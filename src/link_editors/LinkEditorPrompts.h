#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace harlo {

// The modal notices and dialogs of the split-variable, DOE and translation editors. The program
// uses message boxes; tests install one that answers from a script, so nothing waits for a user.
class LinkEditorPrompts {
public:
    virtual ~LinkEditorPrompts() = default;
    virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void ShowCritical(QWidget* parent, const QString& title, const QString& text) = 0;
    // Runs an editor's own modal dialog; its result code.
    virtual int RunDialog(QDialog* dialog) = 0;
};

class MessageBoxLinkEditorPrompts : public LinkEditorPrompts {
public:
    void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
    void ShowCritical(QWidget* parent, const QString& title, const QString& text) override;
    int RunDialog(QDialog* dialog) override;
};

// The prompts in use (not owned); null puts the message boxes back.
void SetLinkEditorPrompts(LinkEditorPrompts* prompts);
LinkEditorPrompts* CurrentLinkEditorPrompts();

}  // namespace harlo
