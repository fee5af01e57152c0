#pragma once

#include <QString>

namespace harlo {

// Why a headless run of the project would not fit in the memory this process can have, said
// before anything is read into a document; empty when it fits. A run holds the project as a
// document tree several times over (the run's copies, the checks, the engine input), some 2 KB
// for each element and attribute: some 1.3 GB for a project of 10 MB that is a split table of
// 400 000 rows. The room is the least of the memory the machine has available, what the control
// group leaves and what an address-space limit leaves.
QString RunMemoryProblem(const QString& projectFile);

}  // namespace harlo
