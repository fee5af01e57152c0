/*
 * Lets the user edit the electrical settings of a physical line as plain text entries, with a
 * label beside each roughness level that shows the sphere text worked out from it. The constructor
 * builds the form and then loads it from the "Electricals" and "Settings" sections of the dialog's
 * definition document. Edits stay in the widgets until applyChanges() writes them back, with
 * variables registered on the way. Roughness entries and their labels are paired by position, and
 * that position is also the place of the level in the stored list.
 */
#include "channel_builder/component_dialog/ElectricalsTab.h"

#include "channel_builder/TlineDefinition.h"
#include "channel_builder/component_dialog/ComponentPropertyDlg.h"
#include "framework/RunPreparation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ElectricalsTab::ElectricalsTab(ComponentPropertyDlg* dialog) : dialog_(dialog) {
    auto* grid = new QGridLayout;
    // Each row points at the member that will hold its entry, so the loop below creates the widget
    // and sets the member in one step. A new single entry needs a line here besides its load and
    // store.
    struct Row {
        const char* label;
        const char* tip;
        QLineEdit** entry;
        const char* unit;
    };
    const Row rows[] = {
        {"Dielectric reference frequency:",
         "Reference frequency from material supplier for ER and TAND", &refFreq_, "GHz"},
        {"Frequency for Loss\\inch:", nullptr, &lossFreq_, "GHz"},
        {"Frequency for Impedance calc:", "1GHz is recommended to align with coupon measurement",
         &impedanceFreq_, "GHz"},
        {"Conductivity", nullptr, &conductivity_, "S"},
    };
    int r = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(tr(row.label));
        if (row.tip) label->setToolTip(tr(row.tip));
        *row.entry = new QLineEdit;
        grid->addWidget(label, r, 0);
        grid->addWidget(*row.entry, r, 1);
        grid->addWidget(new QLabel(tr(row.unit)), r, 2);
        ++r;
    }
    // The order matters: the first label belongs to the first stored level, and so on. Changing it
    // would show levels under the wrong surface.
    const char* surfaces[cb_data::kRoughnessSurfaces] = {
        "Bottom Surface roughness level:", "Top Surface roughness level:",
        "Left & Right Surface roughness level:", "Bottom Plane Surface roughness level:",
        "Top Plane Surface roughness level:"};
    for (const char* surface : surfaces) {
        auto* entry = new QLineEdit;
        auto* sphere = new QLabel;
        // Both lists grow together, so one index finds an entry and its label.
        roughness_ << entry;
        spheres_ << sphere;
        grid->addWidget(new QLabel(tr(surface)), r, 0);
        grid->addWidget(entry, r, 1);
        grid->addWidget(sphere, r, 2);
        // The lambda keeps its own pair of widgets, so one slot serves all surfaces.
        connect(entry, &QLineEdit::editingFinished, this,
                [this, entry, sphere] { surfaceRoughnessEdited(entry, sphere); });
        ++r;
    }
    auto* note = new QLabel(
        tr("Note: set roughness to -14.5 for no-roughness model, -10 or -5 for HVLP "
           "ultra-low-loss stripline,0 for low-loss stripline, 5 for mid-loss stripline and 10 "
           "for mid- and low-loss microstrip. See documentation for additional otions."));
    note->setWordWrap(true);
    grid->addWidget(note, r, 0, 3, 2);
    // The last column takes the spare width, which keeps the labels and entries together.
    grid->setColumnStretch(grid->columnCount() - 1, 100);

    // The grid keeps to the top left corner.
    auto* row = new QHBoxLayout;
    row->addLayout(grid);
    row->addStretch();
    auto* top = new QVBoxLayout(this);
    // The widgets were created without a parent. Adding their layout to the one installed on this
    // tab makes them its children, so Qt deletes them with it.
    top->addLayout(row);
    top->addStretch();
    // Loading comes last because it writes to every entry created above.
    loadValuesToWidgets();
}

ElectricalsTab::~ElectricalsTab() = default;

// Gives a null element if the dialog is gone or the section is missing. Qt lets callers go on with
// it: reading an attribute gives an empty string and setting one does nothing.
QDomElement ElectricalsTab::Section(const char* name) const {
    if (!dialog_) return {};
    return dialog_->definitionDocument().documentElement().firstChildElement(
        QString::fromLatin1(name));
}

void ElectricalsTab::loadValuesToWidgets() {
    const QDomElement electricals = Section("Electricals");
    const QDomElement settings = Section("Settings");
    refFreq_->setText(electricals.attribute(QStringLiteral("ref_freq")));
    conductivity_->setText(electricals.attribute(QStringLiteral("conductivity")));
    impedanceFreq_->setText(settings.attribute(QStringLiteral("freq_for_impedance")));
    lossFreq_->setText(settings.attribute(QStringLiteral("freq_for_loss_per_inch")));
    const QStringList levels = cb_data::RoughnessLevels(
        dialog_ ? dialog_->definitionDocument().documentElement() : QDomElement());
    for (int i = 0; i < roughness_.size(); ++i) {
        // value() gives an empty string past the end, so a definition with fewer levels leaves the
        // remaining entries empty.
        roughness_[i]->setText(levels.value(i));
        // setText() does not emit editingFinished, so the label has to be refreshed by hand.
        surfaceRoughnessEdited(roughness_[i], spheres_[i]);
    }
}

bool ElectricalsTab::applyChanges() {
    if (!dialog_) return false;
    QDomElement root = dialog_->definitionDocument().documentElement();
    QDomElement electricals = Section("Electricals");
    QDomElement settings = Section("Settings");
    // What is stored is the text that askRegisterVariables() returns, not the raw entry. A
    // QDomElement is a handle to a shared node, so setting the attribute changes the dialog's
    // document itself.
    const auto store = [this](QDomElement& element, const char* name, const QLineEdit* entry) {
        element.setAttribute(QString::fromLatin1(name),
                             harlo::askRegisterVariables(entry->text(), this));
    };
    store(electricals, "ref_freq", refFreq_);
    store(settings, "freq_for_impedance", impedanceFreq_);
    store(electricals, "conductivity", conductivity_);
    QStringList levels;
    // The levels are collected in the order of the entries, the same order loadValuesToWidgets()
    // reads them in.
    for (const QLineEdit* entry : roughness_)
        levels << harlo::askRegisterVariables(entry->text(), this);
    if (!root.isNull()) cb_data::WriteRoughnessLevels(root, levels);
    store(settings, "freq_for_loss_per_inch", lossFreq_);
    return true;
}

// There is nothing to undo, because the document is changed only by applyChanges().
void ElectricalsTab::cancelChanges() {}

void ElectricalsTab::surfaceRoughnessEdited(const QLineEdit* src_le, QLabel* dest_lbl) {
    if (src_le && dest_lbl) dest_lbl->setText(cb_data::SphereLabelText(src_le->text()));
}
