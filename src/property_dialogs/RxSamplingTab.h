/*
 * Declares a Qt widget that edits the receiver's clock recovery settings inside a property dialog.
 * The constructor takes the dialog, loadFromProject fills the widgets from the project, and the
 * public slots react to changes in the combos and radios. The accessors expose the individual
 * controls, so code outside the class can read them or drive them directly.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QWidget>

class Configuration;
class LineEdit;
class PropertyDialog;
class QComboBox;
class QLabel;
class QPushButton;
class RadioButton;

// The receiver's sampling (clock recovery) tab: the sampling method (140) decides which schemes
// are offered; each scheme is a radio whose Value is the engine code stored in 141.
class CDRTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    CDRTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~CDRTab() override;
    void loadFromProject();

    // These accessors hand out the tab's own live widgets, not copies: a change made through a
    // returned pointer changes what the page shows and can fire its signals.
    QComboBox* methodCombo() const { return method_; }
    QComboBox* unequalizedRatioCombo() const { return uneqRatio_; }
    QComboBox* psaRatioCombo() const { return psaRatio_; }
    RadioButton* eyeCentreRadio() const { return eyeCentre_; }
    RadioButton* zeroPrecursorRadio() const { return zeroPrecursor_; }
    RadioButton* psaRadio() const { return psa_; }
    RadioButton* unequalizedRadio() const { return unequalized_; }
    RadioButton* peakRadio() const { return peak_; }
    RadioButton* alexanderRadio() const { return alexander_; }
    RadioButton* mmbRadio() const { return mmb_; }
    LineEdit* minEdit() const { return min_; }
    LineEdit* stepEdit() const { return step_; }
    LineEdit* maxEdit() const { return max_; }
    QPushButton* advancedButton() const { return advanced_; }

public slots:
    void showHideAdvOptions(bool toggle);
    void samplingEngineChanged(const QString& text);
    void ratioChanged(const QString& text);
    void mmCdrWPsaChanged(const QString& text);
    void mmCdrWPsaClicked(bool clicked);
    void unequalizedClicked(bool clicked);

private:
    void LoadEyeCentreRange(const QString& value);

    // Unlike the widget pointers below, these two have no default initialiser, so the constructor
    // has to set both before anything uses them.
    Configuration* config_;
    PropertyDialog* dialog_;
    QComboBox* method_ = nullptr;
    QComboBox* uneqRatio_ = nullptr;
    RadioButton* peak_ = nullptr;
    RadioButton* alexander_ = nullptr;
    RadioButton* mmb_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QLabel* rangeLabel_ = nullptr;
    LineEdit* min_ = nullptr;
    LineEdit* step_ = nullptr;
    LineEdit* max_ = nullptr;
    RadioButton* eyeCentre_ = nullptr;
    RadioButton* psa_ = nullptr;
    QComboBox* psaRatio_ = nullptr;
    RadioButton* zeroPrecursor_ = nullptr;
    RadioButton* unequalized_ = nullptr;
};
