// The skeleton both SPI device plug-ins share: the framework faces, the write steps and the
// messages. A device differs only in the handles it reads, its transfer call and its power.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quendel/interfaces/device/IDevice.h"
#include "quendel/interfaces/device/IDeviceHost.h"

namespace spidev {

extern const char* const kErrorId;
extern const char* const kInvalidHandleText;
extern const char* const kCountMismatchText;
extern const char* const kStreamRefusedText;

// What one transfer gave: the vendor status and how many bytes came back (negative: none).
struct TransferResult {
    int status = 0;
    std::int64_t received = 0;
};

class SpiDevice : public quendel::interfaces::device::IControl,
                  public quendel::interfaces::device::IDataSink,
                  public quendel::interfaces::device::IDataSinkPolling,
                  public quendel::interfaces::device::IDataSource {
public:
    explicit SpiDevice(quendel::interfaces::device::IDeviceHost* host);

    quendel::interfaces::device::IDataSource* getDataSource() override;
    quendel::interfaces::device::IDataSink* getDataSink() override;
    void powerOn() override {}
    void reset() override {}
    void powerOff() override {}
    void destroy() override;

    bool isStreaming() const override;
    quendel::interfaces::device::IDataSinkPolling* getPollingSink() override;
    double getPollingInterval() const override;
    bool isReady() const override;
    // One full-duplex transfer; false only for a buffer that is not an instrument::ByteBuffer.
    bool write(quendel::interfaces::IDataBuffer* buffer) override;
    quendel::interfaces::IDataBuffer* read() override;

protected:
    ~SpiDevice() override;

    void reportError(const char* text) const;

    // Sends count bytes of out while reading as many into in (already zeroed).
    virtual TransferResult transfer(std::uint8_t* out, std::uint8_t* in, std::uint64_t count) = 0;
    virtual std::string statusText(int status) = 0;

private:
    quendel::interfaces::device::IDeviceHost* host_;
};

}  // namespace spidev
