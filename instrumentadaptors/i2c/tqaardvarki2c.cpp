// tqaardvarki2c: the natives of I2CAARDVARK over a Total Phase Aardvark adapter. The library is
// "aardvark" (the vendor's aardvark.dll), or what TQAARDVARKI2C_DRIVER names. Every status
// comes back to Java as the vendor's number.
#include <algorithm>
#include <array>

#include "i2c/AardvarkLibrary.h"
#include "i2c/I2cJni.h"
#include "jnikit/AdaptorExports.h"
#include "jnikit/JniResults.h"
#include "jnikit/NativeGuard.h"

// Defines tqaardvarki2c_version and tqaardvarki2c_build_date; the prefix must stay the library
// name listed in the exports test.
HARLO_ADAPTOR_DATA_EXPORTS(tqaardvarki2c)

#define I2C_JAVA_CLASS I2CAARDVARK

using harlo::i2c::AardvarkLibrary;
using namespace harlo::jnikit;

namespace {
constexpr int kSpiAndI2c = 3;
constexpr std::uint8_t kBothOn = 3;
constexpr std::uint8_t kBothOff = 0;
// Passed by the getters in place of an on/off mask, so that the adapter reports its setting
// without changing it.
constexpr std::uint8_t kQuery = 0x80;
constexpr int kNoFlags = 0;
constexpr int kOpenBitrateKHz = 100;
constexpr int kFindRoom = 8;
// The setters' answer when the adapter reports a state other than the one requested.
constexpr int kNotTaken = 255;
// A count that the array or the adapter's 16-bit transfer length cannot hold, or a bit rate
// that is not a whole number of kHz an int can carry; nothing is sent.
constexpr int kBadArgument = -300;
// The largest count a std::uint16_t holds. Without this limit the casts below would wrap, and
// 65536 would be sent as a length of 0.
constexpr jint kLongestTransfer = 0xFFFF;

// Built on the first call and then shared by all natives here, so the driver setting is looked up
// once.
AardvarkLibrary& aardvark() {
    static AardvarkLibrary library(librarySetting("TQAARDVARKI2C_DRIVER", "aardvark"));
    return library;
}

bool transferFits(jint count) {
    return count >= 0 && count <= kLongestTransfer;
}
}  // namespace

// Sets the mode first, then the bus: both pull-ups on, 100 kHz, target power on. These are the
// defaults Java finds until it calls the setters.
I2C_NATIVE(jint, nativeOpen)(JNIEnv*, jobject, jint port) {
    const int handle = aardvark().open(port);
    aardvark().configure(handle, kSpiAndI2c);
    aardvark().i2cPullup(handle, kBothOn);
    aardvark().i2cBitrate(handle, kOpenBitrateKHz);
    aardvark().targetPower(handle, kBothOn);
    return handle;
}

I2C_NATIVE(jint, nativeClose)(JNIEnv*, jobject, jint handle) {
    return aardvark().close(handle);
}

// The library reports every adapter attached but fills only the room it was given.
I2C_NATIVE(jintArray, nativeFindBoards)(JNIEnv* env, jobject) {
    std::array<std::uint16_t, kFindRoom> ports{};
    const int count = aardvark().findDevices(kFindRoom, ports.data());
    // No adapter and a negative status both give null, so Java cannot tell them apart.
    if (count <= 0) return nullptr;
    return intArrayOrNull(env, std::vector<int>(ports.begin(),
                                                ports.begin() + std::min(count, kFindRoom)));
}

// Not a pure query: it puts the adapter into the combined SPI and I2C mode before reading the id.
I2C_NATIVE(jdouble, nativeGetBoardSerial)(JNIEnv*, jobject, jint handle) {
    aardvark().configure(handle, kSpiAndI2c);
    return static_cast<jdouble>(aardvark().uniqueId(handle));
}

// A rate of 0 leaves the setting alone and returns the current one.
I2C_NATIVE(jdouble, nativeGetBitRate)(JNIEnv*, jobject, jint handle) {
    return aardvark().i2cBitrate(handle, 0);
}

// The second jint is ignored. A refused rate such as 100.5 comes back as -300.0, otherwise the
// result is the adapter's own answer.
I2C_NATIVE(jdouble, nativeSetBitRate)(JNIEnv*, jobject, jint handle, jint, jdouble kHz) {
    const std::optional<int> whole = harlo::i2c::wholeKHz(kHz);
    if (!whole) return kBadArgument;
    return aardvark().i2cBitrate(handle, *whole);
}

