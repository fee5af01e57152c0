#pragma once

#include <string>

#include "gpib/GpibErrorTexts.h"
#include "jnikit/SharedLibrary.h"

namespace harlo::gpib {

// What one driver call returned and left behind: its return value, status word, error number
// and byte count.
struct GpibStatus {
    int ret = -1;
    int sta = 0;
    int err = 0;
    long cnt = 0;
    bool failed() const { return (sta & 0x8000) != 0; }
};

using GpibNotifyCallback = int (*)(int ud, int ibsta, int iberr, long ibcnt, void* refData);

// The NI-488.2 calls of one vendor library, opened at the first call. The NI flavour reads the
// status of the calling thread through ThreadIbsta, ThreadIberr and ThreadIbcnt; the ICS flavour
// reads the library's exported ibsta, iberr (16 bits) and ibcnt, and has classic setters of its
// own for what the NI flavour does with ibconfig. A library or function that cannot be found
// fails the call with EDVR, which the adaptor reports as 0, a missing board.
class GpibDriver {
public:
    GpibDriver(GpibFlavour flavour, std::string libraryName);

    GpibStatus ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
    GpibStatus ibfind(const std::string& name);
    GpibStatus ibonl(int ud, int online);
    GpibStatus ibconfig(int ud, int option, int value);
    GpibStatus ibask(int ud, int option, int& value);
    GpibStatus ibsic(int ud);
    GpibStatus ibloc(int ud);
    GpibStatus ibclr(int ud);
    GpibStatus ibtrg(int ud);
    GpibStatus ibstop(int ud);
    GpibStatus ibln(int ud, int pad, int sad, short& listen);
    GpibStatus ibwrt(int ud, const void* buf, long cnt);
    GpibStatus ibrd(int ud, void* buf, long cnt);
    GpibStatus ibrda(int ud, void* buf, long cnt);
    GpibStatus ibwrta(int ud, const void* buf, long cnt);
    GpibStatus ibnotify(int ud, int mask, GpibNotifyCallback cb, void* refData);
    GpibStatus ibrsp(int ud, int& statusByte);
    GpibStatus ibrpp(int ud, int& pollByte);
    GpibStatus ibppc(int ud, int value);
    GpibStatus iblines(int ud, int& linesWord);
    GpibStatus sendIfc(int board);

    // Settings made with ibconfig (NI) or with the library's own setter (ICS).
    GpibStatus setSystemControl(int ud, int value);
    GpibStatus setServiceRequest(int ud, int value);
    GpibStatus setEot(int ud, int value);
    GpibStatus setEos(int ud, int word);
    GpibStatus setTimeout(int ud, int code);
    GpibStatus setPrimary(int ud, int pad);
    GpibStatus setSecondary(int ud, int sad);

    // The status the last call of this thread (NI) or of the library (ICS) left.
    GpibStatus current();

private:
    void* function(const char* name);
    template <typename Fn, typename... Args>
    GpibStatus call(const char* name, Args... args);
    GpibStatus setting(const char* icsSetter, int option, int ud, int value);
    void readStatus(GpibStatus& status);

    GpibFlavour flavour_;
    std::string libraryName_;
    jnikit::SharedLibrary library_;
};

}  // namespace harlo::gpib
