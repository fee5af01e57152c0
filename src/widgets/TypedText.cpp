#include "widgets/TypedText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace harlo {

void CommitTypedText(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!window || !focus || (focus != window && !window->isAncestorOf(focus))) return;
    // A cell editor (or a widget set into a cell) lives in its view's viewport; it may be gone
    // once it has handed its text over, so the focus goes back to the view.
    QAbstractItemView* view = nullptr;
    for (QWidget* parent = focus->parentWidget(); parent && !view; parent = parent->parentWidget())
        view = qobject_cast<QAbstractItemView*>(parent);
    const QPointer<QWidget> back = view ? static_cast<QWidget*>(view) : focus;
    focus->clearFocus();
    // A question asked by the finished edit has placed the focus itself.
    if (QApplication::focusWidget()) return;
    if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
}

}  // namespace harlo
