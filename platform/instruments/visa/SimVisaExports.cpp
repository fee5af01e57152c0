// The VISA entry points the adaptors resolve by name, over one simulated installation. Texts
// handed out go into the caller's buffers of 256 bytes, as VISA promises.
#include <algorithm>
#include <cstring>
#include <string>

#include "SimVisa.h"

// The names must stay unmangled and visible, since the adaptors look them up as plain text.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

using namespace harlo::sim::visa;

namespace {
SimVisa& visa() {
    return SimVisa::instance();
}

void copyText(const std::string& text, char* out) {
    if (!out) return;
    // At most 255 characters are copied, which leaves room for the terminator in a 256-byte
    // buffer. A longer text is cut without an error.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The pointer type fixes the transfer size, so a std::uint16_t reads two bytes. A null pointer is
// refused before the simulation is asked, and so uses up no injected failure.
template <typename T>
ViStatus in(ViSession vi, ViBusAddress offset, T* value, const char* call) {
    return value ? visa().memory(vi, offset, value, sizeof(T), true, call) : kErrorInvObject;
}

template <typename T>
ViStatus out(ViSession vi, ViBusAddress offset, T value, const char* call) {
    // The value is this function's own copy, so its address can serve as the source buffer for the
    // length of the call.
    return visa().memory(vi, offset, &value, sizeof(T), false, call);
}
}  // namespace

SIM_EXPORT ViStatus viOpenDefaultRM(ViSession* rm) {
    // The method takes a reference, so a null pointer has to be refused before it is dereferenced.
    return rm ? visa().openDefaultRM(*rm) : kErrorInvObject;
}
SIM_EXPORT ViStatus viOpen(ViSession rm, const char* name, std::uint32_t, std::uint32_t,
                           ViSession* vi) {
    // name is turned into a std::string, which must not be built from null. The two unnamed
    // arguments have no effect on the open.
    if (!name || !vi) return kErrorInvObject;
    return visa().open(rm, name, *vi);
}
SIM_EXPORT ViStatus viClose(ViObject object) {
    return visa().close(object);
}
SIM_EXPORT ViStatus viFindRsrc(ViSession rm, const char* expr, ViFindList* list,
                               std::uint32_t* count, char* first) {
    // A missing expression has an error code of its own, unlike the other null arguments here.
    if (!expr) return kErrorInvExpr;
    // Locals receive the results, so a caller may pass null for those it does not want. After a
    // failure list and count are set to 0.
    ViFindList l = 0;
    std::uint32_t n = 0;
    std::string name;
    const ViStatus status = visa().findRsrc(rm, expr, l, n, name);
    if (list) *list = l;
    if (count) *count = n;
    // VISA errors are negative, while success and warnings are not. On an error the caller's text
    // buffer keeps its contents.
    if (status >= 0) copyText(name, first);
    return status;
}
SIM_EXPORT ViStatus viFindNext(ViFindList list, char* name) {
    std::string next;
    const ViStatus status = visa().findNext(list, next);
    // The buffer changes only when there was a next name, so the last one stays readable at the
    // end of the list.
    if (status >= 0) copyText(next, name);
    return status;
}
SIM_EXPORT ViStatus viParseRsrc(ViSession rm, const char* name, std::uint16_t* type,
                                std::uint16_t* number) {
    if (!name || !type || !number) return kErrorInvObject;
    // The three null pointers tell parseRsrc to leave out the texts that only the extended form
    // returns.
    return visa().parseRsrc(rm, name, *type, *number, nullptr, nullptr, nullptr);
}
SIM_EXPORT ViStatus viParseRsrcEx(ViSession rm, const char* name, std::uint16_t* type,
                                  std::uint16_t* number, char* rsrcClass, char* expanded,
                                  char* alias) {
    if (!name || !type || !number) return kErrorInvObject;
    std::string c, e, a;
    // type and number are passed straight through. parseRsrc writes them only once the name is
    // resolved, so they keep their values on an error.
    const ViStatus status = visa().parseRsrc(rm, name, *type, *number, &c, &e, &a);
    if (status >= 0) {
        copyText(c, rsrcClass);
        copyText(e, expanded);
        copyText(a, alias);
    }
    return status;
}
SIM_EXPORT ViStatus viGetAttribute(ViObject object, ViAttr attr, void* value) {
    return visa().getAttribute(object, attr, value);
}
SIM_EXPORT ViStatus viSetAttribute(ViObject object, ViAttr attr, ViAttrState value) {
    return visa().setAttribute(object, attr, value);
}
SIM_EXPORT ViStatus viStatusDesc(ViObject, ViStatus status, char* text) {
    // The text depends on the status alone, so any object number will do. An unknown status still
    // gives kSuccess, with a general text.
    copyText(SimVisa::statusText(status), text);
    return kSuccess;
}
SIM_EXPORT ViStatus viRead(ViSession vi, unsigned char* buf, std::uint32_t count,
                           std::uint32_t* got) {
    std::uint32_t n = 0;
    // With a null buffer nothing is read and n stays 0, so got is set to a defined count on every
    // path.
    const ViStatus status = buf ? visa().read(vi, buf, count, n) : kErrorInvObject;
    if (got) *got = n;
    return status;
}
SIM_EXPORT ViStatus viWrite(ViSession vi, const unsigned char* buf, std::uint32_t count,
                            std::uint32_t* sent) {
    std::uint32_t n = 0;
    // The condition groups as (buf || !count): a null buffer is accepted when the count is 0,
    // which allows an empty message to be written.
    const ViStatus status = buf || !count ? visa().write(vi, buf, count, n) : kErrorInvObject;
    if (sent) *sent = n;
    return status;
}
SIM_EXPORT ViStatus viReadAsync(ViSession vi, unsigned char* buf, std::uint32_t count,
                                ViJobId* job) {
    ViJobId id = 0;
    // The buffer is used after this call returns, so it must stay valid until the job has ended or
    // viClose has returned.
    const ViStatus status = visa().startAsync(vi, buf, count, true, id);
    if (job) *job = id;
    return status;
}
SIM_EXPORT ViStatus viWriteAsync(ViSession vi, const unsigned char* buf, std::uint32_t count,
                                 ViJobId* job) {
    ViJobId id = 0;
    // One method starts both directions and takes a writable pointer, hence the cast; the false
    // argument marks the job as a write.
    const ViStatus status =
        visa().startAsync(vi, const_cast<unsigned char*>(buf), count, false, id);
    if (job) *job = id;
    return status;
}
SIM_EXPORT ViStatus viTerminate(ViSession vi, std::uint16_t, ViJobId job) {
    // The unnamed argument is ignored; the job number alone says what to abort.
    return visa().terminate(vi, job);
}
SIM_EXPORT ViStatus viClear(ViSession vi) {
    // The text must match the name that simple compares with, or the waiting output would not be
    // cleared.
    return visa().simple(vi, "viClear");
}
SIM_EXPORT ViStatus viAssertTrigger(ViSession vi, std::uint16_t) {
    // The trigger protocol argument has no effect. A serial session answers kErrorUnsupportedOper.
    return visa().simple(vi, "viAssertTrigger");
}
SIM_EXPORT ViStatus viReadSTB(ViSession vi, std::uint16_t* stb) {
    std::uint16_t v = 0;
    const ViStatus status = visa().readStb(vi, v);
    // After a failed call the caller's variable is set to 0 and does not keep its old value.
    if (stb) *stb = v;
    return status;
}
SIM_EXPORT ViStatus viInstallHandler(ViSession vi, ViEventType type, ViHandler handler,
                                     void* user) {
    return handler ? visa().installHandler(vi, type, handler, user) : kErrorInvObject;
}
SIM_EXPORT ViStatus viUninstallHandler(ViSession vi, ViEventType type, ViHandler, void*) {
    // A session's handlers are stored by event type, so the type alone identifies the one to
    // remove, and the handler and user arguments are not compared.
    return visa().uninstallHandler(vi, type);
}
SIM_EXPORT ViStatus viEnableEvent(ViSession vi, ViEventType type, std::uint16_t mechanism,
                                  std::uint32_t) {
    // Enabling and disabling share one method and differ only in the last flag.
    return visa().enableEvent(vi, type, mechanism, true);
}
SIM_EXPORT ViStatus viDisableEvent(ViSession vi, ViEventType type, std::uint16_t mechanism) {
    return visa().enableEvent(vi, type, mechanism, false);
}
SIM_EXPORT ViStatus viMapAddress(ViSession vi, std::uint16_t, ViBusAddress offset, ViBusSize size,
                                 std::uint16_t, void*, void** address) {
    // The address goes through a local that starts as null, so the caller's pointer may be
    // omitted.
    void* a = nullptr;
    const ViStatus status = visa().mapAddress(vi, offset, size, a);
    if (address) *address = a;
    return status;
}
SIM_EXPORT ViStatus viUnmapAddress(ViSession vi) {
    return visa().unmapAddress(vi);
}

SIM_EXPORT ViStatus viIn8(ViSession vi, std::uint16_t, ViBusAddress o, std::uint8_t* v) {
    // The unnamed address space is not passed on, so an offset means the same place in every
    // space.
    return in(vi, o, v, "viIn8");
}
SIM_EXPORT ViStatus viIn16(ViSession vi, std::uint16_t, ViBusAddress o, std::uint16_t* v) {
    return in(vi, o, v, "viIn16");
}
SIM_EXPORT ViStatus viIn32(ViSession vi, std::uint16_t, ViBusAddress o, std::uint32_t* v) {
    return in(vi, o, v, "viIn32");
}
SIM_EXPORT ViStatus viOut8(ViSession vi, std::uint16_t, ViBusAddress o, std::uint8_t v) {
    // The value's type selects the width: one byte here, two and four in the calls below.
    return out(vi, o, v, "viOut8");
}
SIM_EXPORT ViStatus viOut16(ViSession vi, std::uint16_t, ViBusAddress o, std::uint16_t v) {
    return out(vi, o, v, "viOut16");
}
SIM_EXPORT ViStatus viOut32(ViSession vi, std::uint16_t, ViBusAddress o, std::uint32_t v) {
    return out(vi, o, v, "viOut32");
}
SIM_EXPORT ViStatus viMoveIn8(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                              std::uint8_t* buf) {
    // The count is in elements, which for this width equals the number of bytes.
    return buf ? visa().memory(vi, o, buf, n, true, "viMoveIn8") : kErrorInvObject;
}
SIM_EXPORT ViStatus viMoveIn16(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                               std::uint16_t* buf) {
    // memory expects bytes, so eight elements of two bytes are passed as 16.
    return buf ? visa().memory(vi, o, buf, n * 2, true, "viMoveIn16") : kErrorInvObject;
}
SIM_EXPORT ViStatus viMoveIn32(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                               std::uint32_t* buf) {
    // Four bytes per element: eight elements make 32 bytes.
    return buf ? visa().memory(vi, o, buf, n * 4, true, "viMoveIn32") : kErrorInvObject;
}
SIM_EXPORT ViStatus viMoveOut8(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                               std::uint8_t* buf) {
    // The false argument turns the direction round, so buf is the source here.
    return buf ? visa().memory(vi, o, buf, n, false, "viMoveOut8") : kErrorInvObject;
}
SIM_EXPORT ViStatus viMoveOut16(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                                std::uint16_t* buf) {
    // The caller's buffer must hold n elements, which is 2 * n bytes.
    return buf ? visa().memory(vi, o, buf, n * 2, false, "viMoveOut16") : kErrorInvObject;
}
SIM_EXPORT ViStatus viMoveOut32(ViSession vi, std::uint16_t, ViBusAddress o, ViBusSize n,
                                std::uint32_t* buf) {
    return buf ? visa().memory(vi, o, buf, n * 4, false, "viMoveOut32") : kErrorInvObject;
}

// Peek and poke reach mapped memory straight through its address, as on a real bus.
SIM_EXPORT void viPeek8(ViSession, void* a, std::uint8_t* v) {
    // No session lookup, lock or injected failure is involved, and there is no status to return.
    // The address must therefore come from a mapping that is still in place.
    std::memcpy(v, a, sizeof *v);
}
SIM_EXPORT void viPeek16(ViSession, void* a, std::uint16_t* v) {
    // Copying bytes works for an odd address as well, where reading through a std::uint16_t
    // pointer would need alignment.
    std::memcpy(v, a, sizeof *v);
}
SIM_EXPORT void viPeek32(ViSession, void* a, std::uint32_t* v) {
    std::memcpy(v, a, sizeof *v);
}
SIM_EXPORT void viPoke8(ViSession, void* a, std::uint8_t v) {
    // The counterpart of viPeek8: the value's own bytes are the source and the mapped address is
    // the target.
    std::memcpy(a, &v, sizeof v);
}
SIM_EXPORT void viPoke16(ViSession, void* a, std::uint16_t v) {
    std::memcpy(a, &v, sizeof v);
}
SIM_EXPORT void viPoke32(ViSession, void* a, std::uint32_t v) {
    // The bytes are stored in the host's order, so viPeek32 at the same address gives the same
    // value back.
    std::memcpy(a, &v, sizeof v);
}
