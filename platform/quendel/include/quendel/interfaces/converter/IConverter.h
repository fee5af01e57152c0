// Translates between a host's values and the framework's buffers and properties. Host values
// are opaque to the framework; every object answered is new and belongs to the caller.
#pragma once

#include "quendel/interfaces/IDataBuffer.h"
#include "quendel/interfaces/IMessageInfo.h"
#include "quendel/interfaces/IPropertyInfo.h"

namespace quendel::interfaces::converter {

class IConverter {
public:
    virtual void* toHost(IDataBuffer* buffer) = 0;
    virtual int getHostKind() const = 0;
    virtual IDataBuffer* fromHost(const void* hostValue) = 0;
    virtual int getBufferKind() const = 0;
    virtual void* propertyToHost(IPropertyInfo* property) = 0;
    virtual IPropertyInfo* toProperty(const char* name, const void* hostValue) = 0;
    virtual void* messageToHost(IMessageInfo* message) = 0;
    virtual void destroy() = 0;
    virtual ~IConverter() = default;
};

using CreateConverterFunction = bool (*)(IConverter** converter);

}  // namespace quendel::interfaces::converter
