#pragma once

#include "property_dialogs/PropertyDialog.h"

#include <functional>

class AGCTab;
class CDRTab;
class CTLETab;
class DFETab;
class LineEdit;
class NoiseTab;
class AMITab;
class RxJitterPropertyTab;
class TerminationTab;

// The receiver's property dialog: its block tabs, the AMI tab, and the rules tying the AMI
// model choice to the built-in CTLE, AGC and DFE.
class RXPropertyDlg : public PropertyDialog {
    Q_OBJECT
public:
    RXPropertyDlg(std::shared_ptr<harlo::Logger> logger, const QString& componentName,
                  bool singleColumn);
    ~RXPropertyDlg() override;

    void loadXmlValuesToWidgets() override;

    // Answers the Yes/No questions asked on Apply and Ok: true for Yes. Null puts the message
    // box back. Tests install one so nothing waits for a user.
    using QuestionAnswerer =
        std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
    static void SetQuestionAnswerer(QuestionAnswerer answerer);

    TerminationTab* terminationTab() const { return termination_; }
    AGCTab* agcTab() const { return agc_; }
    CDRTab* cdrTab() const { return cdr_; }
    RxJitterPropertyTab* jitterTab() const { return jitter_; }
    NoiseTab* noiseTab() const { return noise_; }
    CTLETab* ctleTab() const { return ctle_; }
    DFETab* dfeTab() const { return dfe_; }
    AMITab* amiTab() const { return ami_; }

public slots:
    void loadXmlValues();
    void adjustTabsVisibility();

private slots:
    void updateRxAMISettings(bool enabled);
    void InteractiveParamsValidator();
    void InteractiveParamsValidator_AMI_AGC();
    void InteractiveParamsValidator_AMI_DFE();
    void InteractiveParamsValidator_AMI_CTLE();

private:
    void SelectAmiModel();
    bool Ask(const QString& text);
    // The clearing rule for an edit of a block the AMI model takes over.
    static void ClearForAmi(LineEdit* edit);

    TerminationTab* termination_ = nullptr;
    AGCTab* agc_ = nullptr;
    CDRTab* cdr_ = nullptr;
    RxJitterPropertyTab* jitter_ = nullptr;
    NoiseTab* noise_ = nullptr;
    CTLETab* ctle_ = nullptr;
    DFETab* dfe_ = nullptr;
    AMITab* ami_ = nullptr;
    Configuration* config_ = nullptr;
};
