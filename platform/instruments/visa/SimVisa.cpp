/*
 * Runs the simulated VISA installation: it opens and closes objects, finds and parses resource
 * names, and serves attributes, clear, trigger and status byte. A manager must be opened first,
 * since opening, finding and parsing check its number. Each session gets its own attribute map and
 * output, filled according to the type of its instrument. Most session calls follow one order:
 * lock, look up the session, let an injected failure take effect, then act. Closing is the
 * delicate part, because the mutex is released while the session's threads are joined.
 */
#include "SimVisa.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace harlo::sim::visa {

namespace {
std::string upper(std::string text) {
    // std::toupper is undefined for negative values, which bytes such as 0xB5 become where char is
    // signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "GPIB::5::INSTR" names board 0: the canonical form spells the interface number out.
std::string canonical(const std::string& name) {
    std::string text = upper(name);
    const auto sep = text.find("::");
    // "GPIB::5::INSTR" becomes "GPIB0::5::INSTR", while a name with a digit before the first "::"
    // stays as it is. The test for sep > 0 keeps a name that starts with "::" from reading before
    // the text.
    if (sep != std::string::npos && sep > 0 &&
        !std::isdigit(static_cast<unsigned char>(text[sep - 1]))) {
        text.insert(sep, "0");
    }
    return text;
}

// VISA search expressions: '?' any character, '*' repeats what stands before it, [..] a set.
bool matches(const std::string& expr, const std::string& name) {
    std::string pattern;
    // '*' goes through unchanged because it repeats the preceding item in a regular expression
    // too. "GPIB?*INSTR" turns into "GPIB.*INSTR".
    for (char c : expr) {
        if (c == '?') {
            pattern += '.';
        } else if (c == '*' || c == '[' || c == ']' || c == '-') {
            pattern += c;
        } else if (std::isalnum(static_cast<unsigned char>(c))) {
            pattern += c;
        } else {
            // Other characters are escaped, so that '.', '(' or '|' stand for themselves.
            pattern += '\\';
            pattern += c;
        }
    }
    try {
        return std::regex_match(name, std::regex(pattern, std::regex::icase));
    } catch (const std::regex_error&) {
        // A malformed expression, such as an unclosed set, matches nothing, and findRsrc then
        // reports that no resource was found.
        return false;
    }
}

// Width in bytes of a session attribute as the library hands it out.
std::size_t widthOf(ViAttr attr) {
    // getAttribute copies this many bytes into the caller's variable and setAttribute cuts values
    // to it. An attribute of another width than 4 has to be listed here, or a read would overrun
    // or only partly fill that variable.
    switch (attr) {
        case kAttrTermChar:
            return 1;
        case 0x3FFF00D0:
        case 0x3FFF00D1:
            return 8;
        case kAttrIntfType:
        case kAttrTermCharEnabled:
        case 0x3FFF0036:
        case 0x3FFF0016:
        case 0x3FFF0022:
        case 0x3FFF0023:
        case 0x3FFF0024:
        case 0x3FFF0025:
        case kAttrSerialEndIn:
        case 0x3FFF00B2:
        case 0x3FFF00C0:
        case 0x3FFF00AF:
        case 0x3FFF00AE:
        case 0x3FFF00B1:
        case 0x3FFF00BF:
        case 0x3FFF0172:
        case 0x3FFF0173:
        case 0x3FFF0177:
        case 0x3FFF00DE:
        case 0x3FFF00E8:
        case 0x3FFF0101:
        case kAttrManufacturerId:
            return 2;
        default:
            return 4;
    }
}

// Only setAttribute asks this; reading these attributes stays possible.
bool readOnly(ViAttr attr) {
    return attr == kAttrIntfType || attr == kAttrSerialAvailable || attr == 0x3FFF00D0 ||
           attr == 0x3FFF00D1 || attr == 0x3FFF00AD || attr == 0x3FFF00DD;
}

const char* const kSlotPath = "8";
// A driver may answer with bytes that are not UTF-8 (a Latin-1 "µ" here); the adaptors' tests
// ask for such names with SIM_VISA_RAW_BYTES.
bool rawBytes() {
    return std::getenv("SIM_VISA_RAW_BYTES") != nullptr;
}
const char* modelName() {
    // The literal is split because a hex escape takes every hex digit that follows, so the digits
    // 4070 would otherwise become part of it.
    return rawBytes() ? "SIM-PXI-\xB5"
                        "4070"
                      : "SIM-PXI-4070";
}
constexpr ViAttr kAttrSlotPath = 0xBFFF0207;
constexpr ViAttr kAttrModelName = 0xBFFF0077;
}  // namespace

SimVisa& SimVisa::instance() {
    static SimVisa visa;
    return visa;
}

SimVisa::SimVisa() {
    // Sessions keep pointers to these elements, so the vector must not grow or shrink once the
    // constructor is done.
    instruments_ = {{"GPIB0::5::INSTR", "TESSALY,SIM-DMM,SN0005,1.0", kGpib, 0},
                    {"GPIB0::9::INSTR", "TESSALY,SIM-SRC,SN0009,1.0", kGpib, 0},
                    {"ASRL1::INSTR", "TESSALY,SIM-SERIAL,SN0001,1.0", kSerial, 1},
                    {"VXI0::8::INSTR", "TESSALY,SIM-VXI,SN0008,1.0", kVxi, 0},
                    {"GPIB-VXI0::16::INSTR", "TESSALY,SIM-GVXI,SN0016,1.0", kGpibVxi, 0},
                    {"PXI0::8::INSTR", "TESSALY,SIM-PXI,SN0108,1.0", kPxi, 0},
                    {"PXI0::1::BACKPLANE", "TESSALY,SIM-CHASSIS,SN0001,1.0", kPxi, 0}};
    // Keys must be upper case, because resolve looks up the upper-cased name.
    aliases_ = {{"SCOPE", "GPIB0::5::INSTR"}, {"METER", "ASRL1::INSTR"}};
    // The environment is read here once, so the variable must be set before the first call of
    // instance for this entry to exist.
    if (rawBytes())
        instruments_.push_back(
            {"USB0::\xB5"
             "DMM::INSTR",
             "TESSALY,SIM-USB,SN0001,1.0", kUsb, 0});
}

SimVisa::~SimVisa() {
    // closeSession drops the lock while joining, so the loop takes the first session afresh each
    // time. The threads must end before the mutex and maps they use are destroyed.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!sessions_.empty()) closeSession(sessions_.begin()->first, lock);
}

SimVisa::Session* SimVisa::session(ViSession vi) {
    auto it = sessions_.find(vi);
    // A session being closed counts as gone, although its entry still exists until its threads
    // have ended. The caller must hold mutex_.
    return it == sessions_.end() || it->second->closing ? nullptr : it->second.get();
}

// A resource name, written in any case, or one of the installation's aliases.
const SimVisa::Instrument* SimVisa::resolve(const std::string& name) const {
    std::string wanted = canonical(name);
    // An alias wins over the canonical name, and "scope" leads to "GPIB0::5::INSTR" like "SCOPE".
    auto alias = aliases_.find(upper(name));
    if (alias != aliases_.end()) wanted = alias->second;
    for (const Instrument& inst : instruments_) {
        if (inst.name == wanted) return &inst;
    }
    return nullptr;
}

bool SimVisa::injected(Session& s, const char* call, ViStatus& status) {
    auto it = s.failures.find(call);
    if (it == s.failures.end()) return false;
    // status is written only when a failure was waiting, and the entry is used up with it.
    // Failures are kept per session here, so other sessions to the same instrument are not
    // affected.
    status = it->second;
    s.failures.erase(it);
    return true;
}

ViStatus SimVisa::openDefaultRM(ViSession& rm) {
    std::lock_guard<std::mutex> lock(mutex_);
    rm = nextObject();
    managers_[rm] = true;
    return kSuccess;
}

ViStatus SimVisa::open(ViSession rm, const std::string& name, ViSession& vi) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared first, so the caller holds no stale number when the open fails.
    vi = 0;
    if (!managers_.count(rm)) return kErrorInvObject;
    const Instrument* inst = resolve(name);
    if (!inst) return kErrorRsrcNotFound;
    auto s = std::make_unique<Session>();
    s->rm = rm;
    s->instrument = inst;
    auto& a = s->attrs;
    // An attribute that is not in this map reads as unsupported. The entries here are common to
    // all sessions, and the branches below add those of the interface type.
    a = {{kAttrIntfType, inst->type},
         {0x3FFF0101, inst->number},
         {kAttrTimeout, 2000},
         {kAttrTermChar, '\n'},
         {kAttrTermCharEnabled, 0},
         {0x3FFF0036, 0},
         {0x3FFF0016, 1},
         {0x3FFF0177, 0},
         {0x3FFF0040, 1},
         {0x3FFF0041, 1}};
    if (inst->type == kGpib) {
        // "GPIB0::" is seven characters long, so the rest is "5::INSTR" and std::stoi stops at the
        // colon with 5. This relies on a one-digit board number.
        a[0x3FFF0172] = static_cast<ViAttrState>(std::stoi(inst->name.substr(7)));
        a[0x3FFF0173] = 0xFFFF;
    } else if (inst->type == kSerial) {
        a.insert({{0x3FFF0021, 9600},
                  {0x3FFF0022, 8},
                  {0x3FFF0023, 0},
                  {0x3FFF0024, 10},
                  {0x3FFF0025, 0},
                  {0x3FFF00B2, 1},
                  {0x3FFF00C0, 1},
                  {0x3FFF00AF, 0},
                  {0x3FFF00AE, 1},
                  {0x3FFF00B1, 1},
                  {0x3FFF00BF, 0},
                  {kAttrSerialEndIn, 2}});
    } else if (inst->type == kVxi || inst->type == kGpibVxi) {
        // The first two values need more than 32 bits, which is why widthOf gives these attributes
        // eight bytes.
        a.insert({{0x3FFF00D0, 0x200D00000ull},
                  {0x3FFF00D1, 0x100000100ull},
                  {0x3FFF00AD, 0xC00000},
                  {0x3FFF00DD, 0x80},
                  {0x3FFF00DE, 2},
                  {0x3FFF00E8, 8}});
    } else if (inst->type == kPxi) {
        a.insert({{0x3FFF0206, 1},
                  {0x3FFF0205, 3},
                  {0x3FFF0201, 8},
                  {0x3FFF0202, 0},
                  {0x3FFF020A, 1},
                  {0x3FFF00E8, 8}});
    }
    vi = nextObject();
    sessions_[vi] = std::move(s);
    return kSuccess;
}

