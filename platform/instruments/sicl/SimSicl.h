#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace harlo::sim {

// SICL error numbers of the simulation (a call returns 0 or one of these).
enum SiclError {
    kNoAddress = 3,
    kTimeout = 15,
    kIoError = 17,
    kBadAddress = 21,
    kNoInterface = 24,
    kBadSession = 30,
};

// Termination reasons of iread.
constexpr int kReasonCount = 1;
constexpr int kReasonChar = 2;
constexpr int kReasonEnd = 4;

// Interface descriptions of igetluinfo, as this simulation lays them out.
struct SiclLuInfo {
    int logicalUnit;
    int interfaceType;  // 1 GPIB, 4 serial
    char symbolicName[32];
};

// Logical units 7 and 8 are GPIB interfaces, 2 a serial one. Instruments: 7,5 a meter,
// 7,9 one whose "*IDN?" answer is 300 bytes long, 8,3 a source. An instrument answers "*IDN?",
// echoes other data, and takes "SIM:FAIL <call> <error>" (the next such call of any session
// to it fails) and "SIM:STB <n>" (its status byte). Data sent to an address without an
// instrument times out.
class SimSicl {
public:
    static SimSicl& instance();

    int open(const std::string& address);
    int close(int id);
    int write(int id, const char* data, unsigned long count, int end, unsigned long* sent);
    int read(int id, char* data, unsigned long size, int* reason, unsigned long* got);
    int setTimeout(int id, long ms);
    int timeout(int id, long* ms);
    int simple(int id, const char* call);  // iclear, iremote, ilocal, itrigger
    int readStb(int id, unsigned char* stb);
    int termChar(int id, int character);
    int busStatus(int id, int request, int* result);
    int ppoll(int id, unsigned int* result);
    int ppollConfig(int id, int value);

private:
    struct Instrument {
        std::string output;
        int stb = 0;
        std::map<std::string, int> failures;
    };
    struct Session {
        int lu = 0;
        int address = -1;  // -1: the interface itself
        long timeoutMs = 10000;
        int termChar = -1;
        int ppollValue = -1;
    };

    SimSicl();
    Session* session(int id);
    Instrument* instrument(const Session& s);
    int injected(const Session& s, const char* call);
    void command(Instrument& inst, const std::string& text);

    std::mutex mutex_;
    std::map<std::pair<int, int>, Instrument> instruments_;
    std::map<int, Session> sessions_;
    int nextId_ = 1;
};

}  // namespace harlo::sim
