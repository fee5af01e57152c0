/*
 * Builds and runs the Define tab, whose widgets depend on the kind of component: one layout for
 * lumped elements, one for ideal junctions and a universal one for the rest. The constructor picks
 * the layout and then loads the component's values into it; cancelChanges repeats that load to
 * drop edits. All three layouts share the port definition group with its format radios and its IN
 * and OUT lists. A junction derives its port count and both lists from conductors and splits,
 * while the other kinds let the user enter the count. Widgets that a kind does not need are not
 * created, so the shared slots test their pointers first.
 */
#include "channel_builder/component_dialog/DefinitionTab.h"

#include "channel_builder/CascadeNormalisation.h"
#include "channel_builder/CbResultsToProject.h"
#include "channel_builder/ComponentPortRules.h"
#include "channel_builder/canvas/ChannelBuilderScene.h"
#include "channel_builder/canvas/ChannelComponent.h"
#include "channel_builder/canvas/ChannelConnection.h"
#include "channel_builder/canvas/ComponentKinds.h"
#include "channel_builder/component_dialog/ComponentDialogPrompts.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/ValidatorAcceptsVariable.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "framework/PathHelpers.h"
#include "framework/RunPreparation.h"
#include "property_dialogs/LineEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace {

// The entries offer to register the split variables they name when an edit is committed.
LineEdit* EditWithText(const QString& text) {
    auto* edit = new LineEdit;
    edit->setText(text);
    return edit;
}

const char kPortWarning[] = "<b><font color='red'>Please enter valid number of ports.</font></b>";

// Labels keep their width; the entries beside them stretch.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w, qobject_cast<QLabel*>(w) ? 0 : 1, Qt::AlignLeft);
    return row;
}

// Gives the texts from top to bottom, so the result carries the port order shown. A list that was
// not created gives an empty result.
QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    if (!list) return texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Replaces the contents rather than adding to them; a missing list is ignored.
void Fill(QListWidget* list, const QStringList& texts) {
    if (!list) return;
    list->clear();
    list->addItems(texts);
}

}  // namespace

DefinitionTab::DefinitionTab(ChannelComponent* component, ComponentPropertyDlg* parent,
                             std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent),
      harlo::LoggableObject(std::move(logger)),
      component_(component),
      dialog_(parent) {
    // The dialog is required, since the tab keeps it as dialog_; a null one is refused here,
    // before any widget is built.
    if (!parent)
        throw std::invalid_argument(
            "DefinitionTab::DefinitionTab can't accept nullptr parent argument.");
    // Each layout has to be built before its load, which writes into the widgets just created.
    // cancelChanges picks the load by the same cases, so a kind that gets a layout of its own here
    // needs a branch there too.
    switch (ComponentType(kind())) {
        case ComponentType::LumpedRLC:
            DoLayoutLumped();
            loadValuesToWidgetsLumped();
            break;
        case ComponentType::IdealJunction:
            DoLayoutIdealJunc();
            loadValuesToWidgetsIdealJunction();
            break;
        default:
            DoLayoutUniversal();
            loadValuesToWidgetsUniversal(false);
            break;
    }
}

DefinitionTab::~DefinitionTab() = default;

// Without a component the kind is 0 and element() returns a null element, whose attributes read as
// empty strings, so callers need no check of their own.
int DefinitionTab::kind() const {
    return component_ ? component_->componentType() : 0;
}

QDomElement DefinitionTab::element() const {
    return component_ ? component_->element().toElement() : QDomElement();
}

QString DefinitionTab::WorkFolder() const {
    return cb_dialog::AbsoluteWorkFolder();
}

// ---- layouts ----

