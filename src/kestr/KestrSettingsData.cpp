/*
 * Fills the current case and its platform file from one of three sources: a config file, the PELIX
 * section of a project document, or a platform file alone. The two are held by shared pointers and
 * replaced together by the loaders, while Reset drops both. The loaders differ in what a failure
 * leaves behind, so callers must go by the returned value and not by whether a case is set.
 */
#include "kestr/KestrSettingsData.h"

#include "framework/PathHelpers.h"
#include "framework/SplitVariableReferences.h"
#include "framework/XmlHelpers.h"
#include "kestr/KestrCfgFile.h"
#include "kestr/KestrData.h"
#include "kestr/KestrPlatformFile.h"

#include <QDomElement>
#include <QFileInfo>

namespace kestr {

KestrSettingsData::KestrSettingsData(std::shared_ptr<harlo::Logger> logger, KestrPlugin* plugin)
    : harlo::LoggableObject(std::move(logger)), plugin_(plugin) {}

// Lets go of the case before the platform file. Either object lives on if someone else still
// shares it.
KestrSettingsData::~KestrSettingsData() {
    caseData_.reset();
    platformFile_.reset();
}

void KestrSettingsData::Reset() {
    platformFile_.reset();
    caseData_.reset();
}

// The platform file and the case were handed their logger when they were loaded, so a change has
// to be passed on. Both may be null before a load.
void KestrSettingsData::setLogger(const std::shared_ptr<harlo::Logger>& logger) {
    harlo::LoggableObject::setLogger(logger);
    if (platformFile_) platformFile_->setLogger(logger);
    if (caseData_) caseData_->setLogger(logger);
}

bool KestrSettingsData::PopulateFromCfgFile(const QString& path) {
    KestrCfgFile cfg(logger_);
    // The earlier case goes before the file is tried, so a path that cannot be opened leaves
    // neither a case nor a platform file.
    Reset();
    const QString failed = QString("Failed to populate from config file:%1\n").arg(path);
    if (!cfg.setFile(path)) {
        logger_->error()->Write(failed);
        return false;
    }
    caseData_ = std::make_shared<KestrData>(logger_);
    const bool filled = cfg.FillCaseData(caseData_);
    // Taken over before the result is tested, so the platform file is kept even when filling the
    // case fails. It may be null.
    platformFile_ = cfg.platform();
    if (platformFile_) platformFile_->setLogger(logger_);
    if (!filled) {
        logger_->error()->Write(failed);
        return false;
    }
    return true;
}

bool KestrSettingsData::PopulateFromDom(const QDomDocument& document, const QString& projectFile) {
    const QDomElement pelix = document.documentElement().firstChildElement(QStringLiteral("PELIX"));
    // A project without this section is no error: the call succeeds and the present case and
    // platform file stay as they are. A section without a group fails, also without touching them.
    if (pelix.isNull()) return true;
    const QDomElement group = pelix.firstChildElement(QStringLiteral("grp"));
    if (group.isNull()) return false;
    caseData_ = std::make_shared<KestrData>(logger_);
    caseData_->baseFile_ = projectFile;
    if (!caseData_->PopulateFromGroup(group, false)) {
        // From here on the old case is already replaced, so a failure drops the platform file as
        // well; otherwise it would be left without its case.
        Reset();
        return false;
    }
    caseData_->ResolveAliasPaths(projectFile);
    caseData_->UpdateFallFlags();
    caseData_->ApplySameFilesFlags();

    QString platformPath;
    const QDomElement settings = pelix.firstChildElement(QStringLiteral("settings"));
    if (!settings.isNull()) {
        // A relative platform path is taken from the project file's folder, not from the working
        // directory.
        platformPath = harlo::MakeAbsolutePath(settings.attribute(QStringLiteral("platform_file")),
                                               QFileInfo(projectFile).absolutePath());
        caseData_->bus_ = settings.attribute(QStringLiteral("bus"));
        caseData_->group_ = settings.attribute(QStringLiteral("signal"));
    }
    platformFile_ = std::make_shared<KestrPlatformFile>(logger_);
    // A case read from a cfg file or from results names no platform file: nothing to read and
    // nothing to report. A named file that is missing is logged, not fatal.
    if (!platformPath.isEmpty()) platformFile_->setFile(platformPath);
    // The path is kept even if the file could not be read. platformFile_ is set in either case, so
    // it is not null after a section was loaded.
    caseData_->platformFile_ = platformPath;
    harlo::RegisterVariables(harlo::DomNodeToString(pelix));
    return true;
}

bool KestrSettingsData::PopulateFromPlatformFile(const QString& path) {
    auto platform = std::make_shared<KestrPlatformFile>(logger_);
    // Reset runs before the file is read, and the new platform file is stored only once that
    // succeeds. After a failure both pointers are null.
    Reset();
    if (!platform->setFile(path)) {
        logger_->error()->Write(QString("Failed to populate from platform file:%1\n").arg(path));
        return false;
    }
    platformFile_ = platform;
    // The case starts out fresh; no bus or signal group is chosen here.
    caseData_ = std::make_shared<KestrData>(logger_);
    return true;
}

}  // namespace kestr
