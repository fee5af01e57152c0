/*
 * Simulates GPIB boards and instruments behind one shared object. ibdev and ibfind hand out
 * integer descriptors; calls on a descriptor look it up under mutex_ and reach its instrument by
 * board and primary address. Writes go to the instrument as commands, and reads drain its output
 * queue. startAsync runs the same read or write on a thread that waits on cv_, so that ibstop,
 * ibonl or the destructor can cut it short, and that calls the notify callback after releasing the
 * lock. Whoever joins such a thread must release mutex_ first, because the thread needs it to
 * finish.
 */
#include "SimGpibBus.h"

namespace harlo::sim {

namespace {
constexpr int kMaxTimeoutCode = 17;
constexpr int kDefaultLines = 0x00FF | 0x1000;  // all lines monitored, REN asserted

// The extra bits join the error bit in the status word; a timeout, for one, is EABO with kTimo.
// The count of a failed call is 0.
SimResult failure(int err, int extra = 0) {
    return SimResult{kErr | extra, err, 0};
}
}  // namespace

SimGpibBus& SimGpibBus::instance() {
    static SimGpibBus bus;
    return bus;
}

// Instruments are keyed by board and primary address: two on board 0, at 5 and 9, and one on board
// 1, at 3, which answers nothing but its own identity query.
SimGpibBus::SimGpibBus() {
    instruments_[{0, 5}].ident = "TESSALY,SIM-DMM,SN0005,1.0";
    instruments_[{0, 9}].ident = "TESSALY,SIM-SRC,SN0009,1.0";
    Instrument& legacy = instruments_[{1, 3}];
    legacy.ident = "LEGACY-PSU";
    legacy.legacy = true;
}

SimGpibBus::~SimGpibBus() {
    std::vector<std::thread> threads;
    {
        // The threads are moved out under the lock but joined after it is released; joining inside
        // would deadlock with a transfer waiting for mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [ud, d] : descriptors_) {
            d->abort = true;
            for (auto& t : d->threads) threads.push_back(std::move(t));
        }
    }
    cv_.notify_all();
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
}

// Call with mutex_ held. Descriptors live on the heap, so the pointer survives changes to the map
// until ibonl erases this entry.
SimGpibBus::Descriptor* SimGpibBus::find(int ud) {
    auto it = descriptors_.find(ud);
    return it == descriptors_.end() ? nullptr : it->second.get();
}

// Null for a board descriptor or an address where nothing sits; callers that need an instrument
// turn it into ENOL. The secondary address plays no part.
SimGpibBus::Instrument* SimGpibBus::instrumentOf(const Descriptor& d) {
    if (d.isBoard) return nullptr;
    auto it = instruments_.find({d.board, d.pad});
    return it == instruments_.end() ? nullptr : &it->second;
}

// A "SIM:FAIL call err" command makes the instrument's next such call fail.
bool SimGpibBus::injected(const Descriptor& d, const char* call, SimResult& r) {
    Instrument* inst = instrumentOf(d);
    if (!inst) return false;
    auto it = inst->failures.find(call);
    if (it == inst->failures.end()) return false;
    r = failure(it->second);
    inst->failures.erase(it);
    return true;
}

// Null means that the call is over and r already holds its result, either EDVR or an injected
// error, so callers just return r.
SimGpibBus::Descriptor* SimGpibBus::target(int ud, const char* call, SimResult& r) {
    Descriptor* d = find(ud);
    if (!d) {
        r = failure(EDVR);
        return nullptr;
    }
    return injected(*d, call, r) ? nullptr : d;
}

SimResult SimGpibBus::ibdev(int board, int pad, int sad, int tmo, int eot, int eos, int& ud) {
    std::lock_guard<std::mutex> lock(mutex_);
    ud = -1;
    if (!boardExists(board)) return failure(ENEB);
    // Only the ranges are checked. An address without an instrument still gets a descriptor, and
    // the first transfer on it fails with ENOL.
    if (pad < 0 || pad > 30 || tmo < 0 || tmo > kMaxTimeoutCode) return failure(EARG);
    auto d = std::make_unique<Descriptor>();
    d->board = board;
    d->pad = pad;
    d->sad = sad;
    d->tmo = tmo;
    d->eot = eot;
    d->eos = eos;
    // Numbers are not reused, so a descriptor that was taken offline cannot come to mean a newer
    // one.
    ud = nextUd_++;
    descriptors_[ud] = std::move(d);
    return SimResult{kCmpl, 0, 0};
}