void DefinitionTab::DoLayoutUniversal() {
    // One layout serves S-parameter, W-element, subcircuit and physical line components, with k
    // choosing rows and labels. The order matters in places: signals are connected after the first
    // values are set, and the port group has to exist before its radios are preset.
    const ComponentType k = ComponentType(kind());
    const bool line = k == ComponentType::Welement || k == ComponentType::PhysicalTLine;
    auto* top = new QVBoxLayout(this);
    labelEdit_ = new LineEdit;
    top->addLayout(Row({new QLabel(tr("Label:")), labelEdit_}));

    newModelCheck_ = new QCheckBox(tr("New Model?"));
    newModelCheck_->setCheckable(true);
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(newModelCheck_);
    if (k == ComponentType::PhysicalTLine) {
        modelNameEdit_ = new LineEdit;
        modelRow->addWidget(new QLabel(tr("Model name")));
        modelRow->addWidget(modelNameEdit_, 1);
    } else {
        // The check box is hidden rather than left out because its state is still read at the end
        // of this layout. For these kinds it stays unchecked, and the model name entry is not
        // created.
        newModelCheck_->hide();
        modelPropertyCombo_ = new QComboBox;
        if (k == ComponentType::Welement)
            modelPropertyCombo_->addItems({"Microstrip", "Stripline", "Cable", "Other"});
        else
            modelPropertyCombo_->addItems(
                {"", "Cable", "Capacitor", "Connector", "Flex", "PTH", "Routing", "uVia", "Via"});
        modelRow->addWidget(new QLabel(tr("Model property")));
        modelRow->addWidget(modelPropertyCombo_, 1, Qt::AlignLeft);
        // Connected after addItems: the first item added to an empty combo box becomes current and
        // emits currentTextChanged, which would change the component's icon just by opening the
        // dialog.
        connect(modelPropertyCombo_, &QComboBox::currentTextChanged, this,
                &DefinitionTab::onModelPropertyChanged);
    }
    top->addLayout(modelRow);

    const char* fileLabel = k == ComponentType::Spar       ? "Load S-Parameter"
                            : k == ComponentType::Welement ? "Load TW-element"
                            : k == ComponentType::Subcircuit
                                ? "Load Subcircuit"
                                : "Load existing t-line geometry definition";
    fileNameEdit_ = new LineEdit;
    browseButton_ = new QPushButton(tr("Browse"));
    browseWorkDirButton_ = new QPushButton(tr("Browse working dir"));
    // Keeps Enter in one of the entries from pressing a browse button, which as a push button in a
    // dialog would be auto-default.
    for (QPushButton* b : {browseButton_, browseWorkDirButton_}) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr(fileLabel)));
    fileRow->addWidget(fileNameEdit_, 1);
    fileRow->addWidget(browseButton_);
    fileRow->addWidget(browseWorkDirButton_);
    top->addLayout(fileRow);
    connect(browseButton_, &QPushButton::clicked, this, &DefinitionTab::browseSParamFile);
    // textEdited reports typing by the user and not setText, so loading a stored name does not
    // mark the entry as edited.
    connect(fileNameEdit_, &QLineEdit::textEdited, this, &DefinitionTab::onSParamFileEdited);
    ConnectFileEntry(true);
    connect(browseWorkDirButton_, &QPushButton::clicked, this, &DefinitionTab::browseWorkingDir);

    if (k == ComponentType::Subcircuit) {
        subcircuitText_ = new QTextEdit;
        subcircuitText_->setReadOnly(true);
        subcircuitText_->setLineWrapMode(QTextEdit::NoWrap);
        top->addWidget(new QLabel(tr("Subcircuit File:")));
        top->addWidget(subcircuitText_);
    }

    auto* portRow = new QHBoxLayout;
    portNumberEdit_ = new LineEdit;
    // Shared by the port count and the expand entry; setValidator does not take ownership, so the
    // tab is its parent. QLineEdit holds back editingFinished while the text is not acceptable, so
    // the slots see numbers from -1 to 999, and have to cope with -1 and 0 too.
    auto* countValidator = new QIntValidator(-1, 999, this);
    portNumberEdit_->setValidator(countValidator);
    connect(portNumberEdit_, &QLineEdit::editingFinished, this, &DefinitionTab::onPortNumberEdited);
    portWarningLabel_ = new QLabel(tr(kPortWarning));
    portWarningLabel_->hide();
    portRow->addWidget(new QLabel(k == ComponentType::PhysicalTLine ? tr("Number of conductors")
                                                                    : tr("Number of ports:")));
    portRow->addWidget(portNumberEdit_, 1, Qt::AlignLeft);
    portRow->addWidget(portWarningLabel_, 2);
    if (k == ComponentType::Spar || k == ComponentType::Welement) {
        expandPortsEdit_ = new LineEdit;
        expandPortsEdit_->setValidator(countValidator);
        connect(expandPortsEdit_, &QLineEdit::editingFinished, this,
                &DefinitionTab::onExpandPortsEdited);
        portRow->addWidget(new QLabel(tr("Expand ports:")));
        portRow->addWidget(expandPortsEdit_, 1, Qt::AlignLeft);
    }
    top->addLayout(portRow);

    if (k == ComponentType::PhysicalTLine) {
        freqStartEdit_ = new LineEdit;
        freqEndEdit_ = new LineEdit;
        freqPointsEdit_ = new LineEdit;
        top->addLayout(Row({new QLabel(tr("Start frequency (Hz):")), freqStartEdit_}));
        top->addLayout(Row({new QLabel(tr("End frequency (Hz):")), freqEndEdit_}));
        top->addLayout(Row({new QLabel(tr("Number of points in log scale:")), freqPointsEdit_}));
    }

    // This one entry has a different meaning for each kind: the number of repeats for
    // S-parameters, the text beside the Parameters button for a subcircuit, and the length for the
    // two line kinds. A subcircuit has its repeats in repeatsEdit_, further down, so the two must
    // not be mixed up.
    multEdit_ = new LineEdit;
    connect(multEdit_, &QLineEdit::textChanged, this, &DefinitionTab::onNumOfRepeatsEdited);
    auto* multRow = new QHBoxLayout;
    if (k == ComponentType::Spar) {
        multRow->addWidget(new QLabel(tr("Number of repeats:")));
        multRow->addWidget(multEdit_, 1, Qt::AlignLeft);
    } else if (k == ComponentType::Subcircuit) {
        auto* parameters = new QPushButton(tr("Parameters"));
        parameters->setAutoDefault(false);
        connect(parameters, &QPushButton::clicked, this, &DefinitionTab::editSubcircuitParams);
        multRow->addWidget(parameters);
        multRow->addSpacing(5);
        multRow->addWidget(multEdit_, 1, Qt::AlignLeft);
    } else {
        multRow->addWidget(new QLabel(
            k == ComponentType::Welement ? tr("Length:") : tr("Transmission line length:")));
        multRow->addWidget(multEdit_, 0);
        multRow->addSpacing(5);
        auto* skew = new QPushButton(tr("Skew:"));
        skew->setAutoDefault(false);
        connect(skew, &QPushButton::clicked, this, &DefinitionTab::editSkew);
        skewEdit_ = new LineEdit;
        // Not open for typing: the Skew button beside it is the way to change the value.
        skewEdit_->setEnabled(false);
        multRow->addWidget(skew);
        multRow->addWidget(skewEdit_);
        multRow->addSpacing(5);
        lengthUnitCombo_ = new QComboBox;
        if (k == ComponentType::Welement)
            lengthUnitCombo_->addItems({"inch", "meter", "mm"});
        else
            lengthUnitCombo_->addItems({"inch", "meter", "mil", "um", "mm"});
        multRow->addWidget(lengthUnitCombo_, 0);
        multRow->addWidget(new QLabel(tr("(Unit)")));
        multRow->addStretch();
    }
    top->addLayout(multRow);

    flipCheck_ = new QCheckBox;
    flipCheck_->setCheckable(true);
    if (k == ComponentType::Spar || k == ComponentType::Subcircuit)
        top->addLayout(Row({new QLabel(tr("Flip:")), flipCheck_}));

    auto* options = new QHBoxLayout;
    if (k == ComponentType::Subcircuit) {
        repeatsEdit_ = EditWithText(QStringLiteral("1"));
        options->addWidget(new QLabel(tr("Number of repeats:")));
        options->addWidget(repeatsEdit_);
        options->addStretch();
    }
    removeDcCheck_ = new QCheckBox(tr("Remove DC"));
    options->addWidget(removeDcCheck_);
    options->addStretch();
    reducePortsEdit_ = new LineEdit;
    connect(reducePortsEdit_, &QLineEdit::editingFinished, this,
            &DefinitionTab::onReducedPortsEdited);
    options->addWidget(new QLabel(tr("Reduce Ports:")));
    options->addWidget(reducePortsEdit_);
    options->addStretch();
    terminationCombo_ = new QComboBox;
    terminationCombo_->addItems({"Off", "Open", "Short", "Value"});
    terminationValueEdit_ = new LineEdit;
    // "Off" became current in addItems, before the connection below exists, so the matching
    // disabled state has to be set by hand.
    terminationValueEdit_->setEnabled(false);
    // Compares with the literal item text. The items are added untranslated for that reason to
    // hold: a translated "Value" would not match, and the entry would stay disabled.
    connect(terminationCombo_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        terminationValueEdit_->setEnabled(text == QLatin1String("Value"));
    });
    options->addWidget(new QLabel(tr("Termination:")));
    options->addWidget(terminationCombo_);
    options->addWidget(terminationValueEdit_);
    options->addStretch();
    top->addLayout(options);

    top->addLayout(PortDefinitionGroup());

    // Both line kinds are tied to odd->even ports. The radios come from PortDefinitionGroup, so
    // this has to follow it, and checking the radio runs its toggled slot, since that is already
    // connected.
    if (line) {
        oddEvenRadio_->setChecked(true);
        halfRadio_->setEnabled(false);
        customRadio_->setEnabled(false);
    }
    if (k == ComponentType::PhysicalTLine) newModelCheck_->setChecked(true);
    // The slot is connected further down, so it is called once by hand to bring the entries in
    // line with the check box. For a physical line the box is checked: the model name is open and
    // the file row closed.
    onNewModelToggled(newModelCheck_->isChecked());
    if (k != ComponentType::PhysicalTLine) {
        // Only the line has a model name: the file row is always open for the others.
        fileNameEdit_->setEnabled(true);
        browseButton_->setEnabled(true);
        browseWorkDirButton_->setEnabled(true);
    }
    connect(newModelCheck_, &QCheckBox::toggled, this, &DefinitionTab::onNewModelToggled);
}

