// A stand-in for the framework around one device plug-in: it loads the plug-in by file name,
// keeps the messages the device posts and the buffers it hands to the input stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quendel/interfaces/device/IDevice.h"
#include "quendel/interfaces/device/IDeviceHost.h"

namespace spidev_test {

struct Message {
    std::string type;
    std::string id;
    std::string text;
};

class RecordingStream : public quendel::interfaces::device::IDataStream {
public:
    std::uint64_t getPending() const override { return received.size(); }
    bool write(quendel::interfaces::IDataBuffer* buffer) override;

    bool accept = true;
    std::vector<std::vector<std::uint8_t>> received;
};

class RecordingHost : public quendel::interfaces::device::IDeviceHost {
public:
    void postMessage(quendel::interfaces::IMessageInfo* message) override;
    const char* getDeviceName() const override { return "spi"; }
    bool isStopRequested() const override { return false; }
    quendel::interfaces::device::IDataStream* getOutputStream() override { return nullptr; }
    quendel::interfaces::device::IDataStream* getInputStream() override { return &stream; }

    std::vector<std::string> texts() const;

    std::vector<Message> messages;
    RecordingStream stream;
};

// A buffer of a class the devices do not know; it records whether it was destroyed.
class ForeignBuffer : public quendel::interfaces::IDataBuffer {
public:
    explicit ForeignBuffer(bool* destroyed) : destroyed_(destroyed) {}
    std::uint64_t getCount() const override { return 2; }
    void destroy() override;

private:
    bool* destroyed_;
};

struct LibraryCloser {
    void operator()(void* handle) const;
};
using Library = std::unique_ptr<void, LibraryCloser>;

// dlopen with the error in the test's failure.
Library openLibrary(const char* path);

struct DeviceDestroy {
    void operator()(quendel::interfaces::device::IControl* device) const { device->destroy(); }
};
using Device = std::unique_ptr<quendel::interfaces::device::IControl, DeviceDestroy>;

Device createDevice(void* plugin, RecordingHost* host);

// open with a list of double properties (name, value); the list is destroyed afterwards.
void openWith(quendel::interfaces::device::IControl& device,
              const std::vector<std::pair<std::string, double>>& handles);

// Writes these bytes as a new ByteBuffer through the polling sink.
bool writeBytes(quendel::interfaces::device::IControl& device, std::vector<std::uint8_t> bytes);

// Names the plug-in exports beside its entry, its data exports and the byte buffer's members.
std::vector<std::string> unexpectedExports(const char* path, const std::string& entry,
                                           const std::string& library);

}  // namespace spidev_test
