#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace harlo::sim {

// Status bits and error numbers as the NI-488.2 documentation names them.
constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x100;

enum GpibError {
    EDVR = 0,
    ENOL = 2,
    EARG = 4,
    EABO = 6,
    ENEB = 7,
    EOIP = 10,
};

using NotifyCallback = int (*)(int ud, int ibsta, int iberr, long ibcnt, void* refData);

// What one call leaves behind: the status word, error number and byte count.
struct SimResult {
    int sta = kCmpl;
    int err = 0;
    long cnt = 0;
};

// A small GPIB bus: boards 0 and 1, three instruments, descriptors made by ibdev and ibfind.
// Instruments answer "*IDN?", echo other data, and take "SIM:" commands that steer the
// simulation (see SimGpibCommands.cpp). Asynchronous transfers complete on threads of their own.
class SimGpibBus {
public:
    static SimGpibBus& instance();
    ~SimGpibBus();

    SimResult ibdev(int board, int pad, int sad, int tmo, int eot, int eos, int& ud);
    SimResult ibfind(const std::string& name, int& ud);
    SimResult ibonl(int ud, int online);
    SimResult ibconfig(int ud, int option, int value);
    SimResult ibask(int ud, int option, int& value);
    SimResult simple(int ud, const char* call);  // ibsic, ibloc, ibclr, ibtrg
    SimResult ibln(int ud, int pad, int sad, short& listen);
    SimResult ibwrt(int ud, const void* buf, long cnt);
    SimResult ibrd(int ud, void* buf, long cnt);
    SimResult startAsync(int ud, void* buf, long cnt, bool read);
    SimResult ibnotify(int ud, int mask, NotifyCallback cb, void* refData);
    SimResult ibstop(int ud);
    SimResult ibrsp(int ud, char& spr);
    SimResult ibrpp(int ud, char& ppr);
    SimResult ibppc(int ud, int value);
    SimResult iblines(int ud, short& lines);
    SimResult sendIfc(int board);

private:
    struct Instrument {
        std::string ident;
        bool legacy = false;  // understands only "ID?"; other writes time out
        std::deque<unsigned char> output;
        std::map<std::string, int> failures;  // call name -> error of its next call
        bool ist = true;
        int triggers = 0;
    };
    struct Descriptor {
        bool isBoard = false;
        int board = 0;
        int pad = 0;
        int sad = 0;
        int tmo = 0;
        int eot = 1;
        int eos = 0;
        int ppc = 0;
        int sta = kCmpl;
        NotifyCallback cb = nullptr;
        int mask = 0;
        void* ref = nullptr;
        bool busy = false;
        bool abort = false;
        void* asyncBuf = nullptr;
        long asyncCnt = 0;
        bool asyncRead = false;
        std::vector<std::thread> threads;
    };

    SimGpibBus();
    Descriptor* find(int ud);
    Instrument* instrumentOf(const Descriptor& d);
    bool injected(const Descriptor& d, const char* call, SimResult& r);
    // The descriptor `call` works on; null, with the failure in r, when ud is unknown or a
    // failure was injected for it. Caller holds mutex_.
    Descriptor* target(int ud, const char* call, SimResult& r);
    SimResult readLocked(Descriptor& d, unsigned char* buf, long cnt);
    SimResult writeLocked(Descriptor& d, const unsigned char* buf, long cnt);
    void command(Descriptor& d, Instrument& inst, const std::string& text, const unsigned char* buf,
                 long cnt);
    void runTransfer(int ud);
    void fire(Descriptor& d, int ud, NotifyCallback cb, void* ref, SimResult r);
    static bool boardExists(int board) { return board == 0 || board == 1; }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::pair<int, int>, Instrument> instruments_;
    std::map<int, std::unique_ptr<Descriptor>> descriptors_;
    std::map<int, int> lines_;
    int nextUd_ = 32;
    std::chrono::milliseconds asyncDelay_{30};
};

}  // namespace harlo::sim
