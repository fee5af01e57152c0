/*
 * Looks up vendor functions by name at run time and gives every result the same GpibStatus form.
 * The public wrappers supply a name and a signature to call(), which finds the function, runs it
 * and then has readStatus() collect what the driver left behind. The flavour matters in two
 * places: where the status is read from, and whether a setting goes through ibconfig or through a
 * setter of its own.
 */
#include "gpib/GpibDriver.h"

#include <type_traits>

#include "gpib/GpibCodes.h"

namespace harlo::gpib {

namespace {
// Sets the error bit along with EDVR, so failed() is true although no driver function ran.
GpibStatus missingDriver() {
    return GpibStatus{-1, kErr, kEdvr, 0};
}

using UdFn = int (*)(int);
using UdValueFn = int (*)(int, int);
}  // namespace

GpibDriver::GpibDriver(GpibFlavour flavour, std::string libraryName)
    : flavour_(flavour), libraryName_(std::move(libraryName)) {}

// The null result covers both a library that does not open and a name it does not export; callers
// treat the two alike.
void* GpibDriver::function(const char* name) {
    if (!library_.open(libraryName_)) return nullptr;
    return library_.symbol(name);
}

// Fn has to match the vendor's signature exactly, since the cast hides a mismatch from the
// compiler. Args are taken by value, so the wrappers pass output parameters as pointers.
template <typename Fn, typename... Args>
GpibStatus GpibDriver::call(const char* name, Args... args) {
    auto fn = reinterpret_cast<Fn>(function(name));
    if (!fn) return missingDriver();
    GpibStatus status;
    // A void function such as SendIFC returns nothing to store, so ret becomes 0 and only the
    // status tells success from failure.
    if constexpr (std::is_void_v<decltype(fn(args...))>) {
        fn(args...);
        status.ret = 0;
    } else {
        status.ret = static_cast<int>(fn(args...));
    }
    // Read before any other driver call, which would overwrite the status of this one.
    readStatus(status);
    return status;
}

void GpibDriver::readStatus(GpibStatus& status) {
    if (flavour_ == GpibFlavour::Ni) {
        auto sta = reinterpret_cast<int (*)()>(function("ThreadIbsta"));
        auto err = reinterpret_cast<int (*)()>(function("ThreadIberr"));
        auto cnt = reinterpret_cast<int (*)()>(function("ThreadIbcnt"));
        if (!sta || !err || !cnt) {
            // The call itself has run, so its return value is kept, but without a readable status
            // it counts as failed.
            status = GpibStatus{status.ret, kErr, kEdvr, 0};
            return;
        }
        status.sta = sta();
        status.err = err();
        status.cnt = cnt();
        return;
    }
    // In this flavour the symbols are variables, not functions: the address found is read through,
    // not called.
    auto sta = static_cast<const short*>(function("ibsta"));
    auto err = static_cast<const short*>(function("iberr"));
    auto cnt = static_cast<const int*>(function("ibcnt"));
    if (!sta || !err || !cnt) {
        status = GpibStatus{status.ret, kErr, kEdvr, 0};
        return;
    }
    status.sta = static_cast<unsigned short>(*sta);  // 16 bits: ERR is the sign bit
    status.err = *err;
    status.cnt = *cnt;
}

GpibStatus GpibDriver::current() {
    GpibStatus status;
    if (!function(flavour_ == GpibFlavour::Ni ? "ThreadIbsta" : "ibsta")) return missingDriver();
    // No driver call is made here, so ret keeps its initial -1 even on success; only sta, err and
    // cnt carry meaning.
    readStatus(status);
    return status;
}

GpibStatus GpibDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    return call<int (*)(int, int, int, int, int, int)>("ibdev", board, pad, sad, tmo, eot, eos);
}
GpibStatus GpibDriver::ibfind(const std::string& name) {
    return call<int (*)(const char*)>("ibfind", name.c_str());
}
GpibStatus GpibDriver::ibonl(int ud, int online) {
    return call<UdValueFn>("ibonl", ud, online);
}
GpibStatus GpibDriver::ibconfig(int ud, int option, int value) {
    return call<int (*)(int, int, int)>("ibconfig", ud, option, value);
}
GpibStatus GpibDriver::ibask(int ud, int option, int& value) {
    return call<int (*)(int, int, int*)>("ibask", ud, option, &value);
}
GpibStatus GpibDriver::ibsic(int ud) {
    return call<UdFn>("ibsic", ud);
}
GpibStatus GpibDriver::ibloc(int ud) {
    return call<UdFn>("ibloc", ud);
}
GpibStatus GpibDriver::ibclr(int ud) {
    return call<UdFn>("ibclr", ud);
}
GpibStatus GpibDriver::ibtrg(int ud) {
    return call<UdFn>("ibtrg", ud);
}
GpibStatus GpibDriver::ibstop(int ud) {
    return call<UdFn>("ibstop", ud);
}
GpibStatus GpibDriver::ibln(int ud, int pad, int sad, short& listen) {
    return call<int (*)(int, int, int, short*)>("ibln", ud, pad, sad, &listen);
}
GpibStatus GpibDriver::ibwrt(int ud, const void* buf, long cnt) {
    return call<int (*)(int, const void*, long)>("ibwrt", ud, buf, cnt);
}
GpibStatus GpibDriver::ibrd(int ud, void* buf, long cnt) {
    return call<int (*)(int, void*, long)>("ibrd", ud, buf, cnt);
}
GpibStatus GpibDriver::ibrda(int ud, void* buf, long cnt) {
    return call<int (*)(int, void*, long)>("ibrda", ud, buf, cnt);
}
GpibStatus GpibDriver::ibwrta(int ud, const void* buf, long cnt) {
    return call<int (*)(int, const void*, long)>("ibwrta", ud, buf, cnt);
}
GpibStatus GpibDriver::ibnotify(int ud, int mask, GpibNotifyCallback cb, void* refData) {
    return call<int (*)(int, int, GpibNotifyCallback, void*)>("ibnotify", ud, mask, cb, refData);
}
GpibStatus GpibDriver::ibrsp(int ud, int& statusByte) {
    char byte = 0;
    GpibStatus status = call<int (*)(int, char*)>("ibrsp", ud, &byte);
    // Widened through unsigned char so that a set top bit does not turn the value negative: 0x80
    // becomes 128, not -128.
    statusByte = static_cast<unsigned char>(byte);
    return status;
}
GpibStatus GpibDriver::ibrpp(int ud, int& pollByte) {
    char byte = 0;
    GpibStatus status = call<int (*)(int, char*)>("ibrpp", ud, &byte);
    pollByte = static_cast<unsigned char>(byte);
    return status;
}
GpibStatus GpibDriver::ibppc(int ud, int value) {
    return call<UdValueFn>("ibppc", ud, value);
}
GpibStatus GpibDriver::iblines(int ud, int& linesWord) {
    short word = 0;
    GpibStatus status = call<int (*)(int, short*)>("iblines", ud, &word);
    linesWord = static_cast<unsigned short>(word);
    return status;
}
GpibStatus GpibDriver::sendIfc(int board) {
    return call<void (*)(int)>("SendIFC", board);
}

