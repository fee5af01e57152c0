/*
 * Implements the synchronous GPIB natives for Java on top of one driver wrapper, for both the NI
 * and the ICS flavour. Create yields a descriptor that the other calls take until Close puts it
 * offline. Each call turns the driver's status into a Java result: a non-negative value on
 * success, minus the driver's error number on failure. The flavour decides some steps, such as the
 * listener check, the device clear and the rules for end-of-string words.
 */
#include "gpib/GpibAdaptor.h"

#include <algorithm>

#include "jnikit/BinaryTypes.h"
#include "jnikit/JavaVmStore.h"
#include "jnikit/JniResults.h"

namespace harlo::gpib {

using namespace harlo::jnikit;

GpibAdaptor::GpibAdaptor(GpibFlavour flavour, std::string libraryName,
                         GpibNotifyCallback completion)
    : flavour_(flavour), driver_(flavour, std::move(libraryName)), completion_(completion) {}

jint GpibAdaptor::Clear(jint ud) {
    return resultOf(driver_.ibclr(ud), 1);
}

jint GpibAdaptor::Trigger(jint ud) {
    return resultOf(driver_.ibtrg(ud), 1);
}

// The order matters: the device goes back to local control while the descriptor is still online,
// then notification is cancelled with a zero mask so that no callback arrives late, and then it
// goes offline. The result reflects the last of these steps alone.
jint GpibAdaptor::Close(jint ud) {
    driver_.ibloc(ud);
    if (!ics()) driver_.ibnotify(ud, 0, nullptr, nullptr);
    const GpibStatus status = driver_.ibonl(ud, 0);
    // Offline, the driver touches none of the descriptor's buffers any more.
    transfers_.close(ud);
    return resultOf(status, 1);
}

// The descriptor starts without a timeout: the Java timeout argument is not used here.
jint GpibAdaptor::Create(JNIEnv* env, jint board, jint pad, jint sad, jint eot, jint eos) {
    GpibStatus status = driver_.ibdev(board, pad, sad, 0, eot & 0xFF, eos & 0xFF);
    // The flavours report a failed open differently: ICS answers minus the error number, while a
    // return of -1 that gets past this line answers 0.
    if (ics() && status.failed()) return -status.err;
    if (status.ret == -1) return 0;
    const int ud = status.ret;
    // Interface clear may be sent only by the system controller, so control is requested before
    // ibsic.
    driver_.setSystemControl(ud, 1);
    driver_.ibsic(ud);
    driver_.setServiceRequest(ud, 1);
    short listen = 0;
    status = driver_.ibln(ud, pad, sad, listen);
    // A descriptor that is not handed back to Java is taken offline, or nobody ever could.
    if (!ics() && !listen) {
        driver_.ibonl(ud, 0);
        return kNoListener;
    }
    // This still looks at the status of the listener check; the steps before it are not checked.
    if (status.failed()) {
        driver_.ibloc(ud);
        driver_.ibonl(ud, 0);
        return -status.err;
    }
    // ICS skips the listener answer above, so clearing the device serves as its further check
    // before the descriptor is handed out.
    if (ics()) {
        status = driver_.ibclr(ud);
        if (status.failed()) {
            driver_.ibonl(ud, 0);
            return -status.err;
        }
    }
    // Completion callbacks come on driver threads, which have no JNIEnv of their own and need the
    // VM to get one.
    rememberJavaVm(env);
    // Automatic serial polling is off, which leaves polling to explicit SPoll calls.
    driver_.ibconfig(ud, kAutoPoll, 0);
    return ud;
}

jstring GpibAdaptor::HwInfo(JNIEnv* env, jint type) {
    const char* text = ics() ? "ICS-488" : "NI-488";
    // Type 3 gives the same name for both flavours and type 4 has a text of its own for ICS alone;
    // other types fall back to the driver name.
    if (type == 3) text = "gpib-32.dll";
    if (ics() && type == 4) text = "ICS Electronics GPIB Driver";
    return env->NewStringUTF(text);
}

jstring GpibAdaptor::TranslateErrorCode(JNIEnv* env, jint code) {
    return env->NewStringUTF(translateErrorCode(flavour_, code).c_str());
}

jint GpibAdaptor::Lines(jint ud, jint line) {
    int word = 0;
    driver_.iblines(ud, word);
    return lineAsserted(word, line) ? 1 : 0;
}

jint GpibAdaptor::PPoll(jint ud) {
    int byte = 0;
    const GpibStatus status = driver_.ibrpp(ud, byte);
    // A poll byte is never negative, so it cannot be mistaken for an error; 0 is a valid answer.
    return resultOf(status, byte);
}

jint GpibAdaptor::PPollConfig(jint ud, jint line, jint sense, jint board) {
    const int byte = parallelPollByte(line, sense);
    // A bad line or sense is refused before anything is sent on the bus.
    if (byte < 0) return -kEarg;
    driver_.sendIfc(board);
    return resultOf(driver_.ibppc(ud, byte), 1);
}

jint GpibAdaptor::SPoll(jint ud) {
    int byte = 0;
    const GpibStatus status = driver_.ibrsp(ud, byte);
    return resultOf(status, byte);
}

// Asks the driver for the four parts of the end-of-string setting. value is cleared before each
// question, so an earlier answer cannot leak into a later part if the driver writes nothing.
EosState GpibAdaptor::eosState(jint ud, GpibStatus& last) {
    EosState state;
    int value = 0;
    driver_.ibask(ud, kAskEosChar, value);
    state.character = value;
    value = 0;
    driver_.ibask(ud, kAskEosRead, value);
    state.terminateRead = value != 0;
    value = 0;
    driver_.ibask(ud, kAskEosWrite, value);
    state.eoiOnWrite = value != 0;
    value = 0;
    last = driver_.ibask(ud, kAskEosCompare8, value);
    state.compare8 = value != 0;
    return state;
}

// The EOS word is rebuilt from what the driver reports now; only the last call decides.
jint GpibAdaptor::Set(jint ud, jint property, jint value) {
    // The same state and value can give different words for the two flavours, so the rules go to
    // each of the builders below.
    const EosRules rules = ics() ? EosRules::Ics : EosRules::Ni;
    GpibStatus last;
    switch (property) {
        case kPropEot:
            return resultOf(driver_.setEot(ud, value), 1);
        case kPropEosMode: {
            const EosState now = eosState(ud, last);
            return resultOf(driver_.setEos(ud, eosWordForMode(now, value, rules)), 1);
        }
        case kPropEosChar: {
            const EosState now = eosState(ud, last);
            return resultOf(driver_.setEos(ud, eosWordForCharacter(now, value, rules)), 1);
        }
        case kPropEosWidth: {
            const EosState now = eosState(ud, last);
            return resultOf(driver_.setEos(ud, eosWordForWidth(now, value, rules)), 1);
        }
        default:
            // An unknown property changes nothing and answers from the driver's current status.
            return resultOf(driver_.current(), 1);
    }
}

jdouble GpibAdaptor::GetDouble(jint ud, jint property) {
    if (property != kPropTimeout) return -kEarg;
    int code = 0;
    const GpibStatus status = driver_.ibask(ud, kAskTimeout, code);
    if (status.failed()) return -status.err;
    const double seconds = timeoutSeconds(code);
    // The table lookup gives a negative value for a code it does not know, which becomes -4 here.
    return seconds < 0 ? -kEarg : seconds;
}

jint GpibAdaptor::SetDouble(jint ud, jint property, jdouble seconds) {
    if (property != kPropTimeout) return resultOf(driver_.current(), 1);
    // Values above the longest timeout in the table get their own code. NaN compares false and
    // passes this test, so the negative timeout code below has to catch it.
    if (seconds > kTimeoutSeconds.back()) return kTimeoutTooLong;
    const int code = timeoutCode(seconds);
    if (code < 0) return -kEarg;  // not a number
    return resultOf(driver_.setTimeout(ud, code), 1);
}

jobjectArray GpibAdaptor::Read(JNIEnv* env, jint ud, jint count) {
    if (count < 0) return codeResult(env, -kEarg);
    // The spare zero byte keeps the buffer non-empty and terminated, even for a count of 0.
    std::vector<char> buffer(static_cast<std::size_t>(count) + 1, 0);
    const GpibStatus status = driver_.ibrd(ud, buffer.data(), count);
    if (status.failed()) return codeResult(env, -status.err);
    const std::size_t received =
        static_cast<std::size_t>(std::clamp(status.cnt, 0L, static_cast<long>(count)));
    // Either bit is enough for 1: the END condition or the completion of the I/O.
    const int end = (status.sta & (kEnd | kCmpl)) ? 1 : 0;
    return textResult(env, buffer.data(), received, end);
}

jobjectArray GpibAdaptor::ReadBinary(JNIEnv* env, jint ud, jint count, jint typeCode) {
    const int size = elementSize(typeCode);
    // An unknown type code is no error here: the answer is a null array with zero counts.
    if (size == 0) return newObjectArray(env, {nullptr, newInteger(env, 0), newInteger(env, 0)});
    if (count < 0) return codeResult(env, -kEarg);
    const long bytes = static_cast<long>(count) * size;
    std::vector<char> buffer(static_cast<std::size_t>(bytes), 0);
    const GpibStatus status = driver_.ibrd(ud, buffer.data(), bytes);
    if (status.failed()) return codeResult(env, -status.err);
    buffer.resize(static_cast<std::size_t>(std::clamp(status.cnt, 0L, bytes)));
    // A partial last element is not counted: 10 bytes of a 4-byte type give 2 elements. Java needs
    // this number because the array is made with the requested count.
    const int elements = static_cast<int>(buffer.size() / static_cast<std::size_t>(size));
    const int end = (status.sta & (kEnd | kCmpl)) ? 1 : 0;
    jarray array = newTypedArray(env, typeCode, count, buffer);
    return newObjectArray(env, {array, newInteger(env, elements), newInteger(env, end)});
}

jint GpibAdaptor::Write(JNIEnv* env, jint ud, jstring text, jint count) {
    const std::optional<std::string> bytes = utfBytes(env, text);
    // count is in encoded bytes, not characters, so a text with accented letters can allow a count
    // above its length. It may not exceed the bytes at hand, or the driver would read past them.
    if (!bytes || count < 0 || static_cast<std::size_t>(count) > bytes->size()) return -kEarg;
    const GpibStatus status = driver_.ibwrt(ud, bytes->data(), count);
    return resultOf(status, static_cast<jint>(status.cnt));
}

jint GpibAdaptor::WriteBinary(JNIEnv* env, jint ud, jarray data, int typeCode, bool countBytes) {
    const std::optional<std::vector<char>> bytes =
        arrayBytes(env, data, static_cast<BinaryType>(typeCode));
    if (!bytes) return -kEarg;
    const GpibStatus status = driver_.ibwrt(ud, bytes->data(), static_cast<long>(bytes->size()));
    // The same transfer is reported in two units: 12 bytes of a 4-byte type give 12 with
    // countBytes and 3 without. On failure resultOf drops this value.
    const long written = countBytes ? status.cnt : status.cnt / elementSize(typeCode);
    return resultOf(status, static_cast<jint>(written));
}

}  // namespace harlo::gpib