SimResult SimGpibBus::ibfind(const std::string& name, int& ud) {
    std::lock_guard<std::mutex> lock(mutex_);
    ud = -1;
    // Exactly one character may follow the prefix: gpib1 gives board 1, while gpib10 is refused
    // with EARG.
    if (name.size() != 5 || name.compare(0, 4, "gpib") != 0) return failure(EARG);
    const int board = name[4] - '0';
    if (!boardExists(board)) return failure(ENEB);
    auto d = std::make_unique<Descriptor>();
    d->isBoard = true;
    d->board = board;
    ud = nextUd_++;
    descriptors_[ud] = std::move(d);
    return SimResult{kCmpl, 0, 0};
}

// Taking a descriptor offline aborts its transfer and waits for every thread that used it.
SimResult SimGpibBus::ibonl(int ud, int online) {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Descriptor* d = find(ud);
        if (!d) return failure(EDVR);
        if (online) return SimResult{kCmpl, 0, 0};
        d->abort = true;
        // Disarmed before the thread wakes, so a transfer aborted by going offline does not call
        // back.
        d->cb = nullptr;
        d->mask = 0;
        threads = std::move(d->threads);
    }
    cv_.notify_all();
    for (auto& t : threads) {
        // A notify callback may itself take its descriptor offline. It then runs on one of these
        // threads, which cannot join itself, so that thread is detached; it uses no descriptor
        // after its callback.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else if (t.joinable()) {
            t.join();
        }
    }
    // Erased only after the joins, because a running transfer holds a reference to the descriptor.
    std::lock_guard<std::mutex> lock(mutex_);
    descriptors_.erase(ud);
    return SimResult{kCmpl, 0, 0};
}

