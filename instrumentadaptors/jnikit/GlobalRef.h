#pragma once

#include <jni.h>

namespace harlo::jnikit {

// Owns one JNI global reference and deletes it when it goes, from whatever thread that is.
class GlobalRef {
public:
    GlobalRef() = default;
    GlobalRef(JNIEnv* env, jobject object);
    ~GlobalRef();
    GlobalRef(GlobalRef&& other) noexcept;
    GlobalRef& operator=(GlobalRef&& other) noexcept;
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;

    jobject get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    void reset();

private:
    JavaVM* vm_ = nullptr;
    jobject ref_ = nullptr;
};

}  // namespace harlo::jnikit
