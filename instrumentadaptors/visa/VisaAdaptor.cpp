/*
 * Implements session, search, property and status natives on top of one VISA library. Create opens
 * a resource manager and a session and returns both numbers; the caller passes them back to Close,
 * which ends both and drops the session's record. Calls wrapped in store leave their status in
 * lastStatus_, which Get and Set fall back on for properties they have no rule for. The sessions_
 * map is touched only under mutex_, since handlers run on VISA threads.
 */
#include "visa/VisaAdaptor.h"

#include "jnikit/JavaVmStore.h"
#include "jnikit/JniResults.h"

namespace harlo::visa {

using namespace harlo::jnikit;

namespace {
// Gives null when the class or the array cannot be made.
jobjectArray stringArray(JNIEnv* env, const std::vector<std::string>& texts) {
    jclass cls = env->FindClass("java/lang/String");
    if (!cls) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), cls, nullptr);
    env->DeleteLocalRef(cls);
    for (std::size_t i = 0; array && i < texts.size(); ++i) {
        jstring text = bytesToString(env, texts[i].data(), texts[i].size());
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        // Releases each string at once, so a long list does not pile up local references.
        env->DeleteLocalRef(text);
    }
    return array;
}

}  // namespace

VisaAdaptor::VisaAdaptor(VisaFlavour flavour, std::string libraryName, ViHandler handler)
    : flavour_(flavour), library_(std::move(libraryName)), handler_(handler) {}

// Returns {vi, rm}, or null when the name cannot be read or either open fails. The statuses are
// not stored, so lastStatus_ keeps its older value.
jintArray VisaAdaptor::Create(JNIEnv* env, jobject target, jstring resource) {
    const std::optional<std::string> name = utfBytes(env, resource);
    if (!name) return nullptr;
    ViSession rm = 0;
    if (!succeeded(library_.openDefaultRM(rm))) return nullptr;
    ViSession vi = 0;
    if (!succeeded(library_.open(rm, *name, vi))) {
        // Without a session nobody would receive rm to close it later.
        library_.close(rm);
        return nullptr;
    }
    if (!tek()) {
        GlobalRef ref(env, target);
        // Taken before ref is moved into the record. The record then keeps the reference alive for
        // as long as the handlers use it, and it is in place before the first event is enabled.
        void* user = ref.get();
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            sessions_[vi] = Session{};  // a stale record of a reused number goes here
            sessions_[vi].target = std::move(ref);
        }
        // A session that has no VXI signals still opens: these statuses are not looked at.
        for (ViEventType type : {VI_EVENT_IO_COMPLETION, VI_EVENT_VXI_SIGP}) {
            library_.installHandler(vi, type, handler_, user);
            library_.enableEvent(vi, type);
        }
        rememberJavaVm(env);
    } else {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        sessions_[vi] = Session{};
    }
    return intArrayOrNull(env, {static_cast<int>(vi), static_cast<int>(rm)});
}

// The library is told to stop first: the target reference and the job buffers are let go only
// once viClose has returned, when no handler runs for the session any more.
jint VisaAdaptor::Close(jint vi, jint rm) {
    const auto session = static_cast<ViSession>(vi);
    ViStatus first = VI_SUCCESS;
    // Remembers the first failure while the later steps still run, so a failed viClose on the
    // session does not leave the resource manager open.
    auto keep = [&first](ViStatus s) {
        if (s < 0 && first >= 0) first = s;
    };
    if (!tek()) keep(library_.disableEvent(session, VI_ALL_ENABLED_EVENTS));
    keep(library_.close(session));
    keep(library_.close(static_cast<ViSession>(rm)));
    // Declared outside the lock's scope, so the reference and the buffers are released after the
    // mutex is free again.
    Session dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = sessions_.find(session);
        if (it != sessions_.end()) {
            dropped = std::move(it->second);
            sessions_.erase(it);
        }
    }
    return first < 0 ? first : 1;
}