// Closing a session aborts its jobs and waits for every thread that used it, so no buffer of
// the caller is touched once viClose has returned. Closing a manager closes its sessions.
ViStatus SimVisa::close(ViObject object) {
    std::unique_lock<std::mutex> lock(mutex_);
    // One counter numbers all kinds of object, so a number is found in at most one of these maps
    // and the order of the tests does not matter.
    if (sessions_.count(object)) {
        closeSession(object, lock);
        return kSuccess;
    }
    // The manager goes first: closeSession releases the lock, and open must not add a session
    // under this manager meanwhile.
    if (managers_.erase(object)) {
        // The numbers are collected beforehand because closeSession erases from sessions_ and
        // would upset the iteration.
        std::vector<ViSession> children;
        for (auto& [vi, s] : sessions_) {
            if (s->rm == object) children.push_back(vi);
        }
        for (ViSession vi : children) closeSession(vi, lock);
        return kSuccess;
    }
    if (findLists_.erase(object) || events_.erase(object)) return kSuccess;
    return kErrorInvObject;
}

// The lock must be held on entry and is held again on return, but other threads may have changed
// any state in between. A second close of the same session returns at once without waiting.
void SimVisa::closeSession(ViSession vi, std::unique_lock<std::mutex>& lock) {
    auto it = sessions_.find(vi);
    if (it == sessions_.end() || it->second->closing) return;
    Session& s = *it->second;
    // From here on session() hides the entry, so no new call can start on it, while the object
    // itself stays alive for threads still running.
    s.closing = true;
    for (auto& job : s.jobs) job.second = true;
    s.handlers.clear();
    // The threads are moved out under the lock, so the loop below works on a local list that
    // nobody else can change.
    std::vector<std::thread> threads = std::move(s.threads);
    // The flags are set before the wake-up, so a waiting thread sees them when it checks again.
    cv_.notify_all();
    // A thread that needs the mutex to finish could never be joined while it is held here.
    lock.unlock();
    for (auto& t : threads) {
        // An event handler may close its own session from one of these threads. A thread cannot
        // join itself, so it is detached.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else if (t.joinable()) {
            t.join();
        }
    }
    lock.lock();
    // The session is freed only now, after the joined threads have stopped using it.
    sessions_.erase(vi);
}

