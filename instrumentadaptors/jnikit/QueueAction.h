#pragma once

#include "jnikit/GlobalRef.h"

namespace harlo::jnikit {

// Completion kinds passed first to queueAction.
enum CompletionKind : int {
    kInputEnded = 0,    // input finished with END (or VISA success / termination character)
    kTransferDone = 1,  // input or output finished otherwise
    kOutputDone = 2,    // output finished (simulated back ends)
    kVxiSignal = 3,
    kTriggerBase = 10,  // 10 + n: trigger line n
};

// Runs on a driver thread: attaches it to vm, calls target.queueAction(kind) and then
// target.queueAction(value), releases the target's global reference and detaches.
// Returns false when nothing could be delivered.
bool dispatchQueueAction(JavaVM* vm, GlobalRef target, int kind, int value);

// The same two calls on a thread that has its JNIEnv already.
bool callQueueAction(JNIEnv* env, jobject target, int kind, int value);

}  // namespace harlo::jnikit
