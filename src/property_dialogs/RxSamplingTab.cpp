/*
 * Lets the user pick a sampling method and, by radio button, the sampling engine setting that goes
 * with it. Each radio carries the setting's text in its "Value" property, and the handlers keep
 * that property in step with the ratio combos and the method before calling WriteBack(). Loading
 * goes the other way: the stored text picks the radio, and text that matches no known name is
 * parsed as a search range in UI. The method also decides which controls are visible.
 */
#include "property_dialogs/RxSamplingTab.h"

#include "framework/Configuration.h"
#include "property_dialogs/LineEdit.h"
#include "property_dialogs/PropertyDialog.h"
#include "property_dialogs/RadioButton.h"
#include "property_dialogs/ReceiverBinding.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace harlo::rx;

namespace {

constexpr int kMethod = 140;
constexpr int kEngine = 141;
const QString kShowAdv = QStringLiteral("Show adv. options");
const QString kHideAdv = QStringLiteral("Hide adv. options");

}  // namespace

// No parent is passed to the widget base, so the tab belongs to nobody until a container adopts
// it.
CDRTab::CDRTab(std::shared_ptr<harlo::Logger> logger, PropertyDialog* dialog)
    : harlo::LoggableObject(std::move(logger)),
      config_(Configuration::instance()),
      dialog_(dialog) {
    method_ = new QComboBox;
    uneqRatio_ = new QComboBox;
    psaRatio_ = new QComboBox;
    peak_ = new RadioButton(tr("Peak of pulse response"));
    alexander_ = new RadioButton(tr("Alexandar Bang-Bang"));
    mmb_ = new RadioButton(tr("Muller-Mueller Type B"));
    advanced_ = new QPushButton(kShowAdv);
    advanced_->setObjectName(QStringLiteral("RX Sampling Analytical Options"));
    advanced_->setCheckable(true);
    rangeLabel_ = new QLabel(tr("Searching Range:"));
    min_ = new LineEdit;
    step_ = new LineEdit;
    max_ = new LineEdit;
    min_->setObjectName(QStringLiteral("Search Range Min"));
    step_->setObjectName(QStringLiteral("Search Range Step"));
    max_->setObjectName(QStringLiteral("Search Range Max"));
    eyeCentre_ = new RadioButton(tr("Center of alternating data eye"));
    psa_ = new RadioButton(tr("Muller-Mueller CDR w/ PSA"));
    zeroPrecursor_ = new RadioButton(tr("Muller-Mueller CDR (zero first precursor)"));
    unequalized_ = new RadioButton(tr("Unequalized - Muller-Mueller CDR"));

    // Starting values only. Loading, the method and the ratio combos replace some of them later;
    // the "2" endings match the first item of each ratio combo, which is current after addItems().
    const std::pair<RadioButton*, const char*> values[] = {
        {eyeCentre_, "[0]"}, {zeroPrecursor_, "EQ_MM"},
        {psa_, "PSA_2"},     {unequalized_, "UNEQ_MM_2"},
        {peak_, "prpeak"},   {alexander_, "Alexander_BB"},
        {mmb_, "MMB"}};
    for (const auto& [radio, value] : values) {
        radio->setProperty("Type", 0);
        radio->setProperty("Value", QString::fromLatin1(value));
    }
    // The three edits together form one setting, so each lists all three, itself included. The
    // order min, step, max with ":" between them matches the min:step:max text built in
    // LoadEyeCentreRange().
    const QVariantList friends{QVariant::fromValue<QObject*>(min_),
                               QVariant::fromValue<QObject*>(step_),
                               QVariant::fromValue<QObject*>(max_)};
    for (LineEdit* edit : {min_, step_, max_}) {
        edit->setProperty("Type", 1);
        edit->setProperty("ConcatenateWidgetValuesWith", QStringLiteral(":"));
        edit->setProperty("FriendsList", friends);
        edit->setProperty("UIUnits", true);
    }
    {
        const QSignalBlocker a(psaRatio_), b(uneqRatio_);
        psaRatio_->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        uneqRatio_->addItems({QStringLiteral("2"), QStringLiteral("4")});
    }

    auto* outer = new QGridLayout(this);
    outer->addWidget(new QLabel(tr("Sampling Method")), 0, 0);
    outer->addWidget(method_, 0, 1);
    auto* box = new QGroupBox;
    outer->addWidget(box, 1, 0, 1, 5);
    outer->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    auto* grid = new QGridLayout(box);
    grid->addWidget(eyeCentre_, 0, 0, 1, 5);
    grid->addWidget(rangeLabel_, 1, 2);
    grid->addWidget(min_, 1, 3);
    grid->addWidget(step_, 1, 4);
    grid->addWidget(max_, 1, 5);
    grid->addWidget(zeroPrecursor_, 2, 0, 1, 5);
    grid->addWidget(psa_, 3, 0, 1, 5);
    grid->addWidget(psaRatio_, 4, 1);
    grid->addWidget(unequalized_, 5, 0, 1, 5);
    grid->addWidget(uneqRatio_, 6, 1);
    grid->addWidget(peak_, 7, 0, 1, 3);
    grid->addWidget(alexander_, 8, 0, 1, 3);
    grid->addWidget(mmb_, 9, 0, 1, 3);
    grid->addWidget(advanced_, 10, 4);

    // An index of -1 yields an empty text, which samplingEngineChanged() handles like
    // "analytical".
    connect(method_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { samplingEngineChanged(method_->itemText(index)); });
    connect(advanced_, &QPushButton::toggled, this, &CDRTab::showHideAdvOptions);
    connect(uneqRatio_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { ratioChanged(uneqRatio_->itemText(index)); });
    connect(psaRatio_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { mmCdrWPsaChanged(psaRatio_->itemText(index)); });
    // clicked comes from the user and not from setChecked(), so loading does not run these two
    // slots and has to enable the right ratio combo itself.
    connect(psa_, &QRadioButton::clicked, this, &CDRTab::mmCdrWPsaClicked);
    connect(unequalized_, &QRadioButton::clicked, this, &CDRTab::unequalizedClicked);
    // The button starts unchecked and emits no toggled signal, so the hidden state is applied by
    // hand. It has to precede loading: this call hides alexander_, which the empirical method
    // needs shown.
    showHideAdvOptions(false);
    loadFromProject();
}

