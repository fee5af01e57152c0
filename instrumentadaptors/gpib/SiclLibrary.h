#pragma once

#include <string>
#include <vector>

#include "jnikit/SharedLibrary.h"

namespace harlo::gpib {

// Interface description as igetluinfo fills it.
struct SiclLuInfo {
    int logicalUnit;
    int interfaceType;  // kSiclGpib for GPIB
    char symbolicName[32];
};

constexpr int kSiclGpib = 1;
constexpr int kSiclNoInterface = 24;  // what every call gives without the library
constexpr int kSiclReasonEnd = 4;     // iread's reason bit for the END signal
constexpr int kSiclBusLines = 9;      // igpibbusstatus request

// The SICL calls of the vendor library, resolved by name at first use. Every call returns 0
// or a SICL error number; iopen returns a session or 0.
class SiclLibrary {
public:
    explicit SiclLibrary(std::string name) : name_(std::move(name)) {}

    int iopen(const std::string& address);
    int iclose(int id);
    int iwrite(int id, const void* data, unsigned long count, bool end, unsigned long& sent);
    int iread(int id, void* data, unsigned long size, int& reason, unsigned long& got);
    int itimeout(int id, long ms);
    int igettimeout(int id, long& ms);
    int iclear(int id);
    int iremote(int id);
    int ilocal(int id);
    int itrigger(int id);
    int ireadstb(int id, int& stb);
    int itermchr(int id, int character);
    // The logical units in list order, up to the list's end mark.
    int igetlulist(std::vector<int>& units);
    int igetluinfo(int lu, SiclLuInfo& info);
    int igpibbusstatus(int id, int request, int& result);
    int igpibppoll(int id, unsigned int& result);
    int igpibppollconfig(int id, int value);

private:
    template <typename Fn>
    Fn fn(const char* name);

    std::string name_;
    jnikit::SharedLibrary library_;
};

// A session that is closed when it goes.
class SiclSession {
public:
    SiclSession(SiclLibrary& library, const std::string& address)
        : library_(library), id_(library.iopen(address)) {}
    ~SiclSession() {
        if (id_) library_.iclose(id_);
    }
    SiclSession(const SiclSession&) = delete;
    SiclSession& operator=(const SiclSession&) = delete;

    int id() const { return id_; }
    // Hands the session to the caller; it is no longer closed here.
    int release() {
        const int id = id_;
        id_ = 0;
        return id;
    }

private:
    SiclLibrary& library_;
    int id_;
};

}  // namespace harlo::gpib
