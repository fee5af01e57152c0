/*
 * Calls the VISA library through functions looked up by name at run time, so the program starts
 * without VISA installed. Each call goes through fn, which opens the library and finds the symbol;
 * the methods that return a status answer VI_ERROR_LIBRARY_NFOUND when that fails. The methods
 * hide the C conventions from the adaptor: text buffers become strings, attributes of different
 * widths become one integer type, and a width code picks the 8, 16 or 32 bit variant of a memory
 * function.
 */
#include "visa/VisaLibrary.h"

#include <array>
#include <cstring>

namespace harlo::visa {

namespace {
using Text = std::array<char, 256>;

// Stops at the first zero byte, or at the end of the array if VISA filled it without one.
std::string textOf(const Text& buffer) {
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// These tables are indexed by width code 0, 1 or 2 with no range check, so a code must be checked
// before it gets here.
const char* const kIn[] = {"viIn8", "viIn16", "viIn32"};
const char* const kMoveIn[] = {"viMoveIn8", "viMoveIn16", "viMoveIn32"};
const char* const kOut[] = {"viOut8", "viOut16", "viOut32"};
const char* const kMoveOut[] = {"viMoveOut8", "viMoveOut16", "viMoveOut32"};
const char* const kPeek[] = {"viPeek8", "viPeek16", "viPeek32"};
const char* const kPoke[] = {"viPoke8", "viPoke16", "viPoke32"};
}  // namespace

// Gives null both when the library cannot be opened and when it lacks the function. The cast is
// unchecked: the type named by the caller must match the C signature exactly, or the call is
// undefined behaviour.
template <typename Fn>
Fn VisaLibrary::fn(const char* name) {
    if (!library_.open(name_)) return nullptr;
    return reinterpret_cast<Fn>(library_.symbol(name));
}

// Returns from the enclosing method on both paths, so nothing after it runs. A method that must
// work on the results after the call, such as findRsrc, therefore spells out the lookup itself.
// The commas in a function type do no harm, as they stand inside its parentheses.
#define VISA_CALL(type, name, ...)              \
    do {                                        \
        auto f = fn<type>(name);                \
        if (!f) return VI_ERROR_LIBRARY_NFOUND; \
        return f(__VA_ARGS__);                  \
    } while (0)

ViStatus VisaLibrary::openDefaultRM(ViSession& rm) {
    VISA_CALL(ViStatus(*)(ViSession*), "viOpenDefaultRM", &rm);
}

// The two zeros are the access mode and the open timeout: no lock is requested.
ViStatus VisaLibrary::open(ViSession rm, const std::string& resource, ViSession& vi) {
    VISA_CALL(ViStatus(*)(ViSession, const char*, std::uint32_t, std::uint32_t, ViSession*),
              "viOpen", rm, resource.c_str(), 0, 0, &vi);
}

// Takes any VISA object, as viClose serves sessions, events and find lists alike.
ViStatus VisaLibrary::close(std::uint32_t object) {
    VISA_CALL(ViStatus(*)(std::uint32_t), "viClose", object);
}

// Starts a search: VISA gives the first match directly, and the list handle is what findNext needs
// for the others. The zeroed buffer makes the name empty if VISA writes none.
ViStatus VisaLibrary::findRsrc(ViSession rm, const std::string& expr, std::uint32_t& list,
                               std::uint32_t& count, std::string& first) {
    auto f = fn<ViStatus (*)(ViSession, const char*, std::uint32_t*, std::uint32_t*, char*)>(
        "viFindRsrc");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    Text buffer{};
    const ViStatus s = f(rm, expr.c_str(), &list, &count, buffer.data());
    first = textOf(buffer);
    return s;
}

ViStatus VisaLibrary::findNext(std::uint32_t list, std::string& name) {
    auto f = fn<ViStatus (*)(std::uint32_t, char*)>("viFindNext");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    Text buffer{};
    const ViStatus s = f(list, buffer.data());
    name = textOf(buffer);
    return s;
}

ViStatus VisaLibrary::parseRsrc(ViSession rm, const std::string& name, std::uint16_t& type,
                                std::uint16_t& number) {
    VISA_CALL(ViStatus(*)(ViSession, const char*, std::uint16_t*, std::uint16_t*), "viParseRsrc",
              rm, name.c_str(), &type, &number);
}

ViStatus VisaLibrary::parseRsrcEx(ViSession rm, const std::string& name, std::string& rsrcClass,
                                  std::string& expanded, std::string& alias) {
    auto f = fn<ViStatus (*)(ViSession, const char*, std::uint16_t*, std::uint16_t*, char*, char*,
                             char*)>("viParseRsrcEx");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    // The C function requires places for these two, but they are not passed on; parseRsrc is the
    // method that reports them.
    std::uint16_t type = 0, number = 0;
    Text c{}, e{}, a{};
    const ViStatus s = f(rm, name.c_str(), &type, &number, c.data(), e.data(), a.data());
    rsrcClass = textOf(c);
    expanded = textOf(e);
    alias = textOf(a);
    return s;
}

// Leaves value untouched if the function is missing, so callers set a starting value, as
// ReadBinary does with 0.
ViStatus VisaLibrary::getAttribute(std::uint32_t object, ViAttr attr, std::int32_t& value) {
    auto f = fn<ViStatus (*)(std::uint32_t, ViAttr, void*)>("viGetAttribute");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    std::uint64_t word = 0;  // attributes are 1 to 8 bytes wide; the rest stays zero
    const ViStatus s = f(object, attr, &word);
    // Keeps the low 32 bits and reads them as signed, so a status held in an attribute can be
    // compared with the constants: 0xBFFF0011 becomes -1073807343, which is VI_ERROR_RSRC_NFOUND.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    return s;
}

// Text attributes come through the same VISA function as numbers, but need a full buffer, since a
// string would run past the 8-byte word used in getAttribute. A failed call gives empty text.
ViStatus VisaLibrary::getText(ViSession vi, ViAttr attr, std::string& text) {
    auto f = fn<ViStatus (*)(std::uint32_t, ViAttr, void*)>("viGetAttribute");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    Text buffer{};
    const ViStatus s = f(vi, attr, buffer.data());
    text = succeeded(s) ? textOf(buffer) : std::string();
    return s;
}

ViStatus VisaLibrary::setAttribute(ViSession vi, ViAttr attr, ViAttrState value) {
    VISA_CALL(ViStatus(*)(std::uint32_t, ViAttr, ViAttrState), "viSetAttribute", vi, attr, value);
}

// Gives an empty string if the function is missing. The status of the lookup itself is ignored,
// and the zeroed buffer then yields whatever text VISA wrote.
std::string VisaLibrary::statusDesc(ViSession vi, ViStatus status) {
    auto f = fn<ViStatus (*)(std::uint32_t, ViStatus, char*)>("viStatusDesc");
    if (!f) return std::string();
    std::array<char, 1024> buffer{};
    f(vi, status, buffer.data());
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

ViStatus VisaLibrary::read(ViSession vi, void* buf, std::uint32_t count, std::uint32_t& got) {
    // Cleared before the lookup, which may return early; VisaAdaptor::Read tells from a 0 here
    // that it has only a status to report.
    got = 0;
    VISA_CALL(ViStatus(*)(ViSession, void*, std::uint32_t, std::uint32_t*), "viRead", vi, buf,
              count, &got);
}

ViStatus VisaLibrary::write(ViSession vi, const void* buf, std::uint32_t count,
                            std::uint32_t& sent) {
    sent = 0;
    VISA_CALL(ViStatus(*)(ViSession, const void*, std::uint32_t, std::uint32_t*), "viWrite", vi,
              buf, count, &sent);
}

// VISA returns before the transfer is over and keeps filling buf, so the caller must keep that
// memory in place until the completion event; startAsync does so through the session's jobs.
ViStatus VisaLibrary::readAsync(ViSession vi, void* buf, std::uint32_t count, ViJobId& job) {
    job = 0;
    VISA_CALL(ViStatus(*)(ViSession, void*, std::uint32_t, ViJobId*), "viReadAsync", vi, buf, count,
              &job);
}

// The same holds for the source bytes, which must neither move nor change while the job runs.
ViStatus VisaLibrary::writeAsync(ViSession vi, const void* buf, std::uint32_t count, ViJobId& job) {
    job = 0;
    VISA_CALL(ViStatus(*)(ViSession, const void*, std::uint32_t, ViJobId*), "viWriteAsync", vi, buf,
              count, &job);
}

ViStatus VisaLibrary::terminate(ViSession vi, ViJobId job) {
    VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, ViJobId), "viTerminate", vi, 0, job);
}

ViStatus VisaLibrary::clear(ViSession vi) {
    VISA_CALL(ViStatus(*)(ViSession), "viClear", vi);
}

// The 0 selects the default trigger protocol.
ViStatus VisaLibrary::assertTrigger(ViSession vi) {
    VISA_CALL(ViStatus(*)(ViSession, std::uint16_t), "viAssertTrigger", vi, 0);
}

ViStatus VisaLibrary::readStb(ViSession vi, std::uint16_t& stb) {
    VISA_CALL(ViStatus(*)(ViSession, std::uint16_t*), "viReadSTB", vi, &stb);
}

// The user pointer comes back as the last argument of the handler. Installing alone delivers
// nothing: enableEvent must follow, and VISA refuses to enable the handler mechanism while no
// handler is installed.
ViStatus VisaLibrary::installHandler(ViSession vi, ViEventType type, ViHandler handler,
                                     void* user) {
    VISA_CALL(ViStatus(*)(ViSession, ViEventType, ViHandler, void*), "viInstallHandler", vi, type,
              handler, user);
}

// VISA finds the entry by handler and user value together, so both must be those given to
// installHandler.
ViStatus VisaLibrary::uninstallHandler(ViSession vi, ViEventType type, ViHandler handler,
                                       void* user) {
    VISA_CALL(ViStatus(*)(ViSession, ViEventType, ViHandler, void*), "viUninstallHandler", vi, type,
              handler, user);
}

// Asks for delivery by callback rather than through the event queue; disableEvent names the same
// mechanism.
ViStatus VisaLibrary::enableEvent(ViSession vi, ViEventType type) {
    VISA_CALL(ViStatus(*)(ViSession, ViEventType, std::uint16_t, std::uint32_t), "viEnableEvent",
              vi, type, VI_HNDLR, 0);
}

ViStatus VisaLibrary::disableEvent(ViSession vi, ViEventType type) {
    VISA_CALL(ViStatus(*)(ViSession, ViEventType, std::uint16_t), "viDisableEvent", vi, type,
              VI_HNDLR);
}

ViStatus VisaLibrary::mapAddress(ViSession vi, int space, std::uint64_t offset, std::uint64_t size,
                                 std::uint64_t& address) {
    auto f = fn<ViStatus (*)(ViSession, std::uint16_t, std::uint64_t, std::uint64_t, std::uint16_t,
                             void*, void**)>("viMapAddress");
    if (!f) return VI_ERROR_LIBRARY_NFOUND;
    void* mapped = nullptr;
    // The null pointer leaves the choice of address to VISA. A failed call that sets no pointer
    // gives address 0.
    const ViStatus s = f(vi, static_cast<std::uint16_t>(space), offset, size, 0, nullptr, &mapped);
    address = reinterpret_cast<std::uintptr_t>(mapped);
    return s;
}

ViStatus VisaLibrary::unmapAddress(ViSession vi) {
    VISA_CALL(ViStatus(*)(ViSession), "viUnmapAddress", vi);
}

// One element goes through viIn and several through viMoveIn: width code 1 uses viIn16 for a count
// of 1 and viMoveIn16 for 8. Both write through a pointer, so one signature fits all widths.
ViStatus VisaLibrary::memIn(ViSession vi, int space, std::uint64_t offset, int width,
                            std::size_t count, void* data) {
    const auto sp = static_cast<std::uint16_t>(space);
    if (count == 1) {
        VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, void*), kIn[width], vi, sp,
                  offset, data);
    }
    VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, std::uint64_t, void*),
              kMoveIn[width], vi, sp, offset, count, data);
}

