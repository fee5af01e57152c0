// tqtestgpib: the natives of GpibTEST over one simulated loop-back instrument.
#include <jni.h>

#include <array>
#include <atomic>
#include <cmath>

#include "jnikit/AdaptorExports.h"
#include "jnikit/BinaryTypes.h"
#include "jnikit/JniResults.h"
#include "jnikit/NativeGuard.h"
#include "simulated/EchoNatives.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqtestgpib)

#define TEST_NATIVE(type, method) \
    extern "C" JNIEXPORT type JNICALL Java_com_tessaly_toolbox_instrument_GpibTEST_##method

using namespace harlo::simulated;
using harlo::jnikit::BinaryType;
using harlo::jnikit::guarded;

namespace {
// The one property that GetDouble and SetDouble serve.
constexpr int kTimeoutProperty = 5;
// errorText has a message of its own for this code.
constexpr int kTimeoutTooLong = -100;
// Must stay in ascending order: SetDouble searches from the front and takes the last entry as the
// upper limit.
constexpr std::array<double, 13> kTimeouts = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 1000};
constexpr const char* kScope = "Lecroy 9450 Oscilloscope";

// One instrument for the whole process, built at first use. The natives here ignore which board
// they are called for, so all callers share its bytes.
EchoInstrument& instrument() {
    static EchoInstrument echo;
    return echo;
}
// Index into kTimeouts, atomic because Java threads may get and set it at once. Create and Close
// leave it alone.
std::atomic<int> timeoutIndex{0};

// Object[3] of board, address and instrument name; newObjectArray deletes the three local
// references.
jobjectArray scanResult(JNIEnv* env, int board, int address) {
    using namespace harlo::jnikit;
    return newObjectArray(
        env, {newInteger(env, board), newInteger(env, address), env->NewStringUTF(kScope)});
}
}  // namespace

// Board 3 plays the failing board: it returns 0, which TranslateErrorCode words as a board that is
// not installed. The echo buffer is created all the same.
TEST_NATIVE(jint, Create)(JNIEnv*, jobject, jint board, jint, jint, jdouble, jint, jint) {
    instrument().create();
    return board == 3 ? 0 : 1;
}
// Until the next Create, text reads give kNoData and writes with valid arguments give kNoBuffer.
TEST_NATIVE(jint, Close)(JNIEnv*, jobject, jint) {
    instrument().destroy();
    return 1;
}
TEST_NATIVE(jint, Clear)(JNIEnv*, jobject, jint) {
    instrument().clear();
    return 1;
}
TEST_NATIVE(jobjectArray, Find)(JNIEnv* env, jobject) {
    return scanResult(env, 0, 4);
}
TEST_NATIVE(jintArray, FindBoards)(JNIEnv* env, jobject) {
    return harlo::jnikit::intArrayOrNull(env, {0});
}
TEST_NATIVE(jobjectArray, FindInstruments)(JNIEnv* env, jobject, jintArray, jobjectArray) {
    return scanResult(env, 0, 1);
}
TEST_NATIVE(jdouble, GetDouble)(JNIEnv*, jobject, jint, jint property) {
    return property == kTimeoutProperty ? kTimeouts[static_cast<std::size_t>(timeoutIndex.load())]
                                        : -1.0;
}
// A time that is not a number has no table entry at or above it: refused like one too long.
TEST_NATIVE(jint, SetDouble)(JNIEnv*, jobject, jint, jint property, jdouble seconds) {
    // Other properties change nothing.
    if (property != kTimeoutProperty) return 10;
    // Also keeps the search below inside the table, since some entry is now sure to be at or above
    // seconds.
    if (!(seconds <= kTimeouts.back())) return kTimeoutTooLong;
    // Rounds up to the next entry: 2.5 passes 0, 1 and 2 and stops at index 3, so 3 is stored as
    // the index and 3 seconds returned. 50 becomes 100, and a negative time becomes 0.
    std::size_t i = 0;
    while (kTimeouts[i] < seconds) ++i;
    timeoutIndex.store(static_cast<int>(i));
    return static_cast<jint>(kTimeouts[i]);
}
TEST_NATIVE(jstring, HwInfo)(JNIEnv* env, jobject, jint type) {
    return env->NewStringUTF(type == 3 ? "" : type == 4 ? "Test GPIB Driver" : "TEST-488");
}
TEST_NATIVE(jint, Lines)(JNIEnv*, jobject, jint, jint, jint) {
    return 1;
}
TEST_NATIVE(jint, PPoll)(JNIEnv*, jobject, jint, jint) {
    return 0;
}
TEST_NATIVE(jint, PPollConfig)(JNIEnv*, jobject, jint, jint, jint, jint) {
    return 1;
}
TEST_NATIVE(jint, Set)(JNIEnv*, jobject, jint, jint, jint) {
    return 1;
}
// A transfer is over before the native that began it returns, so there is nothing to stop.
TEST_NATIVE(jint, StopAsync)(JNIEnv*, jobject, jint) {
    return 1;
}
TEST_NATIVE(jint, Trigger)(JNIEnv*, jobject, jint) {
    return 1;
}
TEST_NATIVE(jint, SPoll)(JNIEnv*, jobject, jint) {
    return 63;
}
TEST_NATIVE(jint, ReadBinaryByteAsync)(JNIEnv* env, jobject, jobject target, jint, jint count) {
    // The read allocates count + 1 bytes, so a huge count can fail: Java then gets an
    // OutOfMemoryError. The fallback is spelled as a jint because guarded takes its return type
    // from it.
    return guarded(env, jint{kBadCount},
                   [&] { return readAsync(env, instrument(), target, count); });
}
// The completion of an asynchronous write goes to the object whose native was called.
TEST_NATIVE(jint, WriteBinaryByteAsync)(JNIEnv* env, jobject self, jobject, jint, jbyteArray data) {
    return guarded(env, jint{kBadCount}, [&] { return writeAsync(env, instrument(), self, data); });
}
#include "simulated/EchoTransferNatives.inc"
TEST_NATIVE(jstring, TranslateErrorCode)(JNIEnv* env, jobject, jint, jint code) {
    return errorText(env, code, false);
}
