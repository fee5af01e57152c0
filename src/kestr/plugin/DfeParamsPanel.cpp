/*
 * Builds the DFE form: a combo box for the choice and three line edits for the tap texts, mapped
 * to the one row of a DfeParamsModel. A change of the combo index from any source enables or
 * disables the edits, while a pick by the user is also written to the model at once. DoLayout must
 * run before the mappings are added, since it creates the mapped widgets.
 */
#include "kestr/plugin/DfeParamsPanel.h"

#include "kestr/plugin/DfeParamsModel.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <stdexcept>

namespace kestr {

DfeParamsPanel::DfeParamsPanel(std::shared_ptr<DfeParams> params, QWidget* parent,
                               std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent), harlo::LoggableObject(std::move(logger)), params_(std::move(params)) {
    model_ = new DfeParamsModel(this, logger_, params_);
    // Null params count as having no defaults, which disables the "Default values" entry.
    DoLayout(params_ && params_->defaultsAvailable());
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_);
    mapper_->addMapping(placementEdit_, DfeParamsModel::kLocationsColumn);
    mapper_->addMapping(boundsEdit_, DfeParamsModel::kBoundsColumn);
    mapper_->addMapping(stepsEdit_, DfeParamsModel::kStepsColumn);
    mapper_->addMapping(combo_box_type_, DfeParamsModel::kChoiceColumn, "currentIndex");
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    mapper_->toFirst();
    connect(combo_box_type_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DfeParamsPanel::onDfeChoiceChanged);
    // A pick by the user is written at once, so the edits show the texts of the new set (or
    // the mask) before anything else reads the choice.
    connect(combo_box_type_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        model_->setData(model_->index(0, DfeParamsModel::kChoiceColumn), index, Qt::EditRole);
    });
    // Step away and back so the edits follow the loaded choice.
    const int loaded = combo_box_type_->currentIndex();
    // A combo box signals only a real change of index, so setting the loaded value again would do
    // nothing. A loaded 2 goes 2, 0, 2 and a loaded 0 goes 0, 1, 0. Changes made by code do not
    // emit activated, so the lambda above does not run.
    combo_box_type_->setCurrentIndex(loaded == 0 ? 1 : 0);
    combo_box_type_->setCurrentIndex(loaded);
}

void DfeParamsPanel::DoLayout(bool defaultsAvailable) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addStretch();

    grid->addWidget(new QLabel(tr("DFE:"), this), 0, 0);
    combo_box_type_ = new QComboBox(this);
    combo_box_type_->setProperty("name", QStringLiteral("dfe_type"));
    for (int choice = DfeParams::kDefault; choice <= DfeParams::kDisabled; ++choice)
        combo_box_type_->addItem(dfeChoiceName(choice));
    combo_box_type_->setCurrentIndex(DfeParams::kDisabled);
    // The entry is disabled rather than removed, because removing it would shift the others and
    // the combo index would no longer match the choice value.
    if (!defaultsAvailable) {
        auto* items = qobject_cast<QStandardItemModel*>(combo_box_type_->model());
        // A QComboBox uses a QStandardItemModel unless given another model, so this cast fails
        // only if the model was replaced.
        if (!items)
            throw std::logic_error(
                "DfeParamsPanel::DoLayout::qobject_cast<QStandardItemModel*>(combo_box_type_->"
                "model()) can't return nullpter.");
        QStandardItem* item = items->item(DfeParams::kDefault);
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    grid->addWidget(combo_box_type_, 0, 1);

    // Each entry points at the member that receives its new line edit, so one loop creates, names
    // and places all three. Grid rows start at 1 because the combo box holds row 0.
    const struct {
        const char* label;
        const char* name;
        QLineEdit** edit;
    } rows[] = {{"Tap Placement", "dfe_tap_pacement", &placementEdit_},
                {"Tap Bounds", "dfe_tap_bounds", &boundsEdit_},
                {"Tap Steps", "dfe_tap_steps_", &stepsEdit_}};
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), this), row, 0);
        *r.edit = new QLineEdit(this);
        (*r.edit)->setProperty("name", QString::fromLatin1(r.name));
        grid->addWidget(*r.edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
}

// Only kCustom opens the edits; an index of -1, for no selection, locks them too.
void DfeParamsPanel::onDfeChoiceChanged(int index) {
    for (QLineEdit* edit : {placementEdit_, boundsEdit_, stepsEdit_})
        edit->setEnabled(index == DfeParams::kCustom);
    // If the combo box had the focus, losing it makes the auto-submitting mapper write its value
    // to the model.
    combo_box_type_->clearFocus();
}

}  // namespace kestr
