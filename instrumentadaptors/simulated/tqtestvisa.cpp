// tqtestvisa: the natives of VisaTEST over one simulated loop-back instrument.
#include <jni.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "jnikit/AdaptorExports.h"
#include "jnikit/BinaryTypes.h"
#include "jnikit/GlobalRef.h"
#include "jnikit/JavaVmStore.h"
#include "jnikit/JniResults.h"
#include "jnikit/NativeGuard.h"
#include "simulated/EchoNatives.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqtestvisa)

#define TEST_NATIVE(type, method) \
    extern "C" JNIEXPORT type JNICALL Java_com_tessaly_toolbox_instrument_VisaTEST_##method

using namespace harlo::simulated;
using harlo::jnikit::BinaryType;
using harlo::jnikit::guarded;

namespace {
// One instrument for the whole process: the session numbers passed to the natives are ignored, and
// every session sees the same bytes.
EchoInstrument& instrument() {
    static EchoInstrument echo;
    return echo;
}

// The target of the last Create; a new Create lets the previous reference go.
struct StoredTarget {
    // Guards ref, which Create and Close replace while a transfer on another Java thread may be
    // reading it.
    std::mutex mutex;
    harlo::jnikit::GlobalRef ref;
};
StoredTarget& stored() {
    static StoredTarget target;
    return target;
}
// Gives a local reference of its own to the caller, who deletes it. As it is made under the lock,
// the object stays alive for the transfer even if Close drops the global reference straight
// afterwards. Null when no target is stored.
jobject storedTarget(JNIEnv* env) {
    std::lock_guard<std::mutex> lock(stored().mutex);
    return stored().ref ? env->NewLocalRef(stored().ref.get()) : nullptr;
}

// Property 8 of Get and Set. Create and Close do not put it back to 10000.
std::atomic<int> timeoutMs{10000};
// Shared by properties 104 and 203, so a value set through one is read back through the other.
std::atomic<int> secondValue{10000};
constexpr int kMemoryWriteResult = 1;

// String[] of the texts, or null when the class or the array cannot be had.
jobjectArray strings(JNIEnv* env, const std::vector<const char*>& texts) {
    jclass cls = env->FindClass("java/lang/String");
    if (!cls) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), cls, nullptr);
    env->DeleteLocalRef(cls);
    for (std::size_t i = 0; array && i < texts.size(); ++i) {
        jstring text = env->NewStringUTF(texts[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        // Deleted in each round, so a long list does not pile up local references.
        env->DeleteLocalRef(text);
    }
    return array;
}

// Makes an array of count elements without handing over any data. A width outside 0 to 2 or a
// negative count gives null.
jarray zeroArray(JNIEnv* env, jint width, jint count) {
    if (width < 0 || width > 2 || count < 0) return nullptr;
    return harlo::jnikit::newTypedArray(env, width, count, {});  // codes 0, 1, 2 match widths
}
}  // namespace

