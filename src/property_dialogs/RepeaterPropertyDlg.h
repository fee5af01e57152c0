#pragma once

#include "property_dialogs/PropertyDialog.h"

#include <QWidget>

class LineEdit;
class AMITab;

// The repeater's termination: receive-side R, C, L and the transmit side's ideal source.
class RepeaterTermTab : public QWidget {
    Q_OBJECT
public:
    explicit RepeaterTermTab(PropertyDialog* dialog);
    ~RepeaterTermTab() override;
    void loadFromProject();
    // The eight edits in table order: Rx R, C, L; Tx voltage, R, C, L, rise/fall time.
    QList<LineEdit*> edits() const;

private:
    PropertyDialog* dialog_;
    Configuration* config_;
    LineEdit* rxR_ = nullptr;
    LineEdit* rxC_ = nullptr;
    LineEdit* rxL_ = nullptr;
    LineEdit* txR_ = nullptr;
    LineEdit* txC_ = nullptr;
    LineEdit* txL_ = nullptr;
    LineEdit* txVoltage_ = nullptr;
    LineEdit* riseFall_ = nullptr;
};

class RepeaterPropertyDlg : public PropertyDialog {
    Q_OBJECT
public:
    RepeaterPropertyDlg(std::shared_ptr<harlo::Logger> logger, const QString& componentName,
                        bool singleColumn);
    ~RepeaterPropertyDlg() override;

    void loadXmlValuesToWidgets() override;

    AMITab* amiTab() const { return ami_; }
    RepeaterTermTab* terminationTab() const { return termination_; }

public slots:
    void loadXmlValues();

private:
    void EnableAmiByClockingMethod();

    AMITab* ami_ = nullptr;
    RepeaterTermTab* termination_ = nullptr;
};
