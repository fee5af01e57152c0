/*
 * Lets the user say whether the transmitter circuit is already in the channel response or is an
 * ideal current or voltage source. Loading reads the five source parameters into cache_, binds
 * both panels to the same project nodes and checks the radios that match the stored texts.
 * Afterwards the radio slots enable one panel, disable the other, re-read the cache and show it in
 * the panel that became active. The project stays the common store, and cache_ only carries values
 * from it to the edits.
 */
#include "property_dialogs/TxCircuitTab.h"

#include "framework/Configuration.h"
#include "property_dialogs/GuiIdCompNamePair.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

using harlo::gui_id_comp_name_pair;

namespace {

constexpr int kOrigin = 10;
constexpr int kMode = 11;
// Amplitude, R, C, L, rise/fall time: the order of the panel rows and of the cache.
constexpr std::array<int, 5> kSourceParams{12, 14, 15, 13, 73};
// These four texts work in both directions: Bind attaches them to the radios as Value, and
// loadFromProject compares the stored parameter with them exactly. Changing one means that
// projects holding the old text no longer match.
const QString kCurrentMode = QStringLiteral("current mode");
const QString kVoltageMode = QStringLiteral("voltage mode");
const QString kChannelFile = QStringLiteral("Channel file");
const QString kSynthesis = QStringLiteral("S-parameter synthesis");

// Attaches the project node and the kind of widget as dynamic properties; in this tab radios pass
// type 0 and edits type 1.
void Bind(QObject* widget, const gui_id_comp_name_pair& node, int type,
          const QString& value = QString()) {
    widget->setProperty("DomNode", QVariant::fromValue(node));
    widget->setProperty("Type", type);
    // Tests for null, not for empty: leaving the argument out sets no Value, while an empty but
    // non-null text would still be set.
    if (!value.isNull()) widget->setProperty("Value", value);
}

// A small schematic of the source with its series R and L and the C to ground, beside the rows.
QPixmap SourceSchematic(bool voltage) {
    QPixmap pixmap(150, 110);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    const int top = 25;
    const int bottom = 95;
    // Source on the left.
    p.drawEllipse(QPoint(20, 60), 12, 12);
    if (voltage) {
        p.drawText(QRect(8, 44, 24, 14), Qt::AlignCenter, QStringLiteral("+"));
        p.drawText(QRect(8, 60, 24, 14), Qt::AlignCenter, QStringLiteral("-"));
    } else {
        p.drawLine(20, 68, 20, 52);
        p.drawLine(20, 52, 16, 57);
        p.drawLine(20, 52, 24, 57);
    }
    p.drawLine(20, 48, 20, top);
    p.drawLine(20, 72, 20, bottom);
    p.drawLine(20, bottom, 140, bottom);
    // Series R (zigzag).
    p.drawLine(20, top, 35, top);
    QPolygon zigzag;
    // The last factor is 0 at i = 0 and i = 6, so both ends meet the wire at y = 25. In between
    // the points alternate: i = 1 gives (40, 20), i = 2 gives (45, 30).
    for (int i = 0; i <= 6; ++i)
        zigzag << QPoint(35 + i * 5, top + (i % 2 ? -5 : 5) * (i % 6 != 0));
    p.drawPolyline(zigzag);
    p.drawText(QRect(35, 2, 30, 14), Qt::AlignCenter, QStringLiteral("R"));
    // Series L (loops).
    p.drawLine(65, top, 75, top);
    // drawArc counts angles in sixteenths of a degree, so 180 * 16 is a half circle. The three
    // loops cover x = 75 to 105, where the next piece of wire starts.
    for (int i = 0; i < 3; ++i) p.drawArc(QRect(75 + i * 10, top - 5, 10, 10), 0, 180 * 16);
    p.drawText(QRect(75, 2, 30, 14), Qt::AlignCenter, QStringLiteral("L"));
    p.drawLine(105, top, 140, top);
    // C to ground at the output.
    p.drawLine(120, top, 120, 55);
    p.drawLine(110, 55, 130, 55);
    p.drawLine(110, 62, 130, 62);
    p.drawLine(120, 62, 120, bottom);
    p.drawText(QRect(128, 50, 20, 14), Qt::AlignCenter, QStringLiteral("C"));
    return pixmap;
}

}  // namespace

