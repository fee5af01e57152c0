#include "app/CachedEngineLookup.h"

#include "framework/FileHelpers.h"
#include "framework/InstallSettings.h"
#include "framework/PathHelpers.h"

#include <QCoreApplication>
#include <QDomElement>

namespace harlo {

CachedEngineLookup::CachedEngineLookup(QString attribute,
                                       std::function<EngineLocation()> defaultLocation)
    : attribute_(std::move(attribute)), defaultLocation_(std::move(defaultLocation)) {}

QString CachedEngineLookup::Path(const QString& projectFile,
                                 const std::shared_ptr<Logger>& logger) {
    if (!path_.isEmpty()) return path_;
    if (!projectFile.isEmpty()) {
        QDomDocument document;
        int mode = kReadDetect;
        if (!ReadXmlFile(projectFile, logger, document, mode)) {
            logger->fatal()->Write(
                QStringLiteral("Can't load file: '%1'. Exiting...\n").arg(projectFile));
        }
        path_ = document.documentElement()
                    .firstChildElement(QStringLiteral("environment"))
                    .attribute(attribute_);
    }
    if (path_.isEmpty()) path_ = findNewestEngine(defaultLocation_());
    return path_;
}

EngineLocation dovelToolLocation() {
    if (IsRunningOnLinux())
        return {QStringLiteral("run_dovel_*.sh"),
                InstallSetting(QStringLiteral("engines/dovel_scripts_dir")).toString()};
    return {QStringLiteral("kavro*"), QCoreApplication::applicationDirPath()};
}

QString veldraEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger) {
    static CachedEngineLookup lookup(QStringLiteral("veldra"), &tarsaToolLocation);
    return lookup.Path(projectFile, logger);
}

QString dovelEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger) {
    static CachedEngineLookup lookup(QStringLiteral("dovel"), &dovelToolLocation);
    return lookup.Path(projectFile, logger);
}

QString kestrEnginePath(const QString& projectFile, const std::shared_ptr<Logger>& logger) {
    static CachedEngineLookup lookup(QStringLiteral("kestr"), &tarsaToolLocation);
    return lookup.Path(projectFile, logger);
}

}  // namespace harlo