// The layout for a single resistor, inductor or capacitor. Unlike the junction it takes the port
// count from the user, and unlike the universal layout it has no file row.
void DefinitionTab::DoLayoutLumped() {
    auto* top = new QVBoxLayout(this);
    labelEdit_ = new LineEdit;
    top->addLayout(Row({new QLabel(tr("Label:")), labelEdit_}));
    modelPropertyCombo_ = new QComboBox;
    modelPropertyCombo_->addItems({"Resistor", "Inductor", "Capacitor"});
    // Connected after the items are added, so that filling the combo box does not touch the
    // component's icon.
    connect(modelPropertyCombo_, &QComboBox::currentTextChanged, this,
            &DefinitionTab::onModelPropertyChanged);
    orientationCombo_ = new QComboBox;
    orientationCombo_->addItems({"series", "shunt"});
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Model property")));
    row->addWidget(modelPropertyCombo_);
    row->addSpacing(10);
    row->addWidget(new QLabel(tr("Orientation")));
    row->addWidget(orientationCombo_);
    row->addStretch();
    top->addLayout(row);
    valueEdit_ = new LineEdit;
    // Rules out negative values, sets no upper limit and allows up to six decimals. The tab owns
    // the validator, because the entry does not.
    valueEdit_->setValidator(new ValidatorAcceptsVariable<QDoubleValidator>(
        0, std::numeric_limits<double>::infinity(), 6, this));
    auto* valueRow = Row({new QLabel(tr("Value:")), valueEdit_});
    valueRow->addStretch();
    top->addLayout(valueRow);
    portNumberEdit_ = new LineEdit;
    portNumberEdit_->setValidator(new QIntValidator(-1, 999, this));
    connect(portNumberEdit_, &QLineEdit::editingFinished, this, &DefinitionTab::onPortNumberEdited);
    portWarningLabel_ = new QLabel(tr(kPortWarning));
    portWarningLabel_->hide();
    auto* portRow = Row({new QLabel(tr("Number of ports:")), portNumberEdit_});
    portRow->addWidget(portWarningLabel_, 2);
    top->addLayout(portRow);
    top->addLayout(PortDefinitionGroup());
    // Odd->even is the one format open for a lumped element. Its radio is checked last, when the
    // port entry, the warning label and both lists exist for the slot that this triggers.
    halfRadio_->setEnabled(false);
    customRadio_->setEnabled(false);
    oddEvenRadio_->setChecked(true);
}

