/*
 * Builds the form for the CTLE type, file and index and ties its fields to row 0 of a
 * CtleParamsModel through a QDataWidgetMapper. The model comes first, then the widgets, then the
 * mapper, because each step uses pointers set by the one before. Field edits reach the model
 * through the mapper, while a browsed file is written to it directly. The platform lock is read
 * while the form is built and again at each type change.
 */
#include "kestr/plugin/CtleParamsPanel.h"

#include "framework/Configuration.h"
#include "kestr/plugin/CtleParamsModel.h"
#include "widgets/FileDialog.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestr {

CtleParamsPanel::CtleParamsPanel(std::shared_ptr<CtleParams> params, QWidget* parent,
                                 std::shared_ptr<harlo::Logger> logger)
    : QWidget(parent), harlo::LoggableObject(std::move(logger)), params_(std::move(params)) {
    model_ = new CtleParamsModel(this, logger_, params_);
    DoLayout();
    mapper_ = new QDataWidgetMapper(this);
    mapper_->setModel(model_);
    mapper_->addMapping(fileEdit_, CtleParamsModel::kFileColumn);
    mapper_->addMapping(indexEdit_, CtleParamsModel::kIndexColumn);
    // The property name makes the mapper exchange the combo index; by default it would use the
    // combo text.
    mapper_->addMapping(typeCombo_, CtleParamsModel::kTypeColumn, "currentIndex");
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // Row 0 is loaded before the signal is connected, and a stored type equal to the current index
    // would emit no change anyway. That is why the handler is called once by hand below.
    mapper_->toFirst();
    connect(typeCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CtleParamsPanel::onCtleTypeChanged);
    // The fields follow the loaded type.
    onCtleTypeChanged(typeCombo_->currentIndex());
}

// Null params count as not locked, so the form stays editable then.
bool CtleParamsPanel::isFromPlatform() const {
    return params_ && params_->readOnly_;
}

void CtleParamsPanel::DoLayout() {
    const bool readOnly = isFromPlatform();
    auto* layout = new QVBoxLayout(this);
    if (readOnly)
        layout->addWidget(new QLabel(
            tr("CTLE data was set in the platform file, thus can't be modified."), this));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addStretch();

    grid->addWidget(new QLabel(tr("CTLE data input type"), this), 0, 0);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setProperty("name", QStringLiteral("ctle_type"));
    // Items go in by ascending type value because onCtleTypeChanged compares the combo index with
    // those values directly.
    for (int type = CtleParams::kNone; type <= CtleParams::kParamFile; ++type)
        typeCombo_->addItem(ctleTypeName(type));
    typeCombo_->setCurrentIndex(0);
    typeCombo_->setEnabled(!readOnly);
    grid->addWidget(typeCombo_, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Use .csv(e) of CTLE filter response"), this), 1, 0);
    fileEdit_ = new QLineEdit(this);
    fileEdit_->setProperty("name", QStringLiteral("ctle_file_path"));
    fileEdit_->setEnabled(!readOnly);
    grid->addWidget(fileEdit_, 1, 1);
    // A locked form has no browse button, so browseButton_ stays null there.
    if (!readOnly) {
        browseButton_ = new QPushButton(tr("Browse"), this);
        browseButton_->setProperty("name", QStringLiteral("browse_ctle_file_path"));
        browseButton_->setAutoDefault(false);
        connect(browseButton_, &QPushButton::clicked, this, &CtleParamsPanel::onBrowseCtleFile);
        grid->addWidget(browseButton_, 1, 2);
    }

    grid->addWidget(new QLabel(QStringLiteral("CTLE index"), this), 2, 0);
    indexEdit_ = new QLineEdit(this);
    indexEdit_->setProperty("name", QStringLiteral("ctle_index"));
    grid->addWidget(indexEdit_, 2, 1);
    grid->setColumnStretch(1, 1);
}

void CtleParamsPanel::onCtleTypeChanged(int index) {
    const bool editable = !isFromPlatform();
    // The index picks a column of a curve file, so kParamFile enables the file field but not this
    // one, and kNone disables both.
    indexEdit_->setEnabled(editable && index == CtleParams::kCurveFile);
    fileEdit_->setEnabled(editable && index != CtleParams::kNone);
}

void CtleParamsPanel::onBrowseCtleFile() {
    FileDialog dialog(this, QString(), QString(), QString());
    const QString chosen = dialog.getOpenFileName(
        tr("Open CTLE filter response File"), fileEdit_->text(),
        tr("*.csv *.csve"), nullptr, QFileDialog::Options(), false);
    // An empty result leaves the field and the model as they were.
    if (chosen.isEmpty()) return;
    fileEdit_->setText(QDir::toNativeSeparators(chosen));
    // Setting the text from code does not trigger the mapper's auto submit, which waits for the
    // field to lose focus, so the path is written here. mappedSection gives the column from the
    // mapping itself.
    model_->setData(model_->index(0, mapper_->mappedSection(fileEdit_)), fileEdit_->text(),
                    Qt::EditRole);
}

}  // namespace kestr
