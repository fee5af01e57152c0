/*
 * Builds and drives the transmitter equaliser page, on which adaptive equalisation, fixed EQ
 * settings or an IBIS-AMI model is chosen. loadFromProject moves project values into the edits;
 * after that, slots turn user input into tap texts, save them through the owning dialog and redraw
 * the plot. The shared state is tapPositions_, a map from tap position to coefficient text:
 * editing Pre or Post rebuilds it and rewrites the placement, while editing the placement filters
 * it and rewrites Pre and Post. Blocked signals and loading_ keep these mutual updates from
 * feeding back while they run.
 */
#include "property_dialogs/TxEqTab.h"

#include "framework/ArithmeticEvaluator.h"
#include "framework/Configuration.h"
#include "framework/ParamHelpers.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/Plot.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/AmiTab.h"
#include "property_dialogs/TxEqualiserTaps.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

using harlo::gui_id_comp_name_pair;
using namespace QtCharts;

namespace {

constexpr int kEngine = 164;
constexpr int kAdaptive = 30;
constexpr int kPlacement = 31;
constexpr int kPrecision = 32;
constexpr int kTapBound = 33;
constexpr int kStartCoefficients = 34;
constexpr int kSweepValues = 401;
constexpr int kFixedTaps = 402;
constexpr int kModelChoice = 150;
constexpr int kAmiValue = 151;

const QString kValueListEngine = QStringLiteral("Tx LE Value List Optimization");

// Without a value the Value property is left alone. The AMI radio depends on that: it is bound
// without one, and its Value is set separately as the model choice changes.
void Bind(QObject* widget, const gui_id_comp_name_pair& node, int type,
          const QString& value = QString()) {
    widget->setProperty("DomNode", QVariant::fromValue(node));
    widget->setProperty("Type", type);
    if (!value.isNull()) widget->setProperty("Value", value);
}

QString FormatTap(double value) {
    return QStringLiteral("%1").arg(value, 0, 'g');
}

}  // namespace

