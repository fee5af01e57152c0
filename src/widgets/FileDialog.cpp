#include "widgets/FileDialog.h"

#include "framework/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

std::shared_ptr<harlo::FileChooser>& Chooser() {
    static std::shared_ptr<harlo::FileChooser> chooser = std::make_shared<harlo::QtFileChooser>();
    return chooser;
}

bool UnderTestAutomation() {
    return !qEnvironmentVariableIsEmpty("SQUISH_PREFIX");
}

const QString& OrMember(const QString& value, const QString& member) {
    return value.isEmpty() ? member : value;
}

// The folder above the program's folder, "/"-separated.
QString InstallFolder() {
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
}

}  // namespace

void FileDialog::SetChooser(std::shared_ptr<harlo::FileChooser> chooser) {
    Chooser() = chooser ? std::move(chooser) : std::make_shared<harlo::QtFileChooser>();
}

FileDialog::FileDialog(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
    : QObject(parent),
      options_(QFileDialog::DontUseCustomDirectoryIcons),
      parent_(parent),
      caption_(caption),
      directory_(directory),
      filter_(filter) {
    setObjectName("FileDialog");
    if (UnderTestAutomation())
        options_ |= QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite;
    directory_ = StartFolder(caption_, directory_);
}

QString FileDialog::StartFolder(const QString& caption, const QString& directory) const {
    if (UnderTestAutomation()) return "c:\\";
    if (!directory.isEmpty() && QDir::isAbsolutePath(directory)) return directory;
    const QString stored = harlo::Preferences::instance()->fileMapDefault(caption);
    if (!stored.isEmpty()) return stored;
    if (!directory.isEmpty()) return directory;
    return QDir::homePath();
}

void FileDialog::Remember(const QString& caption, const QString& folder) const {
    harlo::Preferences::instance()->SetFileMapDefault(caption, folder);
}

QString FileDialog::getExistingDirectory(const QString& caption, const QString& directory,
                                         QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    const QString result = Chooser()->ExistingDirectory(
        parent_, title, StartFolder(title, OrMember(directory, directory_)), options | options_);
    if (!result.isEmpty()) Remember(title, QFileInfo(result).absoluteFilePath());
    return result;
}

QString FileDialog::getOpenFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* /*selectedFilter*/,
                                    QFileDialog::Options /*options*/, bool useInstallVariable) {
    const QString& title = OrMember(caption, caption_);
    QString result = QDir::fromNativeSeparators(
        Chooser()->OpenFileName(parent_, title, StartFolder(title, OrMember(directory, directory_)),
                                OrMember(filter, filter_)));
    if (result.isEmpty()) return result;
    Remember(title, QFileInfo(result).absolutePath());
    const QString install = InstallFolder();
    if (useInstallVariable && result.startsWith(install))
        result.replace(install, "%HARLO_INSTALL_DIR%");
    return result;
}

QStringList FileDialog::getOpenFileNames(const QString& caption, const QString& directory,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    const QStringList result = Chooser()->OpenFileNames(
        parent_, title, StartFolder(title, OrMember(directory, directory_)),
        OrMember(filter, filter_), selectedFilter, options | options_);
    if (!result.isEmpty()) Remember(title, QFileInfo(result.first()).absolutePath());
    return result;
}

QString FileDialog::getSaveFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter,
                                    QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    const QString result =
        Chooser()->SaveFileName(parent_, title, StartFolder(title, OrMember(directory, directory_)),
                                OrMember(filter, filter_), selectedFilter, options | options_);
    if (!result.isEmpty()) Remember(title, QFileInfo(result).absolutePath());
    return result;
}