// Any other action or state, and every call on the Tek flavour, answers 1 without touching the
// library.
jint VisaAdaptor::EnableAction(jint vi, jint action, jint state) {
    constexpr int kTriggerAction = 204;
    if (tek() || action != kTriggerAction || (state != 0 && state != 1)) return 1;
    const auto session = static_cast<ViSession>(vi);
    void* user = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = sessions_.find(session);
        // The same pointer goes to install and uninstall, because VISA matches a handler by
        // function and user value together.
        if (it != sessions_.end()) user = it->second.target.get();
    }
    ViStatus a, b;
    if (state == 1) {
        // The handler is in place before events are enabled, and below it is removed only after
        // they are disabled.
        a = library_.installHandler(session, VI_EVENT_TRIG, handler_, user);
        b = library_.enableEvent(session, VI_EVENT_TRIG);
    } else {
        a = library_.disableEvent(session, VI_EVENT_TRIG);
        b = library_.uninstallHandler(session, VI_EVENT_TRIG, handler_, user);
    }
    return a < 0 ? a : b < 0 ? b : 1;
}

// Passes the status on as it is, so plain success is 0 here and not 1.
jint VisaAdaptor::Clear(jint vi) {
    return store(library_.clear(static_cast<ViSession>(vi)));
}

jobjectArray VisaAdaptor::Find(JNIEnv* env, jstring expression) {
    const std::optional<std::string> expr = utfBytes(env, expression);
    return expr ? Find(env, *expr) : nullptr;
}

// The search itself yields the first name and the total, so a count of 3 needs two findNext calls.
// If one fails, the names found so far are returned.
jobjectArray VisaAdaptor::Find(JNIEnv* env, const std::string& expression) {
    ViSession rm = 0;
    if (!succeeded(store(library_.openDefaultRM(rm)))) return nullptr;
    std::uint32_t list = 0, count = 0;
    std::string name;
    if (!succeeded(store(library_.findRsrc(rm, expression, list, count, name)))) {
        library_.close(rm);
        return nullptr;
    }
    std::vector<std::string> names{name};
    for (std::uint32_t i = 1; i < count; ++i) {
        if (!succeeded(store(library_.findNext(list, name)))) break;
        names.push_back(name);
    }
    // These closing statuses are not stored, so lastStatus_ still tells how the search went.
    library_.close(list);
    library_.close(rm);
    return stringArray(env, names);
}

jint VisaAdaptor::Get(jint vi, jint property) {
    const std::optional<GetRule> rule = getRule(flavour_, property);
    // Without a rule the library is not asked: the answer is the last stored status if that was a
    // failure, otherwise 0.
    if (!rule) return negativeLast(0);
    std::int32_t value = 0;
    ViStatus s = library_.getAttribute(static_cast<ViSession>(vi), rule->attr, value);
    // The rule decides whether this read may replace the remembered status.
    if (rule->stored) store(s);
    return s < 0 ? s : value;
}

jstring VisaAdaptor::GetStringProp(JNIEnv* env, jint vi, jint property) {
    constexpr ViAttr kSlotPath = 0xBFFF0207;
    constexpr ViAttr kModelName = 0xBFFF0077;
    std::string text;
    // Only 309 and 311 are read; any other property gives an empty string. The status is neither
    // checked nor stored.
    if (property == 309 || property == 311) {
        library_.getText(static_cast<ViSession>(vi), property == 309 ? kSlotPath : kModelName,
                         text);
    }
    return bytesToString(env, text.data(), text.size());
}

jobjectArray VisaAdaptor::GetAliasInfo(JNIEnv* env, jstring resource) {
    const std::optional<std::string> name = utfBytes(env, resource);
    if (!name) return nullptr;
    if (tek()) return tekAliasInfo(env, *name);
    ViSession rm = 0;
    if (!succeeded(store(library_.openDefaultRM(rm)))) return nullptr;
    std::string rsrcClass, expanded, alias;
    const ViStatus s = store(library_.parseRsrcEx(rm, *name, rsrcClass, expanded, alias));
    // Closed before the status is looked at, so success and failure both release it.
    library_.close(rm);
    if (!succeeded(s)) return nullptr;
    return stringArray(env, {rsrcClass, expanded, alias});
}

