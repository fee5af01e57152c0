/*
 * Builds the stack-up form of a transmission line and moves its text between the widgets and the
 * Stackup, Traces and Settings sections of the dialog's definition document. Construction lays out
 * the widgets for the first design, connects the design combo and then loads the stored values. A
 * change of design goes through onStackUpDesignChanged() to ShowDesign(), which swaps labels and
 * visible entries and refills part of the form. The top layer row is shared: it edits solder-mask
 * attributes for a microstrip and prepreg attributes for the other designs, so loading and
 * applying must choose the same set.
 */
#include "channel_builder/component_dialog/StackUpTab.h"

#include "channel_builder/TlineDefinition.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "channel_builder/component_dialog/TlinePictures.h"
#include "framework/RunPreparation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QLabel* Header(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString Attribute(const QDomElement& element, const char* name) {
    return element.attribute(QString::fromLatin1(name));
}

}  // namespace

StackUpTab::StackUpTab(ChannelComponent* component, ComponentPropertyDlg* dialog)
    : component_(component), dialog_(dialog) {
    // The resources have to be registered before the first QPixmap below is made from a picture
    // path, or that pixmap would be empty.
    cb_dialog::InitTlinePictures();
    auto* top = new QVBoxLayout(this);

    // Combo positions equal positions in the design table; loadValuesToWidgets() passes a table
    // index straight to setCurrentIndex().
    designCombo_ = new QComboBox;
    for (int i = 0; i < cb_data::kStackupDesignCount; ++i)
        designCombo_->addItem(QString::fromLatin1(cb_data::StackupDesignAt(i).text));
    auto* designRow = new QHBoxLayout;
    designRow->addWidget(new QLabel(tr("Stackup design:")));
    designRow->addWidget(designCombo_, 1, Qt::AlignLeft);
    top->addLayout(designRow);

    auto* layers = new QGridLayout;
    layers->addWidget(Header(tr("height")), 0, 1);
    layers->addWidget(Header(tr("ER")), 0, 2);
    layers->addWidget(Header(tr("TanD")), 0, 3);
    upperLayerLabel_ = new QLabel(tr("h2(prepreg)"));
    lowerLayerLabel_ = new QLabel(tr("h1(core)"));
    // Addresses of the member pointers, so that the loop below can create the nine entries and
    // store them in their members. Captions take grid row 0 and column 0, hence the + 1 when an
    // entry is placed.
    QLineEdit** rows[3][3] = {{&layerHeight_, &layerEr_, &layerTand_},
                              {&traceHeight_, &traceEr_, &traceTand_},
                              {&coreHeight_, &coreEr_, &coreTand_}};
    QLabel* rowLabels[3] = {upperLayerLabel_, new QLabel(tr("Trace")), lowerLayerLabel_};
    for (int r = 0; r < 3; ++r) {
        layers->addWidget(rowLabels[r], r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            *rows[r][c] = new QLineEdit;
            layers->addWidget(*rows[r][c], r + 1, c + 1);
        }
    }
    auto* conductor = new QGridLayout;
    conductor->addWidget(Header(tr("Conductor")), 0, 0, 1, 4);
    offsetHeader_ = Header(tr("Offset"));
    QLabel* headers[5] = {Header(tr("TW")), Header(tr("TS")), Header(tr("D")),
                          Header(tr("Etch Factor (ef)")), offsetHeader_};
    QLineEdit** entries[5] = {&tw_, &ts_, &d_, &etchFactor_, &offset_};
    for (int c = 0; c < 5; ++c) {
        *entries[c] = new QLineEdit;
        conductor->addWidget(headers[c], 1, c);
        conductor->addWidget(*entries[c], 2, c);
    }
    conductor->setRowStretch(3, 1);
    auto* grids = new QHBoxLayout;
    grids->addLayout(layers);
    grids->addLayout(conductor);
    top->addLayout(grids);

    platingLabel_ = new QLabel(tr("Plating Thickness"));
    plating_ = new QLineEdit;
    auto* platingRow = new QHBoxLayout;
    platingRow->addWidget(platingLabel_);
    platingRow->addWidget(plating_);
    platingRow->addStretch();
    top->addLayout(platingRow);

    maskAboveLabel_ = new QLabel(tr("Solder Mask on Top Of Trace"));
    maskAboveLabel_->setToolTip(tr("Recommend 0.5 unless specific data available"));
    maskAbove_ = new QLineEdit;
    upperCoeffLabel_ = new QLabel(tr("Conformal Solder Mask Upper Coefficient"));
    upperCoeff_ = new QLineEdit;
    lowerCoeffLabel_ = new QLabel(tr("Conformal Solder Mask Lower Coefficient"));
    lowerCoeff_ = new QLineEdit;
    // Three long labels share one row: they wrap rather than squeeze their entries.
    for (QLabel* label : {maskAboveLabel_, upperCoeffLabel_, lowerCoeffLabel_})
        label->setWordWrap(true);
    for (QLineEdit* entry : {maskAbove_, upperCoeff_, lowerCoeff_}) {
        entry->setMinimumWidth(60);
        entry->setMaximumWidth(90);
    }
    auto* maskRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(maskAboveLabel_), static_cast<QWidget*>(maskAbove_),
                       static_cast<QWidget*>(upperCoeffLabel_), static_cast<QWidget*>(upperCoeff_),
                       static_cast<QWidget*>(lowerCoeffLabel_), static_cast<QWidget*>(lowerCoeff_)})
        maskRow->addWidget(w);
    maskRow->addStretch();
    top->addLayout(maskRow);

    unitsCombo_ = new QComboBox;
    unitsCombo_->addItems({QStringLiteral("mil"), QStringLiteral("um")});
    auto* unitsRow = new QHBoxLayout;
    unitsRow->addWidget(new QLabel(tr("Stackup Units: ")));
    unitsRow->addWidget(unitsCombo_, 1, Qt::AlignLeft);
    top->addLayout(unitsRow);

    pictureLabel_ = new QLabel;
    pictureLabel_->setAlignment(Qt::AlignCenter);
    pictureLabel_->setPixmap(QPixmap(QString::fromLatin1(cb_data::StackupDesignAt(0).picture)));
    top->addWidget(pictureLabel_, 2, Qt::AlignCenter);

    // The entries of "Stripline differential", the design shown first.
    designCombo_->setCurrentIndex(0);
    unitsCombo_->setCurrentIndex(0);
    // Hidden explicitly, so they stay hidden when the tab itself is shown; ShowDesign() brings
    // back the ones that the chosen design uses.
    for (QWidget* w : {static_cast<QWidget*>(offsetHeader_), static_cast<QWidget*>(offset_),
                       static_cast<QWidget*>(platingLabel_), static_cast<QWidget*>(plating_),
                       static_cast<QWidget*>(maskAboveLabel_), static_cast<QWidget*>(maskAbove_),
                       static_cast<QWidget*>(upperCoeffLabel_), static_cast<QWidget*>(upperCoeff_),
                       static_cast<QWidget*>(lowerCoeffLabel_), static_cast<QWidget*>(lowerCoeff_)})
        w->hide();
    // Connected after the initial setCurrentIndex(), so building the form does not run the
    // handler. The load below may do so, when the stored design is not the one at index 0.
    connect(designCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onStackUpDesignChanged(designCombo_->itemText(index)); });
    loadValuesToWidgets();
}

