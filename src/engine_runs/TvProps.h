#pragma once

#include <QVariant>

#include <array>
#include <memory>

namespace harlo {

// The farm properties of one submission, shared by the starter, the panel and the task-file
// composer; a value never set is a null QVariant.
class TvProps {
public:
    enum Index {
        Host = 0,
        Queue = 1,
        Qslot = 2,
        Class = 3,
        MaxWaiting = 4,
        MaxJobs = 5,
        TaskName = 6,
        ResultsPath = 7,
        LogFileDir = 8,
        RemoteVeldraCommand = 9,
        RemoteWorkDir = 10,
        RemoteDovelCommand = 11,
        Count = 12
    };

    // 75 waiting and 100 running jobs, task "HARLO", the installation's remote engine commands.
    static std::shared_ptr<TvProps> makeDefault();

    QVariant& operator[](Index index) { return values_[index]; }
    const QVariant& operator[](Index index) const { return values_[index]; }

private:
    std::array<QVariant, Count> values_;
};

}  // namespace harlo
