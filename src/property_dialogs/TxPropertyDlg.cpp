/*
 * Builds the transmitter's pages, reloads them from the project and, on a save, settles whether
 * built-in equaliser settings stay beside an AMI model. The constructor ties the base dialog's
 * signals to this work: an advanced edit reloads the pages, a coefficient change realigns the tap
 * placement, and a save runs three slots in turn. A reload ends by rebuilding the tab row, because
 * which tabs belong there depends on what was loaded.
 */
#include "property_dialogs/TxPropertyDlg.h"

#include "framework/Configuration.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/AdvancedTab.h"
#include "property_dialogs/BitStreamTab.h"
#include "property_dialogs/JitterPropertyTab.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/TxCircuitTab.h"
#include "property_dialogs/TxDialogPrompts.h"
#include "property_dialogs/TxEqTab.h"
#include "property_dialogs/UserLevel.h"

#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Brackets, plus signs and blanks alone hold no value.
bool HoldsValue(const QLineEdit* edit) {
    // "[]" and "[ + ]" split into nothing and count as empty, while "[0 0]" counts as a value.
    static const QRegularExpression separators(QStringLiteral("[\\[\\]+\\s]"));
    return !edit->text().split(separators, Qt::SkipEmptyParts).isEmpty();
}

}  // namespace

TXPropertyDlg::TXPropertyDlg(std::shared_ptr<harlo::Logger> logger, MainWindow*,
                             const QString& componentName, bool singleColumn)
    : PropertyDialog(std::move(logger), componentName, singleColumn) {
    // All four pages must exist before adjustTabsVisibility() runs below, as it inserts them and
    // reads the EQ page's AMI button.
    circuit_ = new CircuitTab(this->logger(), this);
    bitStream_ = new BitStreamTab(this->logger(), this);
    eq_ = new EQTab(this->logger(), this);
    jitter_ = new TxJitterPropertyTab(this->logger(), this);
    jitter_->bindComponentEdits();
    jitter_->load();
    jitter_->connectSignals();

    connect(this, &PropertyDialog::advOptionEdited, this, &TXPropertyDlg::loadXmlValues);
    connect(this, &PropertyDialog::tapCoeffChanged, this, &TXPropertyDlg::updateTapPlacement);
    // Qt calls slots in the order they were connected, so a save handles the jitter changes first,
    // then asks the AMI question, then writes the pattern files. Keep this order when adding a
    // slot.
    connect(this, &PropertyDialog::saveParamChanges, jitter_,
            &JitterPropertyTab::saveJitterChanges);
    connect(this, &PropertyDialog::saveParamChanges, this,
            &TXPropertyDlg::InteractiveParamsValidator);
    // The engine's pattern file follows the project only once the change is kept.
    connect(this, &PropertyDialog::saveParamChanges, bitStream_, &BitStreamTab::writePatternFiles);
    adjustTabsVisibility();
}

TXPropertyDlg::~TXPropertyDlg() = default;

void TXPropertyDlg::adjustTabsVisibility() {
    if (QTabWidget* tabs = tabWidget()) {
        // Counting down keeps the remaining indices valid. removeTab() does not delete the page,
        // so the member pointers can be inserted again.
        for (int i = tabs->count() - 1; i >= 0; --i) tabs->removeTab(i);
        tabs->insertTab(0, circuit_, tr("Circuit"));
        tabs->addTab(bitStream_, tr("Bit Stream"));
        tabs->addTab(eq_, tr("EQ"));
        tabs->addTab(jitter_, tr("Jitter"));
        // The parameter tree is for users above level 0 only.
        if (kMainWindowUserLevel != 0) tabs->addTab(advancedTab(), tr("Advanced"));
    }
    // The loop above took out every tab, an AMI page included, so it has to be enabled again here.
    if (configuration_->clockingMethod() == QLatin1String("analytical") &&
        eq_->amiButton()->isChecked())
        eq_->enableAMITab(true);
    jitter_->setJitterMode(kMainWindowUserLevel != 0);
}

void TXPropertyDlg::loadXmlValues() {
    for (QWidget* page : {static_cast<QWidget*>(circuit_), static_cast<QWidget*>(bitStream_),
                          static_cast<QWidget*>(eq_), static_cast<QWidget*>(jitter_)})
        clearChildEditors(page);
    circuit_->loadFromProject();
    bitStream_->loadFromProject();
    eq_->loadFromProject();
    jitter_->reload();
    guiConfiguration_->salientDataSummary();
    // Comes last because it reads the AMI button, which must already reflect the loaded project.
    adjustTabsVisibility();
}

void TXPropertyDlg::loadXmlValuesToWidgets() {
    QTabWidget* tabs = tabWidget();
    // The reload removes and re-adds the tabs, which loses the selection. The index is put back
    // only if the new row is long enough: index 4 is dropped when four tabs remain.
    const int current = tabs ? tabs->currentIndex() : -1;
    loadXmlValues();
    PropertyDialog::loadXmlValuesToWidgets();
    if (tabs && current >= 0 && current < tabs->count()) tabs->setCurrentIndex(current);
}

void TXPropertyDlg::updateTapPlacement() {
    eq_->syncPlacementWithCoefficients();
}

// Precision and sweep values are not in the list, so they neither raise the question nor get
// cleared by a Yes.
QList<QLineEdit*> TXPropertyDlg::builtInEqEdits() const {
    return {eq_->tapBoundEdit(),   eq_->preEdit(),
            eq_->postEdit(),       eq_->preShootEdit(),
            eq_->deEmphasisEdit(), eq_->andDeEmphasisEdit(),
            eq_->placementEdit(),  eq_->startingCoefficientsEdit()};
}

void TXPropertyDlg::InteractiveParamsValidator() {
    if (!eq_->amiButton()->isChecked()) return;
    const QList<QLineEdit*> edits = builtInEqEdits();
    if (std::none_of(edits.begin(), edits.end(), HoldsValue)) return;
    const bool replace = harlo::CurrentTxDialogPrompts()->AskYesNo(
        this, tr("Tx Property Params"),
        tr("Built-in VELDRA TXLE is enabled. Do you intend to disable it with AMI (yes) or "
           "superimpose its behavior (no)?"));
    // A No is not recorded, so the next save asks again while the AMI model is chosen and a
    // setting remains.
    if (!replace) return;

    bool dbCleared = false;
    for (QLineEdit* edit : edits) {
        if (!HoldsValue(edit)) continue;
        // A list such as "[-1 1]" becomes "[]" and a plain "3.5" becomes empty; HoldsValue()
        // rejects both, so a later save finds nothing to ask about.
        edit->setText(edit->text().contains(QLatin1Char('[')) ? QStringLiteral("[]") : QString());
        // The cleared settings reach the project: bound edits through their binding, the dB
        // edits (stored as attributes of the coefficients) by leaving their mode below.
        if (harlo::BindingOf(edit).isBound())
            notifyOwningPropertyDialog(edit);
        else
            dbCleared = true;
        // setText() does not emit editingFinished by itself, so slots waiting for it would miss
        // the change.
        emit edit->editingFinished();
    }
    if (dbCleared) eq_->firButton()->setChecked(true);
    // Reaches updateTapPlacement() through the constructor's connection, which realigns the
    // placement with the cleared coefficients.
    emit tapCoeffChanged();
}