EQTab::EQTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : QWidget(dialog),
      harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    harlo::RegisterGuiIdCompNamePair();
    adaptive_ = new RadioButton(tr("Adaptive"), this);
    eqSettings_ = new RadioButton(tr("EQ Settings"), this);
    ami_ = new RadioButton(tr("IBIS-AMI Module"), this);
    // Stays disabled until loadFromProject finds the analytical clocking method.
    ami_->setEnabled(false);
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    modes->addButton(adaptive_);
    modes->addButton(eqSettings_);
    modes->addButton(ami_);

    adaptiveFrame_ = new QFrame(this);
    adaptiveFrame_->setFrameShape(QFrame::Box);
    auto* adaptiveGrid = new QGridLayout(adaptiveFrame_);
    auto addRow = [this, adaptiveGrid](const QString& label, LineEdit*& edit) {
        // An empty QGridLayout already reports one row, so the first pair lands in row 1 and each
        // later one in the row after it. The edit parameter is a reference to the member pointer,
        // which is how the new widget reaches the class.
        const int row = adaptiveGrid->rowCount();
        adaptiveGrid->addWidget(new QLabel(label, adaptiveFrame_), row, 0);
        edit = new LineEdit(adaptiveFrame_);
        adaptiveGrid->addWidget(edit, row, 1, 1, 2);
    };
    addRow(tr("Placement"), placement_);
    addRow(tr("Precision(Bits)"), precision_);
    addRow(tr("Tap bound"), tapBound_);
    addRow(tr("Tx LE Starting Coefficients"), startCoefficients_);
    addRow(tr("Tx LE Values for Optimization Sweep"), sweepValues_);
    adaptiveGrid->setColumnStretch(1, 1);
    adaptiveGrid->setVerticalSpacing(2);

    group_ = new QGroupBox(this);
    auto* grid = new QGridLayout(group_);
    // The three mode radios are plain Qt buttons with no project binding. Their choice is stored
    // as attributes on the starting-coefficients node, and they exclude each other because they
    // share group_ as parent.
    deEmphasisRadio_ = new QRadioButton(tr("Specific De-emphasis(dB)"), group_);
    deEmphasis_ = new LineEdit(group_);
    preShootRadio_ = new QRadioButton(tr("Specific pre-shoot(dB)"), group_);
    preShoot_ = new LineEdit(group_);
    auto* andLabel = new QLabel(tr("& de-emphasis(dB)"), group_);
    andDeEmphasis_ = new LineEdit(group_);
    firRadio_ = new QRadioButton(tr("FIR Filter (Use space to separate multiple taps)"), group_);
    auto* preLabel = new QLabel(tr("Pre"), group_);
    pre_ = new LineEdit(group_);
    auto* postLabel = new QLabel(tr("Post"), group_);
    post_ = new LineEdit(group_);
    plot_ = new Plot(group_);
    // Tall enough for the whole vertical axis title.
    plot_->setMinimumHeight(260);
    grid->addWidget(deEmphasisRadio_, 0, 0, 1, 2);
    grid->addWidget(deEmphasis_, 0, 2, 1, 2);
    grid->addWidget(preShootRadio_, 1, 0, 1, 2);
    grid->addWidget(preShoot_, 1, 2, 1, 2);
    grid->addWidget(andLabel, 2, 1, Qt::AlignRight);
    grid->addWidget(andDeEmphasis_, 2, 2, 1, 2);
    grid->addWidget(firRadio_, 3, 0, 1, 4);
    grid->addWidget(preLabel, 4, 0, Qt::AlignRight);
    grid->addWidget(pre_, 4, 1);
    grid->addWidget(postLabel, 4, 2, Qt::AlignRight);
    grid->addWidget(post_, 4, 3);
    grid->addWidget(plot_, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setVerticalSpacing(2);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addWidget(adaptive_);
    layout->addWidget(adaptiveFrame_);
    layout->addWidget(eqSettings_);
    layout->addWidget(group_, 1);
    layout->addWidget(ami_);
    layout->addSpacing(20);

    eqSettings_->setChecked(true);
    // Runs before the signals are connected, so setChecked calls during this first load reach no
    // slot. That is why loadFromProject calls adaptiveToggled and the changeFIRFilter functions
    // itself instead of relying on the radios.
    loadFromProject();

    connect(adaptive_, &QRadioButton::toggled, this, &EQTab::adaptiveToggled);
    // textEdited fires only for typing by the user, not for setText, so filling the edit from the
    // project does not start a recalculation. The two pre-shoot edits below are connected the same
    // way.
    connect(deEmphasis_, &QLineEdit::textEdited, this, &EQTab::changeFIRFilter);
    connect(deEmphasisRadio_, &QRadioButton::toggled, this, &EQTab::deEmphasisToggled);
    connect(preShootRadio_, &QRadioButton::toggled, this, &EQTab::preShootToggled);
    connect(preShoot_, &QLineEdit::textEdited, this, &EQTab::changeFIRFilter2);
    connect(andDeEmphasis_, &QLineEdit::textEdited, this, &EQTab::changeFIRFilter2);
    connect(firRadio_, &QRadioButton::toggled, this, &EQTab::firFilterToggled);
    connect(ami_, &QRadioButton::toggled, this, &EQTab::enableAMITab);
    connect(eqSettings_, &QRadioButton::toggled, this, &EQTab::eqSettingsToggled);
    // Qt calls slots in the order they were connected: tapPlacementChanged must bring
    // tapPositions_ up to date before plotEQ takes its axis range from it.
    connect(placement_, &QLineEdit::editingFinished, this, &EQTab::tapPlacementChanged);
    connect(placement_, &QLineEdit::editingFinished, this, &EQTab::plotEQ);
    connect(pre_, &QLineEdit::editingFinished, this, &EQTab::preCursorCoeffChanged);
    connect(post_, &QLineEdit::editingFinished, this, &EQTab::postCursorCoeffChanged);
}

EQTab::~EQTab() = default;

QString EQTab::ComponentName() const {
    return dialog_->componentName();
}

QString EQTab::Engine() {
    return config_->SubstituteSplit(config_->GetParamValue(kEngine, QString()), 1);
}

QStringList EQTab::readTapValueList(int guiIndex) {
    return ReadTapCoefficients(GetNodeColumnValue(config_->FindParamNode(guiIndex, ComponentName()),
                                                  config_->defaultColumn(), false));
}

// The equaliser mode and its dB texts live as attributes on the starting-coefficients node. When
// the component has no such node, nothing is stored.
void EQTab::SetCoefficientAttribute(const QString& name, const QString& value) {
    QDomElement param = config_->FindParamNode(kStartCoefficients, ComponentName()).toElement();
    if (!param.isNull()) param.setAttribute(name, value);
}

