/*
 * Runs the program's open, save and folder boxes. Each get method fills empty arguments from the
 * constructor's values, has StartFolder work out the starting place, lets the shared chooser ask
 * the user, and on a choice stores the folder in the preferences under the title. An empty result
 * means nothing was chosen, and then nothing is remembered.
 */
#include "widgets/FileDialog.h"

#include "framework/Configuration.h"
#include "framework/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Built on first use and returned by reference, so that SetChooser can replace the one object all
// dialogs share, including dialogs that already exist.
std::shared_ptr<harlo::FileChooser>& Chooser() {
    static std::shared_ptr<harlo::FileChooser> chooser = std::make_shared<harlo::QtFileChooser>();
    return chooser;
}

// A variable that is set but empty counts as no automation.
bool UnderTestAutomation() {
    return !qEnvironmentVariableIsEmpty("SQUISH_PREFIX");
}

// Returns one of its arguments by reference, so both must outlive the use of the result; never
// pass a temporary and keep the reference.
const QString& OrMember(const QString& value, const QString& member) {
    return value.isEmpty() ? member : value;
}

// The folder above the program's folder, "/"-separated.
QString InstallFolder() {
    // A program in /opt/app/bin gives /opt/app.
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
    // Automated runs get Qt's own widgets instead of the system's dialog, and no overwrite
    // question that would hold them up.
    if (UnderTestAutomation())
        options_ |= QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite;
}

QString FileDialog::StartFolder(const QString& named, bool keepFileName) {
    if (UnderTestAutomation()) return "c:\\";
    // One rule for every chooser: the folder of the file (or the folder) the caller names,
    // else the open project's folder, else the folder the program was started in.
    const QString project = Configuration::instance()->projectFilePath();
    // Stays empty when no project is open, which also turns off the project lookup below.
    const QString projectFolder = project.isEmpty() ? QString() : QFileInfo(project).absolutePath();
    // A project folder that no longer exists is passed over for the working folder.
    const QString base =
        !projectFolder.isEmpty() && QFileInfo(projectFolder).isDir() ? projectFolder
                                                                      : QDir::currentPath();
    QString path = QDir::fromNativeSeparators(named.trimmed());
    // Reverses the shortening done by getOpenFileName, so a stored path opens in its real folder.
    path.replace(QStringLiteral("%HARLO_INSTALL_DIR%"), InstallFolder());
    if (path.isEmpty()) return base;
    // A name the project holds is found as a run finds it (split variables of the first split,
    // relative to the project's folder).
    if (!projectFolder.isEmpty())
        path = QDir::fromNativeSeparators(Configuration::instance()->ResolveWorkDirPath(path, 1));
    // An absolute path ignores the base. Without a project and working in /w, "data/a.txt" becomes
    // /w/data/a.txt: the result is /w/data if that folder exists, the full name with keepFileName,
    // and /w if the folder is missing.
    const QFileInfo info(QDir(base).absoluteFilePath(path));
    if (info.isDir()) return QDir::cleanPath(info.absoluteFilePath());
    if (!QFileInfo(info.absolutePath()).isDir()) return base;
    // A save box proposes the name it was given, in that name's folder.
    return keepFileName ? QDir::cleanPath(info.absoluteFilePath()) : info.absolutePath();
}

QString FileDialog::ProjectRelativePath(const QString& path) {
    const QString project = Configuration::instance()->projectFilePath();
    if (project.isEmpty() || path.isEmpty()) return path;
    const QDir folder(QFileInfo(project).absolutePath());
    // With the project in /p, /p/data/a.txt becomes "data/a.txt", while /q/a.txt gives
    // "../q/a.txt" and is returned unchanged. A path on another Windows drive comes back absolute,
    // hence the third test.
    const QString relative = folder.relativeFilePath(QFileInfo(path).absoluteFilePath());
    // Below the project's folder it moves with the project; elsewhere it stays as chosen.
    const bool outside = relative == QLatin1String("..") ||
                         relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative);
    return outside ? path : relative;
}

void FileDialog::Remember(const QString& caption, const QString& folder) const {
    harlo::Preferences::instance()->SetFileMapDefault(caption, folder);
}

QString FileDialog::getExistingDirectory(const QString& caption, const QString& directory,
                                         QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    const QString result = Chooser()->ExistingDirectory(
        parent_, title, StartFolder(OrMember(directory, directory_)), options | options_);
    // The chosen folder itself is remembered, where the file choosers remember the folder around
    // the file.
    if (!result.isEmpty()) Remember(title, QFileInfo(result).absoluteFilePath());
    return result;
}

QString FileDialog::getOpenFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* /*selectedFilter*/,
                                    QFileDialog::Options /*options*/, bool useInstallVariable) {
    const QString& title = OrMember(caption, caption_);
    // Brought to "/" separators because the install folder it is compared with uses them.
    QString result = QDir::fromNativeSeparators(
        Chooser()->OpenFileName(parent_, title, StartFolder(OrMember(directory, directory_)),
                                OrMember(filter, filter_)));
    if (result.isEmpty()) return result;
    Remember(title, QFileInfo(result).absolutePath());
    const QString install = InstallFolder();
    // Comes after Remember, so the preferences keep the real folder. With the install folder
    // /opt/app, /opt/app/lib/a.txt becomes "%HARLO_INSTALL_DIR%/lib/a.txt".
    if (useInstallVariable && result.startsWith(install))
        result.replace(install, "%HARLO_INSTALL_DIR%");
    return result;
}

QStringList FileDialog::getOpenFileNames(const QString& caption, const QString& directory,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    // The caller's options add to those set in the constructor and cannot switch them off.
    const QStringList result = Chooser()->OpenFileNames(
        parent_, title, StartFolder(OrMember(directory, directory_)), OrMember(filter, filter_),
        selectedFilter, options | options_);
    if (!result.isEmpty()) Remember(title, QFileInfo(result.first()).absolutePath());
    return result;
}

QString FileDialog::getSaveFileName(const QString& caption, const QString& directory,
                                    const QString& filter, QString* selectedFilter,
                                    QFileDialog::Options options) {
    const QString& title = OrMember(caption, caption_);
    const QString result =
        Chooser()->SaveFileName(parent_, title, StartFolder(OrMember(directory, directory_), true),
                                OrMember(filter, filter_), selectedFilter, options | options_);
    if (!result.isEmpty()) Remember(title, QFileInfo(result).absolutePath());
    return result;
}
