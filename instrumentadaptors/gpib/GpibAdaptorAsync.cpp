#include "gpib/GpibAdaptor.h"

#include "jnikit/BinaryTypes.h"
#include "jnikit/JavaVmStore.h"
#include "jnikit/JniResults.h"
#include "jnikit/QueueAction.h"

namespace harlo::gpib {

using namespace harlo::jnikit;

jint GpibAdaptor::ReadBinaryByteAsync(JNIEnv* env, jobject target, jint ud, jint count) {
    if (ics()) return kAsyncNotSupported;
    if (count < 0 || !target) return -kEarg;
    return startAsync(env, target, ud, std::vector<char>(static_cast<std::size_t>(count) + 1, 0),
                      count, true);
}

// The bytes are copied out of the Java array before it is let go; the copy stays with the
// transfer until the driver reports it complete.
jint GpibAdaptor::WriteBinaryByteAsync(JNIEnv* env, jobject target, jint ud, jbyteArray data) {
    if (ics()) return kAsyncNotSupported;
    std::optional<std::vector<char>> bytes = arrayBytes(env, data, BinaryType::Byte);
    if (!bytes || !target) return -kEarg;
    const long count = static_cast<long>(bytes->size());
    return startAsync(env, target, ud, std::move(*bytes), count, false);
}

// The transfer is registered before the driver can complete it, and the start call's own
// status decides: a failed ibrda or ibwrta is reported, not hidden by a later ibnotify.
jint GpibAdaptor::startAsync(JNIEnv* env, jobject target, jint ud, std::vector<char> buffer,
                             long count, bool read) {
    const std::uintptr_t id = transfers_.start(ud, read, std::move(buffer), GlobalRef(env, target));
    char* data = transfers_.buffer(id);
    GpibStatus status = read ? driver_.ibrda(ud, data, count) : driver_.ibwrta(ud, data, count);
    if (status.failed()) {
        transfers_.cancel(id);
        return -status.err;
    }
    status = driver_.ibnotify(ud, kCmpl, completion_, reinterpret_cast<void*>(id));
    if (status.failed()) {
        driver_.ibstop(ud);  // nobody would hear of it; the buffer is free once it has stopped
        transfers_.cancel(id);
        return -status.err;
    }
    return 1;
}

int GpibAdaptor::OnCompletion(int, int sta, int, long cnt, void* refData) {
    std::unique_ptr<GpibAsyncTransfers::Transfer> transfer =
        transfers_.complete(reinterpret_cast<std::uintptr_t>(refData), cnt);
    if (!transfer) return 0;
    const int kind = (sta & kEnd) ? kInputEnded : kTransferDone;
    dispatchQueueAction(storedJavaVm(), std::move(transfer->target), kind, static_cast<int>(cnt));
    return 0;  // not re-armed
}

jbyteArray GpibAdaptor::GetAsyncReadData(JNIEnv* env, jint ud, jint count) {
    if (ics()) return env->NewByteArray(0);
    const std::optional<std::vector<char>> bytes = transfers_.fetch(ud, count);
    if (!bytes) return nullptr;
    return newByteArray(env, bytes->data(), bytes->size());
}

jint GpibAdaptor::StopAsync(jint ud) {
    if (ics()) return 1;
    const GpibStatus status = driver_.ibstop(ud);
    if (status.failed() && status.err != kEabo) return -status.err;
    return 1;
}

}  // namespace harlo::gpib
