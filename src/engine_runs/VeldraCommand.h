#pragma once

#include "engine_runs/ExternalCommand.h"

#include <functional>
#include <memory>

namespace harlo {
class TemporaryDir;
}

namespace veldra {

// The link engine's command: "<program> <fixed args> <input> c0:c1 s0:s1 <ext>".
class VeldraCommand : public harlo::ExternalCommand {
public:
    // The two outside steps of generating the engine input: where the open project file is,
    // and the rewriting of the converted file for the Linux work folder. By default the open
    // project of Configuration and RewriteWithLinuxSpecifics; a test may put its own.
    struct InputFileSteps {
        std::function<QString()> projectFile;
        std::function<bool(const QString& inputFile, const std::shared_ptr<harlo::Logger>& logger,
                           const QString& linuxWorkFolder)>
            rewriteForLinux;
    };

    VeldraCommand();
    VeldraCommand(const VeldraCommand&) = default;
    VeldraCommand& operator=(const VeldraCommand&) = default;
    ~VeldraCommand() override = default;

    QString Program() override;
    void SetCommand(const QString& command) override;
    QStringList Arguments() override;
    void SetArguments(const QStringList& arguments) override;
    QString CommandLine() override;
    int RunCount() override;
    void SetColumnStart(int column) override { columnStart_ = column; }
    void SetColumnEnd(int column) override { columnEnd_ = column; }
    void SetSplitStart(int split) override { splitStart_ = split; }
    void SetSplitEnd(int split) override { splitEnd_ = split; }
    int ColumnStart() override { return columnStart_; }
    int ColumnEnd() override { return columnEnd_; }
    int SplitStart() override { return splitStart_; }
    int SplitEnd() override { return splitEnd_; }
    CommandList SplitToJobs(int jobs) override;
    CommandList SplitByRunsPerJob(int runsPerJob) override;
    QString JobName() override;
    QPair<QString, QString> GenerateInputFile(const QString& remoteWorkFolder) override;

    void SetInputFile(const QString& path) { inputFile_ = path; }
    const QString& InputFile() const { return inputFile_; }
    void SetInputFileExtension(const QString& extension) { inputExtension_ = extension; }
    const QString& InputFileExtension() const { return inputExtension_; }
    const QStringList& CommandItems() const { return command_; }

    void SetInputFileSteps(InputFileSteps steps) { inputSteps_ = std::move(steps); }

private:
    bool IsComplete() const;
    std::shared_ptr<VeldraCommand> Job(int columnStart, int columnEnd, int splitStart,
                                       int splitEnd) const;

    QStringList command_;
    QStringList builtArguments_;
    QString inputFile_;
    QString inputExtension_;
    int columnStart_ = -1;
    int columnEnd_ = 1;
    int splitStart_ = -1;
    int splitEnd_ = -1;
    InputFileSteps inputSteps_;
    // Where the engine input is written before it is copied: a private folder shared by the
    // command's jobs, never the project folder, where a file of that name may be the user's.
    std::shared_ptr<harlo::TemporaryDir> inputFolder_;
};

}  // namespace veldra
