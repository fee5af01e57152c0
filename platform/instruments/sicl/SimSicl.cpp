/*
 * Simulates instruments on two GPIB units for any number of sessions, with one mutex around all
 * state. open turns an address text into a numbered session, and the other calls find that session
 * first and then the instrument behind it. What write leaves in an instrument's output is what
 * read takes out, so sessions to the same address share replies, status byte and injected
 * failures. Timeout, termination character and poll setting belong to the session instead.
 */
#include "SimSicl.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace harlo::sim {

namespace {
bool isGpibLu(int lu) {
    return lu == 7 || lu == 8;
}

// "lu" or "lu,primary,secondary", nothing else.
bool parseAddress(const std::string& text, int& lu, int& address) {
    int secondary = 0;
    char extra = 0;
    // The trailing %c detects leftover text: "7,5,0" converts three items and is accepted, while
    // "7,5,0x" converts four. "7,5" converts two and then fails the plain unit form below as well.
    if (std::sscanf(text.c_str(), "%d,%d,%d%c", &lu, &address, &secondary, &extra) == 3) {
        return address >= 0 && address <= 30;
    }
    // The first scan may already have stored a number here, so the mark of an interface session is
    // put back.
    address = -1;
    return std::sscanf(text.c_str(), "%d%c", &lu, &extra) == 1;
}
}  // namespace

SimSicl& SimSicl::instance() {
    static SimSicl sim;
    return sim;
}

SimSicl::SimSicl() {
    instruments_[{7, 5}] = Instrument{};
    instruments_[{7, 9}] = Instrument{};
    instruments_[{8, 3}] = Instrument{};
}

// The caller must hold mutex_, and the pointer is good until the session is closed.
SimSicl::Session* SimSicl::session(int id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second;
}

SimSicl::Instrument* SimSicl::instrument(const Session& s) {
    // An interface session has address -1, which matches no key, so it gets null here.
    auto it = instruments_.find({s.lu, s.address});
    return it == instruments_.end() ? nullptr : &it->second;
}

int SimSicl::injected(const Session& s, const char* call) {
    Instrument* inst = instrument(s);
    if (!inst) return 0;
    auto it = inst->failures.find(call);
    if (it == inst->failures.end()) return 0;
    // The error is copied before the erase, which invalidates the iterator. Erasing makes the
    // failure strike once.
    const int error = it->second;
    inst->failures.erase(it);
    return error;
}

int SimSicl::open(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    int lu = 0;
    int pad = -1;
    // Unit 2 parses but is refused, as only GPIB units open. An address without an instrument,
    // such as "7,12,0", does open and times out when written to.
    if (!parseAddress(address, lu, pad) || !isGpibLu(lu)) return 0;
    Session s;
    s.lu = lu;
    s.address = pad;
    sessions_[nextId_] = s;
    // Ids only count up, so a closed id does not come to mean a later session.
    return nextId_++;
}

int SimSicl::close(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.erase(id) ? 0 : kBadSession;
}

void SimSicl::command(Instrument& inst, const std::string& text) {
    std::istringstream in(text);
    std::string head, call;
    int value = 0;
    in >> head;
    // A command with a missing or unreadable argument changes nothing, and the write that carried
    // it still succeeds. "SIM:FAIL iread 17" makes the next iread on this instrument return 17.
    if (head == "SIM:FAIL" && (in >> call >> value)) inst.failures[call] = value;
    if (head == "SIM:STB" && (in >> value)) inst.stb = value;
}

int SimSicl::write(int id, const char* data, unsigned long count, int, unsigned long* sent) {
    std::lock_guard<std::mutex> lock(mutex_);
    *sent = 0;
    Session* s = session(id);
    if (!s) return kBadSession;
    if (s->address < 0) return kBadAddress;
    Instrument* inst = instrument(*s);
    if (!inst) return kTimeout;
    // Checked before the output changes, so a failed write reports 0 bytes sent and leaves a
    // waiting reply in place.
    if (const int error = injected(*s, "iwrite")) return error;
    const std::string text(data, count);
    *sent = count;
    if (text.rfind("SIM:", 0) == 0) {
        // Commands produce no reply and leave earlier output waiting.
        command(*inst, text);
    } else if (text == "*IDN?") {
        if (s->lu == 7 && s->address == 9) {
            // The 25 characters in front and 275 fillers make 300 bytes before the newline, so a
            // smaller buffer receives the answer in several reads.
            inst->output = "TESSALY,SIM-SCOPE,SN0009," + std::string(275, 'x') + "\n";
        } else {
            inst->output = "TESSALY,SIM-" + std::string(s->lu == 8 ? "SRC" : "DMM") + ",SN000" +
                           std::to_string(s->address) + ",1.0\n";
        }
    } else {
        // The new text replaces any unread reply; it is not appended.
        inst->output = text;
    }
    return 0;
}

