#pragma once

#include <QString>

class QWidget;

namespace harlo {

// The modal questions asked before and during engine runs. The window installs one that shows
// message boxes; tests install one that answers from a script, so nothing waits for a user.
class RunPrompts {
public:
    enum class EmptySplitAnswer { Yes, No, IgnoreAll };

    virtual ~RunPrompts() = default;
    virtual EmptySplitAnswer AskEmptySplitValue(QWidget* parent, const QString& text) = 0;
    // True for Yes.
    virtual bool AskRegisterVariable(QWidget* parent, const QString& text) = 0;
    // True unless "Do not show this message again" was ticked.
    virtual bool ShowDontShowAgain(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for "Abort Processing".
    virtual bool AskAbortProcessing() = 0;
};

// The prompts in use; not owned. Without any (batch runs), runs proceed, nothing is registered,
// warnings are not shown and long waits go on.
void SetRunPrompts(RunPrompts* prompts);
RunPrompts* CurrentRunPrompts();

}  // namespace harlo