void DefinitionTab::DoLayoutIdealJunc() {
    logger_->debug()->Write(QStringLiteral("DefinitionTab::DoLayoutIdealJunc()\n"));
    auto* top = new QVBoxLayout(this);
    labelEdit_ = new LineEdit;
    top->addLayout(Row({new QLabel(tr("Label:")), labelEdit_}));
    // Both counts start at 1, the lowest value the validator takes, which gives a junction with 1
    // * (1 + 1) = 2 ports before anything is loaded.
    conductorsEdit_ = EditWithText(QStringLiteral("1"));
    splitsEdit_ = EditWithText(QStringLiteral("1"));
    auto* validator = new ValidatorAcceptsVariable<QIntValidator>(1, 999, this);
    conductorsEdit_->setValidator(validator);
    splitsEdit_->setValidator(validator);
    auto* row = Row({new QLabel(tr("Number of conductors:")), conductorsEdit_,
                     new QLabel(tr("Number of splits:")), splitsEdit_});
    row->addStretch();
    top->addLayout(row);
    portNumberEdit_ = new LineEdit;
    // The count is a result here, not an input: recalculateJunctionPorts writes it. The grey base
    // below shows this, and is set for all three colour groups so that it looks the same with and
    // without focus.
    portNumberEdit_->setReadOnly(true);
    QPalette palette = portNumberEdit_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::lightGray);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    portNumberEdit_->setPalette(palette);
    portWarningLabel_ = new QLabel(
        tr("<b><font color='red'>Number of ports is calculated, read only value.</font></b>"));
    portWarningLabel_->hide();
    auto* portRow = Row({new QLabel(tr("Number of ports:")), portNumberEdit_});
    portRow->addWidget(portWarningLabel_, 2);
    top->addLayout(portRow);
    // Called twice on purpose of order: at this point the lists do not exist, so this call sets
    // just the count and its entry. The call after the radio is checked fills both lists and locks
    // them, whatever the radio's slot did to them.
    recalculateJunctionPorts();
    top->addLayout(PortDefinitionGroup());
    halfRadio_->setEnabled(false);
    oddEvenRadio_->setEnabled(false);
    customRadio_->setChecked(true);
    recalculateJunctionPorts();
    // textChanged also reports setText, so values loaded from the component update the ports just
    // as typing does. The connection comes last because the layout has already done the first
    // calculation itself.
    connect(conductorsEdit_, &QLineEdit::textChanged, this,
            &DefinitionTab::recalculateJunctionPorts);
    connect(splitsEdit_, &QLineEdit::textChanged, this, &DefinitionTab::recalculateJunctionPorts);
}