// Pre is written outward from the main tap and Post away from it: {-2: a, -1: b, 1: c, 2: d} shows
// Pre "b a" and Post "c d". updateTapCoefficient reads the texts back in the same order. An entry
// at position 0 would come first in Post.
void EQTab::ShowTaps(const std::map<int, QString>& taps) {
    QStringList pre;
    QStringList post;
    // Pre-cursor taps from -1 outward, then the main and post-cursor ones from the main tap on.
    for (auto it = taps.rbegin(); it != taps.rend(); ++it)
        if (it->first < 0) pre << it->second;
    for (const auto& [position, text] : taps)
        if (position >= 0) post << text;
    pre_->setText(pre.join(QLatin1Char(' ')).trimmed());
    post_->setText(post.join(QLatin1Char(' ')).trimmed());
}

void EQTab::WriteTaps() {
    // loadFromProject reaches this through changeFIRFilter and tapPlacementChanged while the edits
    // still hold intermediate texts; those saves are dropped.
    if (loading_) return;
    notifyOwningPropertyDialog(pre_);
}

void EQTab::loadFromProject() {
    loading_ = true;
    const QString component = ComponentName();
    const int column = config_->defaultColumn();
    const QString engine = Engine();
    // adaptiveToggled refuses to turn adaptive off under this engine, so a project that combines
    // the two is changed to "enable" before the radios are loaded.
    if (engine == kValueListEngine &&
        config_->GetParamValue(kAdaptive, QString()) != QLatin1String("enable"))
        config_->SetParamValue(QStringLiteral("enable"), kAdaptive, QString(), column);

    tapPositions_.clear();
    // blockSignals returns the previous state. Restoring that below, instead of simply unblocking,
    // preserves a block that was set before this call.
    const bool placementBlocked = placement_->blockSignals(true);
    const bool preBlocked = pre_->blockSignals(true);
    const bool postBlocked = post_->blockSignals(true);

    Bind(adaptive_, {kAdaptive, component}, 0, QStringLiteral("enable"));
    Bind(eqSettings_, {kAdaptive, component}, 0, QStringLiteral("disable"));
    const QString adaptive = config_->GetParamValue(kAdaptive, component);
    Bind(ami_, {kModelChoice, component}, 0);
    const QString modelChoice = config_->GetParamValue(kModelChoice, component);

    if (adaptive == QLatin1String("enable")) {
        adaptive_->setChecked(true);
        adaptiveToggled(true);
        ami_->setProperty("Value", QStringLiteral("analytical"));
    } else {
        adaptiveToggled(false);
        eqSettings_->setChecked(true);
    }

    Bind(placement_, {kPlacement, component}, 1);
    placement_->setText(config_->GetParamValue(kPlacement, component));
    const QList<int> positions = ReadTapPositions(placement_->text());
    for (const auto& [edit, index] : {std::pair<LineEdit*, int>{precision_, kPrecision},
                                      {tapBound_, kTapBound},
                                      {startCoefficients_, kStartCoefficients},
                                      {sweepValues_, kSweepValues}}) {
        Bind(edit, {index, component}, 1);
        edit->setText(config_->GetParamValue(index, component));
    }

    // Matches positions and coefficients by index and stops at the shorter list: positions -1, 1
    // with coefficients "-0.1", "-0.2", "0.3" give {-1: "-0.1", 1: "-0.2"}. If a position is
    // repeated, its last coefficient wins.
    auto pair = [&positions](const QStringList& coefficients) {
        std::map<int, QString> taps;
        for (int i = 0; i < positions.size() && i < coefficients.size(); ++i)
            taps[positions[i]] = coefficients[i];
        return taps;
    };
    const QStringList coefficients = readTapValueList(kStartCoefficients);
    if (tapPositions_.empty() && !coefficients.isEmpty()) tapPositions_ = pair(coefficients);
    ShowTaps(pair(coefficients));

    const QDomElement param = config_->FindParamNode(kStartCoefficients, component).toElement();
    if (param.attribute(QStringLiteral("de-emphasis")) == QLatin1String("true")) {
        // The text has to be in the edit before the radio is checked, because on a reload the
        // toggled slot calculates from it at once. The explicit changeFIRFilter call covers the
        // first load and a radio that was checked already. The pre-shoot branch follows the same
        // order.
        deEmphasis_->setText(param.attribute(QStringLiteral("de-emphasis_value")));
        deEmphasisRadio_->setChecked(true);
        changeFIRFilter();
    } else if (param.attribute(QStringLiteral("pre-shoot")) == QLatin1String("true")) {
        // A value without ";" leaves the second edit empty.
        const QStringList parts =
            param.attribute(QStringLiteral("pre-shoot_value")).split(QLatin1Char(';'));
        preShoot_->setText(parts.value(0));
        andDeEmphasis_->setText(parts.value(1));
        preShootRadio_->setChecked(true);
        changeFIRFilter2();
    } else {
        firRadio_->setChecked(true);
    }

    QStringList taps = readTapValueList(kFixedTaps);
    // In FIR mode a fixed list is kept only if it has exactly two entries. Otherwise the starting
    // coefficients are shown and, unless they are empty, also copied into the fixed-taps
    // parameter. In the two dB modes the fixed list is used as it stands.
    if (firRadio_->isChecked() && taps.size() != 2) {
        taps = coefficients;
        if (!taps.isEmpty())
            config_->SetParamValue(config_->GetParamValue(kStartCoefficients, component),
                                   kFixedTaps, component, column);
    }
    if (!taps.isEmpty()) {
        // The map follows the taps shown, so the placement check below keeps them.
        tapPositions_ = pair(taps);
        ShowTaps(tapPositions_);
    }
    pre_->setProperty("Value", pre_->text());
    post_->setProperty("Value", post_->text());

    // Pre and Post are two edits of one parameter. Both are bound to the fixed taps and carry the
    // same joining space and the same list of friends, with Pre ahead of Post.
    const QVariantList friends{QVariant::fromValue<QObject*>(pre_),
                               QVariant::fromValue<QObject*>(post_)};
    for (LineEdit* edit : {pre_, post_}) {
        Bind(edit, {kFixedTaps, component}, 1);
        edit->setProperty("ConcatenateWidgetValuesWith", QStringLiteral(" "));
        edit->setProperty("FriendsList", friends);
    }
    // Notified only after the loop, when both edits carry their binding and their friends list.
    notifyOwningPropertyDialog(pre_);
    notifyOwningPropertyDialog(post_);

    placement_->blockSignals(placementBlocked);
    pre_->blockSignals(preBlocked);
    post_->blockSignals(postBlocked);
    // Reconciles the placement text with the taps just shown. The placement is passed on to the
    // dialog, but the tap save inside is still held back because loading_ is set.
    tapPlacementChanged();

    // The AMI model can be chosen only with this clocking method. A stored choice of "other"
    // checks the radio; for any other text, or another clocking method, Value goes back to
    // "analytical".
    if (config_->clockingMethod() == QLatin1String("analytical")) {
        ami_->setEnabled(true);
        if (modelChoice == QLatin1String("other")) {
            ami_->setProperty("Value", QStringLiteral("other"));
            ami_->setChecked(true);
        } else {
            ami_->setProperty("Value", QStringLiteral("analytical"));
        }
    } else {
        ami_->setEnabled(false);
        ami_->setProperty("Value", QStringLiteral("analytical"));
    }
    // Each branch above has set Value by now, so the radio is applied with the text that belongs
    // to the loaded state.
    ami_->applyChanges();
    plotEQ();
    // Null until enableAMITab has created the page for the first time.
    if (amiPage_) amiPage_->refreshComponent();
    // Must be reached on every path: a return added above would leave loading_ set, and WriteTaps
    // would then ignore all later tap edits.
    loading_ = false;
}