int SimSicl::read(int id, char* data, unsigned long size, int* reason, unsigned long* got) {
    std::lock_guard<std::mutex> lock(mutex_);
    *got = 0;
    *reason = 0;
    Session* s = session(id);
    if (!s) return kBadSession;
    Instrument* inst = instrument(*s);
    if (!inst || s->address < 0) return kTimeout;
    if (const int error = injected(*s, "iread")) return error;
    if (inst->output.empty()) return kTimeout;
    std::size_t n = 0;
    while (n < size && n < inst->output.size()) {
        data[n] = inst->output[n];
        ++n;
        // termChar is 0 to 255, so a byte above 127 must be compared as unsigned. The matching
        // byte is delivered as part of the data.
        if (s->termChar >= 0 && static_cast<unsigned char>(data[n - 1]) == s->termChar) {
            *reason = kReasonChar;
            break;
        }
    }
    // Bytes that did not fit stay for the next read. With "ABC\n" waiting and size 2, the first
    // read gives "AB" and kReasonCount, the second "C\n" and kReasonEnd.
    inst->output.erase(0, n);
    if (!*reason) *reason = inst->output.empty() ? kReasonEnd : kReasonCount;
    *got = n;
    return 0;
}

int SimSicl::setTimeout(int id, long ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    if (const int error = injected(*s, "itimeout")) return error;
    // The value is only kept for timeout to report; kTimeout is returned at once, without waiting.
    s->timeoutMs = ms;
    return 0;
}

int SimSicl::timeout(int id, long* ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    *ms = s->timeoutMs;
    return 0;
}

int SimSicl::simple(int id, const char* call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    // Without an instrument there is no injected failure, so these calls succeed on an interface
    // session too.
    if (const int error = injected(*s, call)) return error;
    if (std::strcmp(call, "iclear") == 0) {
        if (Instrument* inst = instrument(*s)) inst->output.clear();
    }
    return 0;
}

int SimSicl::readStb(int id, unsigned char* stb) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    Instrument* inst = instrument(*s);
    if (!inst) return kTimeout;
    if (const int error = injected(*s, "ireadstb")) return error;
    *stb = static_cast<unsigned char>(inst->stb);
    return 0;
}

int SimSicl::termChar(int id, int character) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    // Any negative value switches the character off; otherwise the low byte counts, so 0x10A
    // becomes 0x0A.
    s->termChar = character < 0 ? -1 : (character & 0xFF);
    return 0;
}

// Request 9: the bus lines. REN and SRQ are asserted on the simulated bus.
int SimSicl::busStatus(int id, int request, int* result) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    // The bus lines are asked for through an interface session; a session with an instrument
    // address is refused.
    if (s->address >= 0 || request != 9) return kBadAddress;
    *result = 0x80 | 0x01;
    return 0;
}

// A configured session answers on its line with the configured sense.
int SimSicl::ppoll(int id, unsigned int* result) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    if (const int error = injected(*s, "igpibppoll")) return error;
    *result = 0;
    for (const auto& entry : sessions_) {
        // All sessions on the same unit add their bit, the caller's own included. The low three
        // bits choose it, so a value of 5 sets 0x20, and a negative value means not configured.
        const int value = entry.second.ppollValue;
        if (entry.second.lu == s->lu && value >= 0) *result |= 1u << (value & 7);
    }
    return 0;
}

int SimSicl::ppollConfig(int id, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(id);
    if (!s) return kBadSession;
    if (const int error = injected(*s, "igpibppollconfig")) return error;
    s->ppollValue = value;
    return 0;
}

}  // namespace harlo::sim