CDRTab::~CDRTab() = default;

void CDRTab::loadFromProject() {
    const QString component = dialog_->componentName();
    for (LineEdit* edit : {min_, step_, max_}) edit->clear();

    Bind(method_, kMethod, component, 5);
    const QString method = Read(kMethod, component);
    {
        // Without the blocker, refilling the list would make its first item current, and
        // samplingEngineChanged() would write that back over the stored method. The index of -1
        // leaves the combo with no selection until the stored method is looked up.
        const QSignalBlocker blocker(method_);
        method_->clear();
        method_->addItems(config_->ParamValueList(kMethod, component));
        method_->setCurrentIndex(-1);
    }
    method_->setCurrentIndex(FindFull(method_, method));
    // If the stored method is not found and the index stays at -1, no signal fires, so the direct
    // call makes sure visibility follows the stored text.
    samplingEngineChanged(method);

    for (LineEdit* edit : {min_, step_, max_}) Bind(edit, kEngine, component, 1);
    QString value = Read(kEngine, component);
    // This alias is translated only in the local copy. The custom MMB form below is also written
    // to the project as "MMB".
    value.replace(QStringLiteral("BB_SampPhase"), QStringLiteral("Alexander_BB"));
    static const QRegularExpression custom(QStringLiteral("CUSTOM\\s*=.*MMB.m"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (custom.match(value).hasMatch()) {
        value = QStringLiteral("MMB");
        config_->SetParamValue(value, kEngine, component, -1);
    }
    for (RadioButton* radio :
         {eyeCentre_, zeroPrecursor_, psa_, unequalized_, peak_, alexander_, mmb_})
        Bind(radio, kEngine, component, 0);

    if (value == QLatin1String("EQ_MM") || value == QLatin1String("zeroFirstPrecursor")) {
        // The radio takes over the stored spelling, so a project holding "zeroFirstPrecursor" does
        // not have it swapped for "EQ_MM" in the property.
        zeroPrecursor_->setProperty("Value", value);
        zeroPrecursor_->setChecked(true);
    } else if (value == QLatin1String("UNEQ_MM_2") || value == QLatin1String("UNEQ_MM_4")) {
        unequalized_->setChecked(true);
        // The last character is the ratio: "UNEQ_MM_4" gives "4". If that changes the combo,
        // ratioChanged() runs and updates the radio's "Value"; if the ratio is already current,
        // the property already matches.
        uneqRatio_->setCurrentText(value.right(1));
        uneqRatio_->setEnabled(true);
        psaRatio_->setEnabled(false);
    } else if (value == QLatin1String("Alexander_BB") ||
               value == QLatin1String("BB_EmpSampPhase")) {
        alexander_->setProperty("Value", value);
        alexander_->setChecked(true);
    } else if (value == QLatin1String("PSA_2") || value == QLatin1String("PSA_3") ||
               value == QLatin1String("PSA_4")) {
        psa_->setProperty("Value", value);
        psa_->setChecked(true);
        psaRatio_->setCurrentText(value.right(1));
        uneqRatio_->setEnabled(false);
        psaRatio_->setEnabled(true);
    } else if (value == QLatin1String("MMB")) {
        mmb_->setChecked(true);
    } else if (value == QLatin1String("prpeak")) {
        peak_->setChecked(true);
    } else if (!value.isEmpty()) {
        // An empty value reaches none of the branches: the range edits stay cleared and no radio
        // is newly checked.
        LoadEyeCentreRange(value);
    }
}

void CDRTab::LoadEyeCentreRange(const QString& stored) {
    QString value = stored;
    // Only a trailing "*UI" is dropped, then all brackets. "[-0.1:0.05:0.1]*UI" becomes
    // "-0.1:0.05:0.1" and splits into three parts; semicolons, commas and spaces separate as well.
    value.remove(QRegularExpression(QStringLiteral("\\s*\\*\\s*UI\\s*$")));
    value.remove(QRegularExpression(QStringLiteral("[\\[\\]]")));
    const QStringList parts =
        value.split(QRegularExpression(QStringLiteral("[;:, ]")), Qt::SkipEmptyParts);
    const QString ui = QStringLiteral("*UI");
    if (parts.size() == 1) {
        min_->setText(parts[0] + ui);
    } else if (parts.size() == 2) {
        // Two parts are the ends of a range with a step of 0: "[-0.2:0.2]" ends up as
        // "[-0.2:0:0.2]*UI".
        min_->setText(parts[0] + ui);
        step_->setText(QStringLiteral("0"));
        max_->setText(parts[1] + ui);
    } else if (parts.size() == 3) {
        min_->setText(parts[0] + ui);
        step_->setText(parts[1] + ui);
        max_->setText(parts[2] + ui);
    } else {
        // Reached with no parts at all, as for "[]", or with more than three. The default range
        // then replaces the stored one in the edits.
        min_->setText(QStringLiteral("-0.4*UI"));
        step_->setText(QStringLiteral("0.05*UI"));
        max_->setText(QStringLiteral("0.4*UI"));
    }
    notifyOwningPropertyDialog(max_);
    eyeCentre_->setChecked(true);
    QString joined = QStringLiteral("[%1:%2:%3]").arg(min_->text(), step_->text(), max_->text());
    // The edits carry "*UI" on each number, but the setting has it once at the end, so it is
    // removed everywhere and appended again. A stored "[0]" leaves step and max empty and gives
    // "[0::]*UI", which the pattern below shortens to "[0]*UI".
    joined.remove(ui);
    joined += ui;
    joined.replace(QRegularExpression(QStringLiteral("\\[0*\\:\\:\\]")), QStringLiteral("[0]"));
    eyeCentre_->setProperty("Value", joined);
}

void CDRTab::samplingEngineChanged(const QString& text) {
    // The button's caption serves as the state of the advanced options, so it must only ever hold
    // one of the two constants. A text that is none of the known methods changes nothing.
    const bool advanced = advanced_->text() == kHideAdv;
    if (text == QLatin1String("analytical") || text.isEmpty()) {
        // Set before the write-back, so that a checked Alexander radio is written with the name
        // used by this method; the empirical branch uses "BB_EmpSampPhase" instead.
        alexander_->setProperty("Value", QStringLiteral("Alexander_BB"));
        advanced_->show();
        eyeCentre_->show();
        psa_->hide();
        psaRatio_->hide();
        WriteBack(method_);
        if (alexander_->isChecked())
            WriteBack(alexander_);
        else if (mmb_->isChecked())
            WriteBack(mmb_);
        // These follow the advanced switch, whereas eyeCentre_ is shown in either case.
        // zeroPrecursor_, unequalized_ and uneqRatio_ are not touched in any branch and stay
        // available for all three methods.
        for (QWidget* w : std::initializer_list<QWidget*>{alexander_, mmb_, peak_, rangeLabel_,
                                                          min_, step_, max_})
            w->setVisible(advanced);
    } else if (text == QLatin1String("empirical")) {
        alexander_->setProperty("Value", QStringLiteral("BB_EmpSampPhase"));
        for (QWidget* w : std::initializer_list<QWidget*>{eyeCentre_, mmb_, peak_, advanced_,
                                                          rangeLabel_, min_, step_, max_})
            w->hide();
        alexander_->show();
        psa_->show();
        psaRatio_->show();
        WriteBack(method_);
        if (alexander_->isChecked()) WriteBack(alexander_);
    } else if (text == QLatin1String("hybrid")) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 eyeCentre_, alexander_, mmb_, peak_, advanced_, rangeLabel_, min_, step_, max_})
            w->hide();
        psa_->show();
        psaRatio_->show();
        WriteBack(method_);
    }
}

