#pragma once

#include "framework/LoggableObject.h"

#include <QString>

namespace harlo {

// Single-file copies to and from the remote host of a farm run.
class RemoteFilesystem : public LoggableObject {
public:
    ~RemoteFilesystem() override = default;
    virtual bool Put(const QString& localFile, const QString& remoteFile, int timeLimitMs) = 0;
    virtual bool Get(const QString& remoteFile, const QString& localFile, int timeLimitMs) = 0;
};

}  // namespace harlo
