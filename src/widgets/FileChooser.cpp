/*
 * Answers each chooser request with a modal Qt dialog. Three requests go straight to QFileDialog's
 * static functions; opening a single file builds its own dialog, because it needs another file
 * mode. An empty result tells the caller that nothing was chosen.
 */
#include "widgets/FileChooser.h"

namespace harlo {

QString QtFileChooser::ExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& directory, QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(parent, caption, directory, options);
}

QString QtFileChooser::OpenFileName(QWidget* parent, const QString& caption,
                                    const QString& directory, const QString& filter) {
    QFileDialog dialog(parent, caption, directory, filter);
    // The static getOpenFileName accepts existing files only; AnyFile also lets the user type the
    // name of a file still to be created.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Cancel becomes an empty string, the same answer the static functions give.
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QStringList QtFileChooser::OpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& directory, const QString& filter,
                                         QString* selectedFilter, QFileDialog::Options options) {
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter, selectedFilter,
                                         options);
}

QString QtFileChooser::SaveFileName(QWidget* parent, const QString& caption,
                                    const QString& directory, const QString& filter,
                                    QString* selectedFilter, QFileDialog::Options options) {
    return QFileDialog::getSaveFileName(parent, caption, directory, filter, selectedFilter,
                                        options);
}

}  // namespace harlo
