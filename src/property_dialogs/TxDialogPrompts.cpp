/*
 * Supplies the object that answers the dialog's yes/no question: the installed one, or a message
 * box when none is installed.
 */
#include "property_dialogs/TxDialogPrompts.h"

#include <QMessageBox>

namespace harlo {

namespace {
TxDialogPrompts* g_prompts = nullptr;
}  // namespace

bool MessageBoxTxDialogPrompts::AskYesNo(QWidget* parent, const QString& title,
                                         const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

void SetTxDialogPrompts(TxDialogPrompts* prompts) {
    g_prompts = prompts;
}

TxDialogPrompts* CurrentTxDialogPrompts() {
    static MessageBoxTxDialogPrompts boxes;
    // The fallback is a static, so the returned pointer stays usable after the call. An installed
    // object belongs to its caller and must outlive its use here.
    return g_prompts ? g_prompts : &boxes;
}

}  // namespace harlo
