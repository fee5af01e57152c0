/*
 * Puts the canvas questions to the user as modal Qt dialogs and menus, so each call blocks until
 * the user has answered or dismissed it.
 */
#include "channel_builder/canvas/CanvasPrompts.h"

#include "widgets/InputDialogs.h"

#include <QMenu>
#include <QMessageBox>

namespace cb_canvas {

bool DialogCanvasPrompts::AskText(QWidget* parent, const QString& title, const QString& label,
                                  const QString& initial, QString* text) {
    // The titles say where the lines go ("… to the right"): shown whole.
    text->clear();
    return harlo::AskTextInput(parent, title, label, initial, text);
}

bool DialogCanvasPrompts::AskYesNo(const QString& title, const QString& text) {
    // Closing the box without a choice counts as No, because only Yes compares equal.
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void DialogCanvasPrompts::RunMenu(QMenu* menu, const QPoint& screenPos) {
    menu->exec(screenPos);
}

}  // namespace cb_canvas
