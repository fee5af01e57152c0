#pragma once

#include "framework/LoggableObject.h"

#include <QWidget>

#include <array>

class Configuration;
class LineEdit;
class PropertyDialog;
class QFrame;
class QGroupBox;
class RadioButton;

// The transmitter's "Circuit" tab: either the output circuit is part of the channel's transient
// response, or an ideal current or voltage source with series R, C, L and a rise/fall time is
// built for channels synthesised in the frequency domain. Both source panels edit the same five
// parameters; the panel that becomes active shows the stored values.
class CircuitTab : public QWidget, public harlo::LoggableObject {
    Q_OBJECT
public:
    CircuitTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog);
    ~CircuitTab() override;

    void loadFromProject();
    // Re-reads amplitude, R, C, L and rise/fall time from the project into the cache.
    void refreshSourceValues();

    // Edits of a panel in the order amplitude, R, C, L, rise/fall time.
    using PanelEdits = std::array<LineEdit*, 5>;
    const PanelEdits& currentEdits() const { return currentEdits_; }
    const PanelEdits& voltageEdits() const { return voltageEdits_; }
    RadioButton* transientResponseButton() const { return fromChannel_; }
    RadioButton* idealCircuitButton() const { return ideal_; }
    RadioButton* currentSourceButton() const { return current_; }
    RadioButton* voltageSourceButton() const { return voltage_; }
    QGroupBox* sourceGroup() const { return group_; }
    QFrame* currentPanel() const { return currentPanel_; }
    QFrame* voltagePanel() const { return voltagePanel_; }

public slots:
    void enableCurrentSource(bool enable);
    void enableVoltageSource(bool enable);
    void enableTrFile(bool enable);

private:
    QFrame* BuildPanel(const QStringList& labels, PanelEdits& edits, bool voltage);
    void ShowCache(const PanelEdits& edits);

    Configuration* config_;
    PropertyDialog* dialog_;
    std::array<QString, 5> cache_;

    RadioButton* fromChannel_ = nullptr;
    RadioButton* ideal_ = nullptr;
    QGroupBox* group_ = nullptr;
    RadioButton* current_ = nullptr;
    RadioButton* voltage_ = nullptr;
    QFrame* currentPanel_ = nullptr;
    QFrame* voltagePanel_ = nullptr;
    PanelEdits currentEdits_{};
    PanelEdits voltageEdits_{};
};
