#pragma once

#include "channel_builder/canvas/ChannelComponent.h"

#include <QDomElement>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class ComponentPropertyDlg;

// The "Stackup" tab of a physical line: design, layer heights and dielectrics, conductor
// geometry, plating, solder mask and the length unit, all kept in the dialog's definition
// document. Values are free text, stored as typed on apply.
class StackUpTab : public QWidget {
    Q_OBJECT

public:
    StackUpTab(ChannelComponent* component, ComponentPropertyDlg* dialog);
    ~StackUpTab() override;

    void loadValuesToWidgets();

public slots:
    bool applyChanges();
    void cancelChanges();
    void onStackUpDesignChanged(const QString& design);

private:
    friend class StackUpTabAccess;  // tests reach the widgets through it

    QDomElement Section(const char* name) const;
    // Shows the entries of the design and refills them from the document.
    void ShowDesign(int index);
    void FillLayerRow(bool microstrip);

    QPointer<ChannelComponent> component_;
    QPointer<ComponentPropertyDlg> dialog_;
    QComboBox* designCombo_ = nullptr;
    QComboBox* unitsCombo_ = nullptr;
    QLabel* pictureLabel_ = nullptr;
    QLabel* upperLayerLabel_ = nullptr;
    QLabel* lowerLayerLabel_ = nullptr;
    QLineEdit* layerHeight_ = nullptr;
    QLineEdit* layerEr_ = nullptr;
    QLineEdit* layerTand_ = nullptr;
    QLineEdit* traceHeight_ = nullptr;
    QLineEdit* traceEr_ = nullptr;
    QLineEdit* traceTand_ = nullptr;
    QLineEdit* coreHeight_ = nullptr;
    QLineEdit* coreEr_ = nullptr;
    QLineEdit* coreTand_ = nullptr;
    QLineEdit* tw_ = nullptr;
    QLineEdit* ts_ = nullptr;
    QLineEdit* d_ = nullptr;
    QLineEdit* etchFactor_ = nullptr;
    QLabel* offsetHeader_ = nullptr;
    QLineEdit* offset_ = nullptr;
    QLabel* platingLabel_ = nullptr;
    QLineEdit* plating_ = nullptr;
    QLabel* maskAboveLabel_ = nullptr;
    QLineEdit* maskAbove_ = nullptr;
    QLabel* upperCoeffLabel_ = nullptr;
    QLineEdit* upperCoeff_ = nullptr;
    QLabel* lowerCoeffLabel_ = nullptr;
    QLineEdit* lowerCoeff_ = nullptr;
};