// Makes the column of four buttons that reorder one list. Both lists use the same four slots, so
// each button records its own list in the "Friend" property; a button without it could not be
// matched to a list.
QFrame* DefinitionTab::MoveButtons(QListWidget* list) {
    auto* frame = new QFrame;
    auto* layout = new QVBoxLayout(frame);
    struct Move {
        const char* icon;
        void (DefinitionTab::*slot)();
    };
    const Move moves[] = {{":/images/moveToTop.png", &DefinitionTab::onMoveToTop},
                          {":/images/moveOneLevelUp.png", &DefinitionTab::onMoveOneLevelUp},
                          {":/images/moveOneLevelDown.png", &DefinitionTab::onMoveOneLevelDown},
                          {":/images/moveToBottom.png", &DefinitionTab::onMoveToBottom}};
    // The icons may be missing from the resources: the arrows then say what they do.
    const char* fallback[] = {"⤒", "↑", "↓", "⤓"};
    // Counts along with the loop, so the arrows in fallback must stay in the same order as the
    // entries of moves.
    int i = 0;
    for (const Move& move : moves) {
        auto* button = new QPushButton;
        // A QIcon made from a file name can be non-null although the file is missing, so the test
        // asks for available sizes instead of isNull.
        const QIcon icon(QString::fromLatin1(move.icon));
        if (icon.availableSizes().isEmpty())
            button->setText(QString::fromUtf8(fallback[i]));
        else
            button->setIcon(icon);
        ++i;
        button->setAutoDefault(false);
        button->setProperty("Friend", QVariant::fromValue<QObject*>(list));
        connect(button, &QPushButton::clicked, this, move.slot);
        layout->addWidget(button);
    }
    return frame;
}

