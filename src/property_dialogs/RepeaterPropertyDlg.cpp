/*
 * Builds the repeater's property dialog by adding an AMI tab and a termination tab to the tab
 * widget of PropertyDialog. Both tabs are refilled by loadXmlValues(), which runs in the
 * constructor, on advOptionEdited and as part of loadXmlValuesToWidgets(). The termination tab
 * ties each edit to a numeric parameter index for the dialog's component, while the AMI value is
 * read without a component name. The clocking method decides whether the AMI tab can be used at
 * all.
 */
#include "property_dialogs/RepeaterPropertyDlg.h"

#include "framework/Configuration.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/ReceiverBinding.h"
#include "property_dialogs/AmiTab.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

using namespace harlo::rx;

namespace {

constexpr int kRepeaterAmi = 157;

}  // namespace

RepeaterTermTab::RepeaterTermTab(PropertyDialog* dialog)
    : QWidget(dialog), dialog_(dialog), config_(Configuration::instance()) {
    // Taking the address of each member lets one loop create all eight edits. They start without a
    // parent and get one when they are added to the grid of rxFrame or txFrame below.
    for (LineEdit** edit : {&rxR_, &rxC_, &rxL_, &txR_, &txC_, &txL_, &txVoltage_, &riseFall_})
        *edit = new LineEdit;
    auto* grid = new QGridLayout(this);
    auto* rxFrame = new QFrame;
    auto* txFrame = new QFrame;
    for (QFrame* frame : {rxFrame, txFrame}) frame->setFrameStyle(QFrame::Box);
    grid->addWidget(new QLabel(tr("Repeater Rx termination")), 0, 0, 1, 5);
    grid->addWidget(rxFrame, 1, 0, 1, 5);
    grid->addWidget(new QLabel(tr("Repeater Tx termination")), 2, 0, 1, 5);
    grid->addWidget(txFrame, 3, 0, 1, 5);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);

    auto* rxGrid = new QGridLayout(rxFrame);
    const std::pair<QString, LineEdit*> rxRows[] = {
        {tr("R(ohm)"), rxR_}, {tr("C(F)"), rxC_}, {tr("L(H)"), rxL_}};
    int row = 0;
    for (const auto& [label, edit] : rxRows) {
        rxGrid->addWidget(new QLabel(label), row, 2);
        // The increment sits in the second call, so the label and its edit land on the same row.
        // For example, C(F) puts both on row 1 and leaves row at 2.
        rxGrid->addWidget(edit, row++, 3);
    }
    auto* rcl = new QLabel;
    rcl->setPixmap(QPixmap(QStringLiteral(":/images/RCL.png")));
    rxGrid->addWidget(rcl, 0, 4, 4, 1);

    auto* txGrid = new QGridLayout(txFrame);
    const std::pair<QString, LineEdit*> txRows[] = {{tr("Voltage (V)"), txVoltage_},
                                                    {tr("R(ohm)"), txR_},
                                                    {tr("C(F)"), txC_},
                                                    {tr("L(H)"), txL_},
                                                    {tr("Rise/Fall Time(s)"), riseFall_}};
    row = 0;
    for (const auto& [label, edit] : txRows) {
        txGrid->addWidget(new QLabel(label), row, 2);
        txGrid->addWidget(edit, row++, 3);
    }
    auto* volRcl = new QLabel;
    volRcl->setPixmap(QPixmap(QStringLiteral(":/images/volRCL.png")));
    // The picture spans rows 0 to 3, beside voltage, R, C and L. The rise/fall time on row 4 has
    // none.
    txGrid->addWidget(volRcl, 0, 4, 4, 1);
}

RepeaterTermTab::~RepeaterTermTab() = default;

QList<LineEdit*> RepeaterTermTab::edits() const {
    return {rxR_, rxC_, rxL_, txVoltage_, txR_, txC_, txL_, riseFall_};
}

void RepeaterTermTab::loadFromProject() {
    const QString component = dialog_->componentName();
    // The order of pairs is free, but each edit must keep its own index: receive-side L is 70,
    // ahead of R at 71 and C at 72. Swapping two numbers would load and bind the wrong quantity
    // without any error.
    const std::pair<LineEdit*, int> bindings[] = {{rxR_, 71},       {rxC_, 72},     {rxL_, 70},
                                                  {txVoltage_, 12}, {txR_, 14},     {txC_, 15},
                                                  {txL_, 13},       {riseFall_, 73}};
    for (const auto& [edit, guiId] : bindings) {
        Bind(edit, guiId, component, 1);
        edit->setText(Read(guiId, component));
    }
}

RepeaterPropertyDlg::RepeaterPropertyDlg(std::shared_ptr<harlo::Logger> logger,
                                         const QString& componentName, bool singleColumn)
    : PropertyDialog(std::move(logger), componentName, singleColumn) {
    // The logger parameter was moved into the base class and is empty by now, so the tab has to
    // get it from this->logger().
    ami_ = new AMITab(this->logger(), QStringLiteral("RRR"), this);
    termination_ = new RepeaterTermTab(this);
    // Inserting at 0 and 1 puts these tabs ahead of others already present. Qt keeps the current
    // tab current when one is inserted before it, hence the explicit switch to index 0.
    tabWidget_->insertTab(0, ami_, QStringLiteral("AMI"));
    tabWidget_->insertTab(1, termination_, tr("Termination"));
    tabWidget_->setCurrentIndex(0);
    connect(this, &PropertyDialog::advOptionEdited, this, &RepeaterPropertyDlg::loadXmlValues);
    // Must follow the creation of both tabs, since it dereferences ami_ and termination_
    // unconditionally.
    loadXmlValues();
    EnableAmiByClockingMethod();
}

RepeaterPropertyDlg::~RepeaterPropertyDlg() = default;

void RepeaterPropertyDlg::EnableAmiByClockingMethod() {
    // The match is exact and case-sensitive, so an empty or different method disables the whole
    // tab.
    ami_->setEnabled(Configuration::instance()->clockingMethod() == QLatin1String("analytical"));
}

void RepeaterPropertyDlg::loadXmlValues() {
    const UnchangedLoadGuard guard(this);
    // The repeaters share one receive-side AMI model: the first parameter of its index.
    const QString value = ReadFirst(kRepeaterAmi);
    // Each load asks for this component again, whatever was selected before, and does so before
    // the value is handed over.
    ami_->setSelectedComponent(QStringLiteral("Repeater RX"));
    ami_->setAmiComponentName(QStringLiteral("RRR2"));
    ami_->loadFromProject(value);
    termination_->loadFromProject();
}

void RepeaterPropertyDlg::loadXmlValuesToWidgets() {
    // Covers the base class's load as well. loadXmlValues() opens a second guard inside this one,
    // so the guard type has to work when nested.
    const UnchangedLoadGuard guard(this);
    loadXmlValues();
    PropertyDialog::loadXmlValuesToWidgets();
    EnableAmiByClockingMethod();
}
