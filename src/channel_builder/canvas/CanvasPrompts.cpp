#include "channel_builder/canvas/CanvasPrompts.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace cb_canvas {

bool DialogCanvasPrompts::AskText(QWidget* parent, const QString& title, const QString& label,
                                  const QString& initial, QString* text) {
    bool ok = false;
    *text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    return ok;
}

bool DialogCanvasPrompts::AskYesNo(const QString& title, const QString& text) {
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void DialogCanvasPrompts::RunMenu(QMenu* menu, const QPoint& screenPos) {
    menu->exec(screenPos);
}

}  // namespace cb_canvas