I2C_NATIVE(jint, nativeGetHardwareTimeout)(JNIEnv*, jobject, jint handle) {
    return aardvark().i2cBusTimeout(handle, 0);
}

// Here the handle is the second jint and the first is ignored, the reverse of nativeSetBitRate.
// Both have the same type, so a mix-up would compile.
I2C_NATIVE(jint, nativeSetHardwareTimeout)(JNIEnv*, jobject, jint, jint handle, jint ms) {
    return aardvark().i2cBusTimeout(handle, static_cast<std::uint16_t>(ms));
}

// True only when both lines are pulled up; one line alone, or an error status, reads as false.
I2C_NATIVE(jboolean, nativeGetPullupResistors)(JNIEnv*, jobject, jint handle) {
    return aardvark().i2cPullup(handle, kQuery) == kBothOn ? JNI_TRUE : JNI_FALSE;
}

// The adapter answers with the state now in force: asking for 3 and getting 3 gives 0, while any
// other answer, a negative status included, gives 255.
I2C_NATIVE(jint, nativeSetPullupResistors)(JNIEnv*, jobject, jint handle, jboolean on) {
    const std::uint8_t request = on ? kBothOn : kBothOff;
    return aardvark().i2cPullup(handle, request) == request ? 0 : kNotTaken;
}

I2C_NATIVE(jboolean, nativeGetTargetPower)(JNIEnv*, jobject, jint handle) {
    return aardvark().targetPower(handle, kQuery) == kBothOn ? JNI_TRUE : JNI_FALSE;
}

I2C_NATIVE(jint, nativeSetTargetPower)(JNIEnv*, jobject, jint handle, jboolean on) {
    const std::uint8_t request = on ? kBothOn : kBothOff;
    return aardvark().targetPower(handle, request) == request ? 0 : kNotTaken;
}

// On success returns the byte array and the number of bytes read; a refusal or a negative status
// goes back through codeResult instead.
I2C_NATIVE(jobjectArray, nativeReadImpl)
(JNIEnv* env, jobject, jint handle, jint, jint address, jint count) {
    return guarded(env, jobjectArray{}, [&] {
        if (!transferFits(count)) return codeResult(env, kBadArgument);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        const int result = aardvark().i2cRead(handle, static_cast<std::uint16_t>(address),
                                              kNoFlags, static_cast<std::uint16_t>(count),
                                              bytes.data());
        if (result < 0) return codeResult(env, result);
        jbyteArray array = env->NewByteArray(count);
        // NewByteArray has left an OutOfMemoryError pending, so no further JNI call is made.
        if (!array) return jobjectArray{};
        // The array keeps the requested length: a read of 8 that yields 5 gives 8 elements, the
        // last 3 zero, and the Integer 5. The minimum keeps the copy within both buffers.
        const jint got = std::min(result, count);
        env->SetByteArrayRegion(array, 0, got, reinterpret_cast<const jbyte*>(bytes.data()));
        return newObjectArray(env, {array, newInteger(env, got)});
    });
}

I2C_NATIVE(jint, nativeWriteImpl)
(JNIEnv* env, jobject, jint handle, jint, jint address, jbyteArray data, jint count) {
    return guarded(env, jint{kBadArgument}, [&] {
        const auto bytes = harlo::i2c::leadingBytes(env, data, count);
        // The count must pass both tests, fitting the Java array and the 16-bit length, before it
        // is narrowed.
        if (!bytes || !transferFits(count)) return jint{kBadArgument};
        return static_cast<jint>(aardvark().i2cWrite(handle, static_cast<std::uint16_t>(address),
                                                     kNoFlags, static_cast<std::uint16_t>(count),
                                                     bytes->data()));
    });
}

// Unlike nativeWriteImpl it has no spare jint before the address, and it returns the pair of bytes
// written and status. A refused count gives 0 and -300.
I2C_NATIVE(jobjectArray, nativeWriteExtImpl)
(JNIEnv* env, jobject, jint handle, jint address, jbyteArray data, jint count) {
    return guarded(env, jobjectArray{}, [&] {
        const auto bytes = harlo::i2c::leadingBytes(env, data, count);
        if (!bytes || !transferFits(count)) {
            return newObjectArray(env, {newInteger(env, 0), newInteger(env, kBadArgument)});
        }
        std::uint16_t written = 0;
        const int status = aardvark().i2cWriteExt(handle, static_cast<std::uint16_t>(address),
                                                  kNoFlags, static_cast<std::uint16_t>(count),
                                                  bytes->data(), written);
        return newObjectArray(env, {newInteger(env, written), newInteger(env, status)});
    });
}
