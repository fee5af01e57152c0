/*
 * Carries out the Java adaptor's instrument operations through SICL calls on sicl_. Create opens
 * and prepares a session and returns its id, which the other instrument methods take until Close
 * ends it; Lines and PPollConfig also open short-lived sessions on the board itself. SICL error
 * numbers come back negated, so a negative result is a failure. Reads return an object array
 * instead, built by codeResult when they fail.
 */
#include "gpib/SiclAdaptor.h"

#include <algorithm>
#include <vector>

#include "jnikit/BinaryTypes.h"
#include "jnikit/JniResults.h"

namespace harlo::gpib {

using namespace harlo::jnikit;

namespace {
// These numbers match the Property enum and kTimeoutTooLong in GpibCodes.h; the property codes are
// fixed by the Java class, so they cannot change here alone.
constexpr int kPropEosMode = 2;
constexpr int kPropEosChar = 3;
constexpr int kPropTimeout = 5;
constexpr double kLongestTimeoutSeconds = 1000.0;
constexpr long kLinesTimeoutMs = 200;
constexpr int kTimeoutTooLong = -100;

// SICL reports success as 0, so any other value is an error: 15 becomes -15, while 0 yields the
// success value given.
jint resultOf(int error, jint success) {
    return error ? -error : success;
}

int endFlag(int reason) {
    return (reason & kSiclReasonEnd) ? 1 : 0;
}
}  // namespace

jint SiclAdaptor::Clear(jint id) {
    return resultOf(sicl_.iclear(id), 1);
}

jint SiclAdaptor::Trigger(jint id) {
    return resultOf(sicl_.itrigger(id), 1);
}

// The session is closed even when going to local fails, or nobody could close it later; the
// go-to-local failure is what the caller hears.
jint SiclAdaptor::Close(jint id) {
    const int local = sicl_.ilocal(id);
    const int closed = sicl_.iclose(id);
    return resultOf(local ? local : closed, 1);
}

// Returns 0 when no session opens, a negative code when a later step fails, and the session id
// otherwise.
jint SiclAdaptor::Create(jint board, jint pad, jint sad, jdouble seconds) {
    SiclSession session(sicl_, std::to_string(board) + "," + std::to_string(pad) + "," +
                                   std::to_string(sad));
    if (!session.id()) return 0;
    // Set before the first bus operation, so that iclear and iremote already run under the
    // caller's limit.
    const jint timeout = setTimeout(session.id(), seconds);
    if (timeout != 1) return timeout;
    if (const int error = sicl_.iclear(session.id())) return -error;
    if (const int error = sicl_.iremote(session.id())) return -error;
    // Ownership passes to the caller only here, after every step has succeeded; the error returns
    // above leave the id with the local session object.
    return session.release();
}

jint SiclAdaptor::setTimeout(jint id, jdouble seconds) {
    // Tested ahead of the conversion so that 1001 s gets its own code and not the general
    // bad-argument one.
    if (seconds > kLongestTimeoutSeconds) return kTimeoutTooLong;
    const std::optional<long> ms = siclTimeoutMs(seconds);
    if (!ms) return kSiclBadArgument;
    return resultOf(sicl_.itimeout(id, *ms), 1);
}

// Takes no property code, because the timeout is the one setting that arrives as a double.
jint SiclAdaptor::SetDouble(jint id, jdouble seconds) {
    return setTimeout(id, seconds);
}

jdouble SiclAdaptor::GetDouble(jint id, jint property) {
    if (property != kPropTimeout) return kSiclBadArgument;
    long ms = 0;
    if (const int error = sicl_.igettimeout(id, ms)) return -error;
    // The driver counts in milliseconds and Java in seconds: 2500 becomes 2.5.
    return static_cast<double>(ms) / 1000.0;
}

jstring SiclAdaptor::HwInfo(JNIEnv* env, jint type) {
    const char* text = "AGILENT-488";
    if (type == 3) text = "sicl32.dll";
    if (type == 4) text = "Agilent Technologies GPIB Driver";
    return env->NewStringUTF(text);
}

jstring SiclAdaptor::TranslateErrorCode(JNIEnv* env, jint code) {
    return env->NewStringUTF(siclErrorText(code).c_str());
}

// Any failure gives 0, the same answer as a line that is not asserted, so the caller cannot tell
// the two apart.
jint SiclAdaptor::Lines(jint board, jint line) {
    SiclSession session(sicl_, std::to_string(board));
    if (!session.id() || sicl_.itimeout(session.id(), kLinesTimeoutMs)) return 0;
    int word = 0;
    if (sicl_.igpibbusstatus(session.id(), kSiclBusLines, word)) return 0;
    return siclLineAsserted(word, line) ? 1 : 0;
}

jint SiclAdaptor::PPoll(jint id) {
    unsigned int byte = 0;
    const int error = sicl_.igpibppoll(id, byte);
    // The mask keeps the poll result within 0-255, clear of the negative error codes.
    return resultOf(error, static_cast<jint>(byte & 0xFF));
}

jint SiclAdaptor::PPollConfig(jint id, jint line, jint sense, jint board) {
    const std::optional<int> value = siclPollValue(line, sense);
    if (!value) return kSiclBadArgument;
    {
        // The board is cleared through a session of its own, whose scope ends before the
        // instrument is configured. The clear is optional: neither a failed open nor a failed
        // clear stops the configuration.
        SiclSession interface(sicl_, std::to_string(board));
        if (interface.id()) sicl_.iclear(interface.id());
    }
    return resultOf(sicl_.igpibppollconfig(id, *value), 1);
}

jint SiclAdaptor::SPoll(jint id) {
    int stb = 0;
    const int error = sicl_.ireadstb(id, stb);
    return resultOf(error, stb);
}

// Read termination from the Java object's eosMode and eosCharCode fields.
jint SiclAdaptor::Set(JNIEnv* env, jobject self, jint id, jint property, jint value) {
    if (property != kPropEosMode && property != kPropEosChar) return 1;
    // Termination needs both mode and character, but a call brings only one; the other comes from
    // the Java object. Setting mode 1 while eosCharCode is 10 ends reads at character 10.
    const char* other = property == kPropEosMode ? "eosCharCode" : "eosMode";
    jclass cls = env->GetObjectClass(self);
    jfieldID field = cls ? env->GetFieldID(cls, other, "I") : nullptr;
    if (cls) env->DeleteLocalRef(cls);
    if (!field) return kSiclBadArgument;  // NoSuchFieldError is pending for Java
    const jint stored = env->GetIntField(self, field);
    const int mode = property == kPropEosMode ? value : stored;
    const int character = property == kPropEosMode ? stored : value;
    // In itermchr, -1 switches the termination character off. Setting a character while the stored
    // mode is 0 therefore leaves it off.
    if (mode == 0) return resultOf(sicl_.itermchr(id, -1), 1);
    if (mode >= 1 && mode <= 3) return resultOf(sicl_.itermchr(id, character & 0xFF), 1);
    // Modes outside 0-3 report success without touching the driver.
    return 1;
}

jobjectArray SiclAdaptor::Read(JNIEnv* env, jint id, jint count) {
    if (count < 0) return codeResult(env, kSiclBadArgument);
    std::vector<char> buffer(static_cast<std::size_t>(count) + 1, 0);
    int reason = 0;
    unsigned long got = 0;
    if (const int error = sicl_.iread(id, buffer.data(), static_cast<unsigned long>(count),
                                      reason, got)) {
        return codeResult(env, -error);
    }
    // The driver's count is capped at the request, so the text never reaches past the bytes asked
    // for.
    const std::size_t received = std::min<std::size_t>(got, static_cast<std::size_t>(count));
    return textResult(env, buffer.data(), received, endFlag(reason));
}

jobjectArray SiclAdaptor::ReadBinary(JNIEnv* env, jint id, jint count, jint typeCode) {
    const int size = elementSize(typeCode);
    // An unknown type code is answered before count is looked at, with no array and zeros rather
    // than an error code.
    if (size == 0) return newObjectArray(env, {nullptr, newInteger(env, 0), newInteger(env, 0)});
    if (count < 0) return codeResult(env, kSiclBadArgument);
    // Multiplied as size_t, because a large count times the element size could overflow an int.
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
    std::vector<char> buffer(bytes, 0);
    int reason = 0;
    unsigned long got = 0;
    if (const int error = sicl_.iread(id, buffer.data(), bytes, reason, got)) {
        return codeResult(env, -error);
    }
    buffer.resize(std::min<std::size_t>(got, bytes));
    // Only whole elements count: 5 bytes of a 2-byte type make 2.
    const int elements = static_cast<int>(buffer.size() / static_cast<std::size_t>(size));
    jarray array = newTypedArray(env, typeCode, count, buffer);
    return newObjectArray(env, {array, newInteger(env, elements), newInteger(env, endFlag(reason))});
}

jint SiclAdaptor::Write(JNIEnv* env, jint id, jstring text, jint count, jint end) {
    const std::optional<std::string> bytes = utfBytes(env, text);
    // iwrite reads count bytes from the converted text, so a larger count would run past its end.
    if (!bytes || count < 0 || static_cast<std::size_t>(count) > bytes->size()) {
        return kSiclBadArgument;
    }
    unsigned long sent = 0;
    const int error = sicl_.iwrite(id, bytes->data(), static_cast<unsigned long>(count),
                                   end != 0, sent);
    return resultOf(error, static_cast<jint>(sent));
}

jint SiclAdaptor::WriteBinary(JNIEnv* env, jint id, jarray data, int typeCode, jint end) {
    const std::optional<std::vector<char>> bytes =
        arrayBytes(env, data, static_cast<BinaryType>(typeCode));
    if (!bytes) return kSiclBadArgument;
    unsigned long sent = 0;
    const int error = sicl_.iwrite(id, bytes->data(), bytes->size(), end != 0, sent);
    // Success is the number of bytes sent, not of elements.
    return resultOf(error, static_cast<jint>(sent));
}

}  // namespace harlo::gpib