// 0 also stands for a resource manager that does not open. The Agilent and Tek flavours answer 1
// or 0 for a match with their own id (4095 and 4093); the others return the id itself.
jint VisaAdaptor::GetVendor() {
    constexpr int kAgilentId = 0xFFF;
    constexpr int kTektronixId = 0xFFD;
    ViSession rm = 0;
    if (!succeeded(store(library_.openDefaultRM(rm)))) return 0;
    std::int32_t id = 0;
    store(library_.getAttribute(rm, VI_ATTR_RSRC_MANF_ID, id));
    store(library_.close(rm));
    switch (flavour_) {
        case VisaFlavour::Agilent:
            return id == kAgilentId ? 1 : 0;
        case VisaFlavour::Tek:
            return id == kTektronixId ? 1 : 0;
        default:
            return id;
    }
}

// Type 5 gives a Java Integer, every other type a String: the library name for 3, the driver
// description for the rest.
jobject VisaAdaptor::HardwareInfo(JNIEnv* env, jint type) {
    constexpr int kLibraryName = 3;
    constexpr int kVersion = 5;
    if (type == kLibraryName) {
        return env->NewStringUTF(flavour_ == VisaFlavour::Agilent ? "agvisa32.dll" : "visa32.dll");
    }
    if (type == kVersion) {
        ViSession rm = 0;
        if (!succeeded(library_.openDefaultRM(rm))) return newInteger(env, 0);
        std::int32_t version = 0;
        library_.getAttribute(rm, VI_ATTR_RSRC_IMPL_VERSION, version);
        library_.close(rm);
        // Agilent reports a fixed number whatever was read, but only if the resource manager
        // opened; otherwise the answer is 0 as for the others.
        return newInteger(env, flavour_ == VisaFlavour::Agilent ? 0x100000 : version);
    }
    switch (flavour_) {
        case VisaFlavour::Ni:
            return env->NewStringUTF("National Instruments VISA Driver");
        case VisaFlavour::Agilent:
            return env->NewStringUTF("Agilent Technologies VISA Driver");
        default:
            return env->NewStringUTF("Tektronix VISA Driver");
    }
}

jint VisaAdaptor::SPoll(jint vi) {
    std::uint16_t stb = 0;
    const ViStatus s = store(library_.readStb(static_cast<ViSession>(vi), stb));
    // Anything but VI_SUCCESS is returned in place of the byte, positive completion codes
    // included.
    return s != VI_SUCCESS ? s : stb;
}

// A property without steps answers the last stored failure, or 1 if there is none.
jint VisaAdaptor::Set(jint vi, jint property, jint value) {
    const std::optional<SetSteps> steps = setSteps(flavour_, property, value);
    if (!steps) return negativeLast(1);
    ViStatus first = VI_SUCCESS;
    for (const auto& [attr, state] : *steps) {
        const ViStatus s = store(library_.setAttribute(static_cast<ViSession>(vi), attr, state));
        // The remaining steps run even after a failure, and the first failure is the one returned.
        // With results 0, -5, -7 the caller gets -5.
        if (s < 0 && first >= 0) first = s;
    }
    return first < 0 ? first : 1;
}

jint VisaAdaptor::Trigger(jint vi) {
    const ViStatus s = store(library_.assertTrigger(static_cast<ViSession>(vi)));
    // Positive codes are warnings and count as success.
    return s < 0 ? s : 1;
}

jstring VisaAdaptor::TranslateErrorCode(JNIEnv* env, jint vi, jint status) {
    std::string text = library_.statusDesc(static_cast<ViSession>(vi), status);
    // Cuts everything through the first colon and one space after it: "ABC: Timeout" becomes
    // "Timeout". Later colons stay, and a text without one is returned whole.
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
        text.erase(0, colon + 1);
        if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    }
    return bytesToString(env, text.data(), text.size());
}

}  // namespace harlo::visa
