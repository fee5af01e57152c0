#pragma once

#include "property_dialogs/PropertyDialog.h"

class BitStreamTab;
class CircuitTab;
class EQTab;
class MainWindow;
class QLineEdit;
class TxJitterPropertyTab;

// The transmitter's property dialog ("TX Properties"): Circuit, Bit Stream, EQ and Jitter pages,
// plus the AMI page while an IBIS-AMI model is chosen. On every save it asks, while the AMI
// model is chosen and the built-in equaliser holds settings, whether the AMI model replaces the
// built-in equaliser (Yes clears its settings) or works on top of it (No).
class TXPropertyDlg : public PropertyDialog {
    Q_OBJECT
public:
    TXPropertyDlg(std::shared_ptr<harlo::Logger> logger, MainWindow* mainWindow,
                  const QString& componentName, bool singleColumn);
    ~TXPropertyDlg() override;

    // A reload that keeps the current tab.
    void loadXmlValuesToWidgets() override;

    CircuitTab* circuitTab() const { return circuit_; }
    BitStreamTab* bitStreamTab() const { return bitStream_; }
    EQTab* eqTab() const { return eq_; }
    TxJitterPropertyTab* jitterTab() const { return jitter_; }
    // The EQ edits the save-time question looks at, in the order it walks them.
    QList<QLineEdit*> builtInEqEdits() const;

public slots:
    void loadXmlValues();
    void updateTapPlacement();
    void adjustTabsVisibility();
    void InteractiveParamsValidator();

private:
    CircuitTab* circuit_ = nullptr;
    BitStreamTab* bitStream_ = nullptr;
    EQTab* eq_ = nullptr;
    TxJitterPropertyTab* jitter_ = nullptr;
};
