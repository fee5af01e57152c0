#pragma once

#include "framework/LoggableObject.h"

#include <QStandardItemModel>
#include <QWidget>

#include <array>
#include <memory>

class QComboBox;
class QDataWidgetMapper;
class QFrame;
class QLabel;
class QSpinBox;

namespace harlo {

class CommandParamsAndSplit;

// One row, six columns: split start and end, column start and end, split mode and N of a
// job-splitting record. Edits write straight into the record.
class CommandParamsAndSplitModel : public QStandardItemModel, public LoggableObject {
public:
    CommandParamsAndSplitModel(const std::shared_ptr<CommandParamsAndSplit>& record,
                               QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::shared_ptr<CommandParamsAndSplit> record_;
    std::array<int*, 6> fields_;
};

// Shows and edits a job-splitting record: split range, column range and job division, each
// group shown when its bit is set in the mask. Edits reach the record when the mapper submits.
class CommandParamsAndSplitPanel : public QWidget, public LoggableObject {
public:
    enum Part { SplitRange = 1, ColumnRange = 2, JobSplitting = 4, AllParts = -1 };

    CommandParamsAndSplitPanel(const std::shared_ptr<CommandParamsAndSplit>& record,
                               QWidget* parent, int visibleParts = AllParts);

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    // Submit it to write the shown values into the record.
    QDataWidgetMapper* mapper() const { return mapper_; }
    CommandParamsAndSplitModel* model() const { return model_; }

    QSpinBox* splitStartBox() const { return splitStart_; }
    QSpinBox* splitEndBox() const { return splitEnd_; }
    QSpinBox* columnStartBox() const { return columnStart_; }
    QSpinBox* columnEndBox() const { return columnEnd_; }
    QComboBox* splitModeBox() const { return splitMode_; }
    QSpinBox* nBox() const { return n_; }

private:
    std::shared_ptr<CommandParamsAndSplit> record_;
    CommandParamsAndSplitModel* model_;
    QLabel* heading_;
    QSpinBox* splitStart_;
    QSpinBox* splitEnd_;
    QSpinBox* columnStart_;
    QSpinBox* columnEnd_;
    QComboBox* splitMode_;
    QSpinBox* n_;
    QDataWidgetMapper* mapper_;
    int visibleParts_;
};

}  // namespace harlo
