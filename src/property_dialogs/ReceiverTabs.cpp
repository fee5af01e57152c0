/*
 * Builds the receiver's termination, AGC, DFE and noise tabs and ties their editors to project
 * parameters. Each constructor lays out the widgets, connects the slots and ends with
 * loadFromProject, which binds the editors and shows the stored values. The AGC and DFE toggles
 * and type boxes write themselves back from their slots even when a load changes them, so a reload
 * can alter the project. During construction these two tabs have no parent yet; WriteBack then
 * finds no dialog, and the first load writes nothing.
 */
#include "property_dialogs/ReceiverTabs.h"

#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/ReceiverBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace harlo::rx;

namespace {

// The channel type is read from the first parameter with this index in the project; the indexes
// below are read for the dialog's own component.
constexpr int kChannelType = 10;
constexpr int kTermL = 70, kTermR = 71, kTermC = 72;
constexpr int kAgcEnable = 90, kAgcRange = 91, kAgcType = 92, kRxVref = 93;
constexpr int kTapNumber = 100, kTapPlacement = 101, kAdaptation = 102, kCoefficients = 103,
              kPrecision = 104, kTapBounds = 105, kDfeType = 106, kIntegrator = 108, kH1H0 = 403;
constexpr int kUniform = 130, kGaussian = 131, kBimodal = 132;

// Binds a line edit and shows its stored value. The Type numbers given to Bind in this file follow
// the widget: 0 for radio buttons, 1 for line edits, 2 for check boxes, 5 for combo boxes and 6
// for the checkable group box.
void BindEdit(LineEdit* edit, int guiId, const QString& component) {
    Bind(edit, guiId, component, 1);
    edit->setText(Read(guiId, component));
}

// Anything but an empty text or "disable" counts as on, so a mode name such as "coefficient
// magnitude" turns its box on just as "enable" does.
bool Enabling(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("disable");
}

}  // namespace

// ---------------------------------------------------------------- termination

TerminationTab::TerminationTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : QWidget(dialog),
      harlo::LoggableObject(std::move(logger)),
      dialog_(dialog),
      config_(Configuration::instance()) {
    auto* grid = new QGridLayout(this);
    channelFile_ =
        new RadioButton(tr("Rx termination effect included in the transient response already"));
    ideal_ = new RadioButton(
        tr("Define ideal Rx termination (for channel synthesized in frequency domain)"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (RadioButton* radio : {channelFile_, ideal_}) {
        radio->setCheckable(true);
        group->addButton(radio);
    }
    frame_ = new QFrame;
    frame_->setFrameStyle(QFrame::Box);
    grid->addWidget(channelFile_, 0, 0, 1, 5);
    grid->addWidget(ideal_, 1, 0, 1, 5);
    grid->addWidget(frame_, 2, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    auto* inner = new QGridLayout(frame_);
    r_ = new LineEdit;
    c_ = new LineEdit;
    l_ = new LineEdit;
    inner->addWidget(new QLabel(tr("Parallel R C(&L)")), 0, 0, 1, 8);
    inner->addWidget(new QLabel(tr("R")), 1, 2);
    inner->addWidget(r_, 1, 3);
    inner->addWidget(new QLabel(tr("ohms")), 1, 4);
    inner->addWidget(new QLabel(tr("C")), 1, 6);
    inner->addWidget(c_, 1, 7);
    inner->addWidget(new QLabel(tr("F")), 1, 8);
    inner->addWidget(new QLabel(tr("L")), 2, 2);
    inner->addWidget(l_, 2, 3);
    inner->addWidget(new QLabel(tr("H")), 2, 4);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(QStringLiteral(":/images/RCL.png")));
    inner->addWidget(picture, 2, 7);

    // Listening to one button is enough: the group is exclusive, so checking the other one
    // unchecks this one and emits its toggled signal.
    connect(ideal_, &QRadioButton::toggled, this, &TerminationTab::terminationToggled);
    loadFromProject();
}

TerminationTab::~TerminationTab() = default;

void TerminationTab::loadFromProject() {
    const QString component = dialog_->componentName();
    // Starting from the ideal termination settles the case of an empty channel type, for which
    // neither branch below checks a button.
    ideal_->setChecked(true);
    BindEdit(r_, kTermR, component);
    BindEdit(c_, kTermC, component);
    BindEdit(l_, kTermL, component);
    // The main data channel's type: the first parameter of its index, shared with the
    // transmitter and the channel.
    const QString type = ReadFirst(kChannelType);
    const QString channel = FirstParamComponent(kChannelType);
    // RadioButton writes on clicked, which setChecked does not emit, so choosing a button here
    // leaves the project alone.
    if (type == QLatin1String("Channel file"))
        channelFile_->setChecked(true);
    else if (!type.isEmpty())
        ideal_->setChecked(true);
    // Both buttons are bound to the component that holds the shared parameter, not to the
    // receiver, so a click changes the element that was just read.
    Bind(channelFile_, kChannelType, channel, 0);
    channelFile_->setProperty("Value", QStringLiteral("Channel file"));
    Bind(ideal_, kChannelType, channel, 0);
    ideal_->setProperty("Value", QStringLiteral("S-parameter synthesis"));
    // Called directly because toggled is emitted only on a change: if the ideal button was checked
    // already, the frame would keep its earlier state.
    terminationToggled(ideal_->isChecked());
}

void TerminationTab::terminationToggled(bool toggle) {
    setChildWidgetsEnabled(frame_, toggle);
}

// ---------------------------------------------------------------- AGC/VGA

AGCTab::AGCTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    auto* grid = new QGridLayout(this);
    enabled_ = new QCheckBox(tr("Enabled"));
    // Checked before the slot is connected, so nothing runs yet. It matches the enabled frame; if
    // the stored value is not "enable", the load below unchecks the box, and the resulting toggle
    // disables the frame.
    enabled_->setChecked(true);
    frame_ = new QFrame;
    frame_->setFrameStyle(QFrame::StyledPanel);
    vref_ = new LineEdit;
    grid->addWidget(enabled_, 0, 0, 1, 5);
    grid->addWidget(frame_, 1, 1);
    grid->addWidget(new QLabel(tr("Rx Vref")), 2, 0);
    grid->addWidget(vref_, 2, 1);
    grid->addWidget(new QLabel(tr("Volts")), 2, 2, 1, 5);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    auto* inner = new QGridLayout(frame_);
    lower_ = new LineEdit;
    upper_ = new LineEdit;
    type_ = new QComboBox;
    auto* lowerLabel = new QLabel(tr("Lower:"));
    lowerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    inner->addWidget(new QLabel(tr("AGC range")), 0, 0);
    inner->addWidget(lowerLabel, 0, 1);
    inner->addWidget(lower_, 0, 2);
    inner->addWidget(new QLabel(tr("Upper:")), 0, 3);
    inner->addWidget(upper_, 0, 4);
    inner->addWidget(new QLabel(tr("V/V")), 0, 5);
    inner->addWidget(new QLabel(tr("AGC type")), 1, 0);
    inner->addWidget(type_, 1, 1);

    connect(enabled_, &QCheckBox::toggled, this, &AGCTab::agcToggled);
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { typeChanged(type_->itemText(index)); });
    loadFromProject();
}