// Adjusts the page to the adaptive choice and checks it against the engine setting. A choice the
// engine does not permit is logged and reversed in both the project and the radios. Also called
// directly by loadFromProject, so it must work when no radio has changed.
void EQTab::adaptiveToggled(bool checked) {
    setChildWidgetsEnabled(adaptiveFrame_, checked);
    setChildWidgetsEnabled(group_, !checked);
    const QString engine = Engine();
    const int column = config_->defaultColumn();
    if (!checked) {
        // Leaving adaptive is accepted when the AMI model takes over, whatever the engine, and
        // otherwise for all engines but the value list one.
        if (ami_->isChecked() || engine != kValueListEngine) return;
        logger()->fatal()->Write(QStringLiteral(
            "Disable Adaptive::Can't disable 'adaptive' while settings parameter 'Adaptation "
            "optimization engine' is 'Tx LE Value List Optimization'. First change the settings "
            "parameter."));
        config_->SetParamValue(QStringLiteral("enable"), kAdaptive, QString(), column);
        // Once the signals are connected, checking the radio again enters this slot a second time
        // with true, which reverses the enabling done at the top. This call then goes on and sets
        // the list edits for the engine.
        adaptive_->setChecked(true);
    }
    if (ami_->isChecked()) return;
    if (engine == QLatin1String("Disable")) {
        logger()->fatal()->Write(QStringLiteral(
            "Enable Adaptive::Can't enable 'adaptive' while settings parameter 'Adaptation "
            "optimization engine' is 'Disable'. First change the settings parameter."));
        const bool blocked = eqSettings_->blockSignals(true);
        config_->SetParamValue(QStringLiteral("disable"), kAdaptive, QString(), column);
        // Only eqSettings_ is blocked. The adaptive radio loses its check here and can re-enter
        // this slot with false; that call returns early, because the engine is "Disable" and not
        // the value list one.
        eqSettings_->setChecked(true);
        eqSettings_->applyChanges();
        eqSettings_->blockSignals(blocked);
        // The group's signals were blocked, so its editors follow here.
        setChildWidgetsEnabled(adaptiveFrame_, false);
        setChildWidgetsEnabled(group_, true);
        return;
    }
    // Narrows the frame enabled above to the list the engine works from: starting coefficients for
    // the first two engines, neither for the exhaustive search, sweep values for the presets and
    // value list. An engine name not listed leaves both edits as they are.
    if (engine == QLatin1String("Coordinate Descent") || engine == QLatin1String("Sign-Sign LMS")) {
        sweepValues_->setEnabled(false);
        startCoefficients_->setEnabled(true);
    } else if (engine == QLatin1String("Exhaustive Search")) {
        sweepValues_->setEnabled(false);
        startCoefficients_->setEnabled(false);
    } else if (engine == QLatin1String("Tx LE presets") || engine == kValueListEngine) {
        sweepValues_->setEnabled(true);
        startCoefficients_->setEnabled(false);
    }
}

