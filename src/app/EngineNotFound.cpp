/*
 * Explains a failed engine search in the batch log. It reads the engine entry from the project
 * file again, then either reports that entry with the path tried, or looks at the installation's
 * engine folder afresh and says what is wrong there. Both ways end with the report on the settings
 * file.
 */
#include "app/EngineNotFound.h"

#include "app/BatchLogger.h"
#include "app/EngineLookup.h"
#include "framework/FileHelpers.h"
#include "framework/InstallSettings.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>

namespace harlo {

namespace {

// An unreadable project file, a missing environment element and a missing attribute all give an
// empty string, since Qt's null elements can be queried without a check; the caller then treats
// the project as naming no engine.
QString ProjectSetting(const QString& projectFile, const QString& attribute) {
    QDomDocument document;
    int mode = kReadDetect;
    if (!ReadXmlFile(projectFile, std::make_shared<DevNullLogger>(), document, mode))
        return QString();
    return document.documentElement()
        .firstChildElement(QStringLiteral("environment"))
        .attribute(attribute);
}

}  // namespace

void ReportEngineNotFound(const QString& attribute, bool projectEngines, const QString& projectFile,
                          const QString& looked) {
    const std::shared_ptr<Logger> log = batchLogger();
    const QString named = ProjectSetting(projectFile, attribute);
    // A blank entry goes to the installation branch even when project engines were asked for, as
    // there is no name to report.
    if (projectEngines && !named.trimmed().isEmpty()) {
        log->error()->Write(
            QStringLiteral("The project's Environment Settings \u203a %1 names '%2'; it was looked "
                           "for as %3, which does not exist.\n")
                .arg(attribute, named, looked.isEmpty() ? named : looked));
    } else {
        const EngineLocation location = tarsaToolLocation();
        const QString settingsFile = InstallSettingsPath();
        QString found;
        // Tested first, or an unset folder would be reported as a folder named '' that does not
        // exist.
        if (location.folder.isEmpty())
            found = QStringLiteral("that setting is not set");
        else if (!QFileInfo(location.folder).isDir())
            found = QStringLiteral("the folder '%1' does not exist").arg(location.folder);
        else
            found = QStringLiteral("the folder '%1' holds no %2")
                        .arg(location.folder, location.nameFilter);
        log->error()->Write(QStringLiteral("The installed engine is the file %1 in the folder "
                                           "that the installation setting "
                                           "engines/veldra_scripts_dir names (settings file %2): "
                                           "%3.\n")
                                .arg(location.nameFilter, settingsFile, found));
        // A non-blank entry reaches this branch only when projectEngines is false, so the hint
        // appears just when the project's engine was passed over.
        if (!named.trimmed().isEmpty())
            log->error()->Write(
                QStringLiteral("The project names its own engine in Environment Settings \u203a "
                               "%1 ('%2'); it is taken only with --no_default_env.\n")
                    .arg(attribute, named));
    }
    reportSettingsFileProblem();
}

}  // namespace harlo
