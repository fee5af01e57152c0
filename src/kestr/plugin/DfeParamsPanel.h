/*
 * Declares the DFE form, which keeps its params, model, widgets and mapper together and hands out
 * the widgets by plain pointer.
 */
#pragma once

#include "framework/LoggableObject.h"
#include "kestr/DfeParams.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QDataWidgetMapper;
class QLineEdit;

namespace kestr {

class DfeParamsModel;

// The "DFE" tab: default, custom or no DFE taps; default values are masked.
class DfeParamsPanel : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    DfeParamsPanel(std::shared_ptr<DfeParams> params, QWidget* parent,
                   std::shared_ptr<harlo::Logger> logger);

    DfeParamsModel* model() const { return model_; }
    QComboBox* choiceCombo() const { return combo_box_type_; }
    QLineEdit* placementEdit() const { return placementEdit_; }
    QLineEdit* boundsEdit() const { return boundsEdit_; }
    QLineEdit* stepsEdit() const { return stepsEdit_; }
    QDataWidgetMapper* mapper() const { return mapper_; }

    // Called by the constructor between creating the model and the mapper. With defaultsAvailable
    // false, the default entry stays visible but cannot be picked.
    void DoLayout(bool defaultsAvailable);
    // Runs on index changes made by code as well as by the user, and stores nothing in the model
    // itself.
    void onDfeChoiceChanged(int index);

private:
    // Shared with model_, which reads and writes the same object.
    std::shared_ptr<DfeParams> params_;
    DfeParamsModel* model_ = nullptr;
    QLineEdit* placementEdit_ = nullptr;
    QLineEdit* boundsEdit_ = nullptr;
    QLineEdit* stepsEdit_ = nullptr;
    QComboBox* combo_box_type_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
};

}  // namespace kestr
