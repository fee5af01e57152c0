/*
 * Declares four receiver settings tabs, each a QWidget that also logs through
 * harlo::LoggableObject and is built for one PropertyDialog. They share a pattern: the constructor
 * takes the logger and the dialog, loadFromProject() is the public entry for loading, and slots
 * react to changes in the controls. Inline accessors hand out the tab's own child widgets as raw
 * pointers, so a caller can read or change a control without going through the tab.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QWidget>

// The members are only pointers, so forward declarations are enough here. Code that calls through
// one of the accessors has to include the widget's own header.
class Configuration;
class LineEdit;
class Plot;
class PropertyDialog;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class RadioButton;

// Receiver termination: the data channel's type (shared with the transmitter and channel)
// and the ideal R, C, L termination used for channels synthesised in the frequency domain.
class TerminationTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    TerminationTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~TerminationTab() override;
    void loadFromProject();

    RadioButton* channelFileRadio() const { return channelFile_; }
    RadioButton* idealRadio() const { return ideal_; }
    LineEdit* rEdit() const { return r_; }

public slots:
    void terminationToggled(bool toggle);

private:
    // These two pointers have no default initialiser, unlike the widget pointers below, so the
    // constructor must set both. Members are initialised in declaration order, here dialog_ before
    // config_.
    PropertyDialog* dialog_;
    Configuration* config_;
    QFrame* frame_ = nullptr;
    RadioButton* channelFile_ = nullptr;
    RadioButton* ideal_ = nullptr;
    LineEdit* r_ = nullptr;
    LineEdit* c_ = nullptr;
    LineEdit* l_ = nullptr;
};

// QWidget stays first in the base list, because moc requires the QObject-derived base to come
// before the others.
class AGCTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    AGCTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~AGCTab() override;
    void loadFromProject();

    QCheckBox* enabledBox() const { return enabled_; }
    LineEdit* lowerEdit() const { return lower_; }
    LineEdit* upperEdit() const { return upper_; }
    QComboBox* typeCombo() const { return type_; }

public slots:
    void agcToggled(bool toggle);
    void typeChanged(const QString& type);

private:
    QFrame* frame_ = nullptr;
    Configuration* config_;
    PropertyDialog* dialog_;
    QCheckBox* enabled_ = nullptr;
    LineEdit* lower_ = nullptr;
    LineEdit* upper_ = nullptr;
    LineEdit* vref_ = nullptr;
    QComboBox* type_ = nullptr;
};

class DFETab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    DFETab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~DFETab() override;
    void loadFromProject();

    QComboBox* typeCombo() const { return type_; }
    LineEdit* tapNumberEdit() const { return tapNumber_; }
    LineEdit* tapPlacementEdit() const { return tapPlacement_; }
    LineEdit* tapBoundsEdit() const { return tapBounds_; }
    LineEdit* coefficientsEdit() const { return coefficients_; }
    QGroupBox* adaptationBox() const { return adaptation_; }
    QCheckBox* integratorBox() const { return integrator_; }

public slots:
    void typeChanged(const QString& type);
    // Takes an int where integratorToggled() takes a bool. A Qt::CheckState passed here is 2 when
    // checked, while a bool from a group box's toggled signal would arrive as 1.
    void adaptationToggled(int checkState);
    void toggleDfeChkBox();
    void integratorToggled(bool toggled);

private:
    Configuration* config_;
    PropertyDialog* dialog_;
    QComboBox* type_ = nullptr;
    LineEdit* tapNumber_ = nullptr;
    LineEdit* tapPlacement_ = nullptr;
    LineEdit* precision_ = nullptr;
    LineEdit* tapBounds_ = nullptr;
    LineEdit* coefficients_ = nullptr;
    LineEdit* h1h0_ = nullptr;
    QGroupBox* adaptation_ = nullptr;
    QCheckBox* integrator_ = nullptr;
};

class NoiseTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    NoiseTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~NoiseTab() override;
    void loadFromProject();

    Plot* plot() const { return plot_; }
    LineEdit* gaussianEdit() const { return gaussian_; }

public slots:
    void plotNoise();

private:
    PropertyDialog* dialog_;
    Configuration* config_;
    // Null until assigned, like the other widget pointers, so gaussianEdit() and plot() must not
    // be dereferenced before the tab has created its widgets.
    LineEdit* gaussian_ = nullptr;
    LineEdit* uniform_ = nullptr;
    LineEdit* bimodal_ = nullptr;
    Plot* plot_ = nullptr;
};
