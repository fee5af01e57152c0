#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "jnikit/SharedLibrary.h"
#include "visa/VisaApi.h"

namespace harlo::visa {

// The calls of one vendor VISA library, resolved by name at first use. A library or entry
// point that cannot be found fails the call with VI_ERROR_LIBRARY_NFOUND. Names come back as
// texts: the library writes them into buffers of 256 bytes that end here.
class VisaLibrary {
public:
    explicit VisaLibrary(std::string name) : name_(std::move(name)) {}

    ViStatus openDefaultRM(ViSession& rm);
    ViStatus open(ViSession rm, const std::string& resource, ViSession& vi);
    ViStatus close(std::uint32_t object);
    ViStatus findRsrc(ViSession rm, const std::string& expr, std::uint32_t& list,
                      std::uint32_t& count, std::string& first);
    ViStatus findNext(std::uint32_t list, std::string& name);
    ViStatus parseRsrc(ViSession rm, const std::string& name, std::uint16_t& type,
                       std::uint16_t& number);
    ViStatus parseRsrcEx(ViSession rm, const std::string& name, std::string& rsrcClass,
                         std::string& expanded, std::string& alias);
    // The attribute's low 32 bits (the value is read into a zeroed 64-bit word).
    ViStatus getAttribute(std::uint32_t object, ViAttr attr, std::int32_t& value);
    ViStatus getText(ViSession vi, ViAttr attr, std::string& text);
    ViStatus setAttribute(ViSession vi, ViAttr attr, ViAttrState value);
    std::string statusDesc(ViSession vi, ViStatus status);
    ViStatus read(ViSession vi, void* buf, std::uint32_t count, std::uint32_t& got);
    ViStatus write(ViSession vi, const void* buf, std::uint32_t count, std::uint32_t& sent);
    ViStatus readAsync(ViSession vi, void* buf, std::uint32_t count, ViJobId& job);
    ViStatus writeAsync(ViSession vi, const void* buf, std::uint32_t count, ViJobId& job);
    ViStatus terminate(ViSession vi, ViJobId job);
    ViStatus clear(ViSession vi);
    ViStatus assertTrigger(ViSession vi);
    ViStatus readStb(ViSession vi, std::uint16_t& stb);
    ViStatus installHandler(ViSession vi, ViEventType type, ViHandler handler, void* user);
    ViStatus uninstallHandler(ViSession vi, ViEventType type, ViHandler handler, void* user);
    ViStatus enableEvent(ViSession vi, ViEventType type);
    ViStatus disableEvent(ViSession vi, ViEventType type);
    ViStatus mapAddress(ViSession vi, int space, std::uint64_t offset, std::uint64_t size,
                        std::uint64_t& address);
    ViStatus unmapAddress(ViSession vi);
    // width 0, 1, 2: 8, 16, 32 bits. One element goes through viIn/viOut, more through the
    // viMoveIn/viMoveOut calls.
    ViStatus memIn(ViSession vi, int space, std::uint64_t offset, int width, std::size_t count,
                   void* data);
    ViStatus memOut(ViSession vi, int space, std::uint64_t offset, int width, std::size_t count,
                    const void* data);
    bool peek(ViSession vi, int width, std::uint64_t address, void* value);
    bool poke(ViSession vi, int width, std::uint64_t address, std::uint32_t value);

private:
    template <typename Fn>
    Fn fn(const char* name);

    std::string name_;
    jnikit::SharedLibrary library_;
};

}  // namespace harlo::visa