ViStatus SimVisa::findRsrc(ViSession rm, const std::string& expr, ViFindList& list,
                           std::uint32_t& count, std::string& first) {
    std::lock_guard<std::mutex> lock(mutex_);
    count = 0;
    if (!managers_.count(rm)) return kErrorInvObject;
    FindList found;
    // Without any wildcard the expression is taken as a single name and can give at most one
    // result.
    if (expr.find_first_of("?*[") == std::string::npos) {
        // A plain name: an alias is found as it is written, a resource in its canonical form.
        if (aliases_.count(upper(expr))) {
            found.names.push_back(expr);
        } else if (const Instrument* inst = resolve(expr)) {
            found.names.push_back(inst->name);
        }
    } else {
        for (const Instrument& inst : instruments_) {
            if (matches(expr, inst.name)) found.names.push_back(inst.name);
        }
    }
    if (found.names.empty()) return kErrorRsrcNotFound;
    list = nextObject();
    count = static_cast<std::uint32_t>(found.names.size());
    // The first name is handed out here, so the stored list continues with its second entry.
    first = found.names.front();
    findLists_[list] = std::move(found);
    return kSuccess;
}

ViStatus SimVisa::findNext(ViFindList list, std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = findLists_.find(list);
    if (it == findLists_.end()) return kErrorInvObject;
    // At the end the list stays open and gives the same answer again until it is closed.
    if (it->second.next >= it->second.names.size()) return kErrorRsrcNotFound;
    name = it->second.names[it->second.next++];
    return kSuccess;
}