// Builds the format radios, both port lists and the buttons around them, and returns a layout
// without a parent; the caller's addLayout takes it over. No radio is checked here, so each layout
// function has to preset the one that fits its kind.
QLayout* DefinitionTab::PortDefinitionGroup() {
    auto* row = new QHBoxLayout;
    auto* group = new QGroupBox(tr("Port definition"));
    auto* radios = new QVBoxLayout(group);
    oddEvenRadio_ = new QRadioButton(tr("odd->even node"));
    halfRadio_ = new QRadioButton(tr("(1,2,...,N)->(N+1,N+2,...,2N)"));
    customRadio_ = new QRadioButton(tr("User defined port format"));
    for (QRadioButton* r : {oddEvenRadio_, halfRadio_, customRadio_}) {
        r->setCheckable(true);
        radios->addWidget(r);
    }
    // toggled fires for the radio that goes off as well as for the one that goes on. Switching
    // from odd->even to the half format therefore calls both onIEEERBtnClicked, with false, and
    // onDivideIntoHalf, with true.
    connect(oddEvenRadio_, &QRadioButton::toggled, this, &DefinitionTab::onIEEERBtnClicked);
    connect(halfRadio_, &QRadioButton::toggled, this, &DefinitionTab::onDivideIntoHalf);
    connect(customRadio_, &QRadioButton::toggled, this, &DefinitionTab::onCustomRBtnClicked);
    row->addWidget(group, 1);

    leftPortList_ = new QListWidget;
    rightPortList_ = new QListWidget;
    for (QListWidget* list : {leftPortList_, rightPortList_}) {
        // Several ports can be selected at once, for grouping or moving together, but their texts
        // cannot be edited in place.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Actions added to a widget show up as its context menu only under Qt::ActionsContextMenu,
        // a policy that setPortEditingEnabled switches on and off.
        auto* ungroup = new QAction(tr("Ungroup"), list);
        auto* groupAction = new QAction(tr("Group"), list);
        connect(ungroup, &QAction::triggered, this, &DefinitionTab::onExpandPorts);
        connect(groupAction, &QAction::triggered, this, &DefinitionTab::onCollapsePorts);
        list->addAction(ungroup);
        list->addAction(groupAction);
    }
    leftMoveButtons_ = MoveButtons(leftPortList_);
    rightMoveButtons_ = MoveButtons(rightPortList_);
    transferButtons_ = new QFrame;
    auto* transfers = new QVBoxLayout(transferButtons_);
    struct Transfer {
        const char* text;
        void (DefinitionTab::*slot)();
    };
    const Transfer buttons[] = {{">", &DefinitionTab::onRightArrowClicked},
                                {"<", &DefinitionTab::onLeftArrowClicked},
                                {">>", &DefinitionTab::onFullRightArrowClicked},
                                {"<<", &DefinitionTab::onFullLeftArrowClicked}};
    for (const Transfer& t : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(t.text));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, t.slot);
        transfers->addWidget(button);
    }

    auto* grid = new QGridLayout;
    QFont bold;
    bold.setWeight(75);
    auto* in = new QLabel(tr("IN"));
    auto* out = new QLabel(tr("OUT"));
    in->setFont(bold);
    out->setFont(bold);
    // Row 0 holds the headings, row 1 the five columns of move buttons, IN list, transfer buttons,
    // OUT list and move buttons, and row 2 the Sort buttons.
    grid->addWidget(in, 0, 1, Qt::AlignCenter);
    grid->addWidget(out, 0, 3, Qt::AlignCenter);
    grid->addWidget(leftMoveButtons_, 1, 0);
    grid->addWidget(leftPortList_, 1, 1);
    grid->addWidget(transferButtons_, 1, 2);
    grid->addWidget(rightPortList_, 1, 3);
    grid->addWidget(rightMoveButtons_, 1, 4);
    // Both Sort buttons share one slot, and the "ports" property tells them apart. "IN" goes to
    // column 1 and "OUT" to column 3, below the list that each belongs to.
    for (const char* side : {"IN", "OUT"}) {
        auto* sort = new QPushButton(tr("Sort"));
        sort->setAutoDefault(false);
        sort->setProperty("ports", QString::fromLatin1(side));
        connect(sort, &QPushButton::clicked, this, &DefinitionTab::onSortPorts);
        grid->addWidget(sort, 2, side[0] == 'I' ? 1 : 3, Qt::AlignCenter);
    }
    row->addLayout(grid, 0);
    return row;
}

