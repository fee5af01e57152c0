#pragma once

#include "framework/LoggableObject.h"

#include <QString>

#include <memory>

namespace kestr {

class KestrData;
class KestrPlatformFile;

// A cfg file that selects one case of a platform file: platform path, bus, group, result folder.
class KestrCfgFile : public harlo::LoggableObject {
public:
    explicit KestrCfgFile(std::shared_ptr<harlo::Logger> logger = nullptr);

    bool setFile(const QString& path);
    bool PopulateKestrData();
    // Logs every finding, not only the first.
    bool Validate();
    bool FillCaseData(std::shared_ptr<KestrData>& data);

    const QString& cfgPath() const { return cfgPath_; }
    int busIndex() const { return busIndex_; }
    const QString& busName() const { return busName_; }
    int groupIndex() const { return groupIndex_; }
    const QString& groupName() const { return groupName_; }
    const QString& platformPath() const { return platformPath_; }
    const QString& outFileValue() const { return outFileValue_; }
    const std::shared_ptr<KestrPlatformFile>& platform() const { return platform_; }

private:
    void ResetValues();
    // False after the logged error when the file is neither where written nor beside the cfg.
    bool FindPlatformFile(const QString& word);

    QString cfgPath_;
    int busIndex_ = -1;
    QString busName_;
    int groupIndex_ = -1;
    QString groupName_;
    QString platformPath_;
    QString outFileValue_;
    std::shared_ptr<KestrPlatformFile> platform_;
};

}  // namespace kestr
