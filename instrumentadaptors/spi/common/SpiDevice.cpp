/*
 * Carries one polled write from the framework to the adapter and back: write() takes the buffer,
 * the derived class's transfer() exchanges its bytes, and the answer goes to the host's input
 * stream. Once the buffer is accepted, errors do not stop this path; they are posted to the host
 * as messages and write() still returns true. One object plays control, sink, polling sink and
 * source, so the getters return this.
 */
#include "spi/common/SpiDevice.h"

#include <cstring>
#include <memory>

#include "streamkit/ByteBuffer.h"
#include "streamkit/MessageInfo.h"

namespace spidev {

const char* const kErrorId = "instrument:spi:pluginIOError";
const char* const kInvalidHandleText = "Invalid Handle";
const char* const kCountMismatchText =
    "Number of bytes transmitted is not equal to number of bytes received.";
const char* const kStreamRefusedText = "Data not received. Input stream buffer write error.";

namespace {

// Buffers are given back through their own destroy(), so a plain unique_ptr with its default
// delete would not do.
struct Destroy {
    void operator()(instrument::ByteBuffer* buffer) const { buffer->destroy(); }
};
using OwnedBuffer = std::unique_ptr<instrument::ByteBuffer, Destroy>;

}  // namespace

SpiDevice::SpiDevice(quendel::interfaces::device::IDeviceHost* host) : host_(host) {}

SpiDevice::~SpiDevice() = default;

quendel::interfaces::device::IDataSource* SpiDevice::getDataSource() {
    return this;
}

quendel::interfaces::device::IDataSink* SpiDevice::getDataSink() {
    return this;
}

// Requires an object made with new, and nothing may touch the device afterwards.
void SpiDevice::destroy() {
    delete this;
}

bool SpiDevice::isStreaming() const {
    return false;
}

quendel::interfaces::device::IDataSinkPolling* SpiDevice::getPollingSink() {
    return this;
}

double SpiDevice::getPollingInterval() const {
    return 0.0;
}

bool SpiDevice::isReady() const {
    return true;
}

// Received bytes are pushed to the input stream inside write(), so there is nothing to fetch here.
quendel::interfaces::IDataBuffer* SpiDevice::read() {
    return nullptr;
}

void SpiDevice::reportError(const char* text) const {
    if (host_ != nullptr) host_->postMessage(new quendel::kit::device::ErrorInfo(kErrorId, text));
}

bool SpiDevice::write(quendel::interfaces::IDataBuffer* buffer) {
    auto* bytes = dynamic_cast<instrument::ByteBuffer*>(buffer);
    // A refused buffer stays with the caller; from the next line on, this method owns it and
    // destroys it on return.
    if (bytes == nullptr) return false;
    OwnedBuffer sent(bytes);
    std::uint64_t count = sent->getCount();
    // The received buffer has the full length even when the adapter fills less of it; the
    // unfilled bytes are zero rather than whatever the allocator left.
    OwnedBuffer received(new instrument::ByteBuffer(count));
    if (count > 0) std::memset(received->getData(), 0, count);

    TransferResult result = transfer(sent->getData(), received->getData(), count);
    if (result.status < 0) reportError(statusText(result.status).c_str());
    // Compared with the full count, so a transfer cut to the vendor's length field is reported.
    if (result.received < 0 || static_cast<std::uint64_t>(result.received) != count) {
        reportError(kCountMismatchText);
    }
    quendel::interfaces::device::IDataStream* stream =
        host_ != nullptr ? host_->getInputStream() : nullptr;
    // release() is reached only with a stream present. Without one, received keeps the buffer and
    // destroys it on return, and the same message is posted.
    if (stream == nullptr || !stream->write(received.release())) {
        reportError(kStreamRefusedText);
    }
    return true;
}

}  // namespace spidev
