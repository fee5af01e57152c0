/*
 * Puts the ISI/crosstalk page in front of the base dialog's tabs and passes synthesis requests on
 * to the channel builder reached through that page. The dialog holds no channel values of its own:
 * loading, cancelling and the node check at save time work through the page or its table. Headless
 * synthesis relies on a builder that already exists and does not create one.
 */
#include "property_dialogs/data_channel/DCPropertyDlg.h"

#include "channel_builder/window/ChannelBuilder.h"
#include "link_model/GuiConfiguration.h"
#include "property_dialogs/PropertyDialogPrompts.h"
#include "property_dialogs/data_channel/XTalkLists.h"
#include "property_dialogs/data_channel/XTalkTab.h"
#include "widgets/CpTableWidget.h"

#include <QApplication>
#include <QTabWidget>

namespace {

// The program-wide wait cursor for one headless synthesis, restored on every way out.
class OverrideWaitCursor {
public:
    OverrideWaitCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the cursor change show before the synthesis keeps the event loop busy.
        QApplication::processEvents();
    }
    ~OverrideWaitCursor() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
    // Override cursors form a stack, so a copy of this guard would pop one entry too many.
    OverrideWaitCursor(const OverrideWaitCursor&) = delete;
    OverrideWaitCursor& operator=(const OverrideWaitCursor&) = delete;
};

}  // namespace

DCPropertyDlg::DCPropertyDlg(std::shared_ptr<harlo::Logger> logger, QWidget*,
                             const QString& componentName, bool singleColumn)
    : PropertyDialog(std::move(logger), componentName, singleColumn, nullptr),
      singleColumn_(singleColumn) {
    tab_ = new XTalkTab(this);
    tabWidget()->insertTab(0, tab_, tr("ISI/XTalk"));
    tabWidget()->setCurrentIndex(0);
    tab_->FitTableToRows();
    connect(this, &PropertyDialog::advOptionEdited, this, &DCPropertyDlg::loadXmlValues);
    connect(this, &PropertyDialog::saveParamChanges, this, &DCPropertyDlg::validateChanges);
}

DCPropertyDlg::~DCPropertyDlg() = default;

ChannelBuilder* DCPropertyDlg::channelBuilder() const {
    return tab_->channelBuilder();
}

void DCPropertyDlg::onSynthesizeChannel() {
    tab_->onSynthesizeChannel();
}

bool DCPropertyDlg::synthesizeChannel(const QString& splits, bool farm) {
    ChannelBuilder* builder = tab_->channelBuilder();
    if (!builder) {
        logger_->error()->Write(
            QStringLiteral("The channel builder of %1 is not open; nothing was synthesised.\n")
                .arg(componentName()));
        return false;
    }
    // Declared after the check for a builder, so the early return leaves the cursor alone.
    OverrideWaitCursor cursor;
    // The run below takes no arguments, so place and split range must be set on the builder first.
    if (farm)
        builder->setTolvarSynthesis();
    else
        builder->setLocalSynthesis();
    builder->setSplits(splits);
    return builder->invokeDOVELEngineWithWaitCursor();
}

void DCPropertyDlg::loadXmlValues() {
    tab_->loadValuesToWidget();
    guiConfiguration_->salientDataSummary();
}

void DCPropertyDlg::loadXmlValuesToWidgets() {
    loadXmlValues();
    PropertyDialog::loadXmlValuesToWidgets();
}

void DCPropertyDlg::cancelChanges() {
    PropertyDialog::cancelChanges();
    tab_->dropChannelBuilder();
    // Reloads last, so that the page reads the project after the base class has cancelled its
    // changes.
    tab_->loadValuesToWidget();
}

void DCPropertyDlg::validateChanges() {
    const harlo::CpTableWidget* table = tab_->table();
    for (int col = 0; col < table->columnCount(); ++col) {
        // A column without an item is skipped; a cell holding only blanks is reported.
        const QTableWidgetItem* node = table->item(xtalk::kNodeRow, col);
        // A blank is what a new crosstalk Node cell starts with: no node either.
        if (!node || !node->text().trimmed().isEmpty()) continue;
        harlo::CurrentPropertyDialogPrompts()->ShowCritical(
            tab_, QStringLiteral("Node is empty"), QStringLiteral("Please provide a value for node"));
        // The first empty node ends the check, so several of them raise one message.
        return;
    }
}