// Affects the edits only, never the mode radios, so the user can still switch modes. Pre-shoot
// owns two edits, which are enabled together.
void EQTab::EnableModeEdits(bool deEmphasis, bool preShoot, bool fir) {
    deEmphasis_->setEnabled(deEmphasis);
    preShoot_->setEnabled(preShoot);
    andDeEmphasis_->setEnabled(preShoot);
    pre_->setEnabled(fir);
    post_->setEnabled(fir);
}

// The three mode radios exclude each other; only the one that becomes checked sets the state.
void EQTab::deEmphasisToggled(bool checked) {
    if (!checked) return;
    EnableModeEdits(true, false, false);
    changeFIRFilter();
}

void EQTab::preShootToggled(bool checked) {
    if (!checked) return;
    EnableModeEdits(false, true, false);
    changeFIRFilter2();
}

void EQTab::firFilterToggled(bool checked) {
    if (!checked) return;
    EnableModeEdits(false, false, true);
    // FIR has no flag of its own: it is the mode loadFromProject falls back to when neither
    // attribute is "true". The stored dB texts are left in place but are not read while their
    // flags are "false".
    SetCoefficientAttribute(QStringLiteral("de-emphasis"), QStringLiteral("false"));
    SetCoefficientAttribute(QStringLiteral("pre-shoot"), QStringLiteral("false"));
}

void EQTab::changeFIRFilter(const QString&) {
    const TxFirTaps taps =
        DeEmphasisTaps(config_->SubstituteSplit(deEmphasis_->text(), 1).toDouble());
    post_->setText(FormatTap(taps.post));
    pre_->setText(QStringLiteral("0"));
    SetCoefficientAttribute(QStringLiteral("de-emphasis"), QStringLiteral("true"));
    // Stores the text as typed, not the number calculated from it, so a variable reference is
    // still there after the next load.
    SetCoefficientAttribute(QStringLiteral("de-emphasis_value"), deEmphasis_->text());
    SetCoefficientAttribute(QStringLiteral("pre-shoot"), QStringLiteral("false"));
    WriteTaps();
    updateTapCoefficient();
}