SimResult SimGpibBus::ibconfig(int ud, int option, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibconfig", r);
    if (!d) return r;
    switch (option) {
        case 1:
            d->pad = value;
            break;
        case 2:
            d->sad = value;
            break;
        case 3:
            if (value < 0 || value > kMaxTimeoutCode) return failure(EARG);
            d->tmo = value;
            break;
        case 4:
            d->eot = value;
            break;
        // These options are accepted but change nothing.
        case 6:
        case 7:
        case 10:
        case 11:
            break;
        case 0x25:
            // Keeps the EOS character in the low byte and the flag bits above it. With 0x140A,
            // ibask gives 1 for option 12, 0 for 13, 1 for 14 and 10 for 15.
            d->eos = value & 0x1FFF;
            break;
        default:
            return failure(EARG);
    }
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::ibask(int ud, int option, int& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibask", r);
    if (!d) return r;
    switch (option) {
        case 3:
            value = d->tmo;
            break;
        case 12:
            value = (d->eos & 0x400) ? 1 : 0;
            break;
        case 13:
            value = (d->eos & 0x800) ? 1 : 0;
            break;
        case 14:
            value = (d->eos & 0x1000) ? 1 : 0;
            break;
        case 15:
            value = d->eos & 0xFF;
            break;
        default:
            return failure(EARG);
    }
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::simple(int ud, const char* call) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, call, r);
    if (!d) return r;
    const std::string name = call;
    // Only these two need an instrument at the address; the other names succeed once the
    // descriptor is found and no failure is injected. Clearing drops the unread reply, so a read
    // straight after it times out.
    if (name == "ibclr" || name == "ibtrg") {
        Instrument* inst = instrumentOf(*d);
        if (!inst) return failure(ENOL);
        if (name == "ibclr")
            inst->output.clear();
        else
            ++inst->triggers;
    }
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::ibln(int ud, int pad, int, short& listen) {
    std::lock_guard<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    listen = 0;
    if (!d) return failure(EDVR);
    // Uses count because indexing the map would create an instrument at the probed address.
    listen = instruments_.count({d->board, pad}) ? 1 : 0;
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::ibwrt(int ud, const void* buf, long cnt) {
    std::lock_guard<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    if (!d) return failure(EDVR);
    // Tested before the injected failure, so a call refused as busy does not use that failure up.
    if (d->busy) return failure(EOIP);
    SimResult r;
    if (injected(*d, "ibwrt", r)) return r;
    return writeLocked(*d, static_cast<const unsigned char*>(buf), cnt);
}

SimResult SimGpibBus::ibrd(int ud, void* buf, long cnt) {
    std::lock_guard<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    if (!d) return failure(EDVR);
    if (d->busy) return failure(EOIP);
    SimResult r;
    if (injected(*d, "ibrd", r)) return r;
    return readLocked(*d, static_cast<unsigned char*>(buf), cnt);
}

// Reads what the instrument has queued; END marks its last byte or a matching EOS character.
SimResult SimGpibBus::readLocked(Descriptor& d, unsigned char* buf, long cnt) {
    Instrument* inst = instrumentOf(d);
    if (!inst) return failure(ENOL);
    // An empty queue is reported as a timeout at once, without waiting for the descriptor's
    // timeout.
    if (inst->output.empty()) return failure(EABO, kTimo);
    // Without the 0x1000 flag only seven bits are compared, so 0x8A matches an EOS character of
    // 0x0A.
    const unsigned mask = (d.eos & 0x1000) ? 0xFF : 0x7F;
    long n = 0;
    bool eosSeen = false;
    while (n < cnt && !inst->output.empty() && !eosSeen) {
        const unsigned char c = inst->output.front();
        inst->output.pop_front();
        buf[n++] = c;
        eosSeen = (d.eos & 0x400) && ((c & mask) == (static_cast<unsigned>(d.eos) & mask));
    }
    // A read that merely fills the buffer carries no END: with 1234 queued and room for 2, the
    // first read returns 12 without it and the second 34 with it.
    const bool end = eosSeen || inst->output.empty();
    return SimResult{kCmpl | (end ? kEnd : 0), 0, n};
}

SimResult SimGpibBus::writeLocked(Descriptor& d, const unsigned char* buf, long cnt) {
    Instrument* inst = instrumentOf(d);
    if (!inst) return failure(ENOL);
    // Line ends are stripped from this copy only; command also gets the raw buffer, and the
    // returned count includes them.
    std::string text(reinterpret_cast<const char*>(buf), static_cast<size_t>(cnt));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (inst->legacy && text != "ID?") return failure(EABO, kTimo);
    command(d, *inst, text, buf, cnt);
    return SimResult{kCmpl, 0, cnt};
}

SimResult SimGpibBus::startAsync(int ud, void* buf, long cnt, bool read) {
    std::lock_guard<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    if (!d) return failure(EDVR);
    if (d->busy) return failure(EOIP);
    SimResult r;
    if (injected(*d, read ? "ibrda" : "ibwrta", r)) return r;
    if (!instrumentOf(*d)) return failure(ENOL);
    // The fields are complete before the thread can look at them, since it blocks on mutex_ until
    // this call returns. Only the buffer's address is kept, so the caller must keep the buffer
    // alive until the transfer ends.
    d->busy = true;
    d->abort = false;
    d->asyncBuf = buf;
    d->asyncCnt = cnt;
    d->asyncRead = read;
    d->sta = 0;  // CMPL clears while the transfer runs
    // A finished thread stays in this list until ibonl or the destructor joins it.
    d->threads.emplace_back([this, ud] { runTransfer(ud); });
    return SimResult{0, 0, 0};
}

// Driver thread of one transfer: the caller's buffer is read or filled only here, at the end.
void SimGpibBus::runTransfer(int ud) {
    std::unique_lock<std::mutex> lock(mutex_);
    Descriptor& d = *find(ud);  // ibonl joins this thread before it erases the descriptor
    // The wait stands for the transfer time and releases mutex_, so other calls can run meanwhile.
    // Only an abort ends it early.
    cv_.wait_for(lock, asyncDelay_, [&d] { return d.abort; });
    SimResult r;
    if (d.abort) {
        r = failure(EABO);
    } else if (d.asyncRead) {
        r = readLocked(d, static_cast<unsigned char*>(d.asyncBuf), d.asyncCnt);
    } else {
        r = writeLocked(d, static_cast<const unsigned char*>(d.asyncBuf), d.asyncCnt);
    }
    // A failed or aborted transfer is complete too; without this bit a caller waiting for CMPL
    // would never see it end.
    r.sta |= kCmpl;
    d.sta = r.sta;
    d.busy = false;
    d.asyncBuf = nullptr;
    // Copied while the lock is held, because the descriptor must not be touched once it is
    // released. Arming is for one shot, so the callback has to be armed again for the next
    // transfer.
    NotifyCallback cb = (d.mask & kCmpl) ? d.cb : nullptr;
    void* ref = d.ref;
    if (cb) {
        d.cb = nullptr;
        d.mask = 0;
    }
    // The callback runs unlocked so that it can call the bus; with mutex_ held, its first call
    // would deadlock.
    lock.unlock();
    cv_.notify_all();
    if (cb) cb(ud, r.sta, r.err, r.cnt, ref);
}

// Arming for a condition that already holds fires at once, on a thread of the driver.
SimResult SimGpibBus::ibnotify(int ud, int mask, NotifyCallback cb, void* refData) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibnotify", r);
    if (!d) return r;
    d->mask = mask;
    d->cb = mask ? cb : nullptr;
    d->ref = refData;
    if (mask && cb && !d->busy && (d->sta & mask)) {
        d->cb = nullptr;
        d->mask = 0;
        // This thread holds mutex_, so calling back from here would deadlock as soon as the
        // callback used the bus.
        fire(*d, ud, cb, refData, SimResult{d->sta, 0, 0});
    }
    return SimResult{d->sta, 0, 0};
}

void SimGpibBus::fire(Descriptor& d, int ud, NotifyCallback cb, void* ref, SimResult r) {
    // Everything is captured by value, so the thread does not depend on the descriptor.
    d.threads.emplace_back([ud, cb, ref, r] { cb(ud, r.sta, r.err, r.cnt, ref); });
}

SimResult SimGpibBus::ibstop(int ud) {
    std::unique_lock<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    if (!d) return failure(EDVR);
    if (!d->busy) return SimResult{d->sta, 0, 0};
    d->abort = true;
    cv_.notify_all();
    // The wait releases mutex_ so that the transfer can finish. On return the thread no longer
    // uses the caller's buffer, and the stopped transfer is reported as EABO with CMPL.
    cv_.wait(lock, [d] { return !d->busy; });
    d->abort = false;
    return failure(EABO, kCmpl);
}

SimResult SimGpibBus::ibrsp(int ud, char& spr) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibrsp", r);
    if (!d) return r;
    Instrument* inst = instrumentOf(*d);
    if (!inst) return failure(ENOL);
    // The bit is set while a reply waits in the output queue; polling does not consume the reply.
    spr = static_cast<char>(inst->output.empty() ? 0x00 : 0x10);  // MAV
    return SimResult{d->sta, 0, 0};
}

