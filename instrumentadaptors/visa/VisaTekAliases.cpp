// GetAliasInfo of the Tektronix build: the library's parser and search, and the alias list.
#include "jnikit/JniResults.h"
#include "visa/VisaAdaptor.h"
#include "visa/VisaAliasList.h"

namespace harlo::visa {

namespace {
// The prefix a name of an interface type must carry to stand for itself.
const char* prefixOf(std::uint16_t type) {
    // Types 1 and 3 share one prefix. A type not listed, such as 5, gives null, and tekAliasInfo
    // then reports not found unless the search or the alias list has answered.
    switch (type) {
        case 1:
        case 3:
            return "GPIB";
        case 2:
            return "VXI";
        case 4:
            return "ASRL";
        case 6:
            return "TCPIP";
        case 7:
            return "USB";
        default:
            return nullptr;
    }
}

bool startsWithName(const std::string& name, const char* prefix) {
    const std::string p(prefix);
    return name.size() >= p.size() && sameName(name.substr(0, p.size()), p);
}
}  // namespace

// Returns three strings: "INSTR", the expanded name and the alias, which stays empty when only the
// prefix rule answers. Any failed status gives null instead of an array.
jobjectArray VisaAdaptor::tekAliasInfo(JNIEnv* env, const std::string& name) {
    ViSession rm = 0;
    if (!succeeded(store(library_.openDefaultRM(rm)))) return nullptr;
    std::uint16_t type = 0, number = 0;
    std::uint32_t list = 0, count = 0;
    std::string found, expanded, alias;
    ViStatus s = store(library_.parseRsrc(rm, name, type, number));
    if (succeeded(s)) {
        s = store(library_.findRsrc(rm, name, list, count, found));
    }
    if (succeeded(s)) {
        bool answered = false;
        // A search that comes back with a different text settles the answer at once, without
        // reading the alias list.
        if (!sameName(found, name)) {
            expanded = name;
            alias = found;
            answered = true;
        } else if (const std::optional<std::string> aliases = readAliasList()) {
            // The found name is tried as a resource first and as an alias second, so a resource
            // match wins.
            if (auto a = aliasForResource(*aliases, found)) {
                expanded = found;
                alias = *a;
                answered = true;
            } else if (auto r = resourceForAlias(*aliases, found)) {
                expanded = *r;
                alias = found;
                answered = true;
            }
        }
        if (!answered) {
            const char* prefix = prefixOf(type);
            if (prefix && startsWithName(name, prefix)) {
                expanded = name;
            } else {
                // Replaces the successful search status, so the check after the cleanup returns
                // null.
                s = store(VI_ERROR_RSRC_NFOUND);
            }
        }
        library_.close(list);  // on every answer, not only some
    }
    // Reached on failure too, once the session is open; s keeps the earlier status, so closing
    // cannot change the outcome.
    library_.close(rm);
    if (!succeeded(s)) return nullptr;
    jclass cls = env->FindClass("java/lang/String");
    if (!cls) return nullptr;
    jobjectArray array = env->NewObjectArray(3, cls, nullptr);
    env->DeleteLocalRef(cls);
    const std::string texts[] = {"INSTR", expanded, alias};
    // The array test skips the loop when the allocation failed, and null is returned.
    for (int i = 0; array && i < 3; ++i) {
        jstring text = jnikit::bytesToString(env, texts[i].data(), texts[i].size());
        env->SetObjectArrayElement(array, i, text);
        // Each string reference is dropped once the array holds it, so the local references do not
        // pile up.
        env->DeleteLocalRef(text);
    }
    return array;
}

}  // namespace harlo::visa
