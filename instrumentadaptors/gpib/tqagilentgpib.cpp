// tqagilentgpib: the natives of GpibAGILENT over Agilent SICL. The library is "sicl32" (the
// vendor's sicl32.dll), or what the TQAGILENTGPIB_DRIVER environment variable names.
#include <jni.h>

#include "gpib/SiclAdaptor.h"
#include "jnikit/AdaptorExports.h"
#include "jnikit/BinaryTypes.h"
#include "jnikit/NativeGuard.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqagilentgpib)

#define SICL_NATIVE(type, method) \
    extern "C" JNIEXPORT type JNICALL Java_com_tessaly_toolbox_instrument_GpibAGILENT_##method

using harlo::jnikit::BinaryType;
using harlo::jnikit::guarded;

namespace {
// All natives share this one adaptor. It is built at the first call that needs it, and C++ makes
// that construction thread-safe. The driver name is read at that moment, so a later change of the
// environment variable has no effect.
harlo::gpib::SiclAdaptor& sicl() {
    static harlo::gpib::SiclAdaptor adaptor(
        harlo::jnikit::librarySetting("TQAGILENTGPIB_DRIVER", "sicl32"));
    return adaptor;
}

constexpr jint kNoBuffer = harlo::gpib::kSiclBadArgument;

// A plain jarray does not show its element type in C++, so each exported native names it as the
// template argument and it travels on as an int code.
template <BinaryType type>
jint writeBinary(JNIEnv* env, jint id, jarray data, jint end) {
    return guarded(env, kNoBuffer,
                   [&] { return sicl().WriteBinary(env, id, data, static_cast<int>(type), end); });
}
}  // namespace

SICL_NATIVE(jint, Clear)(JNIEnv*, jobject, jint id) {
    return sicl().Clear(id);
}

SICL_NATIVE(jint, Close)(JNIEnv*, jobject, jint id) {
    return sicl().Close(id);
}

// JNI matches arguments by position, so the two trailing jints must stay in the signature although
// SICL has no use for them.
SICL_NATIVE(jint, Create)
(JNIEnv*, jobject, jint board, jint pad, jint sad, jdouble seconds, jint, jint) {
    return sicl().Create(board, pad, sad, seconds);
}

// Gives no list at all; the search for instruments runs through FindInstruments.
SICL_NATIVE(jobjectArray, Find)(JNIEnv*, jobject) {
    return nullptr;
}

SICL_NATIVE(jintArray, FindBoards)(JNIEnv* env, jobject) {
    return sicl().FindBoards(env);
}

// Both arrays from Java are ignored, because the scan takes its units from SICL and tries the
// addresses itself.
SICL_NATIVE(jobjectArray, FindInstruments)(JNIEnv* env, jobject, jintArray, jobjectArray) {
    return guarded(env, jobjectArray{}, [&] { return sicl().FindInstruments(env); });
}

SICL_NATIVE(jdouble, GetDouble)(JNIEnv*, jobject, jint id, jint property) {
    return sicl().GetDouble(id, property);
}

SICL_NATIVE(jstring, HwInfo)(JNIEnv* env, jobject, jint type) {
    return sicl().HwInfo(env, type);
}

// The first jint is dropped and the board comes second. All three have the same type, so the
// compiler would not notice a swap.
SICL_NATIVE(jint, Lines)(JNIEnv*, jobject, jint, jint board, jint line) {
    return sicl().Lines(board, line);
}

SICL_NATIVE(jint, PPoll)(JNIEnv*, jobject, jint id, jint) {
    return sicl().PPoll(id);
}

SICL_NATIVE(jint, PPollConfig)(JNIEnv*, jobject, jint id, jint line, jint sense, jint board) {
    return sicl().PPollConfig(id, line, sense, board);
}

SICL_NATIVE(jobjectArray, Read)(JNIEnv* env, jobject, jint id, jint count) {
    // jobjectArray{} is a null reference that already has the native's result type.
    return guarded(env, jobjectArray{}, [&] { return sicl().Read(env, id, count); });
}

SICL_NATIVE(jobjectArray, ReadBinary)(JNIEnv* env, jobject, jint id, jint count, jint type) {
    return guarded(env, jobjectArray{}, [&] { return sicl().ReadBinary(env, id, count, type); });
}

SICL_NATIVE(jint, SPoll)(JNIEnv*, jobject, jint id) {
    return sicl().SPoll(id);
}

// Set is the one native here that hands the Java object itself to the adaptor.
SICL_NATIVE(jint, Set)(JNIEnv* env, jobject self, jint id, jint property, jint value) {
    return sicl().Set(env, self, id, property, value);
}

// The jint between id and seconds is ignored, so whatever it holds, the call ends in the same
// SetDouble(id, seconds).
SICL_NATIVE(jint, SetDouble)(JNIEnv*, jobject, jint id, jint, jdouble seconds) {
    return sicl().SetDouble(id, seconds);
}

// Nothing asynchronous can be running in this library, so stopping it reports success without a
// look at the session.
SICL_NATIVE(jint, StopAsync)(JNIEnv*, jobject, jint) {
    return 1;
}

// The first jint is ignored; the text depends on the code alone.
SICL_NATIVE(jstring, TranslateErrorCode)(JNIEnv* env, jobject, jint, jint code) {
    return sicl().TranslateErrorCode(env, code);
}

SICL_NATIVE(jint, Trigger)(JNIEnv*, jobject, jint id) {
    return sicl().Trigger(id);
}

SICL_NATIVE(jint, Write)(JNIEnv* env, jobject, jint id, jstring text, jint count, jint end) {
    return guarded(env, kNoBuffer, [&] { return sicl().Write(env, id, text, count, end); });
}

// The unnamed jint between data and end is dropped in all the WriteBinary natives, so the adaptor
// gets the array without a count.
SICL_NATIVE(jint, WriteBinaryByte)(JNIEnv* env, jobject, jint id, jbyteArray data, jint, jint end) {
    return writeBinary<BinaryType::Byte>(env, id, data, end);
}

// Java's char and short are both 16 bits wide, so the type code, and not the element size, tells
// this native from WriteBinaryShort. Int and float are alike in the same way.
SICL_NATIVE(jint, WriteBinaryChar)(JNIEnv* env, jobject, jint id, jcharArray data, jint, jint end) {
    return writeBinary<BinaryType::Char>(env, id, data, end);
}

SICL_NATIVE(jint, WriteBinaryShort)
(JNIEnv* env, jobject, jint id, jshortArray data, jint, jint end) {
    return writeBinary<BinaryType::Short>(env, id, data, end);
}

SICL_NATIVE(jint, WriteBinaryInt)(JNIEnv* env, jobject, jint id, jintArray data, jint, jint end) {
    return writeBinary<BinaryType::Int>(env, id, data, end);
}

SICL_NATIVE(jint, WriteBinaryFloat)
(JNIEnv* env, jobject, jint id, jfloatArray data, jint, jint end) {
    return writeBinary<BinaryType::Float>(env, id, data, end);
}

SICL_NATIVE(jint, WriteBinaryDouble)
(JNIEnv* env, jobject, jint id, jdoubleArray data, jint, jint end) {
    return writeBinary<BinaryType::Double>(env, id, data, end);
}
