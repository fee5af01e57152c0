#pragma once

#include "widgets/FileChooser.h"

#include <QFileDialog>
#include <QObject>

#include <memory>

// Every file chooser of the program: remembers the last folder per caption in the preferences,
// starts at a fixed folder under test automation (SQUISH_PREFIX) and can write a path inside
// the installation as "%HARLO_INSTALL_DIR%...". Empty arguments take the constructor's values.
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
    const QString& directory() const { return directory_; }

    // Replaces the Qt dialogs for every FileDialog (tests); null puts the Qt dialogs back.
    static void SetChooser(std::shared_ptr<harlo::FileChooser> chooser);

private:
    QString StartFolder(const QString& caption, const QString& directory) const;
    void Remember(const QString& caption, const QString& folder) const;

    QFileDialog::Options options_;
    QWidget* parent_;
    QString caption_;
    QString directory_;
    QString filter_;
};
