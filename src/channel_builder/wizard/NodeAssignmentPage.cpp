/*
 * Builds the node-assignment wizard page and handles what the user does on it. Construction fixes
 * the path of the output file and removes a file left there, so that a later load does not pick up
 * rows of an earlier run. initializePage then fills the widgets in a fixed order: the port vector,
 * the table rows from the output file, and the stored pairing on top of them. Joining and
 * splitting rows is handed to the cb_wizard functions, which edit the table in place, so the pairs
 * live in its cells. trackedPorts_, set by portTracking, decides where txPortVector takes its
 * answer from.
 */
#include "channel_builder/wizard/NodeAssignmentPage.h"

#include "channel_builder/PortTracking.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/wizard/NodePairs.h"
#include "channel_builder/wizard/NonIsiPairs.h"
#include "channel_builder/wizard/WizardPrompts.h"
#include "framework/Configuration.h"
#include "framework/RunPreparation.h"
#include "widgets/ComboBoxDelegate.h"
#include "widgets/CpTableWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kIsi = QStringLiteral("ISI");

// Works on its own copy, since QString::remove edits in place. "[1 2]" becomes "1 2", the form
// that ApplyPortAssignment splits at spaces.
QString WithoutBrackets(QString text) {
    return text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

}  // namespace

NodeAssignmentPage::NodeAssignmentPage(ChannelBuilderScene* scene, const QString& resultDirectory,
                                       std::shared_ptr<harlo::Logger> logger,
                                       const QString& portTrackingFile, QWidget* parent,
                                       const QString& builderSuffix,
                                       cb_wizard::WizardPrompts* prompts)
    : QWizardPage(parent),
      harlo::LoggableObject(std::move(logger)),
      scene_(scene),
      portTrackingFile_(portTrackingFile),
      prompts_(prompts ? prompts : cb_wizard::DefaultWizardPrompts()) {
    Configuration* config = Configuration::instance();
    outputFolder_ = config->ResolveWorkDirPath(resultDirectory, 1);
    outputFile_ = cb_data::PortTrackingOutputFile(
        outputFolder_, config->SplitOutputPath(builderSuffix),
        QFileInfo(config->projectFilePath()).suffix() == QLatin1String("harloe"));
    // A failure is only logged and the page still opens; with no output file to read, the table
    // just carries no path data.
    if (!QDir().mkpath(config->ResolveWorkDirPath(resultDirectory, 1)))
        logger_->error()->Write(QStringLiteral("Failed to create path '%1'\n").arg(outputFolder_));
    // Only the file this page composed, and only a plain file: a folder of that name stays.
    if (!outputFile_.isEmpty() && QFileInfo(outputFile_).isFile()) QFile::remove(outputFile_);

    setTitle(tr("Node Assignment"));
    setSubTitle(tr("Select nodes of the same component, group rows to define differential pair "
                   "using the right-click context menu and select the ") +
                QStringLiteral("<b>") + tr("'Node Assignment'") + QStringLiteral("</b>") +
                tr(" by double-clicking on the cell. You can also 'undo' differential pairing "
                   "using context menu."));
    // Without a scene the node stays null, as componentName and the source port count fall back to
    // an empty name and 0.
    if (scene_) dovel_ = scene_->dovelElement();

    auto* vectorBox = new QGroupBox(QStringLiteral("Data Channel TX port number vector"), this);
    auto* vectorRow = new QHBoxLayout(vectorBox);
    preButton_ = new QRadioButton(QStringLiteral("Pre calculated: "), vectorBox);
    preCalculated_ = new QLabel(vectorBox);
    customButton_ = new QRadioButton(QStringLiteral("Custom: "), vectorBox);
    customEntry_ = new QLineEdit(vectorBox);
    vectorRow->addWidget(preButton_);
    vectorRow->addWidget(preCalculated_);
    vectorRow->addWidget(customButton_);
    vectorRow->addWidget(customEntry_);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Total no. of ports: "), this));
    totalPorts_ = new QLabel(this);
    totalRow->addWidget(totalPorts_);
    totalRow->addStretch();

    nodeTable_ = new harlo::CpTableWidget(1, 5, this);
    // The labels must come in the order of the cb_wizard column constants, which the rest of the
    // page uses to address cells. Setting them also creates the header items that take the
    // tooltips below; before this call horizontalHeaderItem would return null.
    nodeTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Source node"), QStringLiteral("Global input node"),
         QStringLiteral("Node assignment"), QStringLiteral("Global output node"),
         QStringLiteral("Sink node")});
    const QString tip = QStringLiteral(
        "Component Label <node number>@(row number, column number) of the component in the "
        "canvas");
    nodeTable_->horizontalHeaderItem(cb_wizard::kSourceNode)->setToolTip(tip);
    nodeTable_->horizontalHeaderItem(cb_wizard::kSinkNode)->setToolTip(tip);
    nodeTable_->verticalHeader()->hide();
    nodeTable_->horizontalHeader()->setStretchLastSection(true);
    nodeTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    nodeTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    nodeTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without this policy the table would not emit customContextMenuRequested, and the pairing
    // menu would never open.
    nodeTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Owned by the table, so it goes with it.
    nodeTable_->setItemDelegateForColumn(
        cb_wizard::kAssignment, new ComboBoxDelegate({QStringLiteral("N/A"), kIsi}, nodeTable_));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vectorBox);
    layout->addLayout(totalRow);
    layout->addWidget(nodeTable_, 1);

    // Both buttons share a parent and so exclude each other: one change of choice toggles both,
    // and the slot runs twice.
    connect(preButton_, &QRadioButton::toggled, this, &NodeAssignmentPage::onTXPortsToggled);
    connect(customButton_, &QRadioButton::toggled, this, &NodeAssignmentPage::onTXPortsToggled);
    // editingFinished also fires when the entry merely loses focus, so the slot has to check for
    // itself whether the text was edited.
    connect(customEntry_, &QLineEdit::editingFinished, this,
            &NodeAssignmentPage::onCustomVectorEdited);
    connect(nodeTable_, &QTableWidget::customContextMenuRequested, this,
            &NodeAssignmentPage::onContextMenuRequested);
    contextMenu_ = new QMenu(nodeTable_);
}

