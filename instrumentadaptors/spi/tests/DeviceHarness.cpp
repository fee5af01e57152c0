/*
 * Plays the framework's side of one plug-in: opens its library, creates a device through the
 * exported entry and keeps copies of what the device posts or streams. Incoming messages and
 * buffers are destroyed as soon as they are copied, so tests look at the copies. Checks are
 * EXPECTs, which let the helper run on, so a caller has to test a returned Library or Device for
 * null itself.
 */
#include "DeviceHarness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "ElfSymbols.h"
#include "streamkit/ByteBuffer.h"
#include "streamkit/Properties.h"

namespace spidev_test {

// The bytes are recorded and the buffer destroyed even when accept is false, so a refusal changes
// only the answer.
bool RecordingStream::write(quendel::interfaces::IDataBuffer* buffer) {
    auto* bytes = dynamic_cast<instrument::ByteBuffer*>(buffer);
    EXPECT_NE(bytes, nullptr);
    if (bytes != nullptr) {
        received.emplace_back(bytes->getData(), bytes->getData() + bytes->getCount());
    }
    buffer->destroy();
    return accept;
}

void RecordingHost::postMessage(quendel::interfaces::IMessageInfo* message) {
    messages.push_back({message->getType(), message->getId(), message->getText()});
    message->destroy();
}

// Checks type and id of each message on the way, which lets tests compare the texts alone.
std::vector<std::string> RecordingHost::texts() const {
    std::vector<std::string> out;
    for (const Message& m : messages) {
        EXPECT_EQ(m.type, "error");
        EXPECT_EQ(m.id, "instrument:spi:pluginIOError");
        out.push_back(m.text);
    }
    return out;
}

void ForeignBuffer::destroy() {
    *destroyed_ = true;
    delete this;
}

void LibraryCloser::operator()(void* handle) const {
    dlclose(handle);
}

Library openLibrary(const char* path) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call.
    Library library(dlopen(path, RTLD_NOW | RTLD_LOCAL));
    EXPECT_TRUE(library) << dlerror();
    return library;
}

Device createDevice(void* plugin, RecordingHost* host) {
    auto create = reinterpret_cast<quendel::interfaces::device::CreateDeviceFunction>(
        dlsym(plugin, "createDevice"));
    EXPECT_NE(create, nullptr);
    if (create == nullptr) return nullptr;
    quendel::interfaces::device::IControl* device = nullptr;
    EXPECT_TRUE(create(host, &device));
    return Device(device);
}

void openWith(quendel::interfaces::device::IControl& device,
              const std::vector<std::pair<std::string, double>>& handles) {
    std::vector<quendel::interfaces::IPropertyInfo*> list;
    for (const auto& [name, value] : handles) {
        list.push_back(new quendel::kit::device::TScalarProperty<double>(name.c_str(), value));
    }
    device.open(list);
    // The device can keep no pointer into the list once open has returned.
    for (auto* property : list) property->destroy();
}

bool writeBytes(quendel::interfaces::device::IControl& device, std::vector<std::uint8_t> bytes) {
    auto* buffer = new instrument::ByteBuffer(static_cast<std::uint64_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(buffer->getData(), bytes.data(), bytes.size());
    // Ownership goes along with the call; nothing here destroys the buffer afterwards.
    return device.getDataSink()->getPollingSink()->write(buffer);
}

std::vector<std::string> unexpectedExports(const char* path, const std::string& entry,
                                           const std::string& library) {
    std::string error;
    std::vector<std::string> symbols = zvx_test::exportedDefinedSymbols(path, &error);
    EXPECT_TRUE(error.empty()) << error;
    std::vector<std::string> unexpected;
    bool hasVtable = false;
    for (const std::string& symbol : symbols) {
        hasVtable = hasVtable || symbol == "_ZTVN10instrument10ByteBufferE";
        if (symbol == entry || symbol == library + "_version" ||
            symbol == library + "_build_date" ||
            symbol.find("10instrument10ByteBuffer") != std::string::npos) {
            continue;
        }
        unexpected.push_back(symbol);
    }
    // The missing vtable is reported as one more entry, so an empty result proves both that
    // nothing extra is exported and that the vtable is there.
    if (!hasVtable) unexpected.push_back("(missing ByteBuffer vtable)");
    return unexpected;
}

}  // namespace spidev_test
