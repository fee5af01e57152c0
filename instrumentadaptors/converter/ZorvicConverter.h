// The SPI channel's converter between host arrays and the framework's buffers and properties.
// It keeps no state, reports nothing and answers null for what it cannot convert.
#pragma once

#include "quendel/interfaces/converter/IConverter.h"

namespace instrument {

class ZorvicConverter : public quendel::interfaces::converter::IConverter {
public:
    ZorvicConverter() = default;

    // A uint8 1 x n host array of the buffer's bytes.
    void* toHost(quendel::interfaces::IDataBuffer* buffer) override;
    int getHostKind() const override;
    // A new ByteBuffer of a uint8 host array's bytes in storage order.
    quendel::interfaces::IDataBuffer* fromHost(const void* hostValue) override;
    int getBufferKind() const override;
    void* propertyToHost(quendel::interfaces::IPropertyInfo* property) override;
    // makePropertyFromHostValue: a property whose element type follows the array's class.
    quendel::interfaces::IPropertyInfo* toProperty(const char* name,
                                                   const void* hostValue) override;
    void* messageToHost(quendel::interfaces::IMessageInfo* message) override;
    void destroy() override;

private:
    ~ZorvicConverter() override = default;
};

}  // namespace instrument