void CDRTab::showHideAdvOptions(bool toggle) {
    advanced_->setText(toggle ? kHideAdv : kShowAdv);
    for (QWidget* w :
         std::initializer_list<QWidget*>{alexander_, peak_, rangeLabel_, min_, step_, max_})
        w->setVisible(toggle);
    // Needs its own test because the MMB choice is offered only with the analytical method.
    mmb_->setVisible(toggle && method_->currentText() == QLatin1String("analytical"));
}

void CDRTab::ratioChanged(const QString& text) {
    unequalized_->setProperty("Value", QStringLiteral("UNEQ_MM_") + text);
    // With another radio checked, a new ratio is only remembered in the property: "4" prepares
    // "UNEQ_MM_4" and writes nothing.
    if (unequalized_->isChecked()) WriteBack(unequalized_);
}

void CDRTab::mmCdrWPsaChanged(const QString& text) {
    psa_->setProperty("Value", QStringLiteral("PSA_") + text);
    if (psa_->isChecked()) WriteBack(psa_);
}

void CDRTab::mmCdrWPsaClicked(bool clicked) {
    if (!clicked) return;
    // The ratio combo has not changed, so its signal will not fire. Calling the handler directly
    // refreshes the value and writes it, since the radio is already checked when clicked arrives.
    mmCdrWPsaChanged(psaRatio_->currentText());
    uneqRatio_->setEnabled(false);
    psaRatio_->setEnabled(true);
}

void CDRTab::unequalizedClicked(bool clicked) {
    if (!clicked) return;
    ratioChanged(uneqRatio_->currentText());
    // The counterpart of mmCdrWPsaClicked(): after either click, just the combo belonging to the
    // chosen radio accepts input.
    uneqRatio_->setEnabled(true);
    psaRatio_->setEnabled(false);
}
