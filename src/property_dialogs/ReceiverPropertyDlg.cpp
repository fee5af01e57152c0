/*
 * Assembles the receiver's tabs and keeps the built-in CTLE, AGC and DFE in step with the chosen
 * AMI model. A load runs from the project into the tabs and then rebuilds the tab order, which
 * also selects the AMI model from the stored types. Switching AMI on or off first writes the model
 * kind and the DFE type, then reloads the equalizer tabs. On Apply and Ok the jitter edits are
 * saved first, then the user is asked about built-in blocks still enabled beside an AMI model.
 * Loads run under a guard because filling a widget can write it back.
 */
#include "property_dialogs/ReceiverPropertyDlg.h"

#include "framework/Configuration.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/CtleTab.h"
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/ReceiverBinding.h"
#include "property_dialogs/ReceiverTabs.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/RxSamplingTab.h"
#include "property_dialogs/UserLevel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace harlo::rx;

namespace {

// Parameter indexes in the project. ReceiverTabs.cpp defines kAgcType and kDfeType again with the
// same numbers, so a change has to be made in both places.
constexpr int kModelKind = 87;
constexpr int kAgcType = 92;
constexpr int kRxAmi = 94;
constexpr int kDfeType = 106;
constexpr int kFullEqType = 162;
constexpr int kFullEq = 163;
const QString kOther = QStringLiteral("other");
const QString kQuestionTitle = QStringLiteral("Rx Property Params");

// A function-local static, constructed on first use; the one answerer serves every receiver
// dialog.
RXPropertyDlg::QuestionAnswerer& Answerer() {
    static RXPropertyDlg::QuestionAnswerer answerer;
    return answerer;
}

}  // namespace

void RXPropertyDlg::SetQuestionAnswerer(QuestionAnswerer answerer) {
    Answerer() = std::move(answerer);
}

RXPropertyDlg::RXPropertyDlg(std::shared_ptr<harlo::Logger> logger, const QString& componentName,
                             bool singleColumn)
    : PropertyDialog(logger, componentName, singleColumn), config_(Configuration::instance()) {
    ami_ = new AMITab(logger, QStringLiteral("RX"), this);
    termination_ = new TerminationTab(logger, this);
    ctle_ = new CTLETab(logger, this);
    agc_ = new AGCTab(logger, this);
    dfe_ = new DFETab(logger, this);
    cdr_ = new CDRTab(logger, this);
    const UnchangedLoadGuard guard(this);
    jitter_ = new RxJitterPropertyTab(logger, this);
    jitter_->bindComponentEdits();
    jitter_->load();
    jitter_->connectSignals();
    noise_ = new NoiseTab(logger, this);

    // Inserting gives the tabs that were built without a parent a place under the tab widget,
    // which WriteBack needs to find the dialog. The order here is temporary: adjustTabsVisibility
    // below empties the tab widget and builds the final one.
    tabWidget_->insertTab(0, termination_, tr("Termination"));
    tabWidget_->insertTab(1, ctle_, tr("CTLE"));
    tabWidget_->insertTab(2, agc_, tr("AGC/VGA"));
    tabWidget_->insertTab(3, dfe_, tr("DFE"));
    tabWidget_->insertTab(4, cdr_, tr("Sampling"));
    tabWidget_->insertTab(5, jitter_, tr("Jitter"));
    tabWidget_->insertTab(6, noise_, tr("Noise"));
    tabWidget_->setCurrentIndex(0);

    connect(this, &PropertyDialog::advOptionEdited, this, &RXPropertyDlg::loadXmlValues);
    // Before the questions below: on Apply and Ok the jitter edits are saved first.
    connect(this, &PropertyDialog::saveParamChanges, jitter_,
            &JitterPropertyTab::saveJitterChanges);
    connect(ami_, &AMITab::rxAMIEnabled, this, &RXPropertyDlg::updateRxAMISettings);
    tabWidget_->addTab(ami_, QStringLiteral("AMI"));

    adjustTabsVisibility();
    // An AGC type of "other" means an AMI model is in use, here as in SelectAmiModel.
    updateRxAMISettings(config_->GetParamValue(kAgcType, componentName) == kOther);
    connect(this, &PropertyDialog::saveParamChanges, this,
            &RXPropertyDlg::InteractiveParamsValidator);
}

