/*
 * Collects the settings for batch files, previews the command lines and starts the creation of
 * batch files or the combining of results. The widgets are mapped to a KestrBatchFilesModel with
 * manual submit, so what the user enters stays in the widgets until a handler calls submit(). Both
 * action handlers take the same path: disable the button, submit, run the model's action, then
 * pass its success flag and message to presenter_. The preview reads the widgets directly and
 * leaves the model untouched.
 */
#include "kestr/plugin/KestrBatchFilesDlg.h"

#include "framework/UsageReporter.h"
#include "kestr/KestrBatchFilesModel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

namespace kestr {

namespace {

// Each %1 is replaced by the command, and the pre tag keeps the line breaks when the label renders
// the text as HTML. The file names are sample text.
const char kPreviewTemplate[] =
    "<pre>%1 Your_1st_Config_file\n%1 Your_2nd_Config_file\n...\n%1 Your_Nth_Config_file\n</pre>";

// The label, the widget and the column have no parent here. They get one when the returned layout
// is added to a layout installed on a widget, so the caller must add it.
QVBoxLayout* LabelAbove(const QString& label, QWidget* widget) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(label));
    column->addWidget(widget);
    return column;
}

}  // namespace

BatchFilesDlg::BatchFilesDlg(const QString& projectFile, const QString& converterPath,
                             const QString& outputFolder, const QString& enginePath,
                             QWidget* parent)
    : QDialog(parent),
      mapper_(new QDataWidgetMapper(this)),
      model_(new KestrBatchFilesModel(enginePath, converterPath, outputFolder, this)) {
    // The model must be set before BuildWidgets, which adds the mappings and loads the first row.
    mapper_->setModel(model_);
    BuildWidgets();
    projectEdit_->setText(QDir::toNativeSeparators(projectFile));
    // The path goes to the field and to the model, since under manual submit the field's text
    // alone would not reach the model until the first submit.
    model_->setValue(KestrBatchFilesModel::kProjectFile, QDir::toNativeSeparators(projectFile));
    // The result display is kept as a callable, which ShowResultMsg tests before use. This one
    // blocks in exec until the user closes the box, and the flag selects the information or the
    // error icon.
    presenter_ = [this](bool ok, const QString& html) {
        QMessageBox box(ok ? QMessageBox::Information : QMessageBox::Critical,
                        QStringLiteral("Batch Files Creation"), html, QMessageBox::Ok, this);
        box.exec();
    };
}

BatchFilesDlg::~BatchFilesDlg() = default;

