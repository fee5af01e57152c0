/*
 * Declares the CTLE form, whose model and lock check work on one shared CtleParams object.
 */
#pragma once

#include "framework/LoggableObject.h"
#include "kestr/DfeParams.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QDataWidgetMapper;
class QLineEdit;
class QPushButton;

namespace kestr {

class CtleParamsModel;

// The "CTLE" tab: the CTLE input of a case, locked when the platform file gave it.
class CtleParamsPanel : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    CtleParamsPanel(std::shared_ptr<CtleParams> params, QWidget* parent,
                    std::shared_ptr<harlo::Logger> logger);

    bool isFromPlatform() const;

    CtleParamsModel* model() const { return model_; }
    QComboBox* typeCombo() const { return typeCombo_; }
    QLineEdit* fileEdit() const { return fileEdit_; }
    QLineEdit* indexEdit() const { return indexEdit_; }
    // Null when the platform file locked the data, so callers must check it.
    QPushButton* browseButton() const { return browseButton_; }
    QDataWidgetMapper* mapper() const { return mapper_; }

    // Meant to run once, from the constructor, after model_ is set and before mapper_ is filled.
    // Another run would replace the field pointers while the mapper still held the old widgets.
    void DoLayout();
    void onCtleTypeChanged(int index);
    void onBrowseCtleFile();

private:
    std::shared_ptr<CtleParams> params_;
    CtleParamsModel* model_ = nullptr;
    QLineEdit* fileEdit_ = nullptr;
    QLineEdit* indexEdit_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QDataWidgetMapper* mapper_ = nullptr;
};

}  // namespace kestr