CircuitTab::CircuitTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : QWidget(dialog),
      harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    harlo::RegisterGuiIdCompNamePair();
    fromChannel_ =
        new RadioButton(tr("Tx circuit included in the transient response already"), this);
    ideal_ = new RadioButton(
        tr("Define ideal Tx circuitry (for channel synthesized in frequency domain)"), this);
    // The group makes these two radios exclude each other. The two source radios need no group,
    // because radio buttons with the same parent are exclusive by default and both are children of
    // group_.
    auto* origins = new QButtonGroup(this);
    origins->setExclusive(true);
    origins->addButton(fromChannel_);
    origins->addButton(ideal_);

    group_ = new QGroupBox(this);
    current_ = new RadioButton(tr("Current Source"), group_);
    currentPanel_ = BuildPanel(
        {tr("Current(A)"), tr("R(ohm)"), tr("C(F)"), tr("L(H)"), tr("Rise/Fall Time(s)")},
        currentEdits_, false);
    voltage_ = new RadioButton(tr("Voltage Source"), group_);
    voltagePanel_ = BuildPanel(
        {tr("Voltage (V)"), tr("R(ohm)"), tr("C(F)"), tr("L(H)"), tr("Rise/Fall Time(s)")},
        voltageEdits_, true);
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addWidget(current_);
    groupLayout->addWidget(currentPanel_);
    groupLayout->addWidget(voltage_);
    groupLayout->addWidget(voltagePanel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fromChannel_);
    layout->addWidget(ideal_);
    layout->addWidget(group_);
    layout->addStretch(1);

    loadFromProject();
    connect(fromChannel_, &QRadioButton::toggled, this, &CircuitTab::enableTrFile);
    connect(current_, &QRadioButton::toggled, this, &CircuitTab::enableCurrentSource);
    connect(voltage_, &QRadioButton::toggled, this, &CircuitTab::enableVoltageSource);
}

CircuitTab::~CircuitTab() = default;

// Fills edits by reference, one per row, so row i must describe kSourceParams[i]. The labels need
// at least five entries in that same order, since rows 0 to 4 index them directly.
QFrame* CircuitTab::BuildPanel(const QStringList& labels, PanelEdits& edits, bool voltage) {
    auto* panel = new QFrame(group_);
    panel->setFrameShape(QFrame::Box);
    auto* grid = new QGridLayout(panel);
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(labels[row], panel), row, 0);
        edits[row] = new LineEdit(panel);
        grid->addWidget(edits[row], row, 1);
    }
    auto* picture = new QLabel(panel);
    picture->setPixmap(SourceSchematic(voltage));
    // The picture spans rows 0 to 3 of the third column and leaves the rise/fall time row beside
    // it free, as that value is not part of the drawing.
    grid->addWidget(picture, 0, 2, 4, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    return panel;
}

void CircuitTab::loadFromProject() {
    for (QString& text : cache_) text.clear();
    const QString component = dialog_->componentName();
    const QString mode = config_->GetParamValue(kMode, component);
    // Both radios point at the same node and differ only in Value, the mode text each one stands
    // for.
    Bind(current_, {kMode, component}, 0, kCurrentMode);
    Bind(voltage_, {kMode, component}, 0, kVoltageMode);
    // Each parameter is bound twice, once per panel, so an edit in either panel refers to the same
    // project value. The loop index ties cache_, both edit arrays and kSourceParams together.
    for (size_t i = 0; i < kSourceParams.size(); ++i) {
        cache_[i] = config_->GetParamValue(kSourceParams[i], component);
        Bind(currentEdits_[i], {kSourceParams[i], component}, 1);
        Bind(voltageEdits_[i], {kSourceParams[i], component}, 1);
    }
    // Only the panel of the stored mode receives the texts. A mode that matches neither name
    // leaves both panels and both radios as they were.
    if (mode == kCurrentMode) {
        ShowCache(currentEdits_);
        current_->setChecked(true);
    } else if (mode == kVoltageMode) {
        ShowCache(voltageEdits_);
        voltage_->setChecked(true);
    }

    const QString origin = config_->GetParamValue(kOrigin, QString());
    // The exact channel text selects the first radio and other non-empty text selects the ideal
    // circuit. With no stored origin neither radio is touched. Unlike the source values, the
    // origin is read and bound without a component name.
    if (origin == kChannelFile)
        fromChannel_->setChecked(true);
    else if (!origin.isEmpty())
        ideal_->setChecked(true);
    Bind(fromChannel_, {kOrigin, QString()}, 0, kChannelFile);
    Bind(ideal_, {kOrigin, QString()}, 0, kSynthesis);
}

void CircuitTab::refreshSourceValues() {
    const QString component = dialog_->componentName();
    for (size_t i = 0; i < kSourceParams.size(); ++i)
        cache_[i] = config_->GetParamValue(kSourceParams[i], component);
}

void CircuitTab::ShowCache(const PanelEdits& edits) {
    for (size_t i = 0; i < edits.size(); ++i) edits[i]->setText(cache_[i]);
}

// Switching sources sends toggled(false) from one radio and toggled(true) from the other. Acting
// only on true lets the newly checked side set the state of both panels, whatever order the two
// signals arrive in.
void CircuitTab::enableCurrentSource(bool enable) {
    if (!enable) return;
    setChildWidgetsEnabled(currentPanel_, true);
    setChildWidgetsEnabled(voltagePanel_, false);
    // Read again before showing, so the panel displays what the project holds now, including
    // values saved from the other panel since the load, and not the texts cached earlier.
    refreshSourceValues();
    ShowCache(currentEdits_);
}

void CircuitTab::enableVoltageSource(bool enable) {
    if (!enable) return;
    setChildWidgetsEnabled(voltagePanel_, true);
    setChildWidgetsEnabled(currentPanel_, false);
    refreshSourceValues();
    ShowCache(voltageEdits_);
}

// Connected to fromChannel_ alone: since the two origin radios are exclusive, choosing the ideal
// circuit arrives here as false and enables the source group.
void CircuitTab::enableTrFile(bool enable) {
    setChildWidgetsEnabled(group_, !enable);
}
