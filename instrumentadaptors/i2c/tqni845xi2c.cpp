// tqni845xi2c: the natives of I2CNI845X over an NI-845x adapter. The library is "Ni845x" (the
// vendor's Ni845x.dll), or what TQNI845XI2C_DRIVER names. A failing call leaves a pending
// TMException with the vendor's text and the native returns its failure value.
#include <algorithm>
#include <string>
#include <vector>

#include "i2c/I2cJni.h"
#include "i2c/Ni845xErrors.h"
#include "i2c/Ni845xLibrary.h"
#include "jnikit/AdaptorExports.h"
#include "jnikit/JniResults.h"
#include "jnikit/NativeGuard.h"

// The prefix becomes part of both exported symbol names and must match the library name in the
// exports test.
HARLO_ADAPTOR_DATA_EXPORTS(tqni845xi2c)

#define I2C_JAVA_CLASS I2CNI845X

using harlo::i2c::Ni845xLibrary;
using harlo::i2c::throwMessage;
using harlo::i2c::throwOnStatus;
using namespace harlo::jnikit;

namespace {

// One instance, built on the first call, serves all natives in this library.
Ni845xLibrary& ni845x() {
    static Ni845xLibrary library(librarySetting("TQNI845XI2C_DRIVER", "Ni845x"));
    return library;
}

// Java has no unsigned int, so handles travel as jint with the same bits: 0x80000001 goes out as
// -2147483647 and comes back here as 0x80000001.
std::uint32_t handleOf(jint value) {
    return static_cast<std::uint32_t>(value);
}

// One device search; its find handle is closed whichever way the search ends.
class DeviceSearch {
public:
    explicit DeviceSearch(JNIEnv* env) {
        const std::int32_t status = ni845x().findDevice(first_, handle_, count_);
        ok_ = throwOnStatus(env, ni845x(), status);
        // Callers that look only at count() then treat a failed search as an empty one, with the
        // exception already pending.
        if (!ok_) count_ = 0;
    }
    ~DeviceSearch() {
        // Only a search that succeeded has a handle to close. The close status is dropped on
        // purpose of order: an exception may already be pending here, and throwOnStatus would make
        // JNI calls that are not allowed then.
        if (ok_) ni845x().closeFindDeviceHandle(handle_);
    }
    // A copy would close the same find handle a second time.
    DeviceSearch(const DeviceSearch&) = delete;
    DeviceSearch& operator=(const DeviceSearch&) = delete;

    bool ok() const { return ok_; }
    std::uint32_t count() const { return count_; }
    const std::string& first() const { return first_; }
    // The next name, or nothing with the exception pending.
    bool next(JNIEnv* env, std::string& name) {
        return throwOnStatus(env, ni845x(), ni845x().findDeviceNext(handle_, name));
    }

private:
    std::string first_;
    std::uint32_t handle_ = 0;
    std::uint32_t count_ = 0;
    bool ok_ = false;
};

}  // namespace

// Boards are plain positions, the values nativeOpen takes as its index: three devices give 0, 1,
// 2.
I2C_NATIVE(jintArray, nativeFindBoards)(JNIEnv* env, jobject) {
    return guarded(env, jintArray{}, [&] {
        DeviceSearch search(env);
        std::vector<int> boards(search.count());
        for (std::size_t i = 0; i < boards.size(); ++i) boards[i] = static_cast<int>(i);
        return intArrayOrNull(env, boards);
    });
}

I2C_NATIVE(jobjectArray, nativeFindResourceNames)(JNIEnv* env, jobject) {
    return guarded(env, jobjectArray{}, [&]() -> jobjectArray {
        DeviceSearch search(env);
        // Covers both no device and a failed search; going on would list a first name that does
        // not exist.
        if (search.count() == 0) return nullptr;
        std::vector<std::string> names{search.first()};
        // The search itself delivered the first name, so count - 1 further calls fetch the rest.
        // One failure gives up the whole list.
        for (std::uint32_t i = 1; i < search.count(); ++i) {
            std::string name;
            if (!search.next(env, name)) return nullptr;
            names.push_back(std::move(name));
        }
        jclass stringClass = env->FindClass("java/lang/String");
        if (!stringClass) return nullptr;
        jobjectArray result =
            env->NewObjectArray(static_cast<jsize>(names.size()), stringClass, nullptr);
        env->DeleteLocalRef(stringClass);
        // When NewObjectArray fails, result is null, the loop is skipped and null is returned with
        // the error pending.
        for (std::size_t i = 0; result && i < names.size(); ++i) {
            jstring text = bytesToString(env, names[i].data(), names[i].size());
            env->SetObjectArrayElement(result, static_cast<jsize>(i), text);
            // The array holds its own reference; dropping the local one keeps references from
            // piling up with the number of devices.
            env->DeleteLocalRef(text);
        }
        return result;
    });
}

// Turns an index into a name by walking a fresh search, so it relies on the devices being listed
// in the same order as when Java got the index. A failed search returns -1 with an exception
// pending, an index out of range returns -1 without one.
I2C_NATIVE(jint, nativeOpen)(JNIEnv* env, jobject, jint index) {
    return guarded(env, jint{-1}, [&]() -> jint {
        DeviceSearch search(env);
        if (!search.ok() || index < 0 || static_cast<std::uint32_t>(index) >= search.count()) {
            return -1;
        }
        std::string name = search.first();
        // Index 0 keeps the first name; index 2 steps twice and ends on the third.
        for (jint i = 0; i < index; ++i) {
            if (!search.next(env, name)) return -1;
        }
        std::uint32_t device = 0;
        // No device exists when the open fails, so no handle goes back to Java.
        if (!throwOnStatus(env, ni845x(), ni845x().open(name, device))) return -1;
        return static_cast<jint>(device);
    });
}

