// The four faces of a streaming device as the framework drives it.
#pragma once

#include <vector>

#include "quendel/interfaces/IDataBuffer.h"
#include "quendel/interfaces/IPropertyInfo.h"

namespace quendel::interfaces::device {

class IDeviceHost;

class IDataSource {
public:
    virtual bool isStreaming() const = 0;
    virtual IDataBuffer* read() = 0;
    virtual ~IDataSource() = default;
};

class IDataSinkPolling {
public:
    virtual double getPollingInterval() const = 0;
    virtual bool isReady() const = 0;
    // One transfer; takes over the buffer when it is of a class the device knows.
    virtual bool write(IDataBuffer* buffer) = 0;
    virtual ~IDataSinkPolling() = default;
};

class IDataSink {
public:
    virtual bool isStreaming() const = 0;
    virtual IDataSinkPolling* getPollingSink() = 0;
    virtual ~IDataSink() = default;
};

class IControl {
public:
    virtual void open(const std::vector<IPropertyInfo*>& properties) = 0;
    virtual IDataSource* getDataSource() = 0;
    virtual IDataSink* getDataSink() = 0;
    virtual void powerOn() = 0;
    virtual void reset() = 0;
    virtual void powerOff() = 0;
    virtual void destroy() = 0;
    virtual ~IControl() = default;
};

// The export a device plug-in carries.
using CreateDeviceFunction = bool (*)(IDeviceHost* host, IControl** device);

}  // namespace quendel::interfaces::device
