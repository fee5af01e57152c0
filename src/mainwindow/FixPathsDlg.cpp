/*
 * Builds a dialog around a table of path values and rewrites the selected ones relative to one of
 * two folders. The constructor lays out the table and two rebase rows; both buttons end in
 * RewriteSelectedPaths, which gets the model, the table's selection and the function for the
 * prefix. Both folders are kept in runSettings_ from construction on and are handed over whichever
 * button was clicked.
 */
#include "mainwindow/FixPathsDlg.h"

#include "framework/RewriteSelectedPaths.h"
#include "framework/ValueIsAbsPathSortFilterProxyModel.h"
#include "widgets/CpTableView.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace harlo {

// The model stays the caller's and must outlive the dialog, since both rebase slots use it at
// every click.
FixPathsDlg::FixPathsDlg(QAbstractItemModel* model, QString workingDir, QString projectDir,
                         QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), model_(model) {
    runSettings_.projectFolder = projectDir;
    runSettings_.localWorkFolder = workingDir;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("This project might contain absolute paths.\nIt might be practcal in some "
                       "cases to replace absolute paths.\n\nEdit individual paths below or select "
                       "a group of paths\nand apply the rebase buttons."),
        this));

    table_ = new CpTableView(this);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setModel(model_);
    layout->addWidget(table_);

    auto* group = new QGroupBox(QStringLiteral("Apply on selected:"), this);
    auto* grid = new QGridLayout(group);
    // Adds a row of caption, folder and button and returns the button for connecting later. It
    // captures group and grid by reference, so it must not be kept beyond this constructor.
    const auto addRow = [&](int row, const QString& caption, const QString& folder,
                            const QString& buttonText) {
        grid->addWidget(new QLabel(caption, group), row, 0);
        auto* folderLabel = new QLabel(folder, group);
        folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(folderLabel, row, 1);
        auto* button = new QPushButton(buttonText, group);
        grid->addWidget(button, row, 2);
        return button;
    };
    QPushButton* home =
        addRow(0, tr("Working dir (~):"), workingDir, QStringLiteral("Rebase selected using ~"));
    QPushButton* dot =
        addRow(1, tr("Project dir (./):"), projectDir, QStringLiteral("Rebase selected using ./"));
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addSpacing(16);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    connect(home, &QPushButton::clicked, this, &FixPathsDlg::RebaseSelectedOntoWorkingDir);
    connect(dot, &QPushButton::clicked, this, &FixPathsDlg::RebaseSelectedOntoProjectDir);
}

void FixPathsDlg::RebaseSelectedOntoWorkingDir() {
    // With any other kind of model, or none, the click does nothing and says nothing: the table
    // can show such a model but not rebase it.
    if (!dynamic_cast<ValueIsAbsPathSortFilterProxyModel*>(model_)) return;
    // "~" stands for the working directory; with none set, no run could resolve what would be
    // written.
    if (runSettings_.localWorkFolder.trimmed().isEmpty()) {
        const QString title = QStringLiteral("Working Directory Not Set");
        const QString text = QStringLiteral(
            "No path was rebased: the working directory is empty (Environment Settings \u203a "
            "veldra_workdir(~)), so a path written with \"~\" could not be resolved by any "
            "run. Set veldra_workdir first, or rebase with \"./\".");
        // A notice set by the caller replaces the modal box, so nothing here waits for a click.
        if (notice_)
            notice_(title, text);
        else
            QMessageBox::warning(this, title, text);
        return;
    }
    // Differs from the project directory's call only in the base folder, the second argument, and
    // in the prefix function.
    RewriteSelectedPaths(model_, runSettings_.localWorkFolder, runSettings_.localWorkFolder,
                         runSettings_.projectFolder, table_->selectionModel(), &PrefixHomeRelative);
}

void FixPathsDlg::RebaseSelectedOntoProjectDir() {
    if (!dynamic_cast<ValueIsAbsPathSortFilterProxyModel*>(model_)) return;
    RewriteSelectedPaths(model_, runSettings_.projectFolder, runSettings_.localWorkFolder,
                         runSettings_.projectFolder, table_->selectionModel(), &PrefixDotRelative);
}

}  // namespace harlo
