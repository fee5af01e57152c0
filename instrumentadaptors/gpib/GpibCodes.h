#pragma once

#include <array>

namespace harlo::gpib {

// NI-488.2 status bits, error numbers and configuration options the adaptors use.
constexpr int kErr = 0x8000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x100;

constexpr int kEdvr = 0;
constexpr int kEarg = 4;
constexpr int kEabo = 6;

enum ConfigOption : int {
    kPrimaryAddress = 1,
    kSecondaryAddress = 2,
    kTimeout = 3,
    kEot = 4,
    kReaddressing = 6,
    kAutoPoll = 7,
    kSystemController = 10,
    kServiceRequestEnable = 11,
    kEosWord = 0x25,
};

enum AskOption : int {
    kAskTimeout = 3,
    kAskEosRead = 12,
    kAskEosWrite = 13,
    kAskEosCompare8 = 14,
    kAskEosChar = 15,
};

constexpr int kEosReadBit = 0x400;
constexpr int kEosWriteBit = 0x800;
constexpr int kEosCompare8Bit = 0x1000;

// Adaptor codes.
constexpr int kTimeoutTooLong = -100;
constexpr int kNoListener = -200;
constexpr int kAsyncNotSupported = -1000;

// Property codes of Set, GetDouble and SetDouble, fixed by the Java class.
enum Property : int {
    kPropEot = 1,
    kPropEosMode = 2,
    kPropEosChar = 3,
    kPropEosWidth = 4,
    kPropTimeout = 5
};

// Seconds of each NI-488.2 timeout code (code 0: no timeout).
constexpr std::array<double, 18> kTimeoutSeconds = {
    0, 1e-5, 3e-5, 1e-4, 3e-4, 0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000};

// The first code whose seconds reach the request; 0 for zero and negative requests;
// -1 for a request above 1000 s or not a number.
int timeoutCode(double seconds);

// Seconds of a code, or a negative value for a code outside the table.
double timeoutSeconds(int code);

// The EOS settings as the driver reports them, and the words the Set properties build from them.
struct EosState {
    int character = 0;
    bool terminateRead = false;
    bool eoiOnWrite = false;
    bool compare8 = false;
};
enum class EosRules { Ni, Ics };
int eosWordForMode(const EosState& now, int mode, EosRules rules);
int eosWordForCharacter(const EosState& now, int character, EosRules rules);
int eosWordForWidth(const EosState& now, int width, EosRules rules);

// The parallel-poll configuration byte of a line (1-8) and sense (0 or 1); line 0 unconfigures
// (0). -1 for a line or sense that names no configuration.
int parallelPollByte(int line, int sense);

// Whether line 1-8 is monitored and asserted in an iblines word.
bool lineAsserted(int linesWord, int line);

}  // namespace harlo::gpib
