/*
 * Holds the state the loaders share: one case, one platform file and a plain pointer to the
 * plug-in. The accessors return null pointers until a load or setCaseData has filled them.
 */
#pragma once

#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QString>

#include <memory>

namespace kestr {

// Forward declarations are enough here, because the header only holds and passes pointers to these
// classes.
class KestrData;
class KestrPlatformFile;
class KestrPlugin;

// What one load of the plug-in works on: the current case, its platform file and the plug-in.
class KestrSettingsData : public harlo::LoggableObject {
public:
    KestrSettingsData(std::shared_ptr<harlo::Logger> logger, KestrPlugin* plugin);
    ~KestrSettingsData() override;

    bool PopulateFromCfgFile(const QString& path);
    bool PopulateFromDom(const QDomDocument& document, const QString& projectFile);
    bool PopulateFromPlatformFile(const QString& path);
    void Reset();
    void setLogger(const std::shared_ptr<harlo::Logger>& logger) override;

    const std::shared_ptr<KestrPlatformFile>& platformFile() const { return platformFile_; }
    const std::shared_ptr<KestrData>& caseData() const { return caseData_; }
    // Swaps the case alone; the platform file stays, and the new case keeps its own logger.
    void setCaseData(std::shared_ptr<KestrData> data) { caseData_ = std::move(data); }
    KestrPlugin* plugin() const { return plugin_; }

private:
    std::shared_ptr<KestrPlatformFile> platformFile_;
    std::shared_ptr<KestrData> caseData_;
    KestrPlugin* plugin_;  // not owned
};

}  // namespace kestr
