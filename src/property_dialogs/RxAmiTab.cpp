/*
 * Offers the AMI choices as one exclusive group of radio buttons and shows the model value handed
 * to it. Button texts double as component names, so selection works by comparing text, with an
 * empty name standing for the first button. A change involving "RX AMI" is announced through
 * rxAMIEnabled, but not when setSelectedComponent() makes it.
 */
#include "property_dialogs/RxAmiTab.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

RxAmiTab::RxAmiTab(const QString& kind, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    group_ = new QButtonGroup(this);
    // Must stay first: selectedComponent() recognises the disabled state by position and returns
    // an empty name for it.
    QStringList names{QStringLiteral("Disable AMI")};
    if (kind == QLatin1String("RRR"))
        names << QStringLiteral("Repeater RX");
    else
        names << QStringLiteral("RX AMI") << QStringLiteral("RX RHO");
    for (const QString& name : names) {
        auto* radio = new QRadioButton(name, this);
        group_->addButton(radio);
        layout->addWidget(radio);
    }
    group_->buttons().first()->setChecked(true);
    valueLabel_ = new QLabel(this);
    valueLabel_->setWordWrap(true);
    layout->addWidget(valueLabel_);
    layout->addStretch();
    // Connected after the initial check, so construction emits nothing. Switching from "RX AMI" to
    // "RX RHO" toggles two buttons, but the text test lets only the first through, as false.
    connect(group_, qOverload<QAbstractButton*, bool>(&QButtonGroup::buttonToggled), this,
            [this](QAbstractButton* button, bool checked) {
                if (button->text() == QLatin1String("RX AMI")) emit rxAMIEnabled(checked);
            });
}

RxAmiTab::~RxAmiTab() = default;

void RxAmiTab::setSelectedComponent(const QString& name) {
    const QString wanted = name.isEmpty() ? QStringLiteral("Disable AMI") : name;
    // Silences the group's buttonToggled, so loading a choice does not look like a user's switch.
    // A name that matches no button leaves the current choice in place.
    const QSignalBlocker blocker(group_);
    for (QAbstractButton* button : group_->buttons())
        if (button->text() == wanted) button->setChecked(true);
}

QString RxAmiTab::selectedComponent() const {
    QAbstractButton* checked = group_->checkedButton();
    if (!checked || checked == group_->buttons().first()) return {};
    return checked->text();
}

void RxAmiTab::loadFromProject(const QString& value) {
    value_ = value;
    valueLabel_->setText(value.isEmpty() ? tr("No model") : tr("Model: %1").arg(value));
}

void RxAmiTab::refreshComponent() {
    // The empty name for the disabled state maps back to "Disable AMI", so the choice survives the
    // round trip.
    setSelectedComponent(selectedComponent());
}

bool RxAmiTab::rxAmiChecked() const {
    return selectedComponent() == QLatin1String("RX AMI");
}
