#pragma once

#include "framework/LoggableObject.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace harlo {

// One engine run over a rectangle of columns x splits: its program, argument list, job name,
// division into job commands and the engine input file the jobs read.
class ExternalCommand : public LoggableObject {
public:
    using CommandList = QList<std::shared_ptr<ExternalCommand>>;

    ExternalCommand();
    ~ExternalCommand() override = default;

    virtual QString Program() = 0;
    virtual void SetCommand(const QString& command) = 0;
    virtual QStringList Arguments() = 0;
    virtual void SetArguments(const QStringList& arguments) = 0;
    virtual QString CommandLine() = 0;
    virtual int RunCount() = 0;
    virtual void SetColumnStart(int column) = 0;
    virtual void SetColumnEnd(int column) = 0;
    virtual void SetSplitStart(int split) = 0;
    virtual void SetSplitEnd(int split) = 0;
    virtual int ColumnStart() = 0;
    virtual int ColumnEnd() = 0;
    virtual int SplitStart() = 0;
    virtual int SplitEnd() = 0;
    virtual CommandList SplitToJobs(int jobs) = 0;
    virtual CommandList SplitByRunsPerJob(int runsPerJob) = 0;
    virtual QString JobName() = 0;
    // (local input file, input file as the engine reads it); both empty on failure.
    virtual QPair<QString, QString> GenerateInputFile(const QString& remoteWorkFolder) = 0;

    // Shared by every job made from one command.
    const QString& Id() const { return id_; }

protected:
    ExternalCommand(const ExternalCommand&) = default;
    ExternalCommand& operator=(const ExternalCommand&) = default;

private:
    QString id_;
};

}  // namespace harlo