void BatchFilesDlg::BuildWidgets() {
    auto* title = new QLabel(QStringLiteral("<big>Batch File Creation GUI</big>"));
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignCenter);
    // Created without a parent, like most widgets here; adding it to the dialog's layout gives the
    // dialog ownership.
    projectEdit_ = new QLineEdit;

    numberingCombo_ = new QComboBox;
    numberingCombo_->addItems(
        {QStringLiteral("_1"), QStringLiteral("_000001"), QStringLiteral("_00001")});
    suffixCombo_ = new QComboBox;
    suffixCombo_->addItems({QStringLiteral(".tr0"), QStringLiteral(".csv")});
    casesEdit_ = new QLineEdit;
    auto* fields = new QHBoxLayout;
    fields->addLayout(LabelAbove(QStringLiteral("File Numbering"), numberingCombo_));
    fields->addStretch();
    fields->addLayout(LabelAbove(QStringLiteral("File suffix(.tr0,.csv)"), suffixCombo_));
    fields->addStretch();
    fields->addLayout(LabelAbove(QStringLiteral("Cases to Create"), casesEdit_));

    headerEdit_ = new QPlainTextEdit;
    headerEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    headerEdit_->setMaximumHeight(110);

    auto* commandBox = new QGroupBox(QStringLiteral("Text to write for each case"));
    defaultRadio_ = new QRadioButton(QStringLiteral("KESTR <CFG FILE TO BE FILELED IN BY BATCH>"));
    // Both radio buttons end up as children of commandBox, although one sits in a nested row
    // layout. Sharing a parent makes them exclusive, so checking one clears the other without a
    // button group.
    defaultRadio_->setChecked(true);
    customRadio_ = new QRadioButton(QStringLiteral("Custom"));
    customEdit_ = new QLineEdit;
    auto* customRow = new QHBoxLayout;
    customRow->addWidget(customRadio_);
    customRow->addWidget(customEdit_);
    auto* commandLayout = new QVBoxLayout(commandBox);
    commandLayout->addWidget(defaultRadio_);
    commandLayout->addLayout(customRow);

    previewBox_ = new ClickableGroupBox(QStringLiteral("Preview (Click in Preview box to update)"));
    previewLabel_ = new QLabel;
    previewLabel_->setTextFormat(Qt::RichText);
    // The first preview uses the default command, in line with the radio button checked above.
    previewLabel_->setText(
        QString::fromLatin1(kPreviewTemplate)
            .replace(QStringLiteral("%1"), KestrBatchFilesModel::DefaultCommand().toHtmlEscaped()));
    (new QVBoxLayout(previewBox_))->addWidget(previewLabel_);

    auto* createBox = new QGroupBox;
    splitSpin_ = new QSpinBox;
    // The spin box keeps the value within 1 to 64, so the model is never handed a split count of
    // zero from here.
    splitSpin_->setRange(1, 64);
    splitSpin_->setValue(1);
    splitSpin_->setFixedWidth(48);
    auto* splitRow = new QHBoxLayout;
    splitRow->addWidget(new QLabel(QStringLiteral("Split to")));
    splitRow->addSpacing(5);
    splitRow->addWidget(splitSpin_);
    splitRow->addSpacing(5);
    splitRow->addWidget(new QLabel(QStringLiteral("(parallel running) batch files")));
    splitRow->addStretch();
    createButton_ = new QPushButton(QStringLiteral("Batch Files Creation"));
    createButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    runModeCombo_ = new QComboBox;
    // The entries come from the model's own list, so the texts shown are the ones the model
    // defines.
    runModeCombo_->addItems(KestrBatchFilesModel::RunModes());
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(createButton_);
    createRow->addSpacing(10);
    createRow->addLayout(
        LabelAbove(QStringLiteral("Select method to Create/Run Batch Files"), runModeCombo_));
    auto* createLayout = new QVBoxLayout(createBox);
    createLayout->addLayout(splitRow);
    createLayout->addLayout(createRow);

    auto* combineBox = new QGroupBox;
    combineButton_ = new QPushButton(QStringLiteral("Combine Results"));
    // The size hint is read after the create button has its text, so this button is at least as
    // large as that one.
    combineButton_->setMinimumSize(createButton_->sizeHint());
    combineButton_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    combineCombo_ = new QComboBox;
    combineCombo_->addItems({QStringLiteral("_ber_meas.dat"), QStringLiteral(".eq")});
    auto* combineRow = new QHBoxLayout(combineBox);
    combineRow->addWidget(combineButton_);
    combineRow->addSpacing(10);
    combineRow->addLayout(
        LabelAbove(QStringLiteral("Select types of Files to Combine"), combineCombo_));

    closeButton_ = new QPushButton(QStringLiteral("Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(projectEdit_);
    layout->addLayout(fields);
    layout->addWidget(
        new QLabel(QStringLiteral("Text/Commands to write at top of batch file (\"Header\")")));
    layout->addWidget(headerEdit_);
    layout->addWidget(commandBox);
    layout->addWidget(previewBox_);
    layout->addWidget(createBox);
    layout->addWidget(combineBox);
    layout->addWidget(closeButton_, 0, Qt::AlignRight);
    setWindowTitle(QStringLiteral("Batch File Creation GUI"));

    using Model = KestrBatchFilesModel;
    // Mappings are added once all the widgets exist, because each needs a valid pointer. The
    // column constants must match the widget whose value they carry.
    mapper_->addMapping(projectEdit_, Model::kProjectFile);
    // No property name is given for the combo boxes, so the mapper exchanges their text, not their
    // index. Renaming an item therefore changes the value the model receives.
    mapper_->addMapping(suffixCombo_, Model::kSuffix);
    mapper_->addMapping(casesEdit_, Model::kCases);
    mapper_->addMapping(headerEdit_, Model::kHeader);
    mapper_->addMapping(numberingCombo_, Model::kNumbering);
    // The two radio buttons have a column each, so the model receives both checked states.
    mapper_->addMapping(defaultRadio_, Model::kUseDefaultCommand);
    mapper_->addMapping(customRadio_, Model::kUseCustomCommand);
    mapper_->addMapping(customEdit_, Model::kCustomCommand);
    mapper_->addMapping(runModeCombo_, Model::kRunMode);
    mapper_->addMapping(combineCombo_, Model::kCombineType);
    mapper_->addMapping(splitSpin_, Model::kSplitCount);
    // Loads the model's row into the widgets mapped above. It comes after the mappings because
    // adding one does not fill its widget, and values from the model take the place of starting
    // values set earlier.
    mapper_->toFirst();
    // From here nothing is written until submit() is called, so closing the dialog with the button
    // below does not store pending edits.
    mapper_->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);

    connect(previewBox_, &ClickableGroupBox::mouse_clicked, this, &BatchFilesDlg::onPreviewClicked);
    connect(closeButton_, &QPushButton::clicked, this, &BatchFilesDlg::close);
    connect(createButton_, &QPushButton::clicked, this, &BatchFilesDlg::onBatchFilebuttonClicked);
    connect(combineButton_, &QPushButton::clicked, this, &BatchFilesDlg::onCombineButtonClicked);
}

void BatchFilesDlg::onCloseButton() {
    mapper_->submit();
}

void BatchFilesDlg::onPreviewClicked() {
    // Taken from the widgets, so the preview shows text that has not been submitted yet.
    const QString command =
        customRadio_->isChecked() ? customEdit_->text() : KestrBatchFilesModel::DefaultCommand();
    previewLabel_->setText(QString::fromLatin1(kPreviewTemplate)
                               .replace(QStringLiteral("%1"), command.toHtmlEscaped()));
    previewLabel_->adjustSize();
}

void BatchFilesDlg::ShowResultMsg(bool res) {
    // The message is read from the model after the action has run, because the callers' argument
    // is evaluated first. It therefore describes the run that just ended.
    if (presenter_) presenter_(res, model_->ResultMessageHtml());
}

void BatchFilesDlg::onBatchFilebuttonClicked() {
    // The button stays disabled until the result display has returned, so the same action cannot
    // be started twice in a row by quick clicks.
    createButton_->setEnabled(false);
    // The model works from its own values, so the fields must be submitted before the files are
    // created.
    mapper_->submit();
    // The report runs on a pool thread so that creation does not wait for it. The lambda captures
    // nothing, so it does not depend on the dialog still existing.
    QThreadPool::globalInstance()->start([] { harlo::ReportUsage(QStringLiteral("KESTR_BATCH")); });
    ShowResultMsg(model_->CreateBatchFiles());
    createButton_->setEnabled(true);
}

void BatchFilesDlg::onCombineButtonClicked() {
    combineButton_->setEnabled(false);
    // As with creation, submitting first makes the model combine the file type now selected. The
    // work itself runs in this handler, so the dialog does not respond until it returns.
    mapper_->submit();
    ShowResultMsg(model_->CombineResults());
    combineButton_->setEnabled(true);
}

}  // namespace kestr
