/*
 * Puts an editable combo box over a cell. The view calls createEditor, has setEditorData show the
 * cell's value, and lets setModelData write the text back on commit. The dynamic variant replaces
 * only the creation step and inherits loading, storing and placing.
 */
#include "widgets/ComboBoxDelegate.h"

#include <QComboBox>

#include <stdexcept>
#include <utility>

ComboBoxDelegate::ComboBoxDelegate(const QStringList& items, QObject* parent)
    : QStyledItemDelegate(parent), items_(items) {}

QWidget* ComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(items_);
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!index.isValid() || !combo) return;
    const QString text = index.model()->data(index, Qt::EditRole).toString();
    // Case counts: for a cell holding "abc" and a choice "ABC" nothing is found, so the cell's own
    // spelling is shown.
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A value outside the list is kept as free text, which needs the combo to be editable.
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        combo->setCurrentText(text);
}

void ComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!index.isValid() || !combo) return;
    const QString text = combo->currentText();
    if (!text.isEmpty()) model->setData(index, text, Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

DynamicListComboBoxDelegate::DynamicListComboBoxDelegate(Provider provider, QObject* parent)
    : ComboBoxDelegate(QStringList(), parent), provider_(std::move(provider)) {
    // Tests the member, because the parameter has already been moved from.
    if (!provider_)
        throw std::invalid_argument("DynamicListComboBoxDelegate needs an items provider");
}

QWidget* DynamicListComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                   const QModelIndex& index) const {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Asked anew for each editor; the base class's items play no part here.
    combo->addItems(provider_(index));
    return combo;
}
