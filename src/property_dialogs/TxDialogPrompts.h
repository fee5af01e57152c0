#pragma once

#include <QString>

class QWidget;

namespace harlo {

// The transmitter dialog's yes/no question on save. The program asks with a message box; tests
// install an answer so that nothing waits for a user.
class TxDialogPrompts {
public:
    virtual ~TxDialogPrompts() = default;
    // True for Yes; No and a closed box answer false.
    virtual bool AskYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
};

class MessageBoxTxDialogPrompts : public TxDialogPrompts {
public:
    bool AskYesNo(QWidget* parent, const QString& title, const QString& text) override;
};

// The prompts in use (not owned); null puts the message boxes back.
void SetTxDialogPrompts(TxDialogPrompts* prompts);
TxDialogPrompts* CurrentTxDialogPrompts();

}  // namespace harlo