ViStatus VisaLibrary::memOut(ViSession vi, int space, std::uint64_t offset, int width,
                             std::size_t count, const void* data) {
    const auto sp = static_cast<std::uint16_t>(space);
    if (count == 1) {
        // viOut takes the element by value, so its signature changes with the width and a table of
        // names is not enough. The cases do not fall through, because VISA_CALL returns.
        switch (width) {
            case 0:
                VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, std::uint8_t),
                          kOut[0], vi, sp, offset, *static_cast<const std::uint8_t*>(data));
            case 1:
                VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, std::uint16_t),
                          kOut[1], vi, sp, offset, *static_cast<const std::uint16_t*>(data));
            default:
                VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, std::uint32_t),
                          kOut[2], vi, sp, offset, *static_cast<const std::uint32_t*>(data));
        }
    }
    VISA_CALL(ViStatus(*)(ViSession, std::uint16_t, std::uint64_t, std::uint64_t, const void*),
              kMoveOut[width], vi, sp, offset, count, data);
}

// viPeek reports no status, so true means just that the function was found and called. The address
// is used as it is, which is why MemoryPeek tests the window first.
bool VisaLibrary::peek(ViSession vi, int width, std::uint64_t address, void* value) {
    auto f = fn<void (*)(ViSession, void*, void*)>(kPeek[width]);
    if (!f) return false;
    f(vi, reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), value);
    return true;
}

// As with peek, true says nothing about the write itself. The value is cut to the width:
// 0x12345678 is written as 0x78 for code 0 and as 0x5678 for code 1.
bool VisaLibrary::poke(ViSession vi, int width, std::uint64_t address, std::uint32_t value) {
    void* a = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
    switch (width) {
        case 0: {
            auto f = fn<void (*)(ViSession, void*, std::uint8_t)>(kPoke[0]);
            if (f) f(vi, a, static_cast<std::uint8_t>(value));
            return f != nullptr;
        }
        case 1: {
            auto f = fn<void (*)(ViSession, void*, std::uint16_t)>(kPoke[1]);
            if (f) f(vi, a, static_cast<std::uint16_t>(value));
            return f != nullptr;
        }
        default: {
            auto f = fn<void (*)(ViSession, void*, std::uint32_t)>(kPoke[2]);
            if (f) f(vi, a, value);
            return f != nullptr;
        }
    }
}

}  // namespace harlo::visa
