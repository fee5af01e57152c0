#include "jnikit/JavaVmStore.h"

#include <atomic>

namespace harlo::jnikit {

namespace {
// Process-wide by nature: a driver thread has nothing else to find the machine with.
std::atomic<JavaVM*> storedVm{nullptr};
}  // namespace

void rememberJavaVm(JNIEnv* env) {
    JavaVM* vm = nullptr;
    if (env && env->GetJavaVM(&vm) == JNI_OK) storedVm.store(vm);
}

JavaVM* storedJavaVm() {
    return storedVm.load();
}

}  // namespace harlo::jnikit
