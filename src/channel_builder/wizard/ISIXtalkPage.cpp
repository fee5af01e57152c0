/*
 * Shows a read-only copy of the node table above an editable crosstalk table whose row 0 is the
 * ISI path. Each time the page is initialized it copies the nodes again and rebuilds the crosstalk
 * rows from the node table and the stored parameters. Rows added by button or from storage both go
 * through addXTalk, which proposes ports from the ISI cell and the TX port vector. Both inputs
 * come through the callbacks in source_, and parameters go through params_, keyed by the
 * component's name.
 */
#include "channel_builder/wizard/ISIXtalkPage.h"

#include "channel_builder/RunTimeValues.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/wizard/Crosstalk.h"
#include "channel_builder/wizard/NodePairs.h"
#include "framework/Configuration.h"
#include "widgets/CpTableWidget.h"
#include "widgets/IconOrText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const Qt::ItemFlags kCellFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

// The table that receives the item through setItem owns and deletes it.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(kCellFlags);
    return item;
}

}  // namespace

ISIXtalkPage::ISIXtalkPage(ChannelBuilderScene* scene, QWidget* parent)
    : QWizardPage(parent), scene_(scene) {
    // Both parameter callbacks ask for the component name on each call, so they follow the scene's
    // current element. Without a scene the name is empty.
    params_.get = [this](int index) {
        return Configuration::instance()->GetParamValue(index, componentName());
    };
    params_.set = [this](int index, const QString& value) {
        Configuration::instance()->SetParamValue(value, index, componentName());
    };
    setTitle(tr("Crosstalk Node Assignment"));
    setSubTitle(
        tr("Define differential pair for crosstalk nodes by adding new crosstalk using "
           "'+' button and editing the node cell."));

    nodes_ = new harlo::CpTableWidget(1, 5, this);
    nodes_->setHorizontalHeaderLabels(
        {QStringLiteral("Source node"), QStringLiteral("Global input node"),
         QStringLiteral("Node assignment"), QStringLiteral("Global output node"),
         QStringLiteral("Sink node")});
    const QString tip =
        QStringLiteral("<node number>@(row number, column number of the component in the canvas)");
    nodes_->horizontalHeaderItem(0)->setToolTip(tip);
    nodes_->horizontalHeaderItem(4)->setToolTip(tip);
    nodes_->verticalHeader()->hide();
    nodes_->horizontalHeader()->setStretchLastSection(true);
    nodes_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This table is only a copy, so typing here would never reach the node page. The crosstalk
    // table below keeps the default edit triggers.
    nodes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nodes_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    xtalk_ = new harlo::CpTableWidget(1, 1, this);
    xtalk_->horizontalHeader()->setStretchLastSection(true);
    xtalk_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    xtalk_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    add_ = new QPushButton(this);
    harlo::SetIconOrText(add_, QStringLiteral(":/images/add.png"), QStringLiteral("+"));
    add_->setFixedSize(20, 20);
    add_->setToolTip(QStringLiteral("Add Crosstalk"));
    connect(add_, &QPushButton::clicked, this, &ISIXtalkPage::addXTalk);
    remove_ = new QPushButton(this);
    harlo::SetIconOrText(remove_, QStringLiteral(":/images/delete.png"), QString(QChar(0x2212)));
    remove_->setFixedSize(20, 20);
    remove_->setToolTip(QStringLiteral("Remove selected crosstalk"));
    connect(remove_, &QPushButton::clicked, this, &ISIXtalkPage::removeXTalk);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Node Assignment Table"), this), 132);
    layout->addWidget(nodes_);
    layout->addWidget(new QLabel(QStringLiteral("Crosstalk Node Assignment Table"), this), 132);
    layout->addWidget(xtalk_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    layout->addLayout(buttons);
}

QString ISIXtalkPage::componentName() const {
    return scene_ ? scene_->projectComponentElement().toElement().attribute(QStringLiteral("name"))
                  : QString();
}

// QWizard calls this when the page is entered by Next or as the start page, not when the user
// comes back to it. Crosstalk rows typed by hand are replaced here, since the table is rebuilt
// from the stored parameters.
void ISIXtalkPage::initializePage() {
    xtalk_->clear();
    // Without a source the node copy stays as it is, and the ISI cell falls back to the stored
    // ports.
    const QTableWidget* nodeTable = source_.nodeTable ? source_.nodeTable() : nullptr;
    if (nodeTable) {
        // An item can belong to only one table, so the loop below makes new items from the texts.
        // It stops at column 5, the width of the copy.
        nodes_->setRowCount(nodeTable->rowCount());
        for (int row = 0; row < nodeTable->rowCount(); ++row)
            for (int column = 0; column < nodeTable->columnCount() && column < 5; ++column)
                if (const QTableWidgetItem* item = nodeTable->item(row, column))
                    nodes_->setItem(row, column, new QTableWidgetItem(item->text()));
    }
    updateISIXTalkTable();
}

void ISIXtalkPage::updateISIXTalkTable() {
    // Going down to one row drops the old crosstalk rows, so addXTalk numbers from Xtalk1 again.
    xtalk_->setRowCount(1);
    xtalk_->setColumnCount(1);
    // Has to exist before the code below, which calls setText on this item without a null check.
    xtalk_->setItem(0, 0, Cell(QString()));
    xtalk_->setVerticalHeaderLabels({QStringLiteral("ISI")});
    xtalk_->setHorizontalHeaderLabels({QStringLiteral("Node")});

    bool marked = false;
    const QTableWidget* nodeTable = source_.nodeTable ? source_.nodeTable() : nullptr;
    for (int row = 0; nodeTable && row < nodeTable->rowCount(); ++row) {
        const QTableWidgetItem* assignment = nodeTable->item(row, cb_wizard::kAssignment);
        // The loop does not stop at the first match, so with several rows marked ISI the last one
        // sets the cell.
        if (!assignment || assignment->text() != QLatin1String("ISI")) continue;
        const QTableWidgetItem* in = nodeTable->item(row, cb_wizard::kGlobalInput);
        const QTableWidgetItem* out = nodeTable->item(row, cb_wizard::kGlobalOutput);
        // Input and output texts are joined as they stand, and a missing item leaves its side
        // empty.
        xtalk_->item(0, 0)->setText((in ? in->text() : QString()) + QStringLiteral(">>") +
                                    (out ? out->text() : QString()));
        marked = true;
    }
    // No row is marked, so the stored ports are used: "1 2" in 62 and "3 4" in 63 show as "[1
    // 2]>>[3 4]", and two empty values as "[]>>[]".
    if (!marked)
        xtalk_->item(0, 0)->setText(
            cb_wizard::IsiFromStoredPorts(params_.get(62), params_.get(63)));

    const QStringList tx = cb_wizard::StoredCrosstalkPorts(params_.get(64));
    const QStringList rx = cb_wizard::StoredCrosstalkPorts(params_.get(65));
    // The TX list alone decides the number of rows: "[5 6;7 8]" in parameter 64 gives 2.
    // CBSetupWizard::writePathAssignment replaces this run-time count with the table's own on
    // Finish.
    const int count = tx.size();
    cb_data::SetRunTimeValue(cb_data::kCciQuantity, QString::number(count));
    // Only ever raised: a larger count set elsewhere stays.
    if (params_.get(52).toInt() < count) params_.set(52, QString::number(count));
    for (int i = 0; i < count; ++i) {
        // Fills the new row with a proposal, which reads the ISI cell; that is why row 0 is set
        // first. The stored pair then overwrites it, and where the RX list is shorter than the TX
        // list the proposal stays.
        addXTalk();
        if (i < rx.size())
            xtalk_->item(xtalk_->rowCount() - 1, 0)
                ->setText(QStringLiteral("[%1]>>[%2]").arg(tx[i], rx[i]));
    }
}

// The row count before the insert includes the ISI row, so k is both the new row's index and its
// crosstalk number. A table with ISI and one crosstalk gives k = 2, the label Xtalk2 and the
// second group of free TX ports.
void ISIXtalkPage::addXTalk() {
    const int k = xtalk_->rowCount();
    xtalk_->insertRow(k);
    xtalk_->setVerticalHeaderItem(k, new QTableWidgetItem(QStringLiteral("Xtalk%1").arg(k)));
    const QTableWidgetItem* isi = xtalk_->item(0, 0);
    const QString vector = source_.txPortVector ? source_.txPortVector() : QString();
    xtalk_->setItem(k, 0,
                    Cell(cb_wizard::ProposeCrosstalk(isi ? isi->text() : QString(), vector, k)));
}

// Takes out one row per click, the row of the first selected item. The stored parameters and the
// run-time count stay as they are until Finish, which counts the rows left.
void ISIXtalkPage::removeXTalk() {
    const QList<QTableWidgetItem*> selected = xtalk_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = selected.first()->row();
    // Row 0 is the ISI path, which the proposals and Finish read, so it cannot be removed.
    if (row <= 0) return;
    xtalk_->removeRow(row);
    // Labels must match row numbers again: after Xtalk1 of three is removed, the others become
    // Xtalk1 and Xtalk2. Otherwise the next addXTalk would hand out Xtalk3 a second time.
    for (int r = 1; r < xtalk_->rowCount(); ++r)
        xtalk_->setVerticalHeaderItem(r, new QTableWidgetItem(QStringLiteral("Xtalk%1").arg(r)));
}