AGCTab::~AGCTab() = default;

void AGCTab::loadFromProject() {
    const QString component = dialog_->componentName();
    const QString enable = Read(kAgcEnable, component);
    // The binding and Value must be in place before setChecked, because a change of state runs
    // agcToggled, which writes the box back.
    Bind(enabled_, kAgcEnable, component, 2);
    enabled_->setProperty("Value", enable);
    enabled_->setProperty("NeedSpecialProcessing", true);
    enabled_->setChecked(enable == QLatin1String("enable"));

    // The range is stored as one text with optional brackets. "[0.5 2]" gives lower 0.5 and upper
    // 2, while a single "1" fills both edits. An empty range splits into one empty part and so
    // clears both.
    QString range = Read(kAgcRange, component);
    range.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList parts = range.split(QLatin1Char(' '));
    if (parts.size() == 1) {
        lower_->setText(parts[0]);
        upper_->setText(parts[0]);
        lower_->setProperty("Value", parts[0]);
        upper_->setProperty("Value", parts[0]);
    } else if (parts.size() == 2) {
        lower_->setText(parts[0]);
        upper_->setText(parts[1]);
        lower_->setProperty("Value", parts[0]);
        upper_->setProperty("Value", parts[1]);
    }
    // Both edits are bound to the same range parameter; each carries the pair, lower first, and
    // the space that separates the two values in the stored text.
    const QVariantList friends{QVariant::fromValue<QObject*>(lower_),
                               QVariant::fromValue<QObject*>(upper_)};
    for (LineEdit* edit : {lower_, upper_}) {
        Bind(edit, kAgcRange, component, 1);
        edit->setProperty("FriendsList", friends);
        edit->setProperty("ConcatenateWidgetValuesWith", QStringLiteral(" "));
    }

    Bind(type_, kAgcType, component, 5);
    const QString type = Read(kAgcType, component);
    // Refilling blocks the combo box's signals and leaves no entry selected, so choosing an entry
    // afterwards counts as a change and runs typeChanged, which writes it.
    const int count = FillTypeCombo(type_, kAgcType, component, dialog_->controlLoopsEnabled());
    // With a single entry there is nothing to choose: it is selected whatever the project held,
    // and the box is locked.
    if (count == 1) {
        type_->setCurrentIndex(0);
        type_->setEnabled(false);
    } else {
        type_->setCurrentIndex(FindFull(type_, type));
    }
    // A stored type missing from the list gives index -1 and an empty text; the first entry then
    // takes its place. An empty list leaves the box empty.
    if (type_->currentText().isEmpty() && count > 0) type_->setCurrentIndex(0);

    BindEdit(vref_, kRxVref, component);
}