// Deleting a page detaches it from its parent, so the base class's cleanup does not delete it a
// second time. The Advanced tab comes from the base and is not deleted here.
RXPropertyDlg::~RXPropertyDlg() {
    // Tabs taken out of the tab widget have no parent; delete them all the same way.
    delete termination_;
    delete agc_;
    delete cdr_;
    delete jitter_;
    delete noise_;
    delete ctle_;
    delete dfe_;
    delete ami_;
}

// Empties the tab widget and adds the pages again in display order; removeTab does not delete a
// page, so the pointers stay valid. At user level 0 the AGC/VGA and Advanced pages stay out.
// Refilling from empty makes Termination the current tab again.
void RXPropertyDlg::adjustTabsVisibility() {
    while (tabWidget_->count() > 0) tabWidget_->removeTab(0);
    tabWidget_->addTab(termination_, tr("Termination"));
    tabWidget_->addTab(ctle_, tr("CTLE"));
    tabWidget_->addTab(dfe_, tr("DFE"));
    tabWidget_->addTab(jitter_, tr("Jitter"));
    tabWidget_->addTab(noise_, tr("Noise"));
    tabWidget_->addTab(cdr_, tr("Sampling"));
    if (kMainWindowUserLevel > 0) {
        tabWidget_->addTab(agc_, tr("AGC/VGA"));
        tabWidget_->addTab(advancedTab(), tr("Advanced"));
    }
    tabWidget_->addTab(ami_, QStringLiteral("AMI"));
    SelectAmiModel();
    jitter_->setJitterMode(kMainWindowUserLevel != 0);
    dfe_->integratorBox()->setVisible(kMainWindowUserLevel != 0);
}

// Picks the model the AMI tab shows. With an indexed data channel only the AGC type counts.
// Otherwise a full-equalizer type of "other" wins over the AGC type: if both are "other", the tab
// gets "RX RHO" with the value of parameter 163, not "RX AMI" with that of 94. When neither
// applies, the selection is emptied.
void RXPropertyDlg::SelectAmiModel() {
    const QString component = componentName();
    const bool agcAmi = config_->GetParamValue(kAgcType, component) == kOther;
    if (config_->hasIndexedDataChannel()) {
        if (agcAmi) {
            ami_->setSelectedComponent(QStringLiteral("RX AMI"));
            ami_->loadFromProject(config_->GetParamValue(kRxAmi, component));
        } else {
            ami_->setSelectedComponent(QString());
        }
    } else if (config_->GetParamValue(kFullEqType, component) == kOther) {
        ami_->setSelectedComponent(QStringLiteral("RX RHO"));
        ami_->loadFromProject(config_->GetParamValue(kFullEq, component));
    } else if (agcAmi) {
        ami_->setSelectedComponent(QStringLiteral("RX AMI"));
        ami_->loadFromProject(config_->GetParamValue(kRxAmi, component));
    } else {
        ami_->setSelectedComponent(QString());
    }
}

void RXPropertyDlg::updateRxAMISettings(bool enabled) {
    const UnchangedLoadGuard guard(this);
    const QString kind = enabled ? QStringLiteral("none") : QStringLiteral("analytical");
    // Both parameters must be written before the reloads below, which read the project and would
    // otherwise show the previous choice.
    SetIfDifferent(kind, kModelKind, componentName());
    SetIfDifferent(kind, kDfeType, componentName());
    agc_->loadFromProject();
    dfe_->loadFromProject();
    ctle_->loadFromProject();
    advancedTab()->refreshProperties();
}

void RXPropertyDlg::loadXmlValues() {
    const UnchangedLoadGuard guard(this);
    QWidget* tabs[] = {termination_, ctle_, dfe_, agc_, cdr_, jitter_, noise_};
    // The editors are emptied first so that nothing from the previous state stays visible;
    // clearing blocks their signals, so it writes nothing to the project.
    for (QWidget* tab : tabs) clearChildEditors(tab);
    termination_->loadFromProject();
    ctle_->loadFromProject();
    dfe_->loadFromProject();
    agc_->loadFromProject();
    cdr_->loadFromProject();
    jitter_->reload();
    noise_->loadFromProject();
    ami_->refreshComponent();
    guiConfiguration_->salientDataSummary();
    adjustTabsVisibility();
}

