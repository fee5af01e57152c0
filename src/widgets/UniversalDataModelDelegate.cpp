/*
 * Offers a combo box for cells whose model supplies a list of choices and leaves the other cells
 * to the standard delegate. The view calls createEditor first, then setEditorData to fill the
 * editor, and setModelData to write the result back. The later steps recognise the combo box by
 * its type, not by asking for the choices again.
 */
#include "widgets/UniversalDataModelDelegate.h"

#include <QComboBox>

namespace harlo {

QWidget* UniversalDataModelDelegate::createEditor(QWidget* parent,
                                                  const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
    if (index.isValid()) {
        const QVariant choices = index.model()->data(index, ValueListRole);
        const QStringList list = choices.isValid() ? choices.toStringList() : QStringList();
        if (!list.isEmpty()) {
            auto* combo = new QComboBox(parent);
            // Being editable, the combo box also takes a text that is not among the choices.
            combo->setEditable(true);
            combo->addItems(list);
            return combo;
        }
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void UniversalDataModelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    const QVariant value = index.isValid() ? index.data(Qt::EditRole) : QVariant();
    // Another kind of editor, or a cell without a value, is filled by the base class.
    if (!combo || !value.isValid()) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = value.toString();
    // A value missing from the list goes into the edit field as it is. Otherwise the combo box
    // would keep showing its first choice, and closing the editor could write that into the cell.
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        combo->setEditText(text);
}

void UniversalDataModelDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    // An empty text is not written here but left to the base class, as are editors of other types.
    if (index.isValid() && combo && !combo->currentText().isEmpty()) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void UniversalDataModelDelegate::updateEditorGeometry(QWidget* editor,
                                                      const QStyleOptionViewItem& option,
                                                      const QModelIndex&) const {
    const QRect& cell = option.rect;
    // The top left corner stays on the cell's and fractions are cut off: a cell of 101 by 21
    // pixels gets an editor of 121 by 25.
    editor->setGeometry(cell.left(), cell.top(), static_cast<int>(cell.width() * 1.2),
                        static_cast<int>(cell.height() * 1.2));
}

}  // namespace harlo