void AGCTab::agcToggled(bool toggle) {
    setChildWidgetsEnabled(frame_, toggle);
    enabled_->setProperty("Value", toggle ? QStringLiteral("enable") : QStringLiteral("disable"));
    WriteBack(enabled_);
    // Has to follow setChildWidgetsEnabled, which enables the type box along with the rest of the
    // frame; this locks it again when its list has a single entry.
    type_->setEnabled(toggle && type_->count() != 1);
}

void AGCTab::typeChanged(const QString&) {
    WriteBack(type_);
}

// ---------------------------------------------------------------- DFE

DFETab::DFETab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    auto* box = new QVBoxLayout(this);
    adaptation_ = new QGroupBox(tr("DFE adaptation enabled"));
    adaptation_->setCheckable(true);
    adaptation_->setChecked(true);
    box->addWidget(adaptation_);
    box->addStretch();

    auto* grid = new QGridLayout(adaptation_);
    type_ = new QComboBox;
    grid->addWidget(new QLabel(tr("Type")), 0, 0);
    grid->addWidget(type_, 0, 1);
    tapNumber_ = new LineEdit;
    tapPlacement_ = new LineEdit;
    precision_ = new LineEdit;
    tapBounds_ = new LineEdit;
    coefficients_ = new LineEdit;
    h1h0_ = new LineEdit;
    const std::pair<QString, LineEdit*> rows[] = {
        {tr("Tap Number"), tapNumber_},      {tr("Tap Placement"), tapPlacement_},
        {tr("Precision"), precision_},       {tr("Tap Bounds"), tapBounds_},
        {tr("Coefficients"), coefficients_}, {tr("H1/H0 ratio"), h1h0_}};
    // Row 0 holds the type and the six edits take rows 1 to 6, which is why the integrator box
    // sits at the fixed row 7. Another edit in the list means moving that box.
    int row = 1;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    integrator_ = new QCheckBox(tr("Integrator"));
    grid->addWidget(integrator_, 7, 0);

    connect(tapNumber_, &QLineEdit::editingFinished, this, &DFETab::toggleDfeChkBox);
    connect(integrator_, &QCheckBox::toggled, this, &DFETab::integratorToggled);
    connect(adaptation_, &QGroupBox::toggled, this,
            [this](bool on) { adaptationToggled(on ? Qt::Checked : Qt::Unchecked); });
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { typeChanged(type_->itemText(index)); });
    loadFromProject();
}

DFETab::~DFETab() = default;

void DFETab::loadFromProject() {
    const QString component = dialog_->componentName();
    Bind(type_, kDfeType, component, 5);
    const QString type = Read(kDfeType, component);
    const int count = FillTypeCombo(type_, kDfeType, component, dialog_->controlLoopsEnabled());
    type_->setEnabled(count != 1);
    // The comparison ignores case. A type that is not in the list gives -1, and the fallback below
    // then selects "analytical" if the list has it, unlike the AGC tab, which takes the first
    // entry.
    type_->setCurrentIndex(count == 1 ? 0 : FindFull(type_, type));
    if (type_->currentText().isEmpty()) {
        const int analytical = type_->findText(QStringLiteral("analytical"));
        if (analytical >= 0) type_->setCurrentIndex(analytical);
    }

    // Evaluated after the fallback, so a type that was just replaced by "analytical" counts too.
    const bool analytical = type_->currentText() == QLatin1String("analytical");
    BindEdit(tapNumber_, kTapNumber, component);
    const QString taps = tapNumber_->text();
    // At least one tap with the analytical type turns adaptation on; text that is not a number
    // reads as 0 and does not. Checking the box can run adaptationToggled and write, so the
    // adaptation parameter is read only further down, and that read has the last word on the box.
    if (!taps.isEmpty() && taps.toInt() >= 1 && analytical) adaptation_->setChecked(true);

    BindEdit(tapPlacement_, kTapPlacement, component);
    BindEdit(precision_, kPrecision, component);
    BindEdit(tapBounds_, kTapBounds, component);
    BindEdit(coefficients_, kCoefficients, component);
    BindEdit(h1h0_, kH1H0, component);

    const QString adaptation = Read(kAdaptation, component);
    // Binding and Value come before setChecked, since adaptationToggled looks at Value to decide
    // what to write.
    Bind(adaptation_, kAdaptation, component, 6);
    adaptation_->setProperty("Value", adaptation);
    adaptation_->setChecked(Enabling(adaptation));

    const QString integrator = Read(kIntegrator, component);
    Bind(integrator_, kIntegrator, component, 2);
    integrator_->setProperty("Value", integrator);
    integrator_->setChecked(Enabling(integrator));
}