// Any non-zero status, a warning included, is thrown as well as returned, and Java sees the
// exception rather than the value.
I2C_NATIVE(jint, nativeClose)(JNIEnv* env, jobject, jint device) {
    const std::int32_t status = ni845x().close(handleOf(device));
    throwOnStatus(env, ni845x(), status);
    return status;
}

I2C_NATIVE(jint, nativeConfigurationOpen)(JNIEnv* env, jobject) {
    std::uint32_t config = 0;
    if (!throwOnStatus(env, ni845x(), ni845x().configurationOpen(config))) return -1;
    return static_cast<jint>(config);
}

I2C_NATIVE(void, nativeConfigurationClose)(JNIEnv* env, jobject, jint config) {
    throwOnStatus(env, ni845x(), ni845x().configurationClose(handleOf(config)));
}

I2C_NATIVE(void, nativeSetRemoteAddress)(JNIEnv* env, jobject, jint config, jint address) {
    throwOnStatus(env, ni845x(),
                  ni845x().setAddress(handleOf(config), static_cast<std::uint16_t>(address)));
}

I2C_NATIVE(jint, nativeGetAddress)(JNIEnv* env, jobject, jint config) {
    std::uint16_t address = 0;
    if (!throwOnStatus(env, ni845x(), ni845x().getAddress(handleOf(config), address))) return -1;
    return address;
}

// The clock rate belongs to the configuration, so the device argument is ignored. The value
// returned is the rate asked for, not one read back.
I2C_NATIVE(jdouble, nativeSetBitRate)(JNIEnv* env, jobject, jint, jint config, jdouble kHz) {
    const std::optional<int> whole = harlo::i2c::wholeKHz(kHz);
    if (!whole) {
        // std::to_string prints six decimals, so 100.5 appears as 100.500000 in the message.
        throwMessage(env, "I2C clock rate " + std::to_string(kHz) + " kHz cannot be set.");
        return kHz;
    }
    throwOnStatus(env, ni845x(),
                  ni845x().setClockRate(handleOf(config), static_cast<std::uint16_t>(*whole)));
    return kHz;
}

I2C_NATIVE(jdouble, nativeGetBitRate)(JNIEnv* env, jobject, jint, jint config) {
    std::uint16_t kHz = 0;
    if (!throwOnStatus(env, ni845x(), ni845x().getClockRate(handleOf(config), kHz))) return -1.0;
    return kHz;
}

// The timeout belongs to the device, so here the configuration argument is the ignored one.
I2C_NATIVE(jint, nativeSetHardwareTimeout)(JNIEnv* env, jobject, jint device, jint, jint ms) {
    throwOnStatus(env, ni845x(),
                  ni845x().setTimeout(handleOf(device), static_cast<std::uint32_t>(ms)));
    return ms;
}

I2C_NATIVE(jint, nativeSetPullupResistors)(JNIEnv* env, jobject, jint device, jboolean on) {
    const std::int32_t status =
        ni845x().setPullupEnable(handleOf(device), static_cast<std::uint8_t>(on));
    return throwOnStatus(env, ni845x(), status) ? 0 : -1;
}

// The address argument is ignored: the target is the one nativeSetRemoteAddress stored in the
// configuration, which must therefore be set first.
I2C_NATIVE(jobjectArray, nativeReadImpl)
(JNIEnv* env, jobject, jint device, jint config, jint, jint count) {
    return guarded(env, jobjectArray{}, [&]() -> jobjectArray {
        // Must come before the casts, which would turn -1 into an enormous size.
        if (count < 0) {
            throwMessage(env, "I2C read of " + std::to_string(count) + " bytes cannot be made.");
            return nullptr;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        std::uint32_t got = 0;
        const std::int32_t status = ni845x().read(handleOf(device), handleOf(config),
                                                  static_cast<std::uint32_t>(count), got,
                                                  bytes.data());
        if (!throwOnStatus(env, ni845x(), status)) return nullptr;
        // The count is known not to be negative here, so comparing as unsigned is exact. A read of
        // 8 that yields 5 copies 5 bytes into an array of 8 and leaves the rest zero.
        const jint received = static_cast<jint>(std::min<std::uint32_t>(got, count));
        jbyteArray array = env->NewByteArray(count);
        if (!array) return nullptr;
        env->SetByteArrayRegion(array, 0, received, reinterpret_cast<const jbyte*>(bytes.data()));
        // Array, bytes received and status. The status is always 0, since any other has already
        // thrown and returned null.
        return newObjectArray(env, {array, newInteger(env, received), newInteger(env, 0)});
    });
}

// Returns count on failure too, so only the pending exception tells Java that a write failed. As
// with reads, the address comes from the configuration.
I2C_NATIVE(jint, nativeWriteImpl)
(JNIEnv* env, jobject, jint device, jint config, jint, jbyteArray data, jint count) {
    return guarded(env, count, [&] {
        auto bytes = harlo::i2c::leadingBytes(env, data, count);
        if (!bytes) {
            throwMessage(env, "I2C write of " + std::to_string(count) +
                                  " bytes does not fit the data given.");
            return count;
        }
        throwOnStatus(env, ni845x(),
                      ni845x().write(handleOf(device), handleOf(config),
                                     static_cast<std::uint32_t>(count), bytes->data()));
        return count;
    });
}

// Looks up the text without throwing; if the library is missing, Java gets statusText's own
// sentence instead.
I2C_NATIVE(jstring, nativeGetErrorMessageFromHardware)(JNIEnv* env, jobject, jint status) {
    return guarded(env, jstring{}, [&] {
        const std::string text = ni845x().statusText(status);
        return bytesToString(env, text.data(), text.size());
    });
}
