#include "i2c/Ni845xErrors.h"

#include "jnikit/JniResults.h"

namespace harlo::i2c {

namespace {
constexpr const char* kExceptionClass = "com/tessaly/toolbox/testmeas/util/TMException";

// The vendor's texts are bytes of a Windows code page, not modified UTF-8, so the message
// string is made from them byte by byte and thrown as an object rather than with ThrowNew.
void throwText(JNIEnv* env, const std::string& text) {
    jclass cls = env->FindClass(kExceptionClass);
    if (!cls) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return;
    }
    jmethodID ctor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
    jstring message = ctor ? jnikit::bytesToString(env, text.data(), text.size()) : nullptr;
    auto exception =
        message ? static_cast<jthrowable>(env->NewObject(cls, ctor, message)) : nullptr;
    if (exception) {
        env->Throw(exception);
        env->DeleteLocalRef(exception);
    }
    if (message) env->DeleteLocalRef(message);
    env->DeleteLocalRef(cls);
}
}  // namespace

bool throwOnStatus(JNIEnv* env, Ni845xLibrary& library, std::int32_t status) {
    if (status == 0) return true;
    throwText(env, library.statusText(status));
    return false;
}

void throwMessage(JNIEnv* env, const std::string& text) {
    throwText(env, text);
}

}  // namespace harlo::i2c
