// Reads, writes, asynchronous jobs and the event handler.
#include <algorithm>

#include "jnikit/AttachedThread.h"
#include "jnikit/BinaryTypes.h"
#include "jnikit/JavaVmStore.h"
#include "jnikit/JniResults.h"
#include "jnikit/QueueAction.h"
#include "visa/VisaAdaptor.h"

namespace harlo::visa {

using namespace harlo::jnikit;

// Reads up to count bytes as text. The status alone does not decide the result: when bytes arrived
// before a failure such as a timeout, they are still handed over with an end flag of 0, and a bare
// status code goes back only when nothing arrived.
jobjectArray VisaAdaptor::Read(JNIEnv* env, jint vi, jint count) {
    if (count < 0) return codeResult(env, VI_ERROR_USER_BUF);
    std::vector<char> buffer(static_cast<std::size_t>(count) + 1, 0);
    std::uint32_t got = 0;
    const ViStatus s = store(library_.read(static_cast<ViSession>(vi), buffer.data(),
                                           static_cast<std::uint32_t>(count), got));
    if (got == 0) return codeResult(env, s);
    // Never passes on more than was asked for, whatever count VISA reports, so the spare byte at
    // the end of the buffer stays out of the text.
    const std::size_t received = std::min<std::size_t>(got, static_cast<std::size_t>(count));
    return textResult(env, buffer.data(), received, endedRead(s) ? 1 : 0);
}

// A serial port would end a binary block at any byte that looks like the termination
// character: it is switched off for the read and the port left ending reads on it afterwards.
jobjectArray VisaAdaptor::ReadBinary(JNIEnv* env, jint vi, jint count, jint typeCode) {
    const int size = elementSize(typeCode);
    if (size == 0) return newObjectArray(env, {nullptr, newInteger(env, 0), newInteger(env, 0)});
    // VISA takes the byte count as 32 bits. The product is formed in 64 bits so that it cannot
    // wrap first: with 4-byte elements a count of 1073741824 makes 4294967296 bytes, one over the
    // limit, and is refused.
    if (count < 0 || static_cast<std::int64_t>(count) * size > 0xFFFFFFFFll) {
        return codeResult(env, VI_ERROR_USER_BUF);
    }
    const auto session = static_cast<ViSession>(vi);
    std::int32_t intf = 0, termOn = 0;
    const bool serial =
        succeeded(library_.getAttribute(session, VI_ATTR_INTF_TYPE, intf)) && intf == VI_INTF_ASRL;
    // The old enable state is fetched before it is overwritten, because the block after the read
    // needs it.
    if (serial) {
        library_.getAttribute(session, VI_ATTR_TERMCHAR_EN, termOn);
        library_.setAttribute(session, VI_ATTR_TERMCHAR_EN, 0);
        library_.setAttribute(session, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE);
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
    std::vector<char> buffer(bytes, 0);
    std::uint32_t got = 0;
    const ViStatus s =
        store(library_.read(session, buffer.data(), static_cast<std::uint32_t>(bytes), got));
    // Runs before the status is looked at, so a failed read also leaves the port with its
    // termination settings back in place.
    if (serial) {
        library_.setAttribute(session, VI_ATTR_TERMCHAR_EN, static_cast<ViAttrState>(termOn));
        library_.setAttribute(session, VI_ATTR_ASRL_END_IN, VI_ASRL_END_TERMCHAR);
    }
    if (s < 0) return codeResult(env, s);
    // Drops the unfilled tail, then counts whole elements: 10 bytes received for 4-byte elements
    // give 2, and the 2 odd bytes are not counted.
    buffer.resize(std::min<std::size_t>(got, bytes));
    const int elements = static_cast<int>(buffer.size() / static_cast<std::size_t>(size));
    jarray array = newTypedArray(env, typeCode, count, buffer);
    return newObjectArray(
        env, {array, newInteger(env, elements), newInteger(env, endedRead(s) ? 1 : 0)});
}

// Returns the number of bytes sent, or a VISA error, which is negative as a jint. The count is
// held against the encoded bytes rather than the characters of the Java string, so it may exceed
// the string length when characters take several bytes.
jint VisaAdaptor::Write(JNIEnv* env, jint vi, jstring text, jint count) {
    const std::optional<std::string> bytes = utfBytes(env, text);
    if (!bytes || count < 0 || static_cast<std::size_t>(count) > bytes->size()) {
        return VI_ERROR_USER_BUF;
    }
    std::uint32_t sent = 0;
    const ViStatus s = store(library_.write(static_cast<ViSession>(vi), bytes->data(),
                                            static_cast<std::uint32_t>(count), sent));
    return s < 0 ? s : static_cast<jint>(sent);
}

jint VisaAdaptor::WriteBinary(JNIEnv* env, jint vi, jarray data, int typeCode, bool countBytes) {
    const std::optional<std::vector<char>> bytes =
        arrayBytes(env, data, static_cast<BinaryType>(typeCode));
    if (!bytes) return VI_ERROR_USER_BUF;
    std::uint32_t sent = 0;
    const ViStatus s = store(library_.write(static_cast<ViSession>(vi), bytes->data(),
                                            static_cast<std::uint32_t>(bytes->size()), sent));
    if (s < 0) return s;
    // The count goes back in bytes or in elements, as the caller chose: 12 bytes sent of a 4-byte
    // type are reported as 12 or as 3.
    return static_cast<jint>(countBytes ? sent : sent / elementSize(typeCode));
}

// The Tektronix build answers 1 without starting a read, and GetAsyncReadData matches this by
// giving null there. Elsewhere the spare byte keeps the buffer from being empty even for a count
// of 0, which startAsync and OnEvent rely on when they subtract 1 from its size.
jint VisaAdaptor::ReadBinaryByteAsync(jint vi, jint count) {
    if (tek()) return 1;
    if (count < 0) return VI_ERROR_USER_BUF;
    return startAsync(static_cast<ViSession>(vi),
                      std::vector<char>(static_cast<std::size_t>(count) + 1, 0), true);
}

// The bytes are copied out of the Java array before it is let go; the copy stays with the
// job until its completion arrives (the Tektronix build hears of none: until Close).
jint VisaAdaptor::WriteBinaryByteAsync(JNIEnv* env, jint vi, jbyteArray data) {
    std::optional<std::vector<char>> bytes = arrayBytes(env, data, BinaryType::Byte);
    if (!bytes) return VI_ERROR_USER_BUF;
    return startAsync(static_cast<ViSession>(vi), std::move(*bytes), false);
}

// Every job has a buffer of its own, so a larger read never moves a buffer that a running job
// still fills.
jint VisaAdaptor::startAsync(ViSession vi, std::vector<char> buffer, bool read) {
    // Held from before the start of the job until its buffer is filed. A completion that arrives
    // at once on another thread waits in OnEvent and then finds the job.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = sessions_.find(vi);
    if (it == sessions_.end()) return VI_ERROR_USER_BUF;  // no open session to hold the buffer
    Session& session = it->second;
    ViJobId job = 0;
    // A read asks for one byte less than the buffer holds: a count of 10 came in as 11 bytes, and
    // 10 are requested.
    const auto count = static_cast<std::uint32_t>(read ? buffer.size() - 1 : buffer.size());
    const ViStatus s = store(read ? library_.readAsync(vi, buffer.data(), count, job)
                                  : library_.writeAsync(vi, buffer.data(), count, job));
    if (s < 0) return s;  // not started: the buffer goes with this scope
    if (tek() && !read) {
        session.unheardWrites.push_back(std::move(buffer));
        return static_cast<jint>(job);
    }
    // A job numbered 0 is stopped at once, but its buffer stays until its completion or Close.
    session.jobs[job] = {read, std::move(buffer)};
    if (job == 0) {
        library_.terminate(vi, 0);
        return 0;
    }
    return static_cast<jint>(job);
}

// Copies from the data of the latest completed read, which each further completion replaces.
// Asking for more than was delivered gives null, not a shorter array. The data is not used up, so
// it can be fetched again.
jbyteArray VisaAdaptor::GetAsyncReadData(JNIEnv* env, jint vi, jint count) {
    if (tek()) return nullptr;
    std::vector<char> bytes;
    {
        // The lock covers just the copy; the Java array is built after it is released.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = sessions_.find(static_cast<ViSession>(vi));
        if (it == sessions_.end() || count < 0 ||
            static_cast<std::size_t>(count) > it->second.delivered.size()) {
            return nullptr;
        }
        bytes.assign(it->second.delivered.begin(), it->second.delivered.begin() + count);
    }
    return newByteArray(env, bytes.data(), bytes.size());
}

// Only asks VISA to stop the job. Its buffer stays in the session's jobs until OnEvent sees the
// completion, as VISA may still be using it.
jint VisaAdaptor::StopAsync(jint vi, jint job) {
    return library_.terminate(static_cast<ViSession>(vi), static_cast<ViJobId>(job));
}

// Called by VISA for each event. It turns the event into a kind and a value for the Java side, and
// for a finished job it first files the data and releases the buffer.
ViStatus VisaAdaptor::OnEvent(ViSession vi, ViEventType type, ViEvent event, void* user) {
    int kind = 0;
    int value = 0;
    if (type == VI_EVENT_IO_COMPLETION) {
        std::int32_t status = 0, count = 0, job = 0;
        library_.getAttribute(event, VI_ATTR_STATUS, status);
        library_.getAttribute(event, VI_ATTR_RET_COUNT, count);
        library_.getAttribute(event, VI_ATTR_JOB_ID, job);
        // Success or the termination character counts as ended input; any other status, errors
        // included, is reported as a finished transfer. The value is the byte count in both cases.
        kind = endedRead(status) ? kInputEnded : kTransferDone;
        value = count;
        std::vector<char> finished;  // freed after the lock
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = sessions_.find(vi);
        if (it != sessions_.end()) {
            auto j = it->second.jobs.find(static_cast<ViJobId>(job));
            if (j != it->second.jobs.end()) {
                const bool read = j->second.first;
                finished = std::move(j->second.second);
                it->second.jobs.erase(j);
                if (read) {
                    // Keeps the length within 0 and the requested count: with an 11-byte buffer a
                    // reported 20 becomes 10, and a negative count becomes 0.
                    const auto n = std::clamp<std::size_t>(
                        static_cast<std::size_t>(std::max(count, 0)), 0, finished.size() - 1);
                    it->second.delivered.assign(finished.begin(), finished.begin() + n);
                }
            }
        }
    } else if (type == VI_EVENT_VXI_SIGP) {
        kind = kVxiSignal;
    } else if (type == VI_EVENT_TRIG) {
        std::int32_t id = 0;
        library_.getAttribute(event, VI_ATTR_RECV_TRIG_ID, id);
        // The trigger number is folded into the kind, so the value stays 0.
        kind = kTriggerBase + id;
    } else {
        return VI_SUCCESS;
    }
    // VISA may call on a thread that the Java VM does not know, so it is attached before JNI is
    // used. By now the lock is released and the read data is in place, so Java code that reacts by
    // calling GetAsyncReadData finds it.
    AttachedThread thread(storedJavaVm());
    callQueueAction(thread.env(), static_cast<jobject>(user), kind, value);
    return VI_SUCCESS;
}

}  // namespace harlo::visa
