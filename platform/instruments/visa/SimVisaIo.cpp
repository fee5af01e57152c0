// Reads, writes, asynchronous jobs, events and register memory of the simulated sessions.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "SimVisa.h"

namespace harlo::sim::visa {

namespace {
// Sets both how late a trigger or signal comes and how long terminate has to stop an asynchronous
// job before it does its work.
constexpr auto kAsyncDelay = std::chrono::milliseconds(30);

// Searching backwards from position 0 tries the front of the text and nowhere else.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
}  // namespace

// Reads end at the END of the last queued byte (GPIB and the like), at the termination
// character when it is switched on (or, on a serial port, when the end-in mode asks for it), or
// when count bytes came. A serial port that runs dry before any of them times out.
ViStatus SimVisa::readLocked(Session& s, unsigned char* buf, std::uint32_t count,
                             std::uint32_t& got) {
    // Cleared before the checks below, so a failed or empty read reports 0 bytes rather than what
    // the caller left there.
    got = 0;
    ViStatus failed = kSuccess;
    if (injected(s, "viRead", failed)) return failed;
    // An empty message is used up when no bytes are queued. After one "SIM:EMPTY" on an idle
    // session the first read gives kSuccess with 0 bytes and the second kErrorTimeout.
    if (s.output.empty()) {
        if (s.emptyMessages > 0) {
            --s.emptyMessages;
            return kSuccess;
        }
        return kErrorTimeout;
    }
    const bool serial = s.instrument->type == kSerial;
    const bool onTerm =
        s.attrs[kAttrTermCharEnabled] != 0 || (serial && s.attrs[kAttrSerialEndIn] == 2);
    const auto term = static_cast<unsigned char>(s.attrs[kAttrTermChar]);
    while (got < count && !s.output.empty()) {
        const unsigned char byte = s.output.front();
        s.output.pop_front();
        buf[got++] = byte;
        if (onTerm && byte == term) return kSuccessTermChar;
    }
    // With 5 bytes queued and no termination character, a count of 3 gives kSuccessMaxCnt and
    // leaves 2 bytes. A count of 5 gives kSuccess on GPIB, where the last byte carries END, but
    // kSuccessMaxCnt on a serial port. A count of 8 gives kSuccess on GPIB and kErrorTimeout on a
    // serial port, with got at 5 in both cases.
    if (!s.output.empty() || (got == count && serial)) return kSuccessMaxCnt;
    return serial ? kErrorTimeout : kSuccess;
}

ViStatus SimVisa::read(ViSession vi, unsigned char* buf, std::uint32_t count, std::uint32_t& got) {
    std::lock_guard<std::mutex> lock(mutex_);
    got = 0;
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    return readLocked(*s, buf, count, got);
}

// The caller holds mutex_. Line ends are stripped from a copy used to recognise commands; other
// data is echoed from buf with its line ends, so a later read returns exactly what was written.
void SimVisa::writeLocked(Session& s, const unsigned char* buf, std::uint32_t count) {
    std::string text(reinterpret_cast<const char*>(buf), count);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text == "*IDN?") {
        const std::string reply = s.instrument->ident + "\n";
        s.output.insert(s.output.end(), reply.begin(), reply.end());
    } else if (startsWith(text, "SIM:")) {
        // Session 0 tells command that no handle is known here, so "SIM:TRIG" and "SIM:SIGP" do
        // nothing when they come through an asynchronous write.
        command(s, 0, text);
    } else {
        s.output.insert(s.output.end(), buf, buf + count);
    }
}

ViStatus SimVisa::write(ViSession vi, const unsigned char* buf, std::uint32_t count,
                        std::uint32_t& sent) {
    std::unique_lock<std::mutex> lock(mutex_);
    sent = 0;
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, "viWrite", failed)) return failed;
    std::string text(reinterpret_cast<const char*>(buf), count);
    // These two start a thread that must find the session again later, so they need the handle,
    // which writeLocked does not receive.
    if (startsWith(text, "SIM:TRIG") || startsWith(text, "SIM:SIGP")) {
        command(*s, vi, text);
    } else {
        writeLocked(*s, buf, count);
    }
    sent = count;
    return kSuccess;
}

