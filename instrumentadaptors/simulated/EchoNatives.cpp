/*
 * Translates between JNI arguments and the byte queue of an EchoInstrument. Reads take bytes from
 * the echo and wrap them in result arrays, and writes turn Java data into bytes and append them.
 * The asynchronous forms do the whole transfer and the queueAction calls before they return, so a
 * target is told of the end before the Java caller gets its result.
 */
#include "simulated/EchoNatives.h"

#include "jnikit/BinaryTypes.h"
#include "jnikit/JniResults.h"
#include "jnikit/QueueAction.h"

namespace harlo::simulated {

using namespace harlo::jnikit;

jobjectArray readText(JNIEnv* env, EchoInstrument& echo, jint count) {
    const std::optional<std::string> text = echo.takeText(count);
    if (!text) return codeResult(env, kNoData);
    return textResult(env, text->data(), text->size(), 1);
}

jobjectArray readBinary(JNIEnv* env, EchoInstrument& echo, jint count, jint typeCode) {
    const int size = elementSize(typeCode);
    // Refused before the echo is touched, so no stored bytes are lost.
    if (size == 0 || count < 0) {
        return newObjectArray(env, {nullptr, newInteger(env, 0), newInteger(env, 0)});
    }
    // Both factors are widened before the product, which could overflow a jint. For 3 elements of
    // 2 bytes, 6 bytes are asked for; with 5 stored, 5 are taken, and the result reports 5, a
    // number of bytes and not of elements.
    const std::vector<char> bytes =
        echo.takeBinary(static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
    jarray array = newTypedArray(env, typeCode, count, bytes);
    return newObjectArray(
        env, {array, newInteger(env, static_cast<int>(bytes.size())), newInteger(env, 1)});
}

jint writeText(JNIEnv* env, EchoInstrument& echo, jstring text, jint count) {
    const std::optional<std::string> bytes = utfBytes(env, text);
    // count is in modified UTF-8 bytes, not characters: 2 of "abc" appends "ab", but an accented
    // letter alone takes 2.
    if (!bytes || count < 0 || static_cast<std::size_t>(count) > bytes->size()) return kBadCount;
    if (!echo.append(bytes->data(), static_cast<std::size_t>(count))) return kNoBuffer;
    return count;
}

jint writeBinary(JNIEnv* env, EchoInstrument& echo, jarray data, int typeCode) {
    const std::optional<std::vector<char>> bytes =
        arrayBytes(env, data, static_cast<BinaryType>(typeCode));
    if (!bytes) return kBadCount;
    if (!echo.append(bytes->data(), bytes->size())) return kNoBuffer;
    return static_cast<jint>(bytes->size());
}

jint readAsync(JNIEnv* env, EchoInstrument& echo, jobject target, jint count) {
    const int moved = echo.takeAsync(count);
    // asyncHoldsText judges the buffer that takeAsync has just filled, so the order matters. With
    // "abcd" stored and count 10 the target gets 0, then 4; with nothing stored it gets 1, then 0.
    callQueueAction(env, target, echo.asyncHoldsText() ? kInputEnded : kTransferDone, moved);
    return 1;
}

jint writeAsync(JNIEnv* env, EchoInstrument& echo, jobject target, jbyteArray data) {
    const jint written = writeBinary(env, echo, data, static_cast<int>(BinaryType::Byte));
    // An empty array also gives 0, the same value as kNoBuffer. exists() tells them apart, so an
    // empty write to a live instrument still completes.
    if (written < 0 || (written == kNoBuffer && !echo.exists())) return written;
    callQueueAction(env, target, kOutputDone, 0);
    return 1;
}

jbyteArray asyncReadData(JNIEnv* env, EchoInstrument& echo, jint count) {
    const std::optional<std::vector<char>> bytes = echo.fetchAsync(count);
    if (!bytes) return nullptr;
    return newByteArray(env, bytes->data(), bytes->size());
}

jstring errorText(JNIEnv* env, jint code, bool visa) {
    const char* text = visa ? "TEST: A visa error occurred." : "TEST: A gpib error occurred.";
    // The codes 0, -1 and -2 are those of kNoBuffer, kUnexpectedProperty and kNoData. Others,
    // kBadCount among them, keep the general text.
    switch (code) {
        case 0:
            text = "TEST: The specified board is not installed or configured properly.";
            break;
        case -1:
            text = "TEST: Unexpected property for GET native method.";
            break;
        case -2:
            text = visa ? "TEST: Timeout error while waiting for data from the hardware."
                        : "TEST: Timeout error while waiting for data from the gpib board.";
            break;
        case -100:
            text = "TEST: The maximum Timeout is 1000 seconds.";
            break;
        default:
            break;
    }
    return env->NewStringUTF(text);
}

}  // namespace harlo::simulated
