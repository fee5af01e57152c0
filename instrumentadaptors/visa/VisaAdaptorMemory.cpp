// Register memory: block moves, the mapped window, peeks and pokes.
#include <cstring>

#include "jnikit/BinaryTypes.h"
#include "jnikit/JniResults.h"
#include "visa/VisaAdaptor.h"

namespace harlo::visa {

using namespace harlo::jnikit;

namespace {
// Width codes 0, 1, 2: 8, 16, 32 bits, as byte[], short[], int[].
int widthBytes(int width) {
    // 0 marks an unknown code, which MemRead, MemoryPeek and MemoryPoke take as a refusal.
    return width == 0 ? 1 : width == 1 ? 2 : width == 2 ? 4 : 0;
}
// Has no value for an unknown code: anything but 0 and 1 comes out as 2, the int type.
int typeOfWidth(int width) {
    return width == 0 ? 0 : width == 1 ? 1 : 2;
}
}  // namespace

// Returns the mapped address, or -1 for a size below 1 or a failed call. On success the window is
// recorded in the session, where inWindow looks it up. A second mapping replaces the recorded
// window, so addresses from the first are then refused.
jlong VisaAdaptor::MapAddress(jint vi, jint space, jlong offset, jint size) {
    std::uint64_t address = 0;
    const auto session = static_cast<ViSession>(vi);
    if (size <= 0) return -1;
    const ViStatus s = store(library_.mapAddress(session, space, static_cast<std::uint64_t>(offset),
                                                 static_cast<std::uint64_t>(size), address));
    if (s < 0) return -1;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Session& record = sessions_[session];
    record.mapBase = address;
    record.mapSize = static_cast<std::uint64_t>(size);
    return static_cast<jlong>(address);
}

jint VisaAdaptor::UnMapAddress(jint vi) {
    const ViStatus s = store(library_.unmapAddress(static_cast<ViSession>(vi)));
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = sessions_.find(static_cast<ViSession>(vi));
        // A size of 0 means no window. It is set even when VISA reports an error, so peeks and
        // pokes are refused from here on until the next MapAddress.
        if (it != sessions_.end()) it->second.mapSize = 0;
    }
    return s < 0 ? s : 1;
}

// Peeks and pokes go straight to an address: only addresses inside the window that MapAddress
// handed out for the session are let through.
bool VisaAdaptor::inWindow(ViSession vi, std::uint64_t address, std::uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = sessions_.find(vi);
    if (it == sessions_.end() || it->second.mapSize == 0) return false;
    const Session& s = it->second;
    // Compares distances instead of end addresses, so that nothing can wrap; the first two tests
    // keep both subtractions from going below zero. With base 0x1000 and size 0x100, 4 bytes at
    // 0x10FC pass (0xFC <= 0xFC) and at 0x10FD they do not.
    return address >= s.mapBase && bytes <= s.mapSize && address - s.mapBase <= s.mapSize - bytes;
}

// The result is a pair: the data array and null, or the text "error" and the status. Two nulls
// mean the width or count was refused before any VISA call.
jobjectArray VisaAdaptor::MemRead(JNIEnv* env, jint vi, jint space, jlong offset, jint count,
                                  jint width) {
    const int size = widthBytes(width);
    if (size == 0 || count < 1) return newObjectArray(env, {nullptr, nullptr});
    std::vector<char> bytes(static_cast<std::size_t>(count) * static_cast<std::size_t>(size), 0);
    const ViStatus s =
        store(library_.memIn(static_cast<ViSession>(vi), space, static_cast<std::uint64_t>(offset),
                             width, static_cast<std::size_t>(count), bytes.data()));
    if (s < 0) return newObjectArray(env, {env->NewStringUTF("error"), newInteger(env, s)});
    return newObjectArray(env, {newTypedArray(env, typeOfWidth(width), count, bytes), nullptr});
}

jint VisaAdaptor::MemWrite(JNIEnv* env, jint vi, jint space, jarray data, jlong offset, int width) {
    const std::optional<std::vector<char>> bytes =
        arrayBytes(env, data, static_cast<BinaryType>(typeOfWidth(width)));
    if (!bytes || bytes->empty()) return VI_ERROR_USER_BUF;
    // VISA counts elements, not bytes: 12 bytes at width code 2 make 3.
    const std::size_t count = bytes->size() / static_cast<std::size_t>(widthBytes(width));
    return store(library_.memOut(static_cast<ViSession>(vi), space,
                                 static_cast<std::uint64_t>(offset), width, count, bytes->data()));
}

// The index counts elements: address 0x2000, width code 1 and index 3 give 0x2006. Null means a
// refused argument or that the peek function could not be found.
jobject VisaAdaptor::MemoryPeek(JNIEnv* env, jint vi, jint width, jlong address, jlong index) {
    const int size = widthBytes(width);
    if (size == 0) return nullptr;
    const std::uint64_t at =
        static_cast<std::uint64_t>(address) + static_cast<std::uint64_t>(index) * size;
    std::vector<char> value(static_cast<std::size_t>(size), 0);
    // The order matters: the window is checked before peek touches the address.
    if (index < 0 || !inWindow(static_cast<ViSession>(vi), at, static_cast<std::uint64_t>(size)) ||
        !library_.peek(static_cast<ViSession>(vi), width, at, value.data())) {
        return nullptr;
    }
    return newTypedArray(env, typeOfWidth(width), 1, value);
}

// Returns nothing, so a refused poke is silent to the caller.
void VisaAdaptor::MemoryPoke(jint vi, int width, jlong address, jlong offset, jint value) {
    const int size = widthBytes(width);
    // The Tektronix build counts the offset in elements, the others in bytes.
    const std::uint64_t step = tek() ? static_cast<std::uint64_t>(size) : 1;
    // With width code 2, an offset of 3 lands 12 bytes on in the Tektronix build and 3 bytes on in
    // the others.
    const std::uint64_t at =
        static_cast<std::uint64_t>(address) + static_cast<std::uint64_t>(offset) * step;
    if (size == 0 || offset < 0 ||
        !inWindow(static_cast<ViSession>(vi), at, static_cast<std::uint64_t>(size))) {
        return;
    }
    library_.poke(static_cast<ViSession>(vi), width, at, static_cast<std::uint32_t>(value));
}

}  // namespace harlo::visa
