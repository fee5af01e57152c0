/*
 * Declares a tree widget page together with the editing state its slots share. There is room for
 * one open combo box editor at a time: editor_ points to it, and editedItem_ and editedColumn_
 * stand beside it for the cell. Most private slots take an item and a column, so a cell is
 * addressed by that pair. The signals let other objects follow edits without reaching into the
 * tree, and refreshProperties gives outside callers the same full rebuild as the displayProperties
 * slot.
 */
#pragma once

#include "property_dialogs/ComboBox.h"
#include "property_dialogs/GuiIdCompNamePair.h"

#include <QDomElement>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class Component;
class Configuration;
class QFont;
class PropertyDialog;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The "Advanced" page of every property dialog: all parameters of the dialog's component as a
// tree with one value column per simulation column, edited in place and written straight into
// the project. The tree is rebuilt from the project each time, so it never holds edits of its
// own.
class AdvancedTab : public QWidget {
    Q_OBJECT
public:
    AdvancedTab(const QString& componentName, bool singleColumn, PropertyDialog* dialog);
    ~AdvancedTab() override;

    void refreshParamRow(const harlo::gui_id_comp_name_pair& node);
    QDomElement editedCompositeModel() const { return editedCompositeModel_; }
    void setEditedCompositeModel(const QDomElement& model) { editedCompositeModel_ = model; }
    void refreshProperties() { displayProperties(); }
    QTreeWidget* tree() const { return tree_; }
    ComboBox* valueEditor() const { return editor_; }

signals:
    void advOptionEdited();
    void specialParamEdited();
    void itemChanged(QTreeWidgetItem* item, int column);
    void tapCoeffChanged();
    void compModelEdited();

public slots:
    void displayProperties();
    void showColumns(bool singleColumn);

private slots:
    void setDelegateForItem(QTreeWidgetItem* item, int column);
    void delegateIndexChanged(const QString& value);
    void comboBoxFocusOut();
    void saveParamToDom(const QDomElement& element, QTreeWidgetItem* item, int column);
    void createDelegate(QTreeWidgetItem* item, int column, const QStringList& values);
    void advOptionChanged(QTreeWidgetItem* item, int column);
    void editItem(QTreeWidgetItem* item, int column);
    QLineEdit* addBrowseBtnToItem(const QDomElement& param, QTreeWidgetItem* item, int column);
    void paramBrowseBtnClicked(QPushButton* button);
    void onEditingFinished(QLineEdit* edit);

private:
    QDomElement ComponentElement() const;
    QDomElement ProjectTopology() const;
    void WriteJitterArguments(QDomElement element);
    void WriteSelectedModel(const QDomElement& element, const QString& text, int column);
    bool IsMainDataChannelTypeEdit(const QDomElement& element, const QString& rowName,
                                   int column) const;
    void AddSelectedModelRow(const QDomElement& selection, const QFont& bold);
    void AddModelRows(const QDomElement& element);
    void AddJitterArgumentRows(const QDomElement& element);
    void AddCompositeModelRows(const QFont& bold);
    void AddParamRow(QTreeWidgetItem* parent, const QDomElement& container,
                     const QDomElement& param, bool tooltips);
    QString CellText(QTreeWidgetItem* item, int column) const;
    QLineEdit* CellLineEdit(QTreeWidgetItem* item, int column) const;
    QStringList ValueListFor(QTreeWidgetItem* item) const;
    void DropEditor();
    void RestoreDialogTab(int index);

    QTreeWidget* tree_ = nullptr;
    Configuration* configuration_ = nullptr;
    // A QPointer turns null by itself when the combo box is destroyed, so test it before each use
    // instead of assuming that an earlier editor still exists.
    QPointer<ComboBox> editor_;
    // Unlike editor_, this bare pointer does not turn null when its item is deleted. It is valid
    // only until the tree is cleared or rebuilt.
    QTreeWidgetItem* editedItem_ = nullptr;
    int editedColumn_ = 0;
    Component* component_ = nullptr;
    PropertyDialog* dialog_ = nullptr;
    // QDomElement is a handle: copies made by the getter and setter refer to the same node, so a
    // change through one copy shows in the others.
    QDomElement editedCompositeModel_;
    QString componentName_;
};