// Works like changeFIRFilter but needs both dB edits, since the two taps are calculated together;
// editing either one recalculates both.
void EQTab::changeFIRFilter2(const QString&) {
    const TxFirTaps taps =
        PreShootTaps(config_->SubstituteSplit(preShoot_->text(), 1).toDouble(),
                     config_->SubstituteSplit(andDeEmphasis_->text(), 1).toDouble());
    pre_->setText(FormatTap(taps.pre));
    post_->setText(FormatTap(taps.post));
    WriteTaps();
    updateTapCoefficient();
    SetCoefficientAttribute(QStringLiteral("de-emphasis"), QStringLiteral("false"));
    SetCoefficientAttribute(QStringLiteral("pre-shoot"), QStringLiteral("true"));
    // The two texts share one attribute: "3.5" and "6" become "3.5;6", which loadFromProject
    // splits at the semicolon. The separator has to stay the same in both places.
    SetCoefficientAttribute(QStringLiteral("pre-shoot_value"),
                            QStringLiteral("%1;%2").arg(preShoot_->text(), andDeEmphasis_->text()));
}

void EQTab::preCursorCoeffChanged() {
    updateTapCoefficient();
}

void EQTab::postCursorCoeffChanged() {
    updateTapCoefficient();
}

// Rebuilds tapPositions_ from the two edits: Pre "-0.1 -0.02" with Post "-0.2" gives {-2: "-0.02",
// -1: "-0.1", 1: "-0.2"}. Position 0 is not produced, as the main tap is not typed in either edit,
// and an empty edit adds no taps.
void EQTab::updateTapCoefficient() {
    const QString preText = pre_->text().trimmed();
    const QString postText = post_->text().trimmed();
    tapPositions_.clear();
    QStringList list;
    if (!preText.isEmpty()) {
        const QStringList pieces = preText.split(QLatin1Char(' '));
        for (int k = pieces.size(); k >= 1; --k) {
            tapPositions_[-k] = pieces[k - 1];
            list.prepend(QString::number(-k));
        }
    }
    if (!postText.isEmpty()) {
        const QStringList pieces = postText.split(QLatin1Char(' '));
        for (int j = 1; j <= pieces.size(); ++j) {
            tapPositions_[j] = pieces[j - 1];
            list << QString::number(j);
        }
    }
    // The new placement text comes from the same map, so placement_ stays silent while it is
    // written and tapPlacementChanged does not process it again.
    const bool blocked = placement_->blockSignals(true);
    placement_->setText(TapPlacementText(list));
    notifyOwningPropertyDialog(placement_);
    placement_->blockSignals(blocked);
    plotEQ();
}

// Makes the taps follow the positions typed by the user, keeping known coefficients. With {-1:
// "-0.1", 1: "-0.2"} and new positions 1 and 2, the result is {1: "-0.2", 2: "0"}: tap -1 is
// dropped and tap 2 starts at zero.
void EQTab::tapPlacementChanged() {
    QString text = config_->SubstituteSplit(placement_->text(), 1);
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    text = text.trimmed();
    // A reference left unresolved would read as position 0 and drop the tap; leave it alone.
    if (ContainsVariableReference(text)) return;
    std::map<int, QString> taps;
    for (int v : ReadTapPositions(text)) {
        const auto known = tapPositions_.find(v);
        // Position 0 is kept only if it already has a coefficient; it never gets a default of "0"
        // as other new positions do.
        if (known != tapPositions_.end() && !known->second.isEmpty())
            taps[v] = known->second;
        else if (v != 0)
            taps[v] = QStringLiteral("0");
    }
    tapPositions_ = taps;
    QStringList keys;
    // The map iterates in ascending key order and holds each position once, so the text written
    // back is sorted and free of duplicates.
    for (const auto& entry : tapPositions_) keys << QString::number(entry.first);
    placement_->setText(TapPlacementText(keys));
    notifyOwningPropertyDialog(placement_);
    ShowTaps(tapPositions_);
    WriteTaps();
}

