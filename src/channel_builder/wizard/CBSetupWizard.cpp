/*
 * Assembles the set-up wizard and, on Finish, stores what its pages hold. The constructor decides
 * by the port tracking file name whether the node and crosstalk pages exist at all; the split page
 * is always added. The crosstalk page reads the node page through two callbacks, so it sees the
 * node table as it is at that moment. Finish turns the crosstalk table into configuration
 * parameters under the component's name, sets the run-time crosstalk count and passes the split
 * range to the scene.
 */
#include "channel_builder/wizard/CBSetupWizard.h"

#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/wizard/ISIXtalkPage.h"
#include "channel_builder/wizard/NodeAssignmentPage.h"
#include "channel_builder/wizard/NonIsiPairs.h"
#include "channel_builder/wizard/SplitsForSynthesisPage.h"
#include "framework/Configuration.h"

#include <QTableWidget>

namespace {

// TX and RX ports of a crosstalk-table cell "[tx]>>[rx]"; false for a missing or empty cell.
bool CellSides(const QTableWidgetItem* cell, QString* tx, QString* rx) {
    // On false the outputs are left alone, so the callers' fresh strings stay empty.
    if (!cell || cell->text().isEmpty()) return false;
    QString text = cell->text();
    // "[1 2]>>[3 4]" gives "1 2" and "3 4"; text without ">>" ends up whole in tx, with rx empty.
    const QStringList sides =
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).split(QStringLiteral(">>"));
    *tx = sides.value(0);
    *rx = sides.value(1);
    return true;
}

// Entries "5 6" and "7 8" become "[5 6;7 8]", the form StoredCrosstalkPorts takes apart again; no
// entries give "[]".
QString PortList(const QStringList& entries) {
    return QStringLiteral("[%1]").arg(entries.join(QLatin1Char(';')));
}

}  // namespace

// The logger argument is moved into the base class, so the body has to use logger_.
CBSetupWizard::CBSetupWizard(ChannelBuilderScene* scene, const QString& resultDirectory,
                             std::shared_ptr<harlo::Logger> logger, const QString& portTrackingFile,
                             QWidget* parent, const QString& builderSuffix,
                             cb_wizard::WizardPrompts* prompts)
    : QWizard(parent),
      harlo::LoggableObject(std::move(logger)),
      scene_(scene),
      splitOnly_(portTrackingFile.isEmpty()) {
    setMinimumSize(800, 500);
    setWizardStyle(QWizard::ModernStyle);
    int start = kSplitPage;
    if (!splitOnly_) {
        nodePage_ = new NodeAssignmentPage(scene, resultDirectory, logger_, portTrackingFile,
                                           nullptr, builderSuffix, prompts);
        isiPage_ = new ISIXtalkPage(scene);
        // The callbacks look up nodePage_ when they are called. They work even if the wizard opens
        // on the crosstalk page and the node page is never visited.
        isiPage_->setNodeSource(
            {[this] { return static_cast<const QTableWidget*>(nodePage_->nodeTable()); },
             [this] { return nodePage_->txPortVector(); }});
        setPage(kNodePage, nodePage_);
        setPage(kCrosstalkPage, isiPage_);
    }
    splitPage_ = new SplitsForSynthesisPage;
    setPage(kSplitPage, splitPage_);
    // A count of 12 or an unusable engine setting (-1) opens on the node table; a failed run or
    // an empty output (0) goes straight to the crosstalk page.
    if (!splitOnly_) start = nodePage_->portTracking() != 0 ? kNodePage : kCrosstalkPage;
    setStartId(start);
    setWindowTitle(tr("Channel Synthesis Setup Wizard"));
    // Changing window flags hides a visible widget in Qt, so this belongs here, before the wizard
    // is shown.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

CBSetupWizard::~CBSetupWizard() = default;

QString CBSetupWizard::componentName() const {
    return scene_ ? scene_->projectComponentElement().toElement().attribute(QStringLiteral("name"))
                  : QString();
}

// Needs the node and crosstalk pages, so accept calls it only when the wizard is not split-only.
// Row 0 of the crosstalk table is the ISI path and the rows below it are crosstalk.
void CBSetupWizard::writePathAssignment() {
    const QTableWidget* xtalk = isiPage_->crosstalkTable();
    QString txIsi;
    QString rxIsi;
    CellSides(xtalk->item(0, 0), &txIsi, &rxIsi);
    QStringList txCrosstalk;
    QStringList rxCrosstalk;
    for (int row = 1; row < xtalk->rowCount(); ++row) {
        QString tx;
        QString rx;
        if (!CellSides(xtalk->item(row, 0), &tx, &rx)) continue;
        txCrosstalk << tx;
        rxCrosstalk << rx;
    }

    Configuration* config = Configuration::instance();
    const QString name = componentName();
    config->SetParamValue(nodePage_->txPortVector(), 75, name, -1);
    const int stored = config->GetParamValue(52, name).toInt();
    // Row 0 is not crosstalk: a table of three rows gives 2. If parameter 52 already holds 4, it
    // keeps 4 while the run-time count becomes 2, and that smaller count then limits the results
    // written back.
    const int count = xtalk->rowCount() - 1;
    cb_data::SetRunTimeValue(cb_data::kCciQuantity, QString::number(count));
    // Only ever raised: crosstalk columns the data channel holds beyond these stay.
    if (stored < count) config->SetParamValue(QString::number(count), 52, name, -1);
    config->SetParamValue(QStringLiteral("[%1]").arg(txIsi), 62, name, -1);
    config->SetParamValue(QStringLiteral("[%1]").arg(rxIsi), 63, name, -1);
    config->SetParamValue(PortList(txCrosstalk), 64, name, -1);
    config->SetParamValue(PortList(rxCrosstalk), 65, name, -1);

    if (scene_)
        cb_wizard::WriteNonIsiPairs(scene_->dovelElement().toElement(), nodePage_->nodeTable());
}

void CBSetupWizard::accept() {
    if (!splitOnly_) writePathAssignment();
    const int start = field(QStringLiteral("minSplitSpinBox")).toInt();
    const int end = field(QStringLiteral("maxSplitSpinBox")).toInt();
    // A range that runs backwards shrinks to its start: 5 and 3 give "5:5".
    if (scene_)
        scene_->setSplits(QStringLiteral("%1:%2").arg(start).arg(end < start ? start : end));
    // Closes the dialog last, so the caller finds everything stored when its modal call returns.
    QDialog::accept();
}