// A refusal affects just the return value, null instead of {1, 1}. The target is stored and the
// echo buffer created in both cases, so the state of the previous session is replaced even by a
// refused Create.
TEST_NATIVE(jintArray, Create)(JNIEnv* env, jobject, jobject target, jstring resource) {
    const std::optional<std::string> name = harlo::jnikit::utfBytes(env, resource);
    // A 'd' or a '3' anywhere in the name makes it fail, which gives tests a way to provoke an
    // error: "GPIB0::3::INSTR" is refused and "GPIB0::1::INSTR" is not. The search is
    // case-sensitive, so a capital D passes.
    bool refused =
        !name || name->find('d') != std::string::npos || name->find('3') != std::string::npos;
    jclass serial = env->FindClass("com/tessaly/toolbox/instrument/SerialVisa");
    if (!serial) {
        // The failed FindClass leaves an exception pending, and it has to go before the JNI calls
        // that follow.
        env->ExceptionClear();  // no serial class loaded: no target can be one
    } else {
        // A serial target accepts just names that begin with ASRL: "ASRL1::INSTR" passes and
        // "GPIB0::1::INSTR" is refused. target is tested first because IsInstanceOf answers true
        // for a null object.
        if (target && env->IsInstanceOf(target, serial) && name && name->rfind("ASRL", 0) != 0) {
            refused = true;
        }
        env->DeleteLocalRef(serial);
    }
    {
        // The inner block lets the lock go before the instrument, which has a mutex of its own, is
        // called.
        std::lock_guard<std::mutex> lock(stored().mutex);
        stored().ref = harlo::jnikit::GlobalRef(env, target);
    }
    instrument().create();
    harlo::jnikit::rememberJavaVm(env);
    return refused ? nullptr : harlo::jnikit::intArrayOrNull(env, {1, 1});
}
// The stored target goes with the instrument, so the Java object is not held after Close.
TEST_NATIVE(jint, Close)(JNIEnv*, jobject, jint, jint) {
    instrument().destroy();
    {
        // A transfer already under way is not disturbed, as it holds a local reference from
        // storedTarget.
        std::lock_guard<std::mutex> lock(stored().mutex);
        stored().ref.reset();
    }
    return 1;
}
TEST_NATIVE(jint, Clear)(JNIEnv*, jobject, jint) {
    instrument().clear();
    return 1;
}
TEST_NATIVE(jobjectArray, Find)(JNIEnv* env, jobject) {
    // A fixed list that is not the sum of the special searches: the VXI entry here is
    // "VXI0::8::INSTR", while FindVXI gives "VXI0::VXI_1::INSTR".
    return strings(env, {"ASRL1::INSTR", "GPIB0::1::INSTR", "VXI0::8::INSTR", "PXI0::8::INSTR",
                         "GPIB-VXI0::16::INSTR", "TCPIP0::localhost::hislip0,4881::INSTR"});
}
TEST_NATIVE(jobjectArray, FindGPIB)(JNIEnv* env, jobject) {
    return strings(env, {"GPIB0::1::INSTR"});
}
TEST_NATIVE(jobjectArray, FindGPIBVXI)(JNIEnv* env, jobject) {
    return strings(env, {"GPIB-VXI0::VXI_1::INSTR"});
}
TEST_NATIVE(jobjectArray, FindPXI)(JNIEnv* env, jobject) {
    return strings(env, {"PXI0::PXI_1::INSTR"});
}
TEST_NATIVE(jobjectArray, FindSerial)(JNIEnv* env, jobject) {
    return strings(env, {"ASRL1::INSTR"});
}
TEST_NATIVE(jobjectArray, FindVXI)(JNIEnv* env, jobject) {
    return strings(env, {"VXI0::VXI_1::INSTR"});
}
TEST_NATIVE(jobjectArray, FindGeneric)(JNIEnv* env, jobject) {
    // The same name that GetAliasInfo reports as a SOCKET; change the two together.
    return strings(env, {"TCPIP0::localhost::7::SOCKET"});
}
TEST_NATIVE(jint, Get)(JNIEnv*, jobject, jint, jint property) {
    switch (property) {
        case 8:
            return timeoutMs.load();
        case 13:
            // The live number of bytes waiting in the echo: 5 after a write of 5 bytes to an empty
            // buffer, and 0 after Close.
            return static_cast<jint>(instrument().length());
        case 104:
        case 203:
            return secondValue.load();
        default:
            return 1;
    }
}
// Properties other than these three are accepted and ignored, also with result 1. Values are
// stored unchecked, so Get returns exactly what was set.
TEST_NATIVE(jint, Set)(JNIEnv*, jobject, jint, jint property, jint value) {
    if (property == 8) timeoutMs.store(value);
    if (property == 104 || property == 203) secondValue.store(value);
    return 1;
}
TEST_NATIVE(jobjectArray, GetAliasInfo)(JNIEnv* env, jobject, jstring resource) {
    const std::optional<std::string> name = harlo::jnikit::utfBytes(env, resource);
    if (!name) return nullptr;
    // The whole name is compared, so another socket resource, say with a different port, is
    // reported as INSTR.
    const char* rsrcClass = *name == "TCPIP0::localhost::7::SOCKET" ? "SOCKET" : "INSTR";
    // c_str() points into name, which outlives the call; strings copies the text into a Java
    // string.
    return strings(env, {rsrcClass, name->c_str(), ""});
}
TEST_NATIVE(jint, GetVendor)(JNIEnv*, jobject) {
    return 1;
}
// Returns an Integer for type 5 and a String for every other type, so the Java side has to cast by
// the type it asked for.
TEST_NATIVE(jobject, HardwareInfo)(JNIEnv* env, jobject, jint, jint type) {
    if (type == 5) return harlo::jnikit::newInteger(env, 0x100100);
    return env->NewStringUTF(type == 3 ? "" : "Test VISA Driver");
}
TEST_NATIVE(jint, EnableAction)(JNIEnv*, jobject, jint, jint, jint, jint) {
    return 1;
}
TEST_NATIVE(jint, Trigger)(JNIEnv*, jobject, jint) {
    return 1;
}
TEST_NATIVE(jint, UnMapAddress)(JNIEnv*, jobject, jint) {
    return 1;
}
// A fixed number with no memory behind it, so UnMapAddress has nothing to undo.
TEST_NATIVE(jlong, MapAddress)(JNIEnv*, jobject, jint, jint, jlong, jint) {
    return 16;
}
TEST_NATIVE(jint, SPoll)(JNIEnv*, jobject, jint) {
    return 63;
}
// Object[2] whose second slot is always null. The first is null too when zeroArray refuses the
// width or the count; newObjectArray accepts null elements.
TEST_NATIVE(jobjectArray, MemRead)
(JNIEnv* env, jobject, jint, jint, jlong, jint count, jint width) {
    return harlo::jnikit::newObjectArray(env, {zeroArray(env, width, count), nullptr});
}
// The data is dropped, here and in the short and int forms: no later MemRead or MemoryPeek can see
// it.
TEST_NATIVE(jint, MemWriteByte)(JNIEnv*, jobject, jint, jint, jbyteArray, jlong) {
    return kMemoryWriteResult;
}
TEST_NATIVE(jint, MemWriteShort)(JNIEnv*, jobject, jint, jint, jshortArray, jlong) {
    return kMemoryWriteResult;
}
TEST_NATIVE(jint, MemWriteInt)(JNIEnv*, jobject, jint, jint, jintArray, jlong) {
    return kMemoryWriteResult;
}
// A peek is an array of one element, or null for a width outside 0 to 2.
TEST_NATIVE(jobject, MemoryPeek)(JNIEnv* env, jobject, jint, jint width, jlong, jlong) {
    return zeroArray(env, width, 1);
}
TEST_NATIVE(void, MemoryPokeByte)(JNIEnv*, jobject, jint, jlong, jlong, jbyte) {}
TEST_NATIVE(void, MemoryPokeShort)(JNIEnv*, jobject, jint, jlong, jlong, jshort) {}
TEST_NATIVE(void, MemoryPokeInt)(JNIEnv*, jobject, jint, jlong, jlong, jint) {}
// Nothing runs that could be stopped.
TEST_NATIVE(jint, StopAsync)(JNIEnv*, jobject, jint, jint) {
    return 0;
}
TEST_NATIVE(jint, ReadBinaryByteAsync)(JNIEnv* env, jobject, jint, jint count) {
    return guarded(env, jint{kBadCount}, [&] {
        jobject target = storedTarget(env);
        // Without a stored target, as after Close, nobody is told, yet the result is still 1.
        const jint r = readAsync(env, instrument(), target, count);
        // Not reached when the read runs out of memory; the virtual machine then frees the local
        // reference as the native returns.
        if (target) env->DeleteLocalRef(target);
        return r;
    });
}
TEST_NATIVE(jint, WriteBinaryByteAsync)(JNIEnv* env, jobject, jint, jbyteArray data) {
    return guarded(env, jint{kBadCount}, [&] {
        jobject target = storedTarget(env);
        // After Close this gives kNoBuffer for a valid array, and no completion is sent.
        const jint r = writeAsync(env, instrument(), target, data);
        if (target) env->DeleteLocalRef(target);
        return r;
    });
}
#include "simulated/EchoTransferNatives.inc"
// The flag picks the VISA wording of the general and timeout messages.
TEST_NATIVE(jstring, TranslateErrorCode)(JNIEnv* env, jobject, jint, jint code) {
    return errorText(env, code, true);
}
