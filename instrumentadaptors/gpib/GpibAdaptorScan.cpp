/*
 * Searches for GPIB boards and instruments and hands the finds to Java. Both searches get
 * descriptors from driver_ and take each one offline again before moving on, so a scan leaves none
 * open. FindInstruments collects plain C++ structs first and builds the Java objects only after
 * the last bus traffic.
 */
#include "gpib/GpibAdaptor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "jnikit/JniResults.h"

namespace harlo::gpib {

using namespace harlo::jnikit;

namespace {
constexpr int kBoardCount = 8;
// FindInstruments puts the board itself at address 0, so instruments are looked for from 1; 30 is
// the highest primary address of the bus.
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 30;
constexpr int kScanTimeoutCode = 10;  // 300 ms
constexpr long kAnswerLimit = 100;

std::string boardName(int board) {
    return "gpib" + std::to_string(board);
}

struct Find {
    int board;
    int address;
    std::string answer;
};
}  // namespace

jintArray GpibAdaptor::FindBoards(JNIEnv* env) {
    std::vector<int> found;
    for (int board = 0; board < kBoardCount; ++board) {
        const GpibStatus status = driver_.ibfind(boardName(board));
        // A negative return leaves no descriptor to release; a valid one is taken offline even
        // when its status reports a failure.
        if (status.ret < 0) continue;
        if (!status.failed()) found.push_back(board);
        driver_.ibonl(status.ret, 0);
    }
    return intArrayOrNull(env, found);
}

// Every address of every given board is tried with the queries in order; the first query
// that can be written identifies an instrument and its answer is read. The finds grow with
// what the caller passes, so any number of boards (repeats included) fits.
jobjectArray GpibAdaptor::FindInstruments(JNIEnv* env, jintArray boards, jobjectArray queries) {
    if (!boards || !queries) return nullptr;
    std::vector<jint> boardList(static_cast<std::size_t>(env->GetArrayLength(boards)));
    env->GetIntArrayRegion(boards, 0, static_cast<jsize>(boardList.size()), boardList.data());
    std::vector<std::string> queryList;
    const jsize queryCount = env->GetArrayLength(queries);
    for (jsize i = 0; i < queryCount; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(queries, i));
        queryList.push_back(utfBytes(env, text).value_or(std::string()));
        if (text) env->DeleteLocalRef(text);
    }

    std::vector<Find> finds;
    for (const jint board : boardList) {
        const GpibStatus found = driver_.ibfind(boardName(board));
        if (found.ret < 0) continue;
        const int bd = found.ret;
        driver_.setSystemControl(bd, 1);
        // The board has to be system controller before ibsic, which makes it controller-in-charge;
        // only then can it address the instruments below.
        driver_.ibsic(bd);
        driver_.setServiceRequest(bd, 1);
        driver_.setEos(bd, 0);
        driver_.setEot(bd, 1);
        driver_.setPrimary(bd, 0);
        driver_.setSecondary(bd, 0);
        driver_.ibconfig(bd, kReaddressing, 1);
        for (int address = kFirstAddress; address <= kLastAddress; ++address) {
            // ibdev can succeed with no instrument at the address, so the write below is the real
            // test for one.
            const GpibStatus dev = driver_.ibdev(board, address, 0, kScanTimeoutCode, 1, 0);
            if (dev.ret < 0) continue;
            const int ud = dev.ret;
            driver_.ibconfig(ud, kReaddressing, 1);
            for (const std::string& query : queryList) {
                if (driver_.ibwrt(ud, query.data(), static_cast<long>(query.size())).failed()) {
                    continue;
                }
                std::vector<char> answer(kAnswerLimit, 0);
                const GpibStatus read = driver_.ibrd(ud, answer.data(), kAnswerLimit);
                // The driver's count is held within the buffer. A read that delivers nothing still
                // makes a find, with an empty answer.
                answer.resize(static_cast<std::size_t>(std::clamp(read.cnt, 0L, kAnswerLimit)));
                finds.push_back({board, address, std::string(answer.begin(), answer.end())});
                break;
            }
            driver_.ibloc(ud);
            driver_.ibonl(ud, 0);
        }
        driver_.ibonl(bd, 0);
    }
    if (finds.empty()) return nullptr;

    // Three references for each find and four to spare: 5 finds ask for 19, more than the 16 that
    // JNI guarantees by itself.
    if (env->EnsureLocalCapacity(static_cast<jint>(finds.size() * 3 + 4)) != 0) return nullptr;
    std::vector<jobject> flat;
    for (const Find& find : finds) {
        flat.push_back(newInteger(env, find.board));
        flat.push_back(newInteger(env, find.address));
        flat.push_back(bytesToString(env, find.answer.data(), find.answer.size()));
    }
    return newObjectArray(env, flat);
}

}  // namespace harlo::gpib
