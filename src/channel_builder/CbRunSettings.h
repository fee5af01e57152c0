#pragma once

#include <QString>

#include <cstdint>
#include <memory>

struct CbSplitResult;

namespace harlo {
class Logger;
struct ChannelBuilderEntry;
}  // namespace harlo

// Generation mode of the channel check: NONE only checks, LOCAL runs the transmission-line
// tool here, any other value is CMD.
enum class CB_VALIDATION_GENERATE : std::uint32_t { NONE = 0, LOCAL = 1, CMD = 2 };

// The run settings every synthesis and split entry point receives and passes down unchanged.
struct CbRunSettings {
    QString projectFolder;
    QString mappedRemoteWorkFolder;  // empty when the remote work folder is not mapped here
    QString localWorkFolder;         // the project's veldra_workdir
    QString remoteWorkFolder;
    QString resultsPath;
    QString tlineToolPath;
    QString tlineRunnerPath;
    QString dovelEnginePath;
    QString projectBaseName;
    std::uint32_t generationMode = static_cast<std::uint32_t>(CB_VALIDATION_GENERATE::NONE);
    std::uint32_t runTarget = 0;  // 1 a remote host
    bool stopAtFirstFailure = false;
    bool* abortFlag = nullptr;  // owned by the caller

    static constexpr std::uint32_t kRemoteTarget = 1;

    // A leading "~" becomes the work folder of the run target, then the path is made absolute
    // against the project folder. reachable is false only for a remote run without a mapped
    // work folder.
    QString ExpandHomePath(const QString& path, bool* reachable = nullptr) const;

    // Points the result's two outputs at their copies in the builder's Result Directory
    // (the option's own text, "~" kept); false, logged, when that option is not usable here.
    bool RedirectResultPaths(const QString& splitId, CbSplitResult& result,
                             const harlo::ChannelBuilderEntry& entry,
                             const std::shared_ptr<harlo::Logger>& logger) const;
};
