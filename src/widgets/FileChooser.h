/*
 * Separates asking the user for a path from the rules around it. FileDialog works out the title,
 * starting place and filter, calls one of these methods through the base type, and then treats the
 * returned path. Implementations must block until there is an answer and return an empty string or
 * list for a cancelled choice, since FileDialog takes any other result as chosen and remembers its
 * folder.
 */
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace harlo {

// The modal file choosers behind FileDialog; tests put in one that answers at once.
class FileChooser {
public:
    // Virtual because implementations are held and replaced through this base type.
    virtual ~FileChooser() = default;
    virtual QString ExistingDirectory(QWidget* parent, const QString& caption,
                                      const QString& directory, QFileDialog::Options options) = 0;
    // A chooser that accepts a name that does not exist yet; the first selected file or empty.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter) = 0;
    // The order matters to FileDialog: it remembers the folder of the first name.
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption,
                                      const QString& directory, const QString& filter,
                                      QString* selectedFilter, QFileDialog::Options options) = 0;
    // Here `directory` may end in a file name, which the box should propose; FileDialog passes
    // such a path when its caller named a file.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter, QString* selectedFilter,
                                 QFileDialog::Options options) = 0;
};

// The Qt dialogs.
class QtFileChooser : public FileChooser {
public:
    QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& directory,
                              QFileDialog::Options options) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter) override;
    QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                              const QString& filter, QString* selectedFilter,
                              QFileDialog::Options options) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                         const QString& filter, QString* selectedFilter,
                         QFileDialog::Options options) override;
};

}  // namespace harlo