// Each setting is named twice, by setter and by ibconfig option, and the flavour picks one; the
// value passes through unchanged, so both have to accept the same encoding.
GpibStatus GpibDriver::setting(const char* icsSetter, int option, int ud, int value) {
    if (flavour_ == GpibFlavour::Ics) return call<UdValueFn>(icsSetter, ud, value);
    return ibconfig(ud, option, value);
}
GpibStatus GpibDriver::setSystemControl(int ud, int value) {
    return setting("ibrsc", kSystemController, ud, value);
}
GpibStatus GpibDriver::setServiceRequest(int ud, int value) {
    return setting("ibsre", kServiceRequestEnable, ud, value);
}
GpibStatus GpibDriver::setEot(int ud, int value) {
    return setting("ibeot", kEot, ud, value);
}
GpibStatus GpibDriver::setEos(int ud, int word) {
    return setting("ibeos", kEosWord, ud, word);
}
GpibStatus GpibDriver::setTimeout(int ud, int code) {
    return setting("ibtmo", kTimeout, ud, code);
}
GpibStatus GpibDriver::setPrimary(int ud, int pad) {
    return setting("ibpad", kPrimaryAddress, ud, pad);
}
GpibStatus GpibDriver::setSecondary(int ud, int sad) {
    return setting("ibsad", kSecondaryAddress, ud, sad);
}

}  // namespace harlo::gpib