NodeAssignmentPage::~NodeAssignmentPage() = default;

QTableWidget* NodeAssignmentPage::nodeTable() const {
    return nodeTable_;
}

QString NodeAssignmentPage::componentName() const {
    return scene_ ? scene_->projectComponentElement().toElement().attribute(QStringLiteral("name"))
                  : QString();
}

QString NodeAssignmentPage::substitutedParam(int guiIndex) const {
    Configuration* config = Configuration::instance();
    return config->SubstituteSplit(config->GetParamValue(guiIndex, componentName()), 1);
}

// The order matters. Loading rebuilds the rows with single nodes, which undoes any joining from an
// earlier visit; only then can the stored nodes be matched against single-node rows and joined
// again.
void NodeAssignmentPage::initializePage() {
    const int sourcePorts = scene_ ? scene_->sourcePortCount() : 0;
    QStringList numbers;
    // Numbers run from 1: four source ports give "[1 2 3 4]", and none give "[]".
    for (int port = 1; port <= sourcePorts; ++port) numbers << QString::number(port);
    preCalculated_->setText(QStringLiteral("[%1]").arg(numbers.join(QLatin1Char(' '))));

    const QString custom = substitutedParam(75);
    // setText resets the entry's modified flag, so a value loaded here does not set off the
    // variable prompt in onCustomVectorEdited.
    customEntry_->setText(custom);
    // A stored "[]" counts as no custom vector, just like an empty value.
    const bool useCustom = !custom.isEmpty() && custom != QLatin1String("[]");
    (useCustom ? customButton_ : preButton_)->setChecked(true);
    // Set directly because setChecked emits toggled only on a change; a button that was already
    // checked would leave the entry in its old state.
    customEntry_->setEnabled(useCustom);

    loadPortTrackingOutput(outputFile_);

    Configuration* config = Configuration::instance();
    // Parameters 62 and 63 hold the transmit and receive nodes, for example "[1 2]" and "[3 4]".
    // If either is blank, the table keeps its loaded rows.
    applyPortAssignment(WithoutBrackets(config->GetParamValue(62, componentName())),
                        WithoutBrackets(config->GetParamValue(63, componentName())), true);
    cb_wizard::RestoreNonIsiPairs(dovel_.toElement(), nodeTable_);
}