// ---- small slots ----

void DefinitionTab::setPortEditingEnabled(bool enabled) {
    // Locks or opens the context menus and the move and transfer buttons. The lists themselves
    // stay enabled, so a locked list can still be read and scrolled. The null tests allow a call
    // before the port group has been built.
    for (QListWidget* list : {leftPortList_, rightPortList_})
        if (list) list->setContextMenuPolicy(enabled ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    for (QFrame* frame : {leftMoveButtons_, transferButtons_, rightMoveButtons_})
        if (frame)
            for (QWidget* child : frame->findChildren<QWidget*>()) child->setEnabled(enabled);
}

// The port texts in the order shown, top to bottom; empty when the layout has no list.
QStringList DefinitionTab::leftPortTexts() const {
    return ListTexts(leftPortList_);
}
QStringList DefinitionTab::rightPortTexts() const {
    return ListTexts(rightPortList_);
}

QString DefinitionTab::lengthUnitFactor(const QString& unit) {
    return cb_data::LengthUnitFactor(unit);
}

// Drops unsaved edits by loading the widgets again from the component. For the universal layout it
// passes false, as the constructor does; the dialog passes true when the user has picked another
// line definition.
void DefinitionTab::cancelChanges() {
    if (kind() == int(ComponentType::LumpedRLC))
        loadValuesToWidgetsLumped();
    else if (kind() == int(ComponentType::IdealJunction))
        loadValuesToWidgetsIdealJunction();
    else
        loadValuesToWidgetsUniversal(false);
}

// A new model needs a name and an existing one needs a file, so exactly one of the two sides is
// open. Kinds without a model name entry have a null modelNameEdit_.
void DefinitionTab::onNewModelToggled(bool toggle) {
    if (modelNameEdit_) modelNameEdit_->setEnabled(toggle);
    for (QWidget* w : {static_cast<QWidget*>(fileNameEdit_), static_cast<QWidget*>(browseButton_),
                       static_cast<QWidget*>(browseWorkDirButton_)})
        if (w) w->setEnabled(!toggle);
}

void DefinitionTab::onSParamFileEdited(const QString&) {
    fileNameEdited_ = true;
}

void DefinitionTab::onNumOfRepeatsEdited(const QString&) {}

// Runs on each change of the combo box without waiting for Apply, so the icon follows the
// selection while the dialog is still open.
void DefinitionTab::onModelPropertyChanged(const QString& text) {
    if (component_) component_->setModelPropertyIcon(cb_canvas::BadgeForModelProperty(text));
}

// Works out the ports of a junction: each conductor counts once for itself and once for each
// split. Two conductors with three splits give 2 * (3 + 1) = 8 ports. An empty entry, as while a
// number is being retyped, returns early and leaves the last count and lists standing.
void DefinitionTab::recalculateJunctionPorts() {
    if (!conductorsEdit_ || !splitsEdit_ || conductorsEdit_->text().isEmpty() ||
        splitsEdit_->text().isEmpty())
        return;
    const int n = conductorsEdit_->text().toInt();
    const int s = splitsEdit_->text().toInt();
    portCount_ = n * (s + 1);
    if (portNumberEdit_) portNumberEdit_->setText(QString::number(portCount_));
    // False during the layout's first call, which runs before the lists are made.
    if (leftPortList_ && rightPortList_) {
        QStringList left, right;
        cb_data::JunctionPortEntries(n, s, left, right);
        leftPortList_->clear();
        rightPortList_->clear();
        // The entries follow entirely from the two numbers, and the next change would overwrite a
        // manual order, so editing is locked each time they are rebuilt.
        setPortEditingEnabled(false);
        Fill(leftPortList_, left);
        Fill(rightPortList_, right);
    }
}

// Warns once per component that the ports of a W-element or physical line are renumbered. Other
// kinds return before the timer is started.
void DefinitionTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (kind() != int(ComponentType::Welement) && kind() != int(ComponentType::PhysicalTLine))
        return;
    // The short delay lets the dialog appear before the message opens on top of it. With the tab
    // as context object, the call is dropped if the tab is destroyed first.
    QTimer::singleShot(100, this, [this] {
        // Tested when the timer fires and not when it is started, because the component may be
        // gone by then or an earlier timer may have shown the alert already.
        if (!component_ || component_->remapAlertShown()) return;
        ChannelBuilderScene* scene = component_->builderScene();
        // The scene's flag silences the alert for all its components; a component without a scene
        // still gets it.
        if (scene && !scene->showRemapAlert()) return;
        // Set before the message opens, so that a second show event during the message finds the
        // flag and does not open another one.
        component_->setRemapAlertShown(true);
        const bool again = harlo::showDontShowAgainMessage(
            this, tr("Alert - Ports Remapped"),
            tr("This component's ports will be remapped.\n\nSequential ports (e.g., inputs as "
               "1,2,3... and outputs as 7,8,9...)\nwill appear in Channel Builder for this "
               "component as IEEE-formatted\nodd-in/even-out(e.g., inputs as 1,3,5... and "
               "outputs as 2,4,6...).\nRemember that the final SRC to SINK full channel will "
               "use\nsequential port ordering.\n"));
        // Keeps the user's answer in the scene: once it is false, the test above stops the alert
        // for the other components there too.
        if (scene) scene->setShowRemapAlert(again);
    });
}