// Each configured device on the board answers on its line when its ist matches the sense.
SimResult SimGpibBus::ibrpp(int ud, char& ppr) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibrpp", r);
    if (!d) return r;
    int byte = 0;
    for (auto& [id, other] : descriptors_) {
        if (other->board != d->board || (other->ppc & 0x60) != 0x60) continue;
        Instrument* inst = instrumentOf(*other);
        const bool sense = (other->ppc & 0x08) != 0;
        if (inst && inst->ist == sense) byte |= 1 << (other->ppc & 0x07);
    }
    ppr = static_cast<char>(byte);
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::ibppc(int ud, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    SimResult r;
    Descriptor* d = target(ud, "ibppc", r);
    if (!d) return r;
    // Zero turns the device's poll response off; 0x60 to 0x6F encode the sense in bit 3 and the
    // line in the low three bits.
    if (value != 0 && (value < 0x60 || value > 0x6F)) return failure(EARG);
    d->ppc = value;
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::iblines(int ud, short& lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    Descriptor* d = find(ud);
    if (!d) return failure(EDVR);
    // A board without an entry of its own reports the default lines.
    auto it = lines_.find(d->board);
    lines = static_cast<short>(it == lines_.end() ? kDefaultLines : it->second);
    return SimResult{d->sta, 0, 0};
}

SimResult SimGpibBus::sendIfc(int board) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the board number is checked; descriptors and running transfers are left as they are.
    return boardExists(board) ? SimResult{kCmpl, 0, 0} : failure(ENEB);
}

}  // namespace harlo::sim