// "SIM:FAIL call status" fails the session's next such call; "SIM:EMPTY" queues a message of
// no bytes; "SIM:ATTR? attr" queues the attribute's value as text; "SIM:TRIG n" and
// "SIM:SIGP" make the instrument raise a trigger or a VXI signal a little later.
void SimVisa::command(Session& s, ViSession vi, const std::string& text) {
    std::istringstream words(text);
    std::string head;
    words >> head;
    if (head == "SIM:FAIL") {
        std::string call, status;
        words >> call >> status;
        // Base 0 accepts decimal and 0x forms. The parse is 64 bits wide because 0xBFFF0015
        // exceeds a signed 32-bit number; the cast then yields kErrorTimeout. A second "SIM:FAIL"
        // for the same call replaces a status still stored.
        s.failures[call] = static_cast<ViStatus>(std::strtoll(status.c_str(), nullptr, 0));
    } else if (head == "SIM:EMPTY") {
        // This is a count, not a place in the byte queue: bytes queued afterwards are still read
        // first.
        ++s.emptyMessages;
    } else if (head == "SIM:ATTR?") {
        std::string attr;
        words >> attr;
        auto it = s.attrs.find(static_cast<ViAttr>(std::strtoul(attr.c_str(), nullptr, 0)));
        const std::string reply =
            (it == s.attrs.end() ? std::string("none") : std::to_string(it->second)) + "\n";
        s.output.insert(s.output.end(), reply.begin(), reply.end());
    } else if (head == "SIM:TRIG" && vi) {
        int line = 0;
        words >> line;
        // The thread keeps the handle, not a reference to the session, since the session may be
        // closed during the sleep; raise looks it up again.
        s.threads.emplace_back([this, vi, line] {
            std::this_thread::sleep_for(kAsyncDelay);
            raise(vi, kEventTrigger, Event{{kAttrRecvTrigId, static_cast<ViAttrState>(line)}});
        });
    } else if (head == "SIM:SIGP" && vi) {
        s.threads.emplace_back([this, vi] {
            std::this_thread::sleep_for(kAsyncDelay);
            raise(vi, kEventVxiSignal, Event{});
        });
    }
}

// Calls the session's handler for an enabled event on the calling (library) thread, with the
// lock let go so the handler may call back into the library; the event is closed afterwards.
void SimVisa::raise(ViSession vi, ViEventType type, Event event) {
    // Handler and user pointer are copied out under the lock, because the session's maps may
    // change once it is released.
    ViHandler handler = nullptr;
    void* user = nullptr;
    ViEvent id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Session* s = session(vi);
        // A closed session, an event that is not enabled and a missing handler each drop the event
        // silently; it is not kept for later.
        if (!s || !s->enabled[type]) return;
        auto it = s->handlers.find(type);
        if (it == s->handlers.end()) return;
        handler = it->second.first;
        user = it->second.second;
        id = nextObject();
        events_[id] = std::move(event);
    }
    handler(vi, type, id, user);
    std::lock_guard<std::mutex> lock(mutex_);
    events_.erase(id);
}

// The job works directly on buf, for writes as well as reads, so the caller must keep it alive
// until the completion event or until the session is closed.
ViStatus SimVisa::startAsync(ViSession vi, unsigned char* buf, std::uint32_t count, bool read,
                             ViJobId& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    job = 0;
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, read ? "viReadAsync" : "viWriteAsync", failed)) return failed;
    job = nextJob_++;
    // False means not aborted. The new thread needs mutex_, still held here, so job is filled in
    // before the completion handler can run.
    s->jobs[job] = false;
    s->threads.emplace_back(&SimVisa::runJob, this, vi, job, buf, count, read);
    return kSuccess;
}

