#pragma once

#include "framework/RunPrompts.h"

namespace harlo {

// The run questions as modal message boxes; the window installs one with SetRunPrompts.
class MessageBoxRunPrompts : public RunPrompts {
public:
    EmptySplitAnswer AskEmptySplitValue(QWidget* parent, const QString& text) override;
    bool AskRegisterVariable(QWidget* parent, const QString& text) override;
    bool ShowDontShowAgain(QWidget* parent, const QString& title, const QString& text) override;
    bool AskAbortProcessing() override;
};

}  // namespace harlo
