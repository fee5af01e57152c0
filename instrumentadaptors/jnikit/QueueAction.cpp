#include "jnikit/QueueAction.h"

#include "jnikit/AttachedThread.h"

namespace harlo::jnikit {

namespace {
// A Java exception must not stay pending across the next JNI call, and a driver thread has
// no caller to hand it to: print it and go on.
bool clearedException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}
}  // namespace

bool callQueueAction(JNIEnv* env, jobject target, int kind, int value) {
    if (!env || !target) return false;
    // Looked up for every event: the target's class is whatever the Java layer handed in.
    jclass cls = env->GetObjectClass(target);
    jmethodID method = env->GetMethodID(cls, "queueAction", "(I)V");
    env->DeleteLocalRef(cls);
    if (!method) {
        clearedException(env);
        return false;
    }
    env->CallVoidMethod(target, method, static_cast<jint>(kind));
    if (clearedException(env)) return false;
    env->CallVoidMethod(target, method, static_cast<jint>(value));
    return !clearedException(env);
}

bool dispatchQueueAction(JavaVM* vm, GlobalRef target, int kind, int value) {
    AttachedThread thread(vm);
    const bool delivered = callQueueAction(thread.env(), target.get(), kind, value);
    target.reset();  // while the thread is still attached
    return delivered;
}

}  // namespace harlo::jnikit