void SimVisa::runJob(ViSession vi, ViJobId job, unsigned char* buf, std::uint32_t count,
                     bool read) {
    ViStatus status = kErrorAbort;
    std::uint32_t moved = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Running out the delay is the normal way on; an abort or a closed session ends the wait
        // early once cv_ is notified.
        cv_.wait_for(lock, kAsyncDelay, [&] {
            Session* s = session(vi);
            return !s || s->jobs[job];
        });
        Session* s = session(vi);
        if (!s) return;  // closed: nobody hears of the job, and its buffer is not touched
        // The flag is read before the entry goes. From then on terminate answers kErrorInvJobId
        // for this job, so a job whose work has begun cannot be aborted.
        const bool aborted = s->jobs[job];
        s->jobs.erase(job);
        if (!aborted) {
            if (read) {
                status = readLocked(*s, buf, count, moved);
            } else {
                writeLocked(*s, buf, count);
                moved = count;
                status = kSuccess;
            }
        }
    }
    // Raised after the block above has released mutex_, which raise locks itself. The status
    // passes through 32 unsigned bits so that kErrorTimeout arrives as 0xBFFF0015, without sign
    // extension into the 64-bit attribute state.
    raise(vi, kEventIoCompletion,
          Event{{kAttrStatus, static_cast<std::uint32_t>(status)},
                {kAttrRetCount, moved},
                {kAttrJobId, job}});
}

// Only marks the job and wakes the waiting threads; runJob then reports kErrorAbort through the
// completion event, with a count of 0.
ViStatus SimVisa::terminate(ViSession vi, ViJobId job) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    auto it = s->jobs.find(job);
    if (it == s->jobs.end()) return kErrorInvJobId;
    it->second = true;
    cv_.notify_all();
    return kSuccess;
}

ViStatus SimVisa::installHandler(ViSession vi, ViEventType type, ViHandler handler, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    if (type == kEventVxiSignal && s->instrument->type != kVxi) return kErrorUnsupportedOper;
    // One handler is kept per event type, so a second install replaces the first.
    s->handlers[type] = {handler, user};
    return kSuccess;
}

ViStatus SimVisa::uninstallHandler(ViSession vi, ViEventType type) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    // The enabled flag stays as it was: raise drops events while no handler is there, and a newly
    // installed one gets them without another enableEvent.
    s->handlers.erase(type);
    return kSuccess;
}

ViStatus SimVisa::enableEvent(ViSession vi, ViEventType type, std::uint16_t mechanism, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    if (mechanism != kMechanismHandler) return kErrorUnsupportedOper;
    if (type == kAllEnabledEvents && !on) {
        s->enabled.clear();
        return kSuccess;
    }
    // A handler must be installed before its event is switched on; switching off needs none.
    if (on && !s->handlers.count(type)) return kErrorUnsupportedOper;
    s->enabled[type] = on;
    return kSuccess;
}

ViStatus SimVisa::memory(ViSession vi, ViBusAddress offset, void* data, std::size_t bytes, bool in,
                         const char* call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, call, failed)) return failed;
    // Subtracting avoids the wrap that offset + bytes could have. With 256 bytes of memory, offset
    // 240 and 32 bytes fail because 32 exceeds the 16 left.
    if (offset > s->memory.size() || bytes > s->memory.size() - offset) return kErrorInvOffset;
    if (in) {
        std::memcpy(data, s->memory.data() + offset, bytes);
    } else {
        std::memcpy(s->memory.data() + offset, data, bytes);
    }
    return kSuccess;
}

ViStatus SimVisa::mapAddress(ViSession vi, ViBusAddress offset, ViBusSize size, void*& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    ViStatus failed = kSuccess;
    if (injected(*s, "viMapAddress", failed)) return failed;
    // Unlike memory, which accepts a transfer of 0 bytes, a mapping must cover at least one.
    if (offset > s->memory.size() || size > s->memory.size() - offset || size == 0) {
        return kErrorInvOffset;
    }
    s->mapped = true;
    // The caller gets a pointer into the session's own memory, so changes made through it show up
    // in memory calls.
    address = s->memory.data() + offset;
    return kSuccess;
}

ViStatus SimVisa::unmapAddress(ViSession vi) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session(vi);
    if (!s) return kErrorInvObject;
    s->mapped = false;
    return kSuccess;
}

}  // namespace harlo::sim::visa