// Works in the opposite direction to tapPlacementChanged: the number of starting coefficients
// decides how many positions the placement gets. An unresolved variable reference leaves
// everything unchanged, because the number of taps is then unknown.
void EQTab::syncPlacementWithCoefficients() {
    QString text = config_->SubstituteSplit(
        GetNodeColumnValue(config_->FindParamNode(kStartCoefficients, ComponentName()),
                           config_->defaultColumn(), false),
        1);
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    if (ContainsVariableReference(text)) return;
    if (text.contains(QLatin1Char('['))) {
        // With several bracketed groups only the text up to the first space is kept, so
        // "[-0.1,-0.2] [0,-0.3]" is reduced to "[-0.1,-0.2]" before the brackets are removed.
        if (text.count(QLatin1Char('[')) > 1) text = text.section(QLatin1Char(' '), 0, 0);
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    }
    if (text.isEmpty()) {
        placement_->setText(QStringLiteral("[]"));
        notifyOwningPropertyDialog(placement_);
        return;
    }
    const QStringList coefficients =
        text.split(text.contains(QLatin1Char(',')) ? QStringLiteral(",") : QStringLiteral(" "));
    // Without known positions the taps start after the main tap.
    int q = tapPositions_.empty() ? 0 : tapPositions_.begin()->first;
    // Cleared only now, after q has taken the first key; the earlier coefficients are not needed,
    // because every entry is filled again from the list.
    tapPositions_.clear();
    QStringList list;
    const int n = coefficients.size();
    // Assigns consecutive positions and steps over the main tap without using up a coefficient.
    // Starting at -1 with three coefficients gives positions -1, 1 and 2; starting at 0 gives 1, 2
    // and 3.
    for (int used = 0; q <= n && used < n; ++q) {
        if (q == 0) continue;
        tapPositions_[q] = coefficients[used++];
        list << QString::number(q);
    }
    placement_->setText(TapPlacementText(list));
    notifyOwningPropertyDialog(placement_);
}

void EQTab::enableAMITab(bool toggle) {
    QTabWidget* tabs = dialog_->tabWidget();
    if (toggle) {
        eqSettings_->applyChanges();
        ami_->setProperty("Value", QStringLiteral("other"));
        // The page is created the first time AMI is chosen and then reused. When it exists, the
        // indexOf test keeps a repeated toggle from adding the tab twice.
        if (!amiPage_) {
            // The value names the model library, the .ami file and the instance.
            const QString amiValue = config_->GetParamValue(kAmiValue, ComponentName());
            amiPage_ = new AMITab(logger(), QStringLiteral("TX"), dialog_);
            if (tabs) tabs->addTab(amiPage_, QStringLiteral("AMI"));
            amiPage_->loadFromProject(amiValue);
        } else if (tabs && tabs->indexOf(amiPage_) < 0) {
            tabs->addTab(amiPage_, QStringLiteral("AMI"));
        }
    } else {
        ami_->setProperty("Value", QStringLiteral("analytical"));
        if (amiPage_ && tabs) {
            const int index = tabs->indexOf(amiPage_);
            // removeTab takes the page out of the tab bar without deleting it, so amiPage_ stays
            // valid and can be added again with its contents.
            if (index >= 0) tabs->removeTab(index);
        }
    }
    // Comes after both branches because Value must already hold the new choice when the radio is
    // applied.
    ami_->applyChanges();
}

void EQTab::disableEQ(bool disable) {
    setChildWidgetsEnabled(this, !disable);
}

void EQTab::eqSettingsToggled(bool checked) {
    setChildWidgetsEnabled(group_, checked);
}

