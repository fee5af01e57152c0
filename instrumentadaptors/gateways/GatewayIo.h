// Reading the inputs and filling the outputs of the instrument gateways. Checks end the call
// through zvxErrMsgIdAndTxt, so a handler reads an input only after its count was checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zorvic/zv.h"

#define GATEWAY_EXPORT extern "C" __attribute__((visibility("default")))

GATEWAY_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]);

namespace gateway {

// One call's outputs: only the slots the host made room for are filled; an output beyond them
// stays with the host's call frame, which reclaims it.
class Outputs {
public:
    Outputs(int nlhs, ZvArray** plhs) : count_(nlhs > 1 ? nlhs : 1), plhs_(plhs) {}
    void set(int index, ZvArray* value) const {
        if (index < count_) plhs_[index] = value;
    }
    void setDouble(int index, double value) const { set(index, zvCreateDoubleScalar(value)); }

private:
    int count_;
    ZvArray** plhs_;
};

// One command of a gateway that takes its command name as input 1.
using Handler = void (*)(const Outputs&, int, const ZvArray*[]);
struct Command {
    const char16_t* name;
    Handler handler;
};

// Runs the handler whose name equals input 1 exactly; an unknown command does nothing.
template <std::size_t N>
void dispatch(const char* gateway, const Command (&commands)[N], int nlhs, ZvArray* plhs[],
              int nrhs, const ZvArray* prhs[]);

// Input 1 as UTF-16 units; ends the call when it is missing or not text.
std::u16string readCommand(const char* gateway, int nrhs, const ZvArray* prhs[]);

// Ends the call unless at least count inputs were given.
void requireInputs(const char* gateway, const char* command, int nrhs, int count);

// Numbers arrive as doubles: truncated toward zero, the smallest value of the type when they do
// not fit (NaN included), so every input has a defined integer.
std::int32_t toInt32(const ZvArray* array);
// The low bits of the 64-bit truncation, as the vendor's unsigned handles and sizes take them.
std::uint32_t toUint32(const ZvArray* array);

template <std::size_t N>
void dispatch(const char* gateway, const Command (&commands)[N], int nlhs, ZvArray* plhs[],
              int nrhs, const ZvArray* prhs[]) {
    const std::u16string command = readCommand(gateway, nrhs, prhs);
    for (const Command& c : commands) {
        if (command == c.name) {
            c.handler(Outputs(nlhs, plhs), nrhs, prhs);
            return;
        }
    }
}

}  // namespace gateway
