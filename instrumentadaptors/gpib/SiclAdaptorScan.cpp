/*
 * Finds GPIB hardware for Java through SiclLibrary. gpibUnits reduces SICL's logical units to the
 * GPIB ones, and both the board list and the instrument scan start from it. The scan opens a
 * short-lived session per address, sends the query and keeps each answer in C++ structs. Java
 * objects are built once the bus work is over. A failed unit list, and a scan without answers,
 * both come back as null.
 */
#include <string>
#include <vector>

#include "gpib/SiclAdaptor.h"
#include "jnikit/JniResults.h"

namespace harlo::gpib {

using namespace harlo::jnikit;

namespace {
constexpr int kLastAddress = 30;
// Set on each session before its first bus call, so that a silent address holds up the scan for a
// bounded time.
constexpr long kScanTimeoutMs = 200;
constexpr char kQuery[] = "*IDN?";
// sizeof counts the closing zero, so 6 - 1 leaves the 5 characters that go on the bus.
constexpr unsigned long kQueryLength = sizeof kQuery - 1;
constexpr std::size_t kAnswerBuffer = 256;
constexpr std::size_t kMostFinds = 240;

struct Find {
    int unit;
    int address;
    std::string answer;
};
}  // namespace

// A unit whose description cannot be read is left out and the rest are kept. Only a failing list
// gives nothing, so an empty vector means that SICL answered but has no GPIB unit.
std::optional<std::vector<int>> SiclAdaptor::gpibUnits() {
    std::vector<int> units;
    if (sicl_.igetlulist(units)) return std::nullopt;
    std::vector<int> gpib;
    for (const int lu : units) {
        SiclLuInfo info{};
        if (sicl_.igetluinfo(lu, info) == 0 && info.interfaceType == kSiclGpib) gpib.push_back(lu);
    }
    return gpib;
}

jintArray SiclAdaptor::FindBoards(JNIEnv* env) {
    const std::optional<std::vector<int>> units = gpibUnits();
    return units ? intArrayOrNull(env, *units) : nullptr;
}

// Every address of every GPIB unit is asked "*IDN?"; the scan stops once 240 have answered.
jobjectArray SiclAdaptor::FindInstruments(JNIEnv* env) {
    const std::optional<std::vector<int>> units = gpibUnits();
    if (!units) return nullptr;
    std::vector<Find> finds;
    for (const int lu : *units) {
        // The limit counts answers, not addresses tried. Once it is reached, this condition also
        // ends the loop at once for each remaining unit.
        for (int address = 0; address <= kLastAddress && finds.size() < kMostFinds; ++address) {
            // Unit 7 and address 5 give "7,5,0". The destructor closes the session at the end of
            // each pass, also when continue leaves it early.
            SiclSession session(sicl_, std::to_string(lu) + "," + std::to_string(address) + ",0");
            const int id = session.id();
            if (!id) continue;
            // The order matters: the timeout has to be in force before iclear and iremote use the
            // bus, and the first failure skips the others.
            if (sicl_.itimeout(id, kScanTimeoutMs) || sicl_.iclear(id) || sicl_.iremote(id)) {
                continue;
            }
            unsigned long sent = 0;
            // A query sent only in part counts as failed. The device is already in remote state
            // here, so ilocal comes before moving on.
            if (sicl_.iwrite(id, kQuery, kQueryLength, true, sent) || sent < kQueryLength) {
                sicl_.ilocal(id);
                continue;
            }
            // At most 255 bytes, so that the answer ends with a zero inside the buffer.
            std::vector<char> answer(kAnswerBuffer, 0);
            int reason = 0;
            unsigned long got = 0;
            if (sicl_.iread(id, answer.data(), kAnswerBuffer - 1, reason, got) == 0) {
                // Cutting to the received length keeps the filler zeros out of the text; min keeps
                // a larger reported count from growing the buffer. A read that succeeds with no
                // bytes still counts as a find, with an empty answer.
                answer.resize(std::min<std::size_t>(got, kAnswerBuffer - 1));
                finds.push_back({lu, address, std::string(answer.begin(), answer.end())});
            }
            sicl_.ilocal(id);
        }
    }
    if (finds.empty()) return nullptr;

    // Three objects per find stay referenced until the array is built: 240 finds need 240 * 3 + 4
    // = 724 local references, far above the 16 that JNI guarantees.
    if (env->EnsureLocalCapacity(static_cast<jint>(finds.size() * 3 + 4)) != 0) return nullptr;
    // Java gets one flat array of unit, address and answer in turn, so find i starts at index 3 *
    // i.
    std::vector<jobject> flat;
    for (const Find& find : finds) {
        flat.push_back(newInteger(env, find.unit));
        flat.push_back(newInteger(env, find.address));
        flat.push_back(bytesToString(env, find.answer.data(), find.answer.size()));
    }
    return newObjectArray(env, flat);
}

}  // namespace harlo::gpib
