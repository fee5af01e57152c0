/*
 * Places a line edit and a small button in one row, and lets browse fill the edit through
 * FileDialog. A click does nothing by itself until the owner connects it.
 */
#include "widgets/FileBrowsableLineEdit.h"

#include "widgets/FileDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace harlo {

FileBrowsableLineEdit::FileBrowsableLineEdit(QWidget* parent)
    : QWidget(parent), button_(new QPushButton("...", this)), edit_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout;
    edit_->setAlignment(Qt::AlignLeft);
    button_->setFixedSize(20, 15);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stored as a plain QObject pointer, so a reader must ask the variant for that type.
    button_->setProperty("buddy", QVariant::fromValue(static_cast<QObject*>(edit_)));
    layout->addWidget(edit_);
    layout->addWidget(button_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    setLayout(layout);
}

void FileBrowsableLineEdit::browse() {
    FileDialog dialog(this, QString(), QString(), QString());
    QString result;
    // The edit's text sets the starting place. The final false keeps the chosen path literal,
    // without the %HARLO_INSTALL_DIR% prefix.
    if (mode_ == ChooseFile)
        result = dialog.getOpenFileName("Browse", edit_->text(), "All files(*.*)", nullptr,
                                        QFileDialog::Options(), false);
    else if (mode_ == ChooseFolder)
        result = dialog.getExistingDirectory("Browse", edit_->text(), QFileDialog::ShowDirsOnly);
    if (!result.isEmpty()) edit_->setText(result);
}

}  // namespace harlo
