// Host gateway that takes and releases the serial loop-back lock. Fewer than 2 inputs take the
// lock and answer its handle; exactly 2 release the handle given as decimal text in input 2 and
// answer 0; anything else, or a handle this library did not hand out, answers "fail".
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "GatewayIo.h"
#include "SerialLoopLock.h"

namespace {

gateway::SerialLoopLock& lock() {
    // The library is never unloaded (linked with nodelete), so handles survive between calls.
    static gateway::SerialLoopLock instance;
    return instance;
}

// The whole text as a decimal 32-bit integer; false for anything else.
bool parseHandle(const std::string& text, int* handle) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    *handle = static_cast<int>(value);
    return true;
}

}  // namespace

void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    gateway::Outputs out(nlhs, plhs);
    out.set(0, zvCreateString("fail"));
    if (nrhs < 2) {
        int handle = lock().take();
        if (handle >= 0) out.setDouble(0, handle);
        return;
    }
    if (nrhs > 2) return;
    char* text = zvArrayToString(prhs[1]);
    if (text == nullptr) return;
    int handle = -1;
    bool parsed = parseHandle(text, &handle);
    zvFree(text);
    if (parsed && lock().release(handle)) out.setDouble(0, 0);
}
