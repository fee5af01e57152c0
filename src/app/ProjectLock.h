#pragma once

#include <QString>

namespace harlo {

// An exclusive lock on a project file for as long as a batch action reads, changes and writes
// it, so that two updates of one project at the same time take turns instead of one losing the
// other's change. A second action waits, saying for whom. The lock (flock) is on the project's
// folder, whose file stays while the project's is replaced by a rename; actions on other projects
// of one folder take turns too. Taking it again in the same process nests.
class ProjectLock {
public:
    explicit ProjectLock(const QString& projectFile);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

private:
    QString key_;
};

}  // namespace harlo
