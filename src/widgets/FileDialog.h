#pragma once

#include "widgets/FileChooser.h"

#include <QFileDialog>
#include <QObject>

#include <memory>

// Every file chooser of the program: starts by one rule (StartFolder), remembers the last folder
// per caption in the preferences, starts at a fixed folder under test automation (SQUISH_PREFIX)
// and can write a path inside the installation as "%HARLO_INSTALL_DIR%...". Empty arguments
// take the constructor's values.
class FileDialog : public QObject {
public:
    FileDialog(QWidget* parent, const QString& caption, const QString& directory,
               const QString& filter);

    QString getExistingDirectory(const QString& caption, const QString& directory,
                                 QFileDialog::Options options = QFileDialog::Options());
    QString getOpenFileName(const QString& caption, const QString& directory, const QString& filter,
                            QString* selectedFilter = nullptr,
                            QFileDialog::Options options = QFileDialog::Options(),
                            bool useInstallVariable = true);
    QStringList getOpenFileNames(const QString& caption, const QString& directory,
                                 const QString& filter, QString* selectedFilter = nullptr,
                                 QFileDialog::Options options = QFileDialog::Options());
    QString getSaveFileName(const QString& caption, const QString& directory, const QString& filter,
                            QString* selectedFilter = nullptr,
                            QFileDialog::Options options = QFileDialog::Options());

    QFileDialog::Options options() const { return options_; }
    // Where a chooser without a folder of its own starts.
    QString directory() const { return StartFolder(directory_); }

    // Replaces the Qt dialogs for every FileDialog (tests); null puts the Qt dialogs back.
    static void SetChooser(std::shared_ptr<harlo::FileChooser> chooser);

    // Where a chooser asked to start at `named` (a file or folder, maybe relative to the open
    // project, maybe still to be written) opens: that file's folder, else the open project's
    // folder, else the working folder. With keepFileName a file name is kept, to be proposed.
    static QString StartFolder(const QString& named, bool keepFileName = false);
    // A chosen path as the project keeps it: relative to the project's folder when below it.
    static QString ProjectRelativePath(const QString& path);

private:
    void Remember(const QString& caption, const QString& folder) const;

    QFileDialog::Options options_;
    QWidget* parent_;
    QString caption_;
    QString directory_;
    QString filter_;
};