bool NodeAssignmentPage::validatePage() {
    const QString total = totalPorts_->text();
    // With no ports reported there is nothing to mark, so the warning would be pointless.
    if (total.isEmpty() || total == QLatin1String("0")) return true;
    for (int row = 0; row < nodeTable_->rowCount(); ++row)
        for (int column = 0; column < nodeTable_->columnCount(); ++column) {
            // Cells may have no item, hence the null test. The text must be exactly "ISI", and one
            // such cell anywhere in the table is enough.
            const QTableWidgetItem* item = nodeTable_->item(row, column);
            if (item && item->text() == kIsi) return true;
        }
    prompts_->ShowWarning(parentWidget(), QStringLiteral("Insertion Loss Error"),
                          QStringLiteral("Insertion loss nodes are not assigned"));
    return true;
}

QString NodeAssignmentPage::txPortVector() const {
    // portTracking resets the count to 0 before anything else, and its -1 is returned but not
    // stored. A run that never happened, was refused or failed therefore ends up here, and the
    // stored parameter is used whatever the buttons show.
    if (trackedPorts_ == 0) return substitutedParam(75);
    return customButton_->isChecked() ? customEntry_->text() : preCalculated_->text();
}

void NodeAssignmentPage::onTXPortsToggled(bool) {
    // The button losing its check signals first, so this ends with the entry matching "Custom".
    customEntry_->setEnabled(customButton_->isChecked());
}

void NodeAssignmentPage::onCustomVectorEdited() {
    // A typed vector may name split variables the project lacks: offer to register them.
    if (!customEntry_->isModified()) return;
    // Cleared before asking: if a prompt takes the focus, editingFinished fires again, and that
    // second call must return at the check above.
    customEntry_->setModified(false);
    harlo::askRegisterVariables(customEntry_->text(), customEntry_);
}

void NodeAssignmentPage::applyPortAssignment(const QString& txNodes, const QString& rxNodes,
                                             bool isi) {
    cb_wizard::ApplyPortAssignment(nodeTable_, txNodes, rxNodes, isi);
}

bool NodeAssignmentPage::groupRows(int first, int second, bool showMessages) {
    // A default-made critic tests as false, which makes GroupRows refuse without a message.
    cb_wizard::Critic critic;
    if (showMessages)
        critic = [this](const QString& title, const QString& text) {
            prompts_->ShowCritical(this, title, text);
        };
    return cb_wizard::GroupRows(nodeTable_, first, second, critic);
}

void NodeAssignmentPage::splitPairRow(int row) {
    cb_wizard::SplitPairRow(nodeTable_, row);
}

void NodeAssignmentPage::onContextMenuRequested(const QPoint& p) {
    QList<int> rows;
    // The selection lists one item per cell, so a selected row turns up several times; duplicates
    // are dropped. The order is kept: rows[0] becomes the row that stays and gives the first node
    // of the pair.
    for (const QTableWidgetItem* item : nodeTable_->selectedItems())
        if (!rows.contains(item->row())) rows << item->row();

    // clear deletes the actions the menu owns. undoAction_ must be nulled with it, or the
    // comparison further down could read a pointer left from the last menu.
    contextMenu_->clear();
    undoAction_ = nullptr;
    if (rows.size() == 1) {
        const QTableWidgetItem* source = nodeTable_->item(rows.first(), cb_wizard::kSourceNode);
        // GroupRows puts this mark on the source cell and SplitPairRow takes it off. The literal
        // must match kGrouped in NodePairs.cpp, or joined rows could no longer be split from the
        // menu.
        if (source && source->whatsThis() == QLatin1String("Grouped"))
            undoAction_ = contextMenu_->addAction(QStringLiteral("Undo Differential Pairing"));
    }
    defineAction_ = contextMenu_->addAction(QStringLiteral("Define Differential Pair"));

    // The signal gives the position in viewport coordinates, so the viewport does the mapping; the
    // table itself would be off by the header height.
    QAction* chosen = prompts_->RunMenu(contextMenu_, nodeTable_->viewport()->mapToGlobal(p));
    if (!chosen) return;
    if (chosen == undoAction_) {
        splitPairRow(rows.first());
    } else if (chosen == defineAction_) {
        // Also with nothing selected: the message says what the entry needs.
        if (rows.size() == 2)
            groupRows(rows[0], rows[1], true);
        else
            prompts_->ShowCritical(this, QStringLiteral("Grouping Error"),
                                   QStringLiteral("Please select two rows to group"));
    }
}
