#include "widgets/InputDialogs.h"

#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>

namespace harlo {

int TitleWidth(const QWidget* window) {
    // Title bars often use a bold face: a tenth more than the widget's own font needs.
    const int text = QFontMetrics(window->font()).horizontalAdvance(window->windowTitle());
    return text + text / 10 + kTitleBarRoom;
}

void FitTitleWidth(QWidget* window) {
    window->setMinimumWidth(std::max(window->minimumWidth(), TitleWidth(window)));
}

std::unique_ptr<QInputDialog> MakeTextInputDialog(QWidget* parent, const QString& title,
                                                  const QString& label, const QString& initial) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(initial);
    // The dialog's layout holds it to its contents' minimum: the field takes the width.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        const QMargins margins =
            dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(TitleWidth(dialog.get()) - margins.left() - margins.right());
    }
    FitTitleWidth(dialog.get());
    return dialog;
}

bool AskTextInput(QWidget* parent, const QString& title, const QString& label,
                  const QString& initial, QString* text) {
    const std::unique_ptr<QInputDialog> dialog = MakeTextInputDialog(parent, title, label, initial);
    if (dialog->exec() != QDialog::Accepted) return false;
    *text = dialog->textValue();
    return true;
}

}  // namespace harlo
