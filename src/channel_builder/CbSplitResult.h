#pragma once

#include <QString>

#include <cstdint>

// What the local build of one channel builder gives for one split.
struct CbSplitResult {
    bool ready = false;
    bool active = true;  // cleared by a caller that wants no reuse of existing outputs
    std::int32_t portCount = 0;
    QString touchstonePath;
    QString stepResponsePath;
    QString inputPath;
};