StackUpTab::~StackUpTab() = default;

// The returned element shares its node with the document, so attributes set on it change the
// document. Without a dialog or such a section the result is a null element: reading it gives
// empty text and setting an attribute on it does nothing.
QDomElement StackUpTab::Section(const char* name) const {
    if (!dialog_) return {};
    return dialog_->definitionDocument().documentElement().firstChildElement(
        QString::fromLatin1(name));
}

// Fills the shared top row from the attributes that fit the design: sm_beside, sm_er and sm_tand
// for a microstrip, prepreg_h, prepreg_er and prepreg_tand otherwise.
void StackUpTab::FillLayerRow(bool microstrip) {
    const QDomElement stackup = Section("Stackup");
    layerHeight_->setText(Attribute(stackup, microstrip ? "sm_beside" : "prepreg_h"));
    layerEr_->setText(Attribute(stackup, microstrip ? "sm_er" : "prepreg_er"));
    layerTand_->setText(Attribute(stackup, microstrip ? "sm_tand" : "prepreg_tand"));
}

// Turns the combo text into a design index. Text that contains "Microstrip" counts as index 1
// whatever else it says, and text that matches no design leaves the form as it is.
void StackUpTab::onStackUpDesignChanged(const QString& design) {
    int index = -1;
    if (design == QLatin1String(cb_data::StackupDesignAt(0).text))
        index = 0;
    else if (design.contains(QLatin1String("Microstrip")))
        index = 1;
    else if (design == QLatin1String(cb_data::StackupDesignAt(2).text) ||
             design == QLatin1String(cb_data::StackupDesignAt(3).text))
        index = cb_data::StackupDesignIndexOfText(design);
    if (index >= 0) ShowDesign(index);
}

