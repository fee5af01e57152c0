#pragma once

#include "engine_runs/TvProps.h"
#include "engine_runs/widgets/VariantModel.h"

#include <QWidget>

#include <array>
#include <memory>

class QDataWidgetMapper;
class QLabel;
class QLineEdit;

namespace harlo {

// The twelve farm properties as columns; a new results folder moves the run-log folder along.
class TvPropsModel : public VariantModel {
public:
    TvPropsModel(const std::shared_ptr<TvProps>& props, QObject* parent);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::shared_ptr<TvProps> props_;
};

// Edits the farm properties except the host (in the ssh panel) and the run-log folder
// (mapped, never shown).
class TvPropsPanel : public QWidget, public LoggableObject {
public:
    TvPropsPanel(const std::shared_ptr<TvProps>& props, QWidget* parent);

    void setLogger(const std::shared_ptr<Logger>& logger) override;
    QDataWidgetMapper* mapper() const { return mapper_; }
    TvPropsModel* model() const { return model_; }
    // The line edit of a farm property; none for Host.
    QLineEdit* edit(TvProps::Index index) const;

private:
    std::shared_ptr<TvProps> props_;
    TvPropsModel* model_;
    QLabel* heading_;
    std::array<QLineEdit*, TvProps::Count> edits_{};
    QDataWidgetMapper* mapper_;
};

}  // namespace harlo