void DFETab::typeChanged(const QString&) {
    WriteBack(type_);
}

// Value holds the adaptation mode, not just on or off. Checking the box replaces only "disable",
// by "coefficient magnitude", so a mode loaded from the project survives. Unchecking overwrites
// the mode, so checking again after that gives "coefficient magnitude" whatever it was before.
void DFETab::adaptationToggled(int checkState) {
    if (checkState == Qt::Checked) {
        if (adaptation_->property("Value").toString() == QLatin1String("disable"))
            adaptation_->setProperty("Value", QStringLiteral("coefficient magnitude"));
    } else {
        adaptation_->setProperty("Value", QStringLiteral("disable"));
    }
    WriteBack(adaptation_);
}

// Runs when the user finishes editing the tap number, not when a load sets the text. With the
// analytical type, "3" turns adaptation on and "0" or text that is not a number turns it off; an
// empty edit or another type leaves the box alone.
void DFETab::toggleDfeChkBox() {
    if (type_->currentText() != QLatin1String("analytical") || tapNumber_->text().isEmpty()) return;
    adaptation_->setChecked(tapNumber_->text().toInt() > 0);
}

void DFETab::integratorToggled(bool toggled) {
    // Value is updated before the write, which would otherwise carry the previous state.
    integrator_->setProperty("Value",
                             toggled ? QStringLiteral("enable") : QStringLiteral("disable"));
    WriteBack(integrator_);
}

// ---------------------------------------------------------------- noise

NoiseTab::NoiseTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : harlo::LoggableObject(std::move(logger)),
      dialog_(dialog),
      config_(Configuration::instance()) {
    auto* grid = new QGridLayout(this);
    gaussian_ = new LineEdit;
    uniform_ = new LineEdit;
    bimodal_ = new LineEdit;
    plot_ = new Plot;
    grid->addWidget(new QLabel(tr("Gaussian (mean-to-peak in VOLTS): ")), 0, 0);
    grid->addWidget(gaussian_, 0, 1);
    grid->addWidget(new QLabel(tr("Uniform (mean-to-peak in VOLTS): ")), 1, 0);
    grid->addWidget(uniform_, 1, 1);
    grid->addWidget(new QLabel(tr("Bi-modal (mean-to-peak in VOLTS): ")), 2, 0);
    grid->addWidget(bimodal_, 2, 1);
    grid->addWidget(plot_, 3, 0, 1, 2);
    // textEdited reports typing only, not setText, so a load does not redraw the plot once for
    // each edit; loadFromProject draws it once at its end.
    for (LineEdit* edit : {gaussian_, uniform_, bimodal_})
        connect(edit, &QLineEdit::textEdited, this, &NoiseTab::plotNoise);
    loadFromProject();
}

// The layout made these widgets children of the tab. Deleting them here detaches them, so
// QWidget's own cleanup does not delete them again.
NoiseTab::~NoiseTab() {
    delete gaussian_;
    delete uniform_;
    delete bimodal_;
    delete plot_;
}

void NoiseTab::loadFromProject() {
    const QString component = dialog_->componentName();
    const std::pair<LineEdit*, int> edits[] = {
        {gaussian_, kGaussian}, {uniform_, kUniform}, {bimodal_, kBimodal}};
    for (const auto& [edit, guiId] : edits) {
        Bind(edit, guiId, component, 1);
        const QString value = Read(guiId, component);
        edit->setProperty("Value", value);
        edit->setText(value);
    }
    plotNoise();
}

// The values are in the order of the edits array, which has to match the argument order of the
// plot call: Gaussian, uniform, bimodal.
void NoiseTab::plotNoise() {
    double values[3];
    const LineEdit* edits[] = {gaussian_, uniform_, bimodal_};
    for (int i = 0; i < 3; ++i) {
        if (edits[i]->text().isEmpty()) {
            // An empty edit is drawn as 1 mV; this affects the plot only and is not written to the
            // project.
            values[i] = 1.0;
            continue;
        }
        // The edits hold volts and the plot's axis is in millivolts, so 0.005 becomes 5. Text that
        // does not convert to a number counts as 0.
        values[i] = config_->SubstituteSplit(edits[i]->text(), -1).toDouble() * 1000.0;
    }
    plotProbabilityDistribution(values[0], values[1], values[2], 0.0, plot_, tr("Noise (mV)"),
                                tr("Noise Plot"));
}
