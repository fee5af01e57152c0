// What the framework offers a device: a message channel and the streams it feeds.
#pragma once

#include "quendel/interfaces/IDataBuffer.h"
#include "quendel/interfaces/IMessageInfo.h"

namespace quendel::interfaces::device {

class IDataStream {
public:
    virtual std::uint64_t getPending() const = 0;
    // Takes over the buffer whatever the answer; true when it was accepted.
    virtual bool write(IDataBuffer* buffer) = 0;
    virtual ~IDataStream() = default;
};

class IDeviceHost {
public:
    // Takes over the message.
    virtual void postMessage(IMessageInfo* message) = 0;
    virtual const char* getDeviceName() const = 0;
    virtual bool isStopRequested() const = 0;
    virtual IDataStream* getOutputStream() = 0;
    // Where the bytes a device reads go.
    virtual IDataStream* getInputStream() = 0;
    virtual ~IDeviceHost() = default;
};

}  // namespace quendel::interfaces::device