void StackUpTab::ShowDesign(int index) {
    const cb_data::StackupDesign& design = cb_data::StackupDesignAt(index);
    const bool microstrip = index == 1;
    const bool dualStripline = index >= 2;
    // The badge must point to a string; an empty one means that the component keeps its present
    // icon. The icon changes with the choice, ahead of applyChanges().
    if (component_ && *design.badge)
        component_->setModelPropertyIcon(QString::fromLatin1(design.badge));
    pictureLabel_->setPixmap(QPixmap(QString::fromLatin1(design.picture)));
    // Hiding keeps the text, so the trace ER and TanD come back unchanged when the user returns to
    // a stripline design.
    traceEr_->setVisible(!microstrip);
    traceTand_->setVisible(!microstrip);
    upperLayerLabel_->setText(microstrip ? tr("Solder Mask") : tr("h2(prepreg)"));
    lowerLayerLabel_->setText(microstrip ? tr("h1") : tr("h1(core)"));
    offsetHeader_->setVisible(dualStripline);
    offset_->setVisible(dualStripline);
    for (QWidget* w : {static_cast<QWidget*>(platingLabel_), static_cast<QWidget*>(plating_),
                       static_cast<QWidget*>(maskAboveLabel_), static_cast<QWidget*>(maskAbove_),
                       static_cast<QWidget*>(upperCoeffLabel_), static_cast<QWidget*>(upperCoeff_),
                       static_cast<QWidget*>(lowerCoeffLabel_), static_cast<QWidget*>(lowerCoeff_)})
        w->setVisible(microstrip);
    // Switching designs shows what the document holds, not what was typed before.
    const QDomElement stackup = Section("Stackup");
    // The top row must be refilled because its attributes differ between the kinds of design. Core
    // values, trace ER and TanD, TW, TS, D and etch factor are left alone, so text typed there
    // survives the switch.
    FillLayerRow(microstrip);
    traceHeight_->setText(Attribute(stackup, "trace_height"));
    if (microstrip) {
        plating_->setText(Attribute(stackup, "plating_height"));
        maskAbove_->setText(Attribute(stackup, "sm_above"));
    }
    if (dualStripline) offset_->setText(Attribute(Section("Traces"), "dsl_offset"));
}

