// Error and print calls. The errors throw HostError from inside the host library; it unwinds
// through the kernel's frames (C++ code with unwind tables) to KernelLibrary::call.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "zorvic/CallFrame.h"
#include "zorvic/HostError.h"
#include "zorvic/zv.h"

extern "C" {

void zvxErrMsgTxt(const char* text) {
    throw zorvic::HostError("", text ? text : "");
}

void zvxErrMsgIdAndTxt(const char* identifier, const char* text) {
    throw zorvic::HostError(identifier ? identifier : "", text ? text : "");
}

int zvxPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    zorvic::CallFrame::current().host().print(
        std::string(text.data(), static_cast<size_t>(length)));
    return length;
}

}  // extern "C"