ViStatus SimVisa::parseRsrc(ViSession rm, const std::string& name, std::uint16_t& type,
                            std::uint16_t& number, std::string* rsrcClass, std::string* expanded,
                            std::string* alias) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!managers_.count(rm)) return kErrorInvObject;
    const Instrument* inst = resolve(name);
    if (!inst) return kErrorRsrcNotFound;
    type = inst->type;
    number = inst->number;
    // The class is what follows the last "::", for example "INSTR" or "BACKPLANE".
    if (rsrcClass) *rsrcClass = inst->name.substr(inst->name.rfind("::") + 2);
    if (expanded) *expanded = inst->name;
    if (alias) {
        alias->clear();
        // The alias is reported only when the caller used it, in the caller's own spelling:
        // "scope" gives "scope", while the full resource name leaves it empty.
        for (const auto& [a, r] : aliases_) {
            if (r == inst->name && upper(name) == a) *alias = name;
        }
    }
    return kSuccess;
}

ViStatus SimVisa::getAttribute(ViObject object, ViAttr attr, void* value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!value) return kErrorInvObject;
    auto event = events_.find(object);
    if (event != events_.end()) {
        auto it = event->second.find(attr);
        if (it == event->second.end()) return kErrorUnsupportedAttr;
        // Event attributes are written as four bytes whatever widthOf says, so the caller's
        // variable must have that much room.
        const auto v = static_cast<std::uint32_t>(it->second);
        std::memcpy(value, &v, sizeof v);
        return kSuccess;
    }
    // A manager knows two attributes, the manufacturer with two bytes and the version with four.
    // Injected failures do not reach managers or events.
    if (managers_.count(object)) {
        std::uint32_t v = 0;
        if (attr == kAttrManufacturerId) {
            const auto id = static_cast<std::uint16_t>(SIM_VISA_MANUFACTURER);
            std::memcpy(value, &id, sizeof id);
            return kSuccess;
        }
        if (attr != kAttrImplVersion) return kErrorUnsupportedAttr;
        v = SIM_VISA_IMPL_VERSION;
        std::memcpy(value, &v, sizeof v);
        return kSuccess;
    }
    Session* s = session(object);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, "viGetAttribute", failed)) return failed;
    // These two are texts copied with their terminator, so the value must point to a large enough
    // character buffer, not to a number.
    if (attr == kAttrSlotPath || attr == kAttrModelName) {
        if (s->instrument->type != kPxi) return kErrorUnsupportedAttr;
        const char* text = attr == kAttrSlotPath ? kSlotPath : modelName();
        std::memcpy(value, text, std::strlen(text) + 1);
        return kSuccess;
    }
    ViAttrState v = 0;
    // The count of waiting bytes is computed on each call, as it changes with every read and
    // write. Other interface types find no such entry and report it as unsupported.
    if (attr == kAttrSerialAvailable && s->instrument->type == kSerial) {
        v = s->output.size();
    } else {
        auto it = s->attrs.find(attr);
        if (it == s->attrs.end()) return kErrorUnsupportedAttr;
        v = it->second;
    }
    std::memcpy(value, &v, widthOf(attr));  // little-endian: the low bytes of the state
    return kSuccess;
}