void EQTab::plotEQ() {
    // A fresh chart each time: axes removed from a shown chart can leave their labels behind.
    auto* chart = new QChart();
    plot_->replaceChart(chart);
    chart->legend()->hide();
    chart->setTitle(tr("EQ Plot"));
    chart->setAcceptHoverEvents(true);
    // The page is tall already; thin margins leave the axis titles their room.
    chart->setMargins(QMargins(2, 2, 2, 2));
    plot_->setRenderHint(QPainter::Antialiasing);

    // Main-tap level: the last of three bound groups, else 1.
    double g = 1.0;
    QString bound = GetNodeColumnValue(config_->FindParamNode(kTapBound, ComponentName()),
                                       config_->defaultColumn(), false);
    bound.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QStringList groups = bound.split(QStringLiteral("] "));
    if (groups.size() == 3) {
        QString last = groups[2];
        g = last.remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed().toDouble();
    }

    auto values = [this](const QString& text) {
        QList<double> result;
        const QString trimmed = config_->SubstituteSplit(text, 1).trimmed();
        // Needed because splitting an empty text returns one empty piece, which would be drawn as
        // a tap. Since spaces separate the taps, an arithmetic expression has to be written
        // without them.
        if (trimmed.isEmpty()) return result;
        for (const QString& piece : trimmed.split(QLatin1Char(' ')))
            result << EvaluateArithmetic(piece, 0.0);
        return result;
    };
    QList<double> pre = values(pre_->text());
    const QList<double> post = values(post_->text());
    // The Pre text runs from the main tap outward; the plot runs left to right.
    std::reverse(pre.begin(), pre.end());
    // The sum of the absolute tap values serves as the resting level. Taps are drawn relative to
    // it, whereas the main tap is drawn at g itself.
    double s = 0;
    for (double v : pre) s += std::abs(v);
    for (double v : post) s += std::abs(v);

    int xMin = -3;
    int xMax = 5;
    // Leaves two UI free on each side of the outermost taps: positions -1 to 1 give an axis from
    // -3 to 3.
    if (!tapPositions_.empty()) {
        xMin = tapPositions_.begin()->first - 2;
        xMax = tapPositions_.rbegin()->first + 2;
    }
    auto* xAxis = new QValueAxis();
    xAxis->setTitleText(tr("UI"));
    xAxis->setLabelFormat(QStringLiteral("%d"));
    xAxis->setGridLineVisible(false);
    xAxis->setRange(xMin, xMax);
    // One tick more than the span puts every tick on a whole number, -3 to 3 giving seven, which
    // suits the integer label format.
    xAxis->setTickCount(xMax - xMin + 1);
    chart->addAxis(xAxis, Qt::AlignBottom);
    auto* yAxis = new QValueAxis();
    yAxis->setTitleText(tr("Normalized Amplitude"));
    QFont small = yAxis->titleFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    yAxis->setTitleFont(small);
    xAxis->setTitleFont(small);
    yAxis->setGridLineVisible(false);
    // Whole-number limits with at least 1.5 of room beyond s - g and s + g: s = 0.3 and g = 1 give
    // a range from -3 to 3.
    yAxis->setRange(std::floor(s - g - 1.5), std::ceil(s + g + 1.5));
    chart->addAxis(yAxis, Qt::AlignLeft);

    auto* main = new QLineSeries();
    main->setPen(QPen(Qt::black, 2));
    // Starts half a UI before the first tap so that each step is centred on its position. With a
    // first position of -1 the pre step covers -1.5 to -0.5 and the main tap -0.5 to 0.5; without
    // pre taps the main tap comes first, at the same place.
    double x =
        (!pre.isEmpty() && !tapPositions_.empty()) ? tapPositions_.begin()->first - 0.5 : -0.5;
    // Captures x by reference, so each call moves on by one UI. Two neighbouring steps share an x
    // value, which draws the vertical edge between their levels.
    auto step = [&main, &x](double level) {
        main->append(x, level);
        main->append(x + 1, level);
        x += 1;
    };
    // Points must be added from left to right. For pre -0.1, post -0.2 and g = 1 the line rests at
    // 0.3, then goes through 0.2, 1 and 0.1 and returns to 0.3 until the right edge.
    main->append(xMin, s);
    main->append(x, s);
    for (double v : pre) step(s + v);
    step(g);
    if (post.isEmpty()) main->append(x, s);
    for (double v : post) step(s + v);
    step(s);
    main->append(xMax, s);

    auto* baseline = new QLineSeries();
    QPen dashed(Qt::red, 1.5);
    dashed.setStyle(Qt::DashLine);
    baseline->setPen(dashed);
    for (int bx = xMin; bx < xMax; ++bx) baseline->append(bx, s);

    for (QLineSeries* series : {main, baseline}) {
        // A series has to belong to the chart before it can be attached to the chart's axes, so
        // addSeries comes first; the axes were added above.
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    // Each replot creates a new series, so the hover connection has to be made again here. The
    // baseline is left without a tooltip.
    connect(main, &QLineSeries::hovered, plot_, &Plot::showTooltip);
}