// Fills the form from the document. The design comes before most of the plain entries, because
// choosing it can run ShowDesign(), and that sets some of the same entries.
void StackUpTab::loadValuesToWidgets() {
    const QDomElement stackup = Section("Stackup");
    const QDomElement traces = Section("Traces");
    const QDomElement settings = Section("Settings");
    etchFactor_->setText(Attribute(traces, "etch_factor"));
    offset_->setText(Attribute(traces, "dsl_offset"));
    const int design = cb_data::StackupDesignIndexOfType(Attribute(stackup, "stackup_type"));
    // A negative index means that the stored type matched no design; the combo and the top row
    // then stay as they were.
    if (design >= 0) {
        // setCurrentIndex() emits nothing when the index stays the same, for instance 0 on the
        // first load, and ShowDesign() then does not run; the top row is therefore filled here as
        // well.
        FillLayerRow(design == 1);
        designCombo_->setCurrentIndex(design);
    }
    maskAbove_->setText(Attribute(stackup, "sm_above"));
    traceHeight_->setText(Attribute(stackup, "trace_height"));
    plating_->setText(Attribute(stackup, "plating_height"));
    traceEr_->setText(Attribute(stackup, "trace_er"));
    traceTand_->setText(Attribute(stackup, "trace_tand"));
    coreHeight_->setText(Attribute(stackup, "core_h"));
    coreEr_->setText(Attribute(stackup, "core_er"));
    coreTand_->setText(Attribute(stackup, "core_tand"));
    tw_->setText(Attribute(traces, "TW"));
    ts_->setText(Attribute(traces, "TS"));
    d_->setText(Attribute(traces, "D"));
    upperCoeff_->setText(Attribute(settings, "solder_mask_upper_coeff"));
    lowerCoeff_->setText(Attribute(settings, "solder_mask_lower_coeff"));
    // Units other than "um", a missing value included, are shown as mil.
    unitsCombo_->setCurrentIndex(Attribute(settings, "stackup_units") == QLatin1String("um") ? 1
                                                                                             : 0);
}

// Writes the form into the three sections of the document and into the component's element. It
// fails when the dialog is gone; the text of the entries is not checked.
bool StackUpTab::applyChanges() {
    if (!dialog_) return false;
    QDomElement stackup = Section("Stackup");
    QDomElement settings = Section("Settings");
    QDomElement traces = Section("Traces");
    // A missing section is not made: its values are not written.
    const auto store = [this](QDomElement& element, const char* name, const QString& text,
                              bool offerVariables = true) {
        if (offerVariables) harlo::askRegisterVariables(text, this);
        element.setAttribute(QString::fromLatin1(name), text);
    };
    const QString design = designCombo_->currentText();
    const int index = cb_data::StackupDesignIndexOfText(design);
    // The document keeps the design's type, not the text shown in the combo; a text outside the
    // table leaves the stored type unchanged.
    if (index >= 0)
        stackup.setAttribute(QStringLiteral("stackup_type"),
                             QString::fromLatin1(cb_data::StackupDesignAt(index).type));
    const bool microstrip = design.contains(QLatin1String("Microstrip"));
    // model_property belongs to the component's own element, not to the definition document, and
    // tells just the two families apart.
    if (component_)
        component_->element().toElement().setAttribute(
            QStringLiteral("model_property"),
            microstrip ? QStringLiteral("Microstrip") : QStringLiteral("Stripline"));
    // Must mirror FillLayerRow(). Applying a microstrip leaves the stored prepreg values
    // untouched, and a stripline leaves sm_beside, sm_er and sm_tand untouched.
    store(stackup, microstrip ? "sm_beside" : "prepreg_h", layerHeight_->text());
    store(stackup, microstrip ? "sm_er" : "prepreg_er", layerEr_->text());
    store(stackup, microstrip ? "sm_tand" : "prepreg_tand", layerTand_->text());
    // Hidden entries are written too: they hold what was last loaded.
    store(stackup, "trace_height", traceHeight_->text(), false);
    store(stackup, "trace_er", traceEr_->text());
    store(stackup, "trace_tand", traceTand_->text());
    store(stackup, "core_h", coreHeight_->text());
    store(stackup, "core_er", coreEr_->text());
    store(stackup, "core_tand", coreTand_->text());
    store(traces, "TW", tw_->text());
    store(traces, "TS", ts_->text());
    store(traces, "D", d_->text());
    store(traces, "etch_factor", etchFactor_->text());
    store(traces, "dsl_offset", offset_->text());
    store(stackup, "plating_height", plating_->text());
    store(stackup, "sm_above", maskAbove_->text());
    store(settings, "stackup_units", unitsCombo_->currentText());
    store(settings, "solder_mask_upper_coeff", upperCoeff_->text());
    store(settings, "solder_mask_lower_coeff", lowerCoeff_->text());
    return true;
}

// Edits live in the widgets until applyChanges() runs, so the definition document holds nothing to
// undo.
void StackUpTab::cancelChanges() {}