void RXPropertyDlg::loadXmlValuesToWidgets() {
    // The guard inside loadXmlValues ends with that call; this outer one also spans the base's
    // redisplay of the Advanced tab.
    const UnchangedLoadGuard guard(this);
    loadXmlValues();
    PropertyDialog::loadXmlValuesToWidgets();
    ami_->setEnabled(true);
}

bool RXPropertyDlg::Ask(const QString& text) {
    if (Answerer()) return Answerer()(this, kQuestionTitle, text);
    return QMessageBox::question(this, kQuestionTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

// Empties an edit but keeps its list form: "[0.1 0.2]" becomes "[]" and "4" becomes an empty text.
// Text made only of brackets, spaces or plus signs counts as empty already and is neither changed
// nor written.
void RXPropertyDlg::ClearForAmi(LineEdit* edit) {
    static const QRegularExpression separators(QStringLiteral("[\\[\\]\\s+]"));
    const QString text = edit->text();
    if (text.split(separators, Qt::SkipEmptyParts).isEmpty()) return;
    edit->setText(text.contains(QLatin1Char('[')) ? QStringLiteral("[]") : QString());
    WriteBack(edit);
}

void RXPropertyDlg::InteractiveParamsValidator() {
    InteractiveParamsValidator_AMI_CTLE();
    InteractiveParamsValidator_AMI_AGC();
    InteractiveParamsValidator_AMI_DFE();
}

void RXPropertyDlg::InteractiveParamsValidator_AMI_CTLE() {
    QCheckBox* box = ctle_->enableBox();
    // The question is put only when the RX AMI button is checked and the block's own box is both
    // enabled and checked. Answering No leaves the block active beside the AMI model.
    if (!ami_->rxAmiButton()->isChecked() || !box->isEnabled() || !box->isChecked()) return;
    if (!Ask(tr("Built-in VELDRA CTLE is enabled. Do you intend to disable it with AMI (yes) or "
                "superimpose its behavior (no)?")))
        return;
    for (LineEdit* edit : ctle_->valueEdits()) ClearForAmi(edit);
    box->setChecked(false);
    WriteBack(box);
}

void RXPropertyDlg::InteractiveParamsValidator_AMI_AGC() {
    QCheckBox* box = agc_->enabledBox();
    if (!ami_->rxAmiButton()->isChecked() || !box->isEnabled() || !box->isChecked()) return;
    if (!Ask(tr("Built-in VELDRA AGC is enabled. Do you intend to disable it with AMI (yes) or "
                "superimpose its behavior (no)?")))
        return;
    // Unchecking runs AGCTab::agcToggled, which sets Value to "disable", so the write that follows
    // carries the new state. The range edits keep their values.
    box->setChecked(false);
    WriteBack(box);
}

void RXPropertyDlg::InteractiveParamsValidator_AMI_DFE() {
    QGroupBox* box = dfe_->adaptationBox();
    if (!ami_->rxAmiButton()->isChecked() || !box->isEnabled() || !box->isChecked()) return;
    if (!Ask(tr("Built-in VELDRA DFE is enabled. Do you intend to disable it with AMI (yes) or "
                "superimpose its behavior (no)?")))
        return;
    for (LineEdit* edit : {dfe_->tapNumberEdit(), dfe_->tapPlacementEdit(), dfe_->tapBoundsEdit(),
                           dfe_->coefficientsEdit()})
        ClearForAmi(edit);
    box->setChecked(false);
    // The type list lacks "none" unless the clocking method is "analytical"; findText then returns
    // -1 and the type stays as it is.
    const int none = dfe_->typeCombo()->findText(QStringLiteral("none"));
    if (none >= 0) dfe_->typeCombo()->setCurrentIndex(none);
    dfe_->integratorBox()->setChecked(false);
    WriteBack(box);
    WriteBack(dfe_->typeCombo());
    WriteBack(dfe_->integratorBox());
}
