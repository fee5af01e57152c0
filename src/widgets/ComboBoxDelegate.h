#pragma once

#include <QModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

// Edits a table cell with an editable combo box of fixed choices.
class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
public:
    explicit ComboBoxDelegate(const QStringList& items, QObject* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items) { items_ = items; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // An empty combo text leaves the cell as it was.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QStringList items_;
};

// A combo-box delegate whose choices depend on the edited cell.
class DynamicListComboBoxDelegate : public ComboBoxDelegate {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items)
public:
    using Provider = std::function<QStringList(const QModelIndex&)>;

    // Throws std::invalid_argument for an empty provider: the delegate could offer nothing.
    explicit DynamicListComboBoxDelegate(Provider provider, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    Provider provider_;
};
