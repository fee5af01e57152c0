#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace cb_dialog {

// The message boxes and the file chooser of the component dialog; tests put in their own.
class ComponentDialogPrompts {
public:
    virtual ~ComponentDialogPrompts();
    virtual void Warning(QWidget* parent, const QString& title, const QString& text);
    virtual void Critical(QWidget* parent, const QString& title, const QString& text);
    virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter);
    // Runs a table editor modally; QDialog::Accepted for Ok.
    virtual int RunTableEditor(QDialog* dialog);

    // The prompts in use; never null. Set(nullptr) restores the real boxes.
    static ComponentDialogPrompts* Current();
    static void Set(ComponentDialogPrompts* prompts);
};

// The project's work folder (veldra_workdir) made absolute, "/" separators; empty when unset.
QString AbsoluteWorkFolder();

}  // namespace cb_dialog
