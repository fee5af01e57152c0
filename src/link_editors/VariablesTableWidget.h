#pragma once

#include "framework/LoggableObject.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class Configuration;
class QAction;
class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace harlo {
class CpTableView;
class SplitVariablesTable;
}  // namespace harlo

// The editor of a project's split variables: one row per variable, one column per split, a
// variables CSV file to load, the variables the project refers to but lacks, and header menus
// to add and remove splits and variables. GUI thread only.
class VariablesTableWidget : public QWidget, public harlo::LoggableObject {
    Q_OBJECT

public:
    explicit VariablesTableWidget(QWidget* parent = nullptr);
    ~VariablesTableWidget() override;

    // Resets the view and empties the file field.
    void clear();
    void setBrowseEnabled(bool enabled);
    // Browse, add and save act on the open project's table: off while none is open.
    void setProjectOpen(bool open);

    harlo::CpTableView* view() const { return varTable_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    // The header actions: "Add split", "Remove split(s)" and "Remove variable(s)".
    QAction* addSplitAction() const { return addSplitAction_; }
    QAction* removeSplitAction() const { return removeSplitAction_; }
    QAction* removeVariableAction() const { return removeVariableAction_; }
    QDialog* missingDialog() const { return missingDialog_.get(); }
    QListWidget* missingList() const { return missingList_; }

    // The configuration whose project is edited; set by the owner right after construction,
    // not owned. Every operation that reads the project does nothing while it is null.
    Configuration* config_ = nullptr;

signals:
    void varValueChanged();

public slots:
    void addVarSplit();
    // Appends a split holding a copy of the selected split, or of the last one.
    void addSplit(bool loadFile);
    // Names the project refers to that the table lacks, each once.
    QStringList getMissingVariablesList();
    void loadVarFile(QString inFile, bool append);
    // Shows the model of the configuration's current project.
    void onDataReset();

private slots:
    void showVariableDlg();
    void addVariable();
    void removeSplit();
    void removeRowsVariables();
    void browseVariablesFile();
    void loadVariablesFile();
    QStringList getVariablesNotInVarTable(QString text);
    void saveToFile();

private:
    // The table of the shown model; null without one.
    harlo::SplitVariablesTable* Table() const;
    // Runs a header action; its model check is a programming error that must not leave a slot.
    template <typename Action>
    void Guarded(const char* name, Action action);
    void AddSplitOrThrow();
    void RemoveSplitOrThrow();
    void RemoveRowsOrThrow();
    void UpdateHeaderActions();
    // Columns as wide as their header and cell texts, none wider than the view (or 80
    // characters when the view is narrower).
    void FitColumns(int first, int last);
    void BuildMissingDialog();

    QLineEdit* fileEdit_ = nullptr;
    harlo::CpTableView* varTable_ = nullptr;
    std::unique_ptr<QDialog> missingDialog_;
    QListWidget* missingList_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QAction* addSplitAction_ = nullptr;
    QAction* removeSplitAction_ = nullptr;
    QAction* removeVariableAction_ = nullptr;
};
