#pragma once

#include "framework/LoggableObject.h"
#include "link_editors/DoeSweepInput.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class Configuration;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidgetItem;

namespace harlo {
class CpTableWidget;
class SplitVariablesTable;
}  // namespace harlo

// The "DOE / Sweep" page: one row per split variable with a fixed value, a DOE range or a sweep
// range. "Create Table" writes the rows for the outside DOE generator and runs it; its split
// file is announced by `updateVarTableWithDOE`. The rows are stored as the project's
// `doe_sweep`. One instance serves the process; GUI thread only.
class DOESweepTable : public QWidget, public harlo::LoggableObject {
    Q_OBJECT

public:
    enum Column { kVariable, kSelection, kSingle, kDoeMin, kDoeTyp, kDoeMax, kSweepRange };

    // Becomes the process-wide instance.
    explicit DOESweepTable(QWidget* parent = nullptr);
    ~DOESweepTable() override;
    // The instance, made with `parent` when there is none.
    static DOESweepTable* instance(QWidget* parent = nullptr);

    // Fills the table from the open project and follows its split table from then on.
    void init();
    // Empties the table; the DOE and sweep lists and the type stay.
    void clear();
    // Create Table, Load and the type act on the open project: off while none is open.
    void setProjectOpen(bool open);
    // Writes `doe_sweep` into the project document.
    void saveToProject();
    // Writes the rows as `doe_sweep` into `document` (a copy the window compares with the saved
    // project, or the project document itself).
    void writeSection(QDomDocument document) const;

    harlo::CpTableWidget* table() const { return doeSweepTable_; }
    QComboBox* simTypeCombo() const { return simTypeCombo_; }
    QSpinBox* splitSpinBox() const { return splitSpinBox_; }
    QPushButton* loadButton() const { return loadButton_; }
    QPushButton* createButton() const { return createButton_; }
    const QStringList& doeVariables() const { return doeVariables_; }
    const QStringList& sweepVariables() const { return sweepVariables_; }
    // True from a generator start until its end is handled.
    bool generationRunning() const { return generating_; }

signals:
    void updateVarTableWithDOE(QString file);

private slots:
    void generateDOESweep();
    void onSimTypeChanged(QString type);
    void onSectionClicked(int column);
    void onDOECellChanged(int row, int col);
    void onLoadValuesFromSplit(bool checked);
    void onChangesInVariableTable();

private:
    void syncVariableRows(QStringList names, bool remove);
    void FillRow(int row, const harlo::DoeSweepRow& values, Qt::ItemFlags selectionFlags);
    void SetValueFlags(int row, int firstColumn, int lastColumn, Qt::ItemFlags flags);
    QVector<harlo::DoeSweepRow> Rows() const;
    QString CellText(int row, int column) const;
    harlo::DoeSimType SimType() const;
    bool StartGenerator(const QString& input, const QString& output);
    void OnGeneratorFinished(int exitCode, const QString& output);
    void ShowGeneratorError(const QString& text);

    harlo::CpTableWidget* doeSweepTable_ = nullptr;
    Configuration* config_ = nullptr;
    bool allSelected_ = false;
    QComboBox* simTypeCombo_ = nullptr;
    QStringList doeVariables_;
    QStringList sweepVariables_;
    QSpinBox* splitSpinBox_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    bool projectOpen_ = true;  // until the window says otherwise
    // Observed, owned by the project; gone with it.
    QPointer<harlo::SplitVariablesTable> splitTable_;
    bool generating_ = false;
};