ViStatus SimVisa::setAttribute(ViObject object, ViAttr attr, ViAttrState value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(object);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, "viSetAttribute", failed)) return failed;
    if (readOnly(attr)) return kErrorReadOnlyAttr;
    const std::size_t width = widthOf(attr);
    // The value is cut to the attribute's width: 0x1234 for the one-byte termination character
    // becomes 0x34. Eight-byte attributes skip the mask because shifting by 64 bits is undefined.
    s->attrs[attr] = width >= 8 ? value : value & ((ViAttrState{1} << (8 * width)) - 1);
    return kSuccess;
}

ViStatus SimVisa::simple(ViSession vi, const char* call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, call, failed)) return failed;
    // Clearing works on every interface type; the serial restriction below concerns only the other
    // call.
    if (std::strcmp(call, "viClear") == 0) {
        s->output.clear();
        s->emptyMessages = 0;
    } else if (s->instrument->type == kSerial) {
        return kErrorUnsupportedOper;  // a serial port has no trigger to assert
    }
    return kSuccess;
}

ViStatus SimVisa::readStb(ViSession vi, std::uint16_t& stb) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, "viReadSTB", failed)) return failed;
    stb = s->output.empty() ? 0x00 : 0x10;  // MAV while a reply waits
    return kSuccess;
}

// No lock is needed, since no simulation state is read. Codes without a case, such as
// kErrorInvObject, get the default text.
std::string SimVisa::statusText(ViStatus status) {
    switch (status) {
        case kSuccess:
            return "VI_SUCCESS: Operation completed successfully.";
        case kErrorTimeout:
            return "VI_ERROR_TMO: Timeout expired before operation completed.";
        case kErrorRsrcNotFound:
            return "VI_ERROR_RSRC_NFOUND: Insufficient location information or the requested "
                   "device or resource is not present in the system.";
        case kErrorUnsupportedOper:
            return "VI_ERROR_NSUP_OPER: The given session or object reference does not support "
                   "this operation.";
        case kErrorAbort:
            return "VI_ERROR_ABORT: User abort occurred during transfer.";
        default:
            return "Unknown status value";
    }
}

}  // namespace harlo::sim::visa
