/*
 * Declares the single object that stands for a whole VISA installation, with the records it keeps
 * for instruments, sessions and find lists. Public methods take object numbers and return a
 * status, passing results through references, while the private helpers work on the records
 * themselves. A session joins an instrument, which is shared and constant, with state of its own
 * such as attributes, waiting output, jobs and memory. Its threads outlive the call that started
 * them, so ending a session means aborting and joining them.
 */
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimVisaTypes.h"

namespace harlo::sim::visa {

// One simulated VISA installation: resource managers, sessions to a few instruments, find
// lists and events, all numbered from one counter. Instruments answer "*IDN?", echo other
// data, and take "SIM:" commands that steer the simulation (SimVisaCommands.cpp).
// Asynchronous jobs, trigger and VXI-signal events complete on threads of their own.
class SimVisa {
public:
    static SimVisa& instance();
    ~SimVisa();

    ViStatus openDefaultRM(ViSession& rm);
    ViStatus open(ViSession rm, const std::string& name, ViSession& vi);
    ViStatus close(ViObject object);
    ViStatus findRsrc(ViSession rm, const std::string& expr, ViFindList& list, std::uint32_t& count,
                      std::string& first);
    ViStatus findNext(ViFindList list, std::string& name);
    ViStatus parseRsrc(ViSession rm, const std::string& name, std::uint16_t& type,
                       std::uint16_t& number, std::string* rsrcClass, std::string* expanded,
                       std::string* alias);
    ViStatus getAttribute(ViObject object, ViAttr attr, void* value);
    ViStatus setAttribute(ViObject object, ViAttr attr, ViAttrState value);
    ViStatus read(ViSession vi, unsigned char* buf, std::uint32_t count, std::uint32_t& got);
    ViStatus write(ViSession vi, const unsigned char* buf, std::uint32_t count,
                   std::uint32_t& sent);
    ViStatus startAsync(ViSession vi, unsigned char* buf, std::uint32_t count, bool read,
                        ViJobId& job);
    ViStatus terminate(ViSession vi, ViJobId job);
    // The call name selects both the behaviour and the injected failure to look for.
    ViStatus simple(ViSession vi, const char* call);  // viClear, viAssertTrigger
    ViStatus readStb(ViSession vi, std::uint16_t& stb);
    ViStatus installHandler(ViSession vi, ViEventType type, ViHandler handler, void* user);
    ViStatus uninstallHandler(ViSession vi, ViEventType type);
    ViStatus enableEvent(ViSession vi, ViEventType type, std::uint16_t mechanism, bool on);
    // With in set, bytes go from the device memory to data, otherwise from data to the device. The
    // length is in bytes, not elements.
    ViStatus memory(ViSession vi, ViBusAddress offset, void* data, std::size_t bytes, bool in,
                    const char* call);
    ViStatus mapAddress(ViSession vi, ViBusAddress offset, ViBusSize size, void*& address);
    ViStatus unmapAddress(ViSession vi);
    static std::string statusText(ViStatus status);

private:
    struct Instrument {
        std::string name;
        std::string ident;
        InterfaceType type;
        std::uint16_t number;
    };
    struct Session {
        ViSession rm = 0;
        const Instrument* instrument = nullptr;
        std::map<ViAttr, ViAttrState> attrs;
        // Reply bytes not yet read; readStb and the serial byte count are derived from it.
        std::deque<unsigned char> output;
        int emptyMessages = 0;
        std::map<std::string, ViStatus> failures;  // call name -> status of its next call
        std::map<ViEventType, std::pair<ViHandler, void*>> handlers;
        std::map<ViEventType, bool> enabled;
        std::map<ViJobId, bool> jobs;  // running jobs -> aborted
        // closeSession joins these before the session is freed.
        std::vector<std::thread> threads;
        // Each session has its own 256 bytes, so two sessions to one instrument do not see each
        // other's writes.
        std::vector<unsigned char> memory = std::vector<unsigned char>(256, 0);
        bool mapped = false;
        bool closing = false;
    };
    struct FindList {
        std::vector<std::string> names;
        // Starts at 1 because findRsrc has already returned the name at index 0.
        std::size_t next = 1;
    };
    using Event = std::map<ViAttr, ViAttrState>;

    SimVisa();
    Session* session(ViSession vi);
    const Instrument* resolve(const std::string& name) const;
    bool injected(Session& s, const char* call, ViStatus& status);
    ViStatus readLocked(Session& s, unsigned char* buf, std::uint32_t count, std::uint32_t& got);
    void writeLocked(Session& s, const unsigned char* buf, std::uint32_t count);
    void command(Session& s, ViSession vi, const std::string& text);
    void raise(ViSession vi, ViEventType type, Event event);
    void runJob(ViSession vi, ViJobId job, unsigned char* buf, std::uint32_t count, bool read);
    // Takes the caller's lock because it must release it while joining threads.
    void closeSession(ViSession vi, std::unique_lock<std::mutex>& lock);
    // A plain increment, so mutex_ must be held.
    ViObject nextObject() { return nextObject_++; }

    // Not recursive: a public method that holds it must not call another one that locks it.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Instrument> instruments_;
    std::map<std::string, std::string> aliases_;  // alias -> resource
    // The presence of a key is what marks a manager as open.
    std::map<ViSession, bool> managers_;
    std::map<ViSession, std::unique_ptr<Session>> sessions_;
    std::map<ViFindList, FindList> findLists_;
    std::map<ViEvent, Event> events_;
    ViObject nextObject_ = 1000;
    ViJobId nextJob_ = 1;
};

}  // namespace harlo::sim::visa
